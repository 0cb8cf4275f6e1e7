// The user-interface manager as the framework and the parameter model reach it: notifications
// queued for the registered user-interface controls.
#pragma once

#include "platform/com/Bstr.h"

class IFunction;

class CUIManager {
public:
    virtual ~CUIManager() = default;
    // Starts the notification thread.
    virtual void Initialize() {}
    // Stops accepting notifications, asks the frame to close every open control and stops the thread.
    virtual void Terminate() {}
    // Whether a control is registered.
    virtual bool HasControls() { return false; }
    // Queues the notification for the control whose function id or ProgID equals the target;
    // an unknown target is ignored.
    virtual void NotifyControl(const _bstr_t& target, LONG code, const _bstr_t& text) = 0;
    // Queues the notification for every registered control.
    virtual void NotifyAll(LONG code, const _bstr_t& text) = 0;
    // Whether a registered control matches the ProgID and function id.
    virtual bool IsControlRegistered(const _bstr_t& /*progId*/, LONG /*functionId*/) { return false; }
    // Asks the frame to open the control of the function; the frame's answer.
    virtual bool CreateFunctionCallXml(IFunction* /*function*/) { return false; }
};
