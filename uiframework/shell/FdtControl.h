// The control side of every control of a view: what the factories, the views and the controller
// ask of it. Every control also implements ILayoutItem, through which the view's layout manager
// sizes and places it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/win32/Window.h"
#include "platform/xml/XmlDom.h"

class IApplicationView;

class IFdtControl {
public:
    virtual ~IFdtControl() = default;
    virtual void Create() = 0;
    virtual void Destroy() = 0;
    // Updates the label window when the text changed.
    virtual void SetLabel(const _bstr_t& text) = 0;
    // The element name of the layout description ("FdtTextControl" ...).
    virtual _bstr_t GetTypeName() = 0;
    // The id of the control's description; a view keeps its controls keyed by it.
    virtual long GetControlId() = 0;
    // The key of the control's ControlData element.
    virtual _bstr_t GetTag() = 0;
    virtual void SetViewId(long viewId) = 0;
    // Applies one ControlData element; true when the control's extent changed and the view must
    // lay out again.
    virtual bool Update(IXMLDOMNode* controlData) = 0;
    // 0 none, 1 cyclically refreshed, 2 simulated, 3 data set value, 4 modified, 5 invalid
    // modified, 6 value not available.
    virtual int GetState() = 0;
    virtual bool GetShowInstanceDatasetIcon() = 0;
    virtual void SetShowInstanceDatasetIcon(bool show) = 0;
    // Enables or disables the window from the enabled flag and the controller's editing right,
    // unless the control is read-only.
    virtual void UpdateEnableState() = 0;
    // True for controls whose windows belong to the controller (custom dialogs): views never delete
    // them.
    virtual bool IsSharedControl() = 0;
    // A custom dialog control moves its dialog to the control's position minus the view's scroll
    // offset; nothing for the others.
    virtual void Reposition() = 0;
    // A custom dialog control makes the view its dialog's parent; nothing for the others.
    virtual void AttachToView(IApplicationView* view) = 0;
    // A custom dialog control gives its dialog this parent and hides it; nothing for the others.
    virtual void DetachFromView(HWND parent) = 0;
};
