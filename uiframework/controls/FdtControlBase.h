// What every control of a view shares: identity, the texts and flags that ControlData sets, the
// geometry of a labelled control, the state with its icon and tooltip, and the placing of a group
// of windows as one layout item.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Rectangles.h"
#include "platform/win32/Window.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/LayoutItem.h"

#include <initializer_list>
#include <memory>
#include <vector>

class CUIEventBase;
class IApplicationView;
class IUIController;

// Control states.
enum FdtControlState : int {
    kStateNormal = 0,
    kStateRefreshing = 1,
    kStateSimulated = 2,
    kStateDataSet = 3,
    kStateModified = 4,
    kStateInvalid = 5,
    kStateNotAvailable = 6,
};

class CFdtControlBase : public IFdtControl, public ILayoutItem {
public:
    CFdtControlBase(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                    bool showInstanceDatasetIcon);
    ~CFdtControlBase() override;
    CFdtControlBase(const CFdtControlBase&) = delete;
    CFdtControlBase& operator=(const CFdtControlBase&) = delete;

    // IFdtControl defaults.
    long GetControlId() override { return m_controlId; }
    _bstr_t GetTag() override { return m_tag; }
    void SetViewId(long viewId) override { m_viewId = viewId; }
    bool Update(IXMLDOMNode*) override { return false; }
    int GetState() override { return m_state; }
    bool GetShowInstanceDatasetIcon() override { return m_showInstanceDatasetIcon; }
    void SetShowInstanceDatasetIcon(bool show) override { m_showInstanceDatasetIcon = show; }
    void UpdateEnableState() override {}
    bool IsSharedControl() override { return false; }
    void Reposition() override {}
    void AttachToView(IApplicationView*) override {}
    void DetachFromView(HWND) override {}

    // ILayoutItem defaults.
    int GetGroupType() override { return m_groupType; }
    bool GetNewRow() override { return m_newRow; }
    void SetNewRow(bool newRow) override { m_newRow = newRow; }
    int GetColumn() override { return m_column; }
    void SetColumn(int column) override { m_column = column; }
    int GetColumnSpan() override { return m_columnSpan; }
    // The label width granted by the layout column.
    void SetLabelWidth(int width) override { m_columnLabelWidth = width; }
    FdtControlKind GetControlKind() override { return FdtControlKind::Other; }

    // True when the enabled flag is set and the controller allows input.
    virtual bool IsEditable();
    virtual bool IsVisible() { return m_visible; }
    // Puts the icon on the static window (STM_SETICON); nothing without the window.
    virtual void SetStateIcon(HWND window, HICON icon);

    // Setters of the factories. The geometry ones take effect only before Create.
    void SetTag(const _bstr_t& tag) { m_tag = tag; }
    // n > 1 lines make the label n times the height of a text line.
    void SetLabelLines(int lines);
    void SetLabelWindowWidth(int width) { m_labelWidth = width; }
    void SetControlWidth(int width) { m_controlWidth = width; }
    void SetControlHeight(int height) { m_controlHeight = height; }
    void SetHelpContextId(DWORD id) { m_helpContextId = id; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetAutoIncreaseLabelHeight(bool grow) { m_autoIncreaseLabelHeight = grow; }
    void SetGroupType(int groupType) { m_groupType = groupType; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    void SetColumnSpan(int span) { m_columnSpan = span; }

    // State flags.
    void SetModified(bool modified) { m_modified = modified; }
    void SetAvailable(bool available) { m_available = available; }
    bool IsAvailable() const { return m_available; }
    void SetAttached(bool attached) { m_attached = attached; }
    bool IsAttached() const { return m_attached; }
    void SetSemanticError(const _bstr_t& text);
    void ClearSemanticError();
    _bstr_t GetSemanticErrorText() const { return m_semanticErrorText; }
    bool HasSemanticError() const { return m_semanticError; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsRefreshing() const { return m_refreshing; }
    bool IsModifiedFlag() const { return m_modified; }
    bool IsSimulated() const { return m_simulated; }

    // Geometry as set before Create.
    int GetLabelWidth() const { return m_labelWidth; }
    int GetLabelHeight() const { return m_labelHeight; }
    int GetControlWidth() const { return m_controlWidth; }
    int GetControlHeight() const { return m_controlHeight; }
    int GetLabelLines() const { return m_labelLines; }
    int GetColumnLabelWidth() const { return m_columnLabelWidth; }
    DWORD GetHelpContextId() const { return m_helpContextId; }
    int GetAlignment() const { return m_alignment; }
    long GetViewId() const { return m_viewId; }
    _bstr_t GetLabelText() const { return m_label; }
    _bstr_t GetUnitText() const { return m_unit; }
    _bstr_t GetIconTooltip() const { return m_iconTooltip; }

    // Readers of the common ControlData attributes.
    void ReadModified(IXMLDOMNode* node);
    void ReadSimulated(IXMLDOMNode* node);
    void ReadRefreshing(IXMLDOMNode* node);
    void ReadAvailable(IXMLDOMNode* node);
    void ReadSemanticError(IXMLDOMNode* node);
    // Stores a present label that differs and sets it on the window; true when it changed.
    bool ReadLabel(IXMLDOMNode* node, HWND labelWindow);
    bool ReadUnit(IXMLDOMNode* node, HWND unitWindow);
    void ReadTooltip(IXMLDOMNode* node, HWND window);
    static _bstr_t GetTooltipText(IXMLDOMNode* node);
    void ReadHelpContextId(IXMLDOMNode* node);
    // "./@enabled" and "./@visible": true when absent, else "1"/"true" or "0"/"false"/""; any other
    // text raises "Input format is not valid".
    static bool ReadFlag(IXMLDOMNode* node, const wchar_t* xpath);

    // The tooltip of a state; empty without a controller or text provider.
    _bstr_t GetStateTooltip(int state);
    // The icon id of a state: the shared mapping shows state 4 as 34, the direct one as 31.
    static int StateIconId(int state, bool sharedMapping);
    // Puts the icon of the current state (shared mapping) on the window.
    void ShowStateIcon(HWND window);

    // Text helpers on windows that may not exist.
    int MeasureTextWidth(const _bstr_t& text, HFONT font);
    // A text for the tooltip of every window; an empty one removes their tooltips.
    void ShowTooltipOn(std::initializer_list<HWND> windows, const _bstr_t& text);
    static _bstr_t GetWindowTextOf(HWND window);
    static void SetWindowTextOf(HWND window, const _bstr_t& text);
    static void OffsetWindow(HWND window, int dx, int dy);

protected:
    // Shows a new state: the shared mapping (text controls) sets the icon only on a change and
    // tells the view first; the direct mapping sets it every time. errorText: the tooltip of state 5.
    void ApplyState(int state, const _bstr_t& errorText, HWND iconWindow, bool sharedMapping);

    // The bounding rectangle (screen) of the windows that exist; empty when none does.
    static RECT BoundingRectOf(const std::vector<HWND>& windows);
    SIZE SizeOf(const std::vector<HWND>& windows) const;
    POINT PositionOf(const std::vector<HWND>& windows) const;
    // Moves all the windows by one offset so that their bounding rectangle's top-left lands on (x, y)
    // of the view's client area.
    void MoveTo(const std::vector<HWND>& windows, int x, int y) { MoveTo(windows, windows, x, y); }
    // The same offset for every window of the control, taken from the bounding windows.
    void MoveTo(const std::vector<HWND>& bounding, const std::vector<HWND>& windows, int x, int y);

    HWND ViewWindow() const;
    // The geometry of a labelled control: the label (label width x label height) at the left, the
    // state icon right beside it and the control (control width x control height) 10 pixels right
    // of the icon.
    void SetLabelledGeometry(int labelWidth, int controlWidth, int controlHeight, int labelHeight = 32);
    // The unit text (unit width x unit height) 10 pixels right of the control.
    void SetUnitGeometry(int unitWidth, int unitHeight);
    // The left edge of the control's own window: right of the state icon by the control gap.
    int ControlLeft() const { return m_labelWidth + m_iconGap + 16 + m_controlGap; }
    // The label window of a labelled control at (0, 0) of the view, label width x label height, in
    // DEFAULT_GUI_FONT; style: its styles beside WS_CHILD | WS_VISIBLE.
    HWND CreateLabelWindow(DWORD style = WS_CLIPCHILDREN | SS_NOTIFY) const;
    // The state icon window right of the label (label width + icon gap, 0), 16 x 16, showing icon 34.
    HWND CreateStateIconWindow();
    // What a display without input shows: not available (6), a semantic error (5), the instance
    // data set (3), refreshing (1), else normal (0).
    int DisplayState() const;
    // What an entry control shows: not available, invalid (validate() false: its message as tooltip;
    // or a semantic error: its text), modified, the instance data set, refreshing, else normal.
    // validate runs only for an available control; message is read after it ran.
    template <class Validate> int EntryState(Validate validate, const _bstr_t& message, _bstr_t& tooltip) const
    {
        tooltip = L"";
        if (!IsAvailable())
            return kStateNotAvailable;
        if (!validate()) {
            tooltip = message;
            return kStateInvalid;
        }
        if (HasSemanticError()) {
            tooltip = GetSemanticErrorText();
            return kStateInvalid;
        }
        if (m_modified)
            return kStateModified;
        if (m_showInstanceDatasetIcon)
            return kStateDataSet;
        if (m_refreshing)
            return kStateRefreshing;
        return kStateNormal;
    }
    // "./@inconsistentFlag": present, its text is the semantic error; absent, there is none.
    void ReadInconsistentFlag(IXMLDOMNode* node);
    // Hands the event to the controller unless events are blocked or there is no controller; false
    // when the control was deleted during the call, so that the caller touches nothing of itself.
    bool FireEvent(CUIEventBase& event, bool blocked, bool* deleted = nullptr);
    // FireEvent for the value the control commits: an error that comes back becomes the semantic
    // error (the event's IsError tells the caller). False when the control was deleted during the call.
    bool FireValueEvent(CUIEventBase& event, bool blocked);
    // The view and the controller as given to the constructor.
    IApplicationView* View() const { return m_view; }
    IUIController* Controller() const { return m_controller; }
    void AddTooltip(HWND window, const _bstr_t& text);
    void RemoveTooltip(HWND window);

    int m_groupType = 0;
    bool m_newRow = true;
    int m_column = 0;
    int m_columnSpan = 1;
    IApplicationView* m_view;
    IUIController* m_controller;
    long m_controlId;
    long m_viewId = 0;
    _bstr_t m_tag = L"";
    bool m_semanticError = false;
    _bstr_t m_semanticErrorText = L"";
    bool m_modified = false;
    bool m_available = true;
    bool m_attached = false;
    bool m_refreshing = false;
    bool m_showInstanceDatasetIcon;
    bool m_enabled = true;
    bool m_readOnly = false;
    int m_labelWidth = 0;
    int m_labelHeight = 0;
    int m_iconGap = 0;
    int m_controlGap = 0;
    int m_controlWidth = 0;
    int m_controlHeight = 0;
    int m_unitGap = 0;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
    int m_labelLines = 1;
    int m_state = 0;
    bool m_enableIconTooltip;
    DWORD m_helpContextId = 0;
    int m_columnLabelWidth = 0;
    bool m_visible = true;
    bool m_simulated = false;
    int m_alignment = 0;
    _bstr_t m_unit = L"";
    _bstr_t m_label = L"";
    _bstr_t m_tooltip = L"";
    _bstr_t m_iconTooltip = L"";
    bool m_autoIncreaseLabelHeight = false;

private:
    // Cleared by the destructor: an event handler that deletes the control is noticed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The first and the last tab-stop child of a dialog window, for the keyboard hook of the views.
void GetFirstAndLastTabItem(HWND dialog, HWND& first, HWND& last);
