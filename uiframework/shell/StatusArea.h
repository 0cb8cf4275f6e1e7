// The status bar of a control: ten panes showing the online state, the traffic with the device,
// the data source, whether the data set differs from the device, the current view's value status,
// direct mode, the device's diagnostic status (a click on it is an event), the user level, a
// progress bar and a message text. The shell, the controller and the edit model set the panes.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/shell/InternalUpdateUI.h"
#include "uiframework/shell/WindowVisibility.h"

class ITextResource;
class IUIController;

class IStatusArea {
public:
    virtual ~IStatusArea() = default;
    virtual void SetMessageText(const _bstr_t& text) = 0;
    virtual void SetOnlineState(int state) = 0;
    virtual void SetDataSetState(int state) = 0;
    virtual void SetDataSource(int source) = 0;
    virtual void SetDeviceStatus(int status) = 0;
    virtual void SetDeviceStatusClickable(bool clickable) = 0;
    virtual void SetCommunicating(bool communicating) = 0;
    virtual void Reserved() = 0;
    virtual void SetDirectMode(bool directMode) = 0;
    virtual void SetValueStatus(int status) = 0;
    virtual void SetUserLevel(int level) = 0;
    virtual void ShowProgress(bool show) = 0;
    virtual void HideDataSetState() = 0;
    virtual void SetProgressRange(short low, short high) = 0;
    virtual int SetProgressPos(int position) = 0;
    virtual int OffsetProgressPos(int offset) = 0;
    virtual int SetProgressStep(int step) = 0;
};

// DTMInfo texts as pane values: the state as the online-state code; the data-set state "default"
// 0, "validModified" 1, "invalidModified" 2, "allDataLoaded" 3, anything else 0; the user level
// "observer" 0 to "oemService" 5, anything else -1 (no level).
int DataSetStateCode(const _bstr_t& text);
int UserLevelCode(const _bstr_t& text);

class CStatusArea : public IInternalUpdateUI, public IStatusArea, public ATL::CMessageMap, public IWindowVisibility {
public:
    static constexpr int kStatusBarId = 59393;
    static constexpr int kPaneCount = 10;
    static constexpr int kFirstPaneId = 500;
    static constexpr int kOnlinePane = 0;
    static constexpr int kCommunicationPane = 1;
    static constexpr int kDataSourcePane = 2;
    static constexpr int kDataSetPane = 3;
    static constexpr int kValueStatusPane = 4;
    static constexpr int kDirectModePane = 5;
    static constexpr int kDiagnosticPane = 6;
    static constexpr int kUserLevelPane = 7;
    static constexpr int kProgressPane = 8;
    static constexpr int kMessagePane = 9;
    // The diagnostic state while none is shown.
    static constexpr int kNoDiagnosticState = 6;
    static constexpr UINT_PTR kClearTimerId = 65001;
    static constexpr UINT kClearDelay = 100;

    CStatusArea();
    ~CStatusArea() override;
    CStatusArea(const CStatusArea&) = delete;
    CStatusArea& operator=(const CStatusArea&) = delete;

    // The status bar's own messages, through the contained window.
    BEGIN_MSG_MAP(CStatusArea)
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLeftButtonUp)
    END_MSG_MAP()

    // Code 1, a DTMInfo text: online state, data-set state (while shown) and traffic. A text that is
    // not XML is logged and changes nothing.
    void UpdateUI(long code, const _bstr_t& text) override;

    void SetMessageText(const _bstr_t& text) override;
    void SetOnlineState(int state) override;
    void SetDataSetState(int state) override;
    void SetDataSource(int source) override;
    void SetDeviceStatus(int status) override;
    void SetDeviceStatusClickable(bool clickable) override { m_diagnosticClickable = clickable; }
    void SetCommunicating(bool communicating) override;
    void Reserved() override {}
    void SetDirectMode(bool directMode) override;
    void SetValueStatus(int status) override;
    void SetUserLevel(int level) override;
    void ShowProgress(bool show) override;
    void HideDataSetState() override;
    void SetProgressRange(short low, short high) override;
    int SetProgressPos(int position) override;
    int OffsetProgressPos(int offset) override;
    int SetProgressStep(int step) override;

    void SetVisible(bool visible) override;
    bool IsVisible() override { return m_visible; }

    // The status bar as a child of the control window, its panes and the hidden progress bar.
    HWND Create(HWND parent);
    int GetHeight() const;
    void Move(int x, int y, int width, int height, bool repaint);
    void SetController(IUIController* controller) { m_controller = controller; }
    void SetTextResource(ITextResource* texts) { m_texts = texts; }
    void SetOnlineStateText(const _bstr_t& text);
    void SetDataSetStateText(const _bstr_t& text);
    void SetUserLevelText(const _bstr_t& text);
    void SetCommunicatingText(const _bstr_t& text);

    HWND StatusBar() const { return m_statusBar.m_hWnd; }
    HWND ProgressBar() const { return m_progress.m_hWnd; }
    int GetDiagnosticState() const { return m_diagnosticState; }
    // The id the status bar knows the pane by (500 to 509).
    static int PaneId(int pane) { return kFirstPaneId + pane; }

private:
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnLeftButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled);

    _bstr_t Text(int number) const;
    void ClearPane(int pane);
    void SetPane(int pane, int iconId, int textNumber);
    void SetPaneTip(int pane, int iconId, int textNumber);
    void SetPaneText(int pane, const _bstr_t& text);
    void SetPaneTipText(int pane, const _bstr_t& text);
    void SetPaneIcon(int pane, HICON icon);
    int PaneAt(POINT client) const;
    // Whether a click on the diagnostic pane is an event, and the hand cursor shows over it.
    bool DiagnosticPaneLive() const;
    bool ShowHandOver(POINT client);

    ATL::CWindow m_statusBar;
    ATL::CContainedWindow m_link;
    bool m_visible = true;
    ITextResource* m_texts = nullptr;
    ATL::CWindow m_progress;
    int m_diagnosticState = kNoDiagnosticState;
    bool m_diagnosticClickable = true;
    IUIController* m_controller = nullptr;
    bool m_dataSetStateShown = true;
};
