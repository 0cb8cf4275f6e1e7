// A device method: a compiled procedure of the device description, run one at a time by the
// method layer.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IMethod {
public:
    virtual ~IMethod() = default;
    // Runs the method synchronously on the calling thread and returns its result text; the body's
    // own exceptions (cancel, abort, any other) are handled inside.
    virtual _bstr_t Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller) = 0;
    // Signals the running method and its built-ins to cancel; returns at once.
    virtual void Cancel() = 0;
    // Hands an answer of the user interface to the method, waking the waiting built-in.
    virtual void Response(const _bstr_t& answer) = 0;
    virtual LONG GetId() const = 0;
    virtual _bstr_t GetName() const = 0;
    virtual bool HasAbortMethods() const = 0;
    // The text keys of the method's label and help (empty when it has none).
    virtual _bstr_t GetLabel() const = 0;
    virtual _bstr_t GetHelp() const = 0;
    // Whether the method's button can be pressed.
    virtual bool IsEnabled() const = 0;
    // Whether a method entry of a menu gets a button.
    virtual bool IsAvailable() const = 0;
    virtual bool HasIcon() const = 0;
    // The text key of the icon's image path.
    virtual _bstr_t GetIcon() const = 0;
    // The text key of the text on the button.
    virtual _bstr_t GetButtonText() const = 0;
    virtual bool HasButtonText() const = 0;
};
