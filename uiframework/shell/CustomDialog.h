// A dialog that the controller owns and that views show inside themselves (the guided setup, the
// device's clock).
#pragma once

#include "platform/win32/Window.h"
#include "uiframework/shell/InternalUpdateUI.h"

class IApplicationView;

class ICustomDialog : public IInternalUpdateUI {
public:
    virtual HWND GetHwnd() = 0;
    virtual bool IsActive() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // The dialog remembers the view and becomes a child of its window.
    virtual void AttachToHost(IApplicationView* view) = 0;
    virtual void SetParentWindow(HWND parent) = 0;
    virtual bool PreventsTabChange() = 0;
};
