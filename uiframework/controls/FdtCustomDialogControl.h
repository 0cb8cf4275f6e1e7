// The placeholder of one of the controller's custom dialogs (the guided setup, the device's clock)
// in a view: it places, shows and hides the dialog as if it were a control. The dialog belongs to
// the controller; every operation asks the controller for it anew and does nothing without one.
#pragma once

#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlRoles.h"
#include "uiframework/shell/LayoutItem.h"

class ICustomDialog;
class IUIController;

class CFdtCustomDialogControl : public ILayoutItem, public IFdtControl, public IFdtCustomDialogControl {
public:
    // Asks the controller for the dialog (which creates a missing one) and attaches it to the view.
    CFdtCustomDialogControl(unsigned long controlId, IApplicationView* view, IUIController* controller,
                            unsigned long dialogId);
    // Leaves the dialog alone.
    ~CFdtCustomDialogControl() override = default;
    CFdtCustomDialogControl(const CFdtCustomDialogControl&) = delete;
    CFdtCustomDialogControl& operator=(const CFdtCustomDialogControl&) = delete;

    // ILayoutItem: the dialog window's rectangle, in the view window's client coordinates.
    SIZE GetSize() override;
    POINT GetPosition() override;
    // Moves the dialog, keeping its size, whichever window its parent is at the time.
    void SetPosition(int x, int y) override;
    int GetGroupType() override { return m_groupType; }
    // Remembers where the layout put the dialog, for Reposition.
    void OnPositioned() override;
    bool GetNewRow() override { return m_newRow; }
    void SetNewRow(bool newRow) override { m_newRow = newRow; }
    int GetColumn() override { return m_column; }
    void SetColumn(int column) override { m_column = column; }
    int GetColumnSpan() override { return m_columnSpan; }
    void SetLabelWidth(int) override {}
    FdtControlKind GetControlKind() override { return FdtControlKind::CustomDialog; }

    // IFdtCustomDialogControl: what a view does with the dialog as it is shown and hidden.
    void DeactivateDialog() override;
    void ActivateDialog() override;
    // The dialog's answer; false without a dialog.
    bool PreventsTabChange();

    // IFdtControl.
    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t&) override {}
    _bstr_t GetTypeName() override { return L"FdtCustomDialogControl"; }
    long GetControlId() override { return static_cast<long>(m_controlId); }
    // The tag of the description is the dialog id, not a ControlData key: no ControlData reaches it.
    _bstr_t GetTag() override { return L""; }
    void SetViewId(long) override {}
    bool Update(IXMLDOMNode*) override { return false; }
    int GetState() override { return 0; }
    bool GetShowInstanceDatasetIcon() override { return false; }
    void SetShowInstanceDatasetIcon(bool) override {}
    void UpdateEnableState() override {}
    bool IsSharedControl() override { return true; }
    // Moves the dialog to the remembered position minus the view's scroll offset.
    void Reposition() override;
    // Makes the view the dialog's host and shows the dialog: a view that another one's Close hid
    // it from shows it again when it is activated.
    void AttachToView(IApplicationView* view) override;
    // Gives the dialog this parent and hides it.
    void DetachFromView(HWND parent) override;

    unsigned long GetDialogId() const { return m_dialogId; }
    POINT GetRememberedPosition() const { return m_remembered; }

private:
    ICustomDialog* Dialog() const;
    HWND DialogWindow() const;
    HWND ViewWindow() const;
    // Moves the dialog window's top-left to (x, y) of the view's client area, with this size.
    void Place(int x, int y, SIZE size);

    int m_groupType = 0;
    bool m_newRow = true;
    int m_column = 0;
    int m_columnSpan = 1;
    IUIController* m_controller;
    IApplicationView* m_view;
    unsigned long m_controlId;
    unsigned long m_dialogId;
    POINT m_remembered{0, 0};
};
