// The control shell that every user-interface control library shares: the FDT initialisation and
// release of the control, the DTM's notifications (held back while the controller dispatches a
// user-interface event and delivered in order afterwards), and the window frame of the control:
// identification area, toolbar, splitter (navigation tree | current view), action area and status
// bar, top to bottom.
#pragma once

#include "platform/fdt/ControlInterfaces.h"
#include "platform/fdt/FdtInterfaces.h"
#include "uiframework/shell/ActionArea.h"
#include "uiframework/shell/FdtSplitterWindow.h"
#include "uiframework/shell/IdentificationArea.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/ToolbarArea.h"
#include "uiframework/shell/UIController.h"

#include <deque>
#include <memory>

// A DTM notification posted by the control to itself, delivered after an event dispatch.
constexpr UINT WM_DEFERRED_UPDATEUI = 0x901F;

// One held-back DTM notification: its code and a deep copy of its payload.
class UpdateUIInfo {
public:
    UpdateUIInfo(long code, const VARIANT& payload);
    virtual ~UpdateUIInfo();
    UpdateUIInfo(const UpdateUIInfo&) = delete;
    UpdateUIInfo& operator=(const UpdateUIInfo&) = delete;
    long code;
    VARIANT payload;
};

// The heights the areas take and whether they are shown.
struct AreaHeights {
    int identification = 0;
    bool identificationVisible = true;
    int toolbar = 0;
    bool toolbarVisible = true;
    int action = 0;
    bool actionVisible = true;
    int status = 0;
    bool statusVisible = true;
};

// Where the areas go in a client area of width x height: each takes its height, capped by what is
// left (status first, then toolbar, action and identification), and the splitter the rest.
struct AreaRectangles {
    RECT identification{};
    RECT toolbar{};
    RECT splitter{};
    RECT action{};
    RECT status{};
};
AreaRectangles ComputeAreaRectangles(int width, int height, const AreaHeights& areas);

// The bar position of the splitter for a client width: ratio x width (truncated) for a ratio other
// than 0, else the pixel width; -1 means the middle.
int SplitterBarPosition(int width, double ratio, int pixels);

class CFdtActiveXImpl {
public:
    CFdtActiveXImpl();
    virtual ~CFdtActiveXImpl();
    CFdtActiveXImpl(const CFdtActiveXImpl&) = delete;
    CFdtActiveXImpl& operator=(const CFdtActiveXImpl&) = delete;

    // IDtmActiveXControl and IUpdateUI of the control forward here.
    HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result);
    HRESULT PrepareToRelease(VARIANT_BOOL* result);
    HRESULT UpdateUI(LONG code, VARIANT data);

    void SetProgId(const _bstr_t& progId) { m_progId = progId; }
    void SetEditModel(IUIEditModel* editModel) { m_editModel = editModel; }
    void EnableDeferredUpdates(bool enable) { m_deferredUpdatesEnabled = enable; }

    CUIController& Controller() { return m_controller; }
    CFdtSplitterWindow& Splitter() { return m_splitter; }
    HWND NavigationTree() const { return m_navigationArea.m_hWnd; }
    CNavigationArea& NavigationArea() { return m_navigationArea; }
    CActionArea& ActionArea() { return m_actionArea; }
    CToolbarArea& ToolbarArea() { return m_toolbarArea; }
    CIdentificationArea& IdentificationArea() { return m_identificationArea; }
    // The status bar along the bottom; the status area fills its panes.
    HWND StatusBar() const { return m_statusArea.StatusBar(); }
    CStatusArea& StatusArea() { return m_statusArea; }
    bool IsRegistered() const { return m_registered; }
    std::size_t DeferredUpdates() const { return m_deferred.size(); }

    BEGIN_MSG_MAP(CFdtActiveXImpl)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_DEFERRED_UPDATEUI, OnDeferredUpdateUI)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

protected:
    virtual void StartUI();
    virtual void ApplyUpdateInfo();
    // The control object (AddRef'd) and its window, supplied by the control class.
    virtual IUnknown* GetControlUnknown() { return nullptr; }
    virtual HWND GetControlWindow() { return nullptr; }

    void LayoutAreas();
    void ApplySplitterPosition();

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnDeferredUpdateUI(UINT, WPARAM, LPARAM, BOOL&);
    // TTN_GETDISPINFOW of the toolbar's own tooltip; the tree's notifications go back to it.
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL& handled);
    // The toolbar's clicks go back to it as reflected commands.
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL& handled);
    void CreateAreaWindows();
    void DeliverDeferred();
    CComPtr<IDTMBaseServices> BaseServices();

    CComPtr<IUnknown> m_dtm;
    _bstr_t m_invokeId;
    bool m_registered = false;
    CFdtSplitterWindow m_splitter;
    CNavigationArea m_navigationArea;
    CStatusArea m_statusArea;
    CActionArea m_actionArea;
    CToolbarArea m_toolbarArea;
    CIdentificationArea m_identificationArea;
    CUIController m_controller;
    _bstr_t m_progId;
    IUIEditModel* m_editModel = nullptr;
    bool m_windowsCreated = false;
    CTextProvider m_textProvider;
    _bstr_t m_functionCall;
    CDialogMessageHook m_hookKey;
    std::deque<std::unique_ptr<UpdateUIInfo>> m_deferred;
    bool m_deferredUpdatesEnabled = false;
    bool m_initialized = false;
    bool m_startPending = false;
    bool m_windowResources = false;
};
