// The control of the tests' control library: the shell with the tests' edit model, whose calls and
// answers the tests reach through IShellTestControl.
#pragma once

#include "uiframework/shell/UICtrl.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/library/ShellTestControlLibrary.h"

namespace shelltest {

// The tests' edit model with a log of its own.
class CShellTestEditModel : private CallLog, public FakeEditModel {
public:
    CShellTestEditModel() : FakeEditModel(static_cast<CallLog&>(*this)) {}
    CallLog& Calls() { return *this; }
};

class CShellTestUICtrl : public CUICtrl<CShellTestEditModel>, public IShellTestControl {
public:
    CShellTestUICtrl() : CUICtrl(kShellTestControlProgId) {}

    // IUnknown, shared with the control's other interfaces
    HRESULT QueryInterface(REFIID iid, void** object) override { return CUICtrl::QueryInterface(iid, object); }
    ULONG AddRef() override { return CUICtrl::AddRef(); }
    ULONG Release() override { return CUICtrl::Release(); }

    // IShellTestControl
    HRESULT TakeEditModelCalls(BSTR* calls) override;
    HRESULT SetEditModelAnswer(BSTR name, VARIANT_BOOL value) override;
    HRESULT GetShellState(BSTR name, BSTR* value) override;
    HRESULT AddAction(LONG id, BSTR label) override;
    HRESULT ShowTestViews() override;
    HRESULT GetShellWindow(BSTR name, LONG index, HWND* window) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    HWND m_viewButton = nullptr;
    HWND m_headerButton = nullptr;
};

} // namespace shelltest
