/*
 * Runs the control that hosts a device's user interface: it creates the area windows, starts the
 * edit model, lays the areas out and passes notifications to the controller. The start needs both
 * a successful Init and the windows, and whichever comes last triggers StartUI. Notifications from
 * outside enter through UpdateUI and either reach the controller at once or wait in a queue that a
 * posted message empties. PrepareToRelease ends the tie to the DTM, and OnDestroy gives back the
 * hooks and tables tied to the window.
 */
#include "uiframework/shell/FdtActiveXImpl.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Messages.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/OnlineState.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

constexpr wchar_t kFunctionCallSchema[] = L"x-schema:DTMFunctionCallSchema.xml";
constexpr DWORD kPaneStyle = 0x56010000;    // child, visible, clipping siblings and children, tab stop
constexpr DWORD kSplitterExStyle = 0x10200; // control parent, client edge
constexpr DWORD kTreeStyles = 0x27;         // buttons, lines, lines at root, selection always shown

// Throws when the variant has no text form. The result is a copy, since the converted variant is
// cleared on return.
_bstr_t AsText(const VARIANT& data)
{
    _variant_t text;
    const HRESULT hr = VariantChangeType(&text, &data, 0, VT_BSTR);
    if (FAILED(hr))
        _com_issue_error(hr);
    return _bstr_t(text.bstrVal, true);
}

// Rethrows the exception being handled to learn its type, so it may be called only inside a catch
// block. A COM error that carries a success code still becomes E_FAIL.
HRESULT ErrorOfCurrentException()
{
    try {
        throw;
    } catch (const _com_error& error) {
        return FAILED(error.Error()) ? error.Error() : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace

// Takes a copy of the payload because the notification may be delivered long after the caller's
// variant is gone.
UpdateUIInfo::UpdateUIInfo(long notificationCode, const VARIANT& data) : code(notificationCode)
{
    VariantInit(&payload);
    const HRESULT hr = VariantCopy(&payload, &data);
    if (FAILED(hr))
        _com_issue_error(hr);
}

UpdateUIInfo::~UpdateUIInfo()
{
    VariantClear(&payload);
}

// Heights are granted in the order status, toolbar, action, identification, and the splitter gets
// the rest. With a height of 100 and wishes of 20, 30, 40 and 50, the identification area gets
// only 10 and the splitter 0. From the top they are stacked as identification 0 to 10, toolbar 10
// to 40, splitter 40 to 40, action 40 to 80 and status 80 to 100.
AreaRectangles ComputeAreaRectangles(int width, int height, const AreaHeights& areas)
{
    // A negative height would give clamp an upper bound below its lower one, which is undefined.
    const int h = std::max(height, 0);
    const int status = areas.statusVisible ? std::clamp(areas.status, 0, h) : 0;
    const int r1 = h - status;
    const int toolbar = areas.toolbarVisible ? std::clamp(areas.toolbar, 0, r1) : 0;
    const int r2 = r1 - toolbar;
    const int action = areas.actionVisible ? std::clamp(areas.action, 0, r2) : 0;
    const int r3 = r2 - action;
    const int identification = areas.identificationVisible ? std::clamp(areas.identification, 0, r3) : 0;
    const int splitter = r3 - identification;
    AreaRectangles rectangles;
    rectangles.identification = RECT{0, 0, width, identification};
    rectangles.toolbar = RECT{0, identification, width, identification + toolbar};
    rectangles.splitter = RECT{0, identification + toolbar, width, identification + toolbar + splitter};
    rectangles.action =
        RECT{0, identification + toolbar + splitter, width, identification + toolbar + splitter + action};
    rectangles.status = RECT{0, h - status, width, h};
    return rectangles;
}

// A ratio other than zero wins over the pixel width: 0.25 of 800 gives 200, and fractions are cut
// off.
int SplitterBarPosition(int width, double ratio, int pixels)
{
    if (ratio != 0.0)
        return static_cast<int>(ratio * width);
    return pixels;
}

CFdtActiveXImpl::CFdtActiveXImpl()
{
    // Notifications held back during a dispatch go out once the outermost dispatch has ended.
    m_controller.SetDispatchEndedHandler([this] {
        // Posting instead of delivering here lets the code that ended the dispatch return first.
        if (!m_deferred.empty())
            PostMessageW(GetControlWindow(), WM_DEFERRED_UPDATEUI, 0, 0);
    });
    m_controller.SetNavigationPlaceHandler([this] { ApplySplitterPosition(); });
}

CFdtActiveXImpl::~CFdtActiveXImpl() = default;

// Asks the DTM anew on each call. The result is null without a DTM or when it does not offer the
// interface, so callers must test it.
CComPtr<IDTMBaseServices> CFdtActiveXImpl::BaseServices()
{
    CComPtr<IDTMBaseServices> services;
    if (m_dtm)
        m_dtm->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&services));
    return services;
}

// A missing DTM, a function call without the schema name and a repeated Init all return S_OK with
// a false result, so the caller has to read both. The result becomes true only when the base
// services accept the registration call. Without base services the user interface still starts,
// but the result stays false.
HRESULT CFdtActiveXImpl::Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    if (!dtm)
        return S_OK;
    const _bstr_t call(functionCall, true);
    if (!CStringUtilities::Contains(call, kFunctionCallSchema))
        return S_OK;
    if (m_initialized) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CFdtActiveXImpl::Init"),
                        L"The control is initialised already; a second Init is refused", m_invokeId);
        return S_OK;
    }

    CComPtr<IUnknown> dtmUnknown;
    HRESULT hr = dtm->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&dtmUnknown));
    // A missing interface is no error here, but any other failure ends Init before the members
    // change.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        return hr;
    CComPtr<IDTMBaseServices> services;
    if (dtmUnknown) {
        hr = dtmUnknown->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&services));
        if (FAILED(hr) && hr != E_NOINTERFACE)
            return hr;
    }
    // Set only after both queries have passed, so an Init that failed on them can be repeated.
    m_initialized = true;
    m_invokeId = _bstr_t(invokeId, true);
    m_dtm = dtmUnknown;
    m_functionCall = call;

    if (services) {
        m_textProvider.SetDtmBaseServices(services);
        CComPtr<IDtmActiveXControl> own;
        if (IUnknown* control = GetControlUnknown()) {
            control->QueryInterface(IID_IDtmActiveXControl, reinterpret_cast<void**>(&own));
            control->Release();
        }
        if (own) {
            // The answer starts as "not registered": a failing call registers nothing.
            VARIANT_BOOL answer = VARIANT_FALSE;
            hr = services->RegisterActiveXControl(m_progId.GetBSTR(), m_invokeId.GetBSTR(), own, VARIANT_TRUE, &answer);
            // The result reports that the call succeeded, m_registered that the answer was yes as
            // well. A successful call answering no gives a true result and m_registered false, and
            // PrepareToRelease later passes that flag back.
            m_registered = SUCCEEDED(hr) && answer == VARIANT_TRUE;
            m_controller.SetRegistered(m_registered);
            *result = SUCCEEDED(hr) ? VARIANT_TRUE : VARIANT_FALSE;
        }
    }
    m_controller.SetTextResource(&m_textProvider);
    m_controller.SetProgId(m_progId);

    if (!m_windowsCreated) {
        // The frame initialised the control before its window: the user interface starts with it.
        m_startPending = true;
        return S_OK;
    }
    try {
        StartUI();
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CFdtActiveXImpl::Init"));
        *result = VARIANT_FALSE;
        return ErrorOfCurrentException();
    }
    return S_OK;
}

// Needs the area windows. The order matters: DTM information first, then the edit model, then the
// layout, and last the splitter bar, whose place depends on the width the layout gave.
void CFdtActiveXImpl::StartUI()
{
    // Cleared before anything can throw, so a failed start is not left pending.
    m_startPending = false;
    // The control's window stays locked only while the user interface starts, whatever fails.
    const bool locked = LockWindowUpdate(GetControlWindow()) != FALSE;
    struct Unlock {
        bool locked;
        ~Unlock()
        {
            // Only one window in the system can be locked at a time, so the lock is lifted only if
            // this call obtained it.
            if (locked)
                LockWindowUpdate(nullptr);
        }
    } unlock{locked};
    // This already passes the user level to the edit model, so the model must accept it before
    // Initialize.
    ApplyUpdateInfo();
    if (m_editModel) {
        m_editModel->Initialize(&m_controller, &m_textProvider, m_dtm, m_invokeId, m_progId);
        m_editModel->SetFunctionCall(m_functionCall);
        // The controller learns of the edit model after it is initialised and before it starts.
        m_controller.SetEditModel(m_editModel);
        m_editModel->Start();
    }
    LayoutAreas();
    ApplySplitterPosition();
    if (m_navigationArea.m_hWnd)
        SetFocus(m_navigationArea.m_hWnd);
}

// Spreads the DTM's information over the areas, the controller and the edit model. Each early
// return leaves all of them as they are, while an exception midway keeps what was set before it.
void CFdtActiveXImpl::ApplyUpdateInfo()
{
    try {
        const CComPtr<IDTMBaseServices> services = BaseServices();
        if (!services)
            return;
        BSTR text = nullptr;
        if (FAILED(services->GetDTMInfo(&text)))
            return;
        const _bstr_t info(text, false);
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(info);
        if (!document)
            return;
        if (IIdentificationArea* identification = m_controller.GetIdentificationArea()) {
            identification->SetDeviceName(m_textProvider.TranslateText(GetNodeValueByXPath(document, L"//@name", L"")));
            const _bstr_t description = GetNodeValueByXPath(document, L"//@deviceDescription", L"");
            // An empty description leaves the area's present text alone, unlike the name, which is
            // set even when empty.
            if (description.length())
                identification->SetDeviceDescription(m_textProvider.TranslateText(description));
        }
        const int state = OnlineStateCode(GetNodeValueByXPath(document, L"//@state", L""));
        if (IStatusArea* status = m_controller.GetStatusArea())
            status->SetOnlineState(state);
        m_controller.SetOnlineState(state);
        m_statusArea.SetDataSetStateText(GetNodeValueByXPath(document, L"//@dataSetState", L""));
        const _bstr_t userLevel = GetNodeValueByXPath(document, L"//@userLevel", L"");
        m_controller.SetUserLevel(userLevel);
        m_statusArea.SetUserLevelText(userLevel);
        if (m_editModel)
            m_editModel->SetUserLevel(userLevel);
        // Only the exact text "1" enables private dialogs.
        m_controller.SetPrivateDialogEnabled(GetNodeValueByXPath(document, L"//@isPrivateDialogEnabled", L"0") == L"1");
    } catch (...) {
        // The first status is a courtesy: the areas keep their texts.
    }
}

HRESULT CFdtActiveXImpl::UpdateUI(LONG code, VARIANT data)
{
    try {
        // Converting before queueing lets the caller learn at once, through E_FAIL, that the data
        // has no text form.
        const _bstr_t text = AsText(data);
        // While an event is dispatched, and as long as earlier notifications wait, a notification
        // joins the queue, so none overtakes another.
        if (m_deferredUpdatesEnabled && (m_controller.IsDispatchingEvent() || !m_deferred.empty())) {
            // If A was queued during a dispatch and B arrives after its end but before the posted
            // message, B goes behind A.
            m_deferred.push_back(std::make_unique<UpdateUIInfo>(code, data));
            // Each queued notification posts its own message; one that finds the queue empty does
            // nothing.
            PostMessageW(GetControlWindow(), WM_DEFERRED_UPDATEUI, 0, 0);
            return S_OK;
        }
        m_controller.OnUpdateUI(code, text);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

void CFdtActiveXImpl::DeliverDeferred()
{
    // Oldest first; a dispatch that starts meanwhile keeps the rest waiting for its end.
    while (!m_deferred.empty() && !m_controller.IsDispatchingEvent()) {
        // The entry leaves the queue before its delivery, because the controller's work may call
        // UpdateUI or this method again, and the entry must not be delivered twice.
        const std::unique_ptr<UpdateUIInfo> item = std::move(m_deferred.front());
        m_deferred.pop_front();
        try {
            m_controller.OnUpdateUI(item->code, AsText(item->payload));
        } catch (...) {
            // A failing notification is logged and dropped, and the next one still goes out.
            LogCurrentException(FRAMEWORK_LOCATION(L"CFdtActiveXImpl::OnDeferredUpdateUI"));
        }
    }
}

LRESULT CFdtActiveXImpl::OnDeferredUpdateUI(UINT, WPARAM, LPARAM, BOOL&)
{
    DeliverDeferred();
    return 0;
}

// Returns the navigation tree's own notifications to it as reflected messages and answers text
// requests from the toolbar's tooltip. Everything else is marked unhandled, so that it passes on
// to other handlers.
LRESULT CFdtActiveXImpl::OnNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_navigationArea.m_hWnd && header->hwndFrom == m_navigationArea.m_hWnd)
        return m_navigationArea.SendMessage(OCM_NOTIFY, wParam, lParam);
    if (!header || header->code != TTN_GETDISPINFOW || !m_toolbarArea.IsWindow()) {
        handled = FALSE;
        return 0;
    }
    // The toolbar's tooltip is a window of its own and appears as the sender, so its handle has to
    // be compared, not the toolbar's.
    const HWND toolTip = reinterpret_cast<HWND>(m_toolbarArea.SendMessage(TB_GETTOOLTIPS, 0, 0));
    if (!toolTip || header->hwndFrom != toolTip) {
        handled = FALSE;
        return 0;
    }
    return m_toolbarArea.GetToolTipText(header->idFrom, reinterpret_cast<NMTTDISPINFOW*>(header));
}

// For commands from controls lParam holds the window handle. Menu and accelerator commands carry 0
// there and so pass on unhandled.
LRESULT CFdtActiveXImpl::OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!m_toolbarArea.IsWindow() || reinterpret_cast<HWND>(lParam) != m_toolbarArea.m_hWnd) {
        handled = FALSE;
        return 0;
    }
    return m_toolbarArea.SendMessage(OCM_COMMAND, wParam, lParam);
}

// Links the controller and the areas in both directions before the windows are created, because
// creating them may run a pending StartUI, which already uses these links.
LRESULT CFdtActiveXImpl::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AcquireIconTable();
    InstallMouseForwardingHook();
    // Tells OnDestroy that the icon table and the hook were acquired, so each is released once.
    m_windowResources = true;
    m_controller.SetDialogMessageHook(&m_hookKey);
    m_controller.SetSplitter(&m_splitter);
    m_controller.SetActionArea(&m_actionArea);
    m_controller.SetIdentificationArea(&m_identificationArea);
    m_controller.SetStatusArea(&m_statusArea);
    m_controller.SetToolbarArea(&m_toolbarArea);
    m_controller.SetNavigationArea(&m_navigationArea);
    m_navigationArea.SetController(&m_controller);
    m_actionArea.SetController(&m_controller);
    m_identificationArea.SetController(&m_controller);
    m_toolbarArea.SetController(&m_controller);
    m_statusArea.SetController(&m_controller);
    CreateAreaWindows();
    return TRUE;
}

void CFdtActiveXImpl::CreateAreaWindows()
{
    HWND control = GetControlWindow();
    // The windows start without a size; LayoutAreas gives them their places.
    RECT none{0, 0, 0, 0};
    m_splitter.Create(control, none, nullptr, kPaneStyle, kSplitterExStyle);
    // The tree is a child of the splitter, not of the control, as it becomes the left pane below.
    m_navigationArea.Create(m_splitter, none, L"", kPaneStyle | kTreeStyles);
    if (m_statusArea.Create(control))
        m_statusArea.SetTextResource(&m_textProvider);
    if (m_toolbarArea.CreateArea(control)) {
        // This style lets keyboard navigation with Tab reach the controls inside the area.
        m_toolbarArea.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
        m_toolbarArea.SetTextResource(&m_textProvider);
    }
    if (m_identificationArea.Create(control)) {
        m_identificationArea.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
        m_identificationArea.ShowWindow(SW_SHOW);
    }
    if (m_actionArea.Create(control)) {
        m_actionArea.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
        m_actionArea.ShowWindow(SW_SHOW);
    }
    // OnDestroy unregisters the same numbers 2, 0 and 4 under the same key, so a change here must
    // be made there too.
    RegisterDialogWindow(&m_hookKey, 2, m_actionArea.m_hWnd);
    RegisterDialogWindow(&m_hookKey, 0, m_navigationArea.m_hWnd);
    RegisterDialogWindow(&m_hookKey, 4, m_identificationArea.m_hWnd);
    m_splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, m_navigationArea.m_hWnd, true);
    // Must be set before StartUI, since LayoutAreas returns at once without it.
    m_windowsCreated = true;
    PostMessageW(control, WM_SIZE, 0, 0);
    if (m_startPending) {
        try {
            StartUI();
        } catch (...) {
            // Init has already returned by now, so a failure can only be logged.
            LogCurrentException(FRAMEWORK_LOCATION(L"CFdtActiveXImpl::CreateAreaWindows"));
        }
    }
}

// Ignores the size in the message because LayoutAreas reads the client area itself. That is why
// CreateAreaWindows can post WM_SIZE with zeros.
LRESULT CFdtActiveXImpl::OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    LayoutAreas();
    handled = TRUE;
    return 0;
}

// Asks each area for its height and visibility, computes all places together and then moves the
// windows.
void CFdtActiveXImpl::LayoutAreas()
{
    if (!m_windowsCreated || !m_splitter.IsWindow())
        return;
    RECT client{};
    GetClientRect(GetControlWindow(), &client);
    // An area without a window keeps height 0 and counts as hidden, so its room falls to the
    // splitter.
    AreaHeights heights{0, false, 0, false, 0, false, 0, false};
    if (m_toolbarArea.IsWindow()) {
        heights.toolbar = m_toolbarArea.GetHeight();
        heights.toolbarVisible = m_toolbarArea.IsVisible();
    }
    if (m_actionArea.IsWindow()) {
        heights.action = m_actionArea.GetHeight();
        heights.actionVisible = m_actionArea.IsVisible();
    }
    if (m_identificationArea.IsWindow()) {
        heights.identification = m_identificationArea.GetHeight();
        heights.identificationVisible = m_identificationArea.IsVisible();
    }
    if (m_statusArea.StatusBar()) {
        heights.status = m_statusArea.GetHeight();
        heights.statusVisible = m_statusArea.IsVisible();
    }
    const AreaRectangles places = ComputeAreaRectangles(client.right, client.bottom, heights);
    const RECT& s = places.splitter;
    m_splitter.MoveWindow(s.left, s.top, s.right - s.left, s.bottom - s.top, TRUE);
    if (m_toolbarArea.IsWindow()) {
        const RECT& t = places.toolbar;
        m_toolbarArea.MoveWindow(t.left, t.top, t.right - t.left, t.bottom - t.top, TRUE);
    }
    if (m_identificationArea.IsWindow()) {
        const RECT& i = places.identification;
        m_identificationArea.MoveWindow(i.left, i.top, i.right - i.left, i.bottom - i.top, TRUE);
    }
    if (m_statusArea.StatusBar()) {
        const RECT& b = places.status;
        m_statusArea.Move(b.left, b.top, b.right - b.left, b.bottom - b.top, true);
    }
    if (m_actionArea.IsWindow()) {
        const RECT& a = places.action;
        m_actionArea.MoveWindow(a.left, a.top, a.right - a.left, a.bottom - a.top, TRUE);
        // Repaints the action area at once instead of waiting for the next paint message.
        m_actionArea.Invalidate();
        m_actionArea.UpdateWindow();
    }
    m_splitter.ShowWindow(SW_HIDE);
    m_splitter.ShowWindow(SW_SHOW);
}

// Uses the splitter's current client width, so with a ratio set it must run after the splitter has
// been sized.
void CFdtActiveXImpl::ApplySplitterPosition()
{
    if (!m_splitter.IsWindow())
        return;
    RECT client{};
    m_splitter.GetClientRect(&client);
    m_splitter.SetSplitterPos(
        SplitterBarPosition(client.right, m_controller.GetNavigationAreaRatio(), m_controller.GetNavigationAreaWidth()),
        true);
}

LRESULT CFdtActiveXImpl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    UnregisterDialogWindow(&m_hookKey, 2);
    UnregisterDialogWindow(&m_hookKey, 0);
    UnregisterDialogWindow(&m_hookKey, 4);
    // The controller is reset while the icon table and the hook are still held.
    m_controller.Reset();
    if (m_windowResources) {
        m_windowResources = false;
        ReleaseIconTable();
        ReleaseMouseForwardingHook();
    }
    // Leaves the message unhandled so that further processing of the destruction goes on.
    handled = FALSE;
    return 0;
}

// When the edit model refuses to close, the result is false and nothing has been changed, so the
// caller can ask again later.
HRESULT CFdtActiveXImpl::PrepareToRelease(VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    if (m_editModel && !m_editModel->CanClose()) {
        *result = VARIANT_FALSE;
        return S_OK;
    }
    if (m_dtm) {
        const VARIANT_BOOL registration = m_registered ? VARIANT_TRUE : VARIANT_FALSE;
        if (m_editModel) {
            // The edit model gives up the DTM first, then the controller lets go of the model, and
            // only then is the member cleared.
            m_editModel->ReleaseDtm();
            m_controller.SetEditModel(nullptr);
            m_editModel = nullptr;
        }
        // BaseServices asks m_dtm, so unregistering must come before the release below. Its
        // outcome is not looked at, and the result is true either way.
        if (const CComPtr<IDTMBaseServices> services = BaseServices()) {
            VARIANT_BOOL out = VARIANT_FALSE;
            services->UnregisterActiveXControl(m_invokeId.GetBSTR(), registration, &out);
        }
    }
    m_dtm.Release();
    *result = VARIANT_TRUE;
    return S_OK;
}
