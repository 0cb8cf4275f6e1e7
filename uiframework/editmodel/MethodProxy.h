// The device methods of a control as the edit model starts, enters and aborts them. The method's
// pages, answers and end (the proxy's share of the events and notifications) are not handled here
// yet: HandleResponse and HandleNotification consume nothing.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/Bstr.h"

class CUIEventBase;
class CEditModelBase2;
class IUIController;

class CMethodProxy {
public:
    // Keeps controller and edit model and asks the parameter access for the method interaction
    // (E_NOINTERFACE leaves it null; another failure raises a _com_error). The state becomes 0.
    void Initialize(IUIController* controller, IZelkParameterAccess* access, CEditModelBase2* editModel);
    void SetProgId(const _bstr_t& progId) { m_progId = progId; }
    // 0 idle, 1 method mode.
    long GetState() const { return m_state; }
    // Starts the named device method; true when the DTM queued it and method mode began. A name
    // that is empty starts nothing (nothing could end the method mode it would enter). A second
    // start while a method runs does nothing.
    bool StartMethod(const _bstr_t& methodName);
    // Method mode for an edit action that the DTM started (op 12 or 13 answered true).
    void EnterMethodMode();
    // Aborts the running method at the DTM and leaves method mode.
    void Abort();
    bool HandleResponse(CUIEventBase*) { return false; }
    bool HandleNotification(long, const _bstr_t&) { return false; }

private:
    IUIController* m_controller = nullptr;
    CEditModelBase2* m_editModel = nullptr;
    CComPtr<IZelkMethodInteraction> m_methods;
    _bstr_t m_progId;
    long m_state = 0;
    long m_editAction = 0;
};
