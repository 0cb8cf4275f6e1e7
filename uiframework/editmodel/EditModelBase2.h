// The middle base of the controls' edit model: the DTM's user interaction, and the operations through
// which the method proxy, the timer view and the built-in views reach the control's edit-session
// operations. Every body here does nothing; the control's edit model fills those it has.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "uiframework/editmodel/EditModelBase.h"

class CEditModelBase2 : public CEditModelBase {
public:
    virtual void EnableToolbarButtons(bool) {}
    virtual void RequestAccessStates() {}
    virtual void RequestParameterRead(ULONG) {}
    virtual void ApplyLocalBitEnumChange(ULONG, const _bstr_t&) {}
    virtual void StartTimer(UINT, UINT_PTR) {}
    virtual void SendEditSessionOp22() {}
    virtual void SendEditSessionOp24(const _bstr_t&) {}
    virtual void SendEditSessionOp27() {}
    virtual void StartDeviceMethod(const _bstr_t&) {}
    virtual void ShowStatusBusy() {}
    virtual void ShowView(long) {}
    // The DTM's answer: whether it took the export (28) or import (29) of the device data.
    virtual bool SendEditSessionOp28(const _bstr_t&) { return false; }
    virtual bool SendEditSessionOp29(const _bstr_t&) { return false; }
    virtual void UpdateStatusFromParameter471() {}

    // The DTM's user interaction, asked of its base services; null when it offers none (another
    // failure raises a _com_error).
    CComPtr<IZelkUserInteraction> GetUserInteraction() const { return QueryUserInteraction(m_baseServices); }
    static CComPtr<IZelkUserInteraction> QueryUserInteraction(IUnknown* from);
};
