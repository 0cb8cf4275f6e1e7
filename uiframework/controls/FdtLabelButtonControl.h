// A push button with a label in the view's label column; a click or a Return fires one Action
// event with the button's action id and the control's tag. The button grows in steps of 75 pixels
// to fit its text and may show an icon.
#pragma once

#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/shell/AtlButtonBase.h"

class CFdtLabelButtonControl : public CAtlButtonBase, public CFdtControlBase {
public:
    BEGIN_MSG_MAP(CFdtLabelButtonControl)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    CHAIN_MSG_MAP(CAtlButtonBase)
    END_MSG_MAP()

    CFdtLabelButtonControl(long controlId, IApplicationView* view, IUIController* controller);
    ~CFdtLabelButtonControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtLabelButtonControl"; }
    // Raises "Input format is not valid" for an enabled flag that is no boolean word.
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    // The rectangle of label and button, at least 32 high.
    SIZE GetSize() override;
    POINT GetPosition() override;
    void SetPosition(int x, int y) override;

    virtual void AttachToDialogItem(HWND window);
    void SetActionId(long actionId) { m_actionId = actionId; }
    long GetActionId() const { return m_actionId; }
    // Loads the icon file (checked as image paths are; one that fails is logged and not shown) into
    // an id of its own in the icon table and shows it on the button's face.
    void SetIcon(const _bstr_t& iconFile);
    // Widens the button by 75 pixels at a time until it is at least 1.3 times the text's width.
    void SetButtonText(const _bstr_t& text);
    void OnClicked();

    HWND GetLabelWindow() const { return m_label; }
    _bstr_t GetButtonText() const { return m_buttonText; }
    int GetIconId() const { return m_iconId; }
    HBITMAP GetImage() const { return m_image; }

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);

    long m_actionId = -1;
    HWND m_label = nullptr;
    _bstr_t m_iconFile = L"";
    _bstr_t m_buttonText = L"";
    int m_iconId = 0;
    HBITMAP m_image = nullptr;
};
