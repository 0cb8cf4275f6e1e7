// What a view asks of a control beyond IFdtControl once its kind (ILayoutItem::GetControlKind)
// says which it is: a button's enabled flag and a custom dialog control's dialog.
#pragma once

class IFdtButtonControl {
public:
    virtual ~IFdtButtonControl() = default;
    // Stores the enabled flag; it takes effect at the next IFdtControl::UpdateEnableState.
    virtual void SetEnabled(bool enabled) = 0;
};

class IFdtCustomDialogControl {
public:
    virtual ~IFdtCustomDialogControl() = default;
    // Activate or deactivate the controller's dialog of the control's dialog id; nothing when the
    // controller holds no such dialog.
    virtual void ActivateDialog() = 0;
    virtual void DeactivateDialog() = 0;
};
