// The view of a TabbedContainer of the layout description, on dialog 112: one view id towards the
// controller and the tree, a tab strip showing one of its pages at a time. Data and notifications
// go to the page shown; states are summed over all pages. A tab change announces the new page's
// activation; the container's own activation is announced by the controller.
#pragma once

#include "platform/ui/DialogImpl.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/TabChangedHandler.h"
#include "uiframework/shell/TabbedControl.h"

class ITextResource;

class CTabbedApplicationViewBase : public ATL::CAxDialogImpl<CTabbedApplicationViewBase>,
                                   public IApplicationView,
                                   public ITabChangedHandler {
public:
    enum { IDD = 112 };

    BEGIN_MSG_MAP(CTabbedApplicationViewBase)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_HELP, OnHelp)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CTabbedApplicationViewBase() = default;
    ~CTabbedApplicationViewBase() override = default;
    CTabbedApplicationViewBase(const CTabbedApplicationViewBase&) = delete;
    CTabbedApplicationViewBase& operator=(const CTabbedApplicationViewBase&) = delete;

    // Takes the page over and appends its tab; the first page is shown.
    virtual void AddPage(const _bstr_t& title, IApplicationView* page);
    virtual void SetViewId(int viewId) { m_viewId = viewId; }
    void SetTextResource(ITextResource* texts) { m_textResource = texts; }
    CTabbedControl& GetTabControl() { return m_tabControl; }
    // Whether one of the pages has the view id.
    bool HoldsPage(int viewId) const;

    // IApplicationView
    int GetViewId() override { return m_viewId; }
    HWND GetHwnd() override { return m_hWnd; }
    bool IsActive() override { return m_active; }
    void Activate() override;
    void Deactivate() override;
    void UpdateControlData(const _bstr_t& controlDataXml) override;
    void UpdateControlDataFrom(IXMLDOMDocument2* viewData) override;
    bool ShowsTag(const _bstr_t& tag) override;
    void SetController(IUIController* controller) override { m_controller = controller; }
    bool GetScrollOffset(POINT&) override { return false; }
    void SetScrollOffset(POINT) override {}
    void AddToolTip(HWND, const _bstr_t&) override {}
    void RemoveToolTip(HWND) override {}
    void UpdateViewState(int) override {}
    int GetViewState() override;
    void UpdateUI(int code, const _bstr_t& text) override;
    _bstr_t GetControlList() override;
    void RefreshEnableStates() override;
    // Every page hands back the controls it shares, so a custom dialog outlives the container.
    void Close() override;
    void Relayout() override {}
    ViewSummarizedInfo GetSummarizedInfo() override;
    SIZE GetPreferredSize() override;
    bool IsLayoutView() override { return true; }

    // ITabChangedHandler
    bool CanChangeTab(IApplicationView*) override { return true; }
    void OnTabChanged(IApplicationView* newPage, IApplicationView* previousPage) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&);
    void FireActivated(IApplicationView* page);

    IUIController* m_controller = nullptr;
    ITextResource* m_textResource = nullptr;
    bool m_active = false;
    int m_viewId = 0;
    CTabbedControl m_tabControl;
};
