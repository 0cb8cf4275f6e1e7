// A push button that starts an action of the edit model: a click or a Return fires one Action
// event with the button's action id and its tag.
#pragma once

#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/shell/AtlButtonBase.h"
#include "uiframework/shell/FdtControlRoles.h"

class CFdtButtonControl : public CAtlButtonBase, public CFdtControlBase, public IFdtButtonControl {
public:
    BEGIN_MSG_MAP(CFdtButtonControl)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    CHAIN_MSG_MAP(CAtlButtonBase)
    END_MSG_MAP()

    CFdtButtonControl(long controlId, IApplicationView* view, IUIController* controller);
    ~CFdtButtonControl() override;

    void Create() override;
    // Takes effect at the next UpdateEnableState, as a method page's continue button needs.
    void SetEnabled(bool enabled) override { CFdtControlBase::SetEnabled(enabled); }
    void Destroy() override;
    // The caption; nothing is stored.
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtButtonControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    // At least 32 pixels high.
    SIZE GetSize() override;
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override;
    FdtControlKind GetControlKind() override { return FdtControlKind::Button; }

    virtual void AttachToDialogItem(HWND window);
    void SetActionId(long actionId) { m_actionId = actionId; }
    long GetActionId() const { return m_actionId; }
    void SetResizingAllowed(bool allowed) { m_resizingAllowed = allowed; }
    void OnClicked();
    // Widens the button to its caption (+ 10); it never shrinks. True when it grew.
    bool AdjustWidth();

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);

    long m_actionId = -1;
    bool m_resizingAllowed = true;
};
