// The contract of every view in the right pane of a control.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Rectangles.h"
#include "platform/win32/Window.h"
#include "platform/xml/XmlDom.h"

class IUIController;

// A view's summarised state: the state (0 to 5), the view and the tag of the control that caused it.
class ViewSummarizedInfo {
public:
    virtual ~ViewSummarizedInfo() = default;
    int state = 0;
    int viewId = 0;
    _bstr_t tag;
};

class IApplicationView {
public:
    virtual ~IApplicationView() = default;
    virtual int GetViewId() = 0;
    virtual HWND GetHwnd() = 0;
    virtual bool IsActive() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void UpdateControlData(const _bstr_t& controlDataXml) = 0;
    // The same from view data already loaded, which the view may read in place of its text; a view
    // that reads only text takes the document's text.
    virtual void UpdateControlDataFrom(IXMLDOMDocument2* viewData);
    // Whether UpdateControlData gives a control of the view the ControlData of the tag; a view that
    // cannot tell takes every one.
    virtual bool ShowsTag(const _bstr_t& /*tag*/) { return true; }
    virtual void SetController(IUIController* controller) = 0;
    virtual bool GetScrollOffset(POINT& offset) = 0;
    virtual void SetScrollOffset(POINT offset) = 0;
    virtual void AddToolTip(HWND control, const _bstr_t& text) = 0;
    virtual void RemoveToolTip(HWND control) = 0;
    virtual void UpdateViewState(int state) = 0;
    virtual int GetViewState() = 0;
    virtual void UpdateUI(int code, const _bstr_t& text) = 0;
    virtual _bstr_t GetControlList() = 0;
    virtual void RefreshEnableStates() = 0;
    // Hands every control shared with other views back to the main window.
    virtual void Close() = 0;
    virtual void Relayout() = 0;
    virtual ViewSummarizedInfo GetSummarizedInfo() = 0;
    virtual SIZE GetPreferredSize() = 0;
    // False for the edit model's built-in views, which a new layout keeps.
    virtual bool IsLayoutView() = 0;
};
