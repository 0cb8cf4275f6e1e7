/*
 * Shows the primary value on a hosted gauge component, with the drag pointers, the loop current
 * and a status picture in a pane to its right. CreateViewWindow leads to OnInitDialog, which makes
 * the components; Activate then fetches descriptors, values, captions and the online state, and
 * lays the view out. The timer merely requests a refresh: the values are read when UpdateUI gets
 * the DashboardData code. The methods share m_descriptors, m_rows and m_online, and Layout has to
 * run after whatever changes a text it measures.
 */
#include "uiviews/DashboardDlg.h"

#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/GdiText.h"
#include "platform/win32/StringFunctions.h"
#include "platform/win32/Timers.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/ScreenLock.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Ids of items in the dialog template. Those of the three value rows stand in the constructor's
// table instead.
constexpr int kGaugePlaceholderId = 224;
constexpr int kPrimaryCaptionId = 236;
constexpr int kStatusCaptionId = 225;
constexpr int kDragCaptionId = 228;
constexpr int kStatusPictureItemId = 229;
constexpr int kResetButtonId = 235;
// These two are no dialog items: GetIconById takes them, the first for rows while online, the
// second while offline.
constexpr int kRefreshingIcon = 16;
constexpr int kNotAvailableIcon = 29;

using dom_calls::Check;

VARIANT_BOOL Bool(bool value)
{
    // VARIANT_TRUE is -1, so a C++ true converted directly would become 1 and differ from it.
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// A font object of the component set to Tahoma of the size in points, bold or not.
void SetComponentFont(IFontDisp* fontDisp, double points, bool bold)
{
    CComPtr<IFont> font;
    // A missing font object becomes E_POINTER, so it takes the same failure path as a failed call.
    Check(fontDisp ? fontDisp->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)) : E_POINTER);
    CY size{};
    // CY is a fixed-point number with four decimals: 10.5 points are stored as 105000.
    size.int64 = static_cast<LONGLONG>(points * 10000.0);
    Check(font->put_Size(size));
    _bstr_t face = L"Tahoma";
    Check(font->put_Name(face.GetBSTR()));
    Check(font->put_Bold(bold ? TRUE : FALSE));
}

void SetCaptionFont(IiAngularGaugeX* gauge, LONG caption, double points)
{
    // The component's own font object is fetched, changed in place and set again by reference, so
    // properties not named in SetComponentFont stay as they were.
    CComPtr<IFontDisp> font;
    Check(gauge->get_CaptionFont(caption, &font));
    SetComponentFont(font, points, true);
    Check(gauge->putref_CaptionFont(caption, font));
}

void SetScaleLabelFont(IiAngularGaugeX* gauge, double points)
{
    CComPtr<IFontDisp> font;
    Check(gauge->get_ScaleLabelFont(&font));
    SetComponentFont(font, points, true);
    Check(gauge->putref_ScaleLabelFont(font));
}

using Texts = CFdtControlBase;

int Trunc(double value)
{
    // The cast cuts towards zero, for negative offsets too: at scale 1.25, -30 becomes -37.5 and
    // then -37.
    return static_cast<int>(value);
}

// The window's text and its extent in the font.
SIZE TextExtent(HWND owner, HWND window, HFONT font)
{
    // Measures what the window shows at this moment, so captions must have their new text before
    // Layout runs.
    const _bstr_t text = Texts::GetWindowTextOf(window);
    return SIZE{GetTextWidth(owner, text, font), GetTextHeight(owner, text, font)};
}

// The text as it fits the width: whole when it does, else its beginning and its end around "...",
// so that texts that differ only at their ends still differ: its last word whole after as much of
// its beginning as fits, or, when that word is too long, as much of each end as fits.
std::wstring FitInTheMiddle(const std::wstring& text, int width, const std::function<int(const std::wstring&)>& measure)
{
    // Takes an empty text that measures 0 out at once for a width from 0 up; text.size() - 1
    // further down would wrap around for it.
    if (measure(text) <= width)
        return text;
    const std::size_t space = text.find_last_of(L' ');
    if (space != std::wstring::npos && space > 0) {
        const std::wstring last = text.substr(space + 1);
        // With one unit per character, "Drag pointer maximum" in a width of 14 shrinks until head
        // is 5. The beginning "Drag " loses its space, and "Drag...maximum" fits exactly.
        for (std::size_t head = space; head > 0; --head) {
            std::wstring beginning = text.substr(0, head);
            // If the beginning is nothing but spaces, find_last_not_of gives npos, and npos + 1 is
            // 0, so the erase empties it and the next test skips it.
            beginning.erase(beginning.find_last_not_of(L' ') + 1);
            if (beginning.empty())
                continue;
            const std::wstring shortened = beginning + L"..." + last;
            if (measure(shortened) <= width)
                return shortened;
        }
    }
    // In a width of 7 the whole word "maximum" leaves no room for a beginning, so this loop cuts
    // both ends: kept falls to 4, tail is 2, and the result is "Dr...um". With an odd count the
    // beginning gets the extra character.
    for (std::size_t kept = text.size() - 1; kept > 0; --kept) {
        const std::size_t tail = kept / 2;
        const std::wstring shortened = text.substr(0, kept - tail) + L"..." + text.substr(text.size() - tail);
        if (measure(shortened) <= width)
            return shortened;
    }
    // The last resort is returned unmeasured, so it can be wider than the width asked for.
    return L"...";
}

void SetFontOf(HWND window, HFONT font)
{
    // WM_SETFONT does not pass ownership. The window goes on using the handle, so the font must
    // live until the window gets another one or is gone.
    if (window)
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The default GUI font with another height (and weight, when given).
HFONT MakeFont(int height, LONG weight)
{
    LOGFONTW description{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
    // A positive height means the height of the character cell, a negative one would mean that of
    // the characters alone. The caller owns the returned font and has to delete it.
    description.lfHeight = height;
    if (weight)
        description.lfWeight = weight;
    return ::CreateFontIndirectW(&description);
}

} // namespace

// The order of the rows is fixed, because other methods use the index: 0 is the maximum, 1 the
// minimum, 2 the loop current. The window and the components come later, in CreateViewWindow.
CDashboardDlg::CDashboardDlg(IDirectParameterAccess* descriptions, IZelkParameterAccess* access,
                             CEditModelBase2* editModel, ITextResource* texts, IUIController* controller)
    : m_descriptions(descriptions), m_access(access),
      m_editModel(editModel), m_rows{Row{231, 232, 243, Maximum, DragMax, L"", L"bar", L""},
                                     Row{234, 233, 242, Minimum, DragMin, L"", L"bar", L""},
                                     Row{238, 237, 244, LoopCurrent, Loop, L"", L"", L""}}
{
    m_textResource = texts;
    m_controller = controller;
    m_viewId = static_cast<int>(kDashboardViewId);
    // Registers the window classes that host ActiveX components. CreateGauge and CreateDisplay
    // need them, and OnDestroy makes the matching AtlAxWinTerm call.
    AtlAxWinInit();
}

CDashboardDlg::~CDashboardDlg()
{
    // The window goes first, while the members that OnDestroy uses still exist. The fonts follow
    // further down, when no window of this view can still be drawing with them.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    m_gauge.Release();
    for (DisplayRecord& display : m_displays)
        display.component.Release();
    if (m_captionFont)
        ::DeleteObject(m_captionFont);
    if (m_labelFont)
        ::DeleteObject(m_labelFont);
    m_access.Release();
}

void CDashboardDlg::LogFailure(const wchar_t* method)
{
    // Called from catch blocks, where there is a current exception to log.
    LogCurrentException(FRAMEWORK_LOCATION(method));
}

_bstr_t CDashboardDlg::Text(const wchar_t* key)
{
    // Without a text resource the key itself is shown.
    return m_textResource ? m_textResource->GetText(_bstr_t(key)) : _bstr_t(key);
}

bool CDashboardDlg::CreateViewWindow(HWND parent)
{
    // Create sends WM_INITDIALOG before it returns, so OnInitDialog has already run when the gauge
    // is tested. An exception cannot report the failure through the window procedure; the empty
    // m_gauge does so instead.
    if (!Create(parent))
        return false;
    if (!m_gauge) {
        // The set-up failed: no half-made view.
        ::DestroyWindow(m_hWnd);
        return false;
    }
    return true;
}

// --- window initialisation ---

LRESULT CDashboardDlg::OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const LRESULT result = Base::OnInitDialog(message, wParam, lParam, handled);
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    if (style & (WS_HSCROLL | WS_VSCROLL))
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL));
    try {
        CreateGauge();
        auto picture = std::make_unique<CFdtImageControl>(static_cast<long>(kStatusPictureId), this, m_controller);
        picture->SetTag(L"80013");
        picture->AttachToDialogItem(Item(kStatusPictureItemId));
        // When the base accepts the control, the unique_ptr gives up ownership and m_statusPicture
        // is just a plain pointer, which the destructor does not delete. When it refuses, the
        // picture is destroyed and the pointer stays null, which LayoutRightPane allows for.
        if (AddControl(picture.get()))
            m_statusPicture = picture.release();
        CreateDisplay(PrimaryValue);
        for (Row& row : m_rows) {
            ::SendMessageW(Item(row.iconId), STM_SETICON, reinterpret_cast<WPARAM>(GetIconById(kRefreshingIcon)), 0);
            CreateDisplay(row.display);
        }
        // No online state has been applied yet, so only the user level counts here.
        // UpdateResetButton later combines both.
        if (IsObserver())
            ::EnableWindow(Item(kResetButtonId), FALSE);
    } catch (...) {
        // CreateViewWindow finds no gauge and gives no window.
        LogFailure(L"CDashboardDlg::OnInitDialog");
        // The failure may have come after the gauge was made, for example in CreateDisplay.
        // Keeping the gauge would make CreateViewWindow take the half-made view for a complete
        // one.
        m_gauge.Release();
    }
    return result;
}

void CDashboardDlg::CreateGauge()
{
    // The template's placeholder tells where the gauge goes. Its rectangle is in screen
    // coordinates and is mapped to the dialog's client area, in which child windows are placed.
    RECT place{};
    HWND placeholder = Item(kGaugePlaceholderId);
    ::GetWindowRect(placeholder, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    // Clipped by its siblings, so that the value display over the dial stays visible when the gauge
    // paints.
    m_gaugeHost = ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                    place.left, place.top, place.right - place.left, place.bottom - place.top, m_hWnd,
                                    nullptr, nullptr, nullptr);
    if (!m_gaugeHost)
        _com_issue_error(E_FAIL);
    CComPtr<IUnknown> control;
    Check(AtlAxCreateControlEx(kAngularGaugeProgId, m_gaugeHost, nullptr, nullptr, &control));
    // m_gauge is set by nothing but this query, so it is non-null only if the host and the
    // component both exist.
    Check(control ? control->QueryInterface(IID_IiAngularGaugeX, reinterpret_cast<void**>(&m_gauge)) : E_POINTER);
    IiAngularGaugeX* g = m_gauge.p;
    // Border width, hub diameter, tick length and label margin are the values for scale 1.
    // ScaleGauge starts again from the same numbers and multiplies them.
    Check(g->put_BorderWidth(4));
    Check(g->put_BorderStyle(1));
    Check(g->put_PointerStyle(1));
    Check(g->put_ScaleVisible(VARIANT_TRUE));
    Check(g->put_HubVisible(VARIANT_TRUE));
    Check(g->put_HubDiameter(11));
    Check(g->put_PointerVisible(VARIANT_TRUE));
    Check(g->put_PointerColor(0));
    Check(g->put_HubColor(0));
    Check(g->SetPointerLength(0, 3));
    Check(g->put_BevelLightAngle(45));
    // An arc of 270 degrees leaves 90 degrees of the circle without a scale.
    Check(g->put_ArcRangeDegrees(270));
    Check(g->put_ArcStartDegrees(225));
    Check(g->put_ScaleMargin(16));
    Check(g->put_ScaleLabelsVisible(VARIANT_TRUE));
    Check(g->put_ScaleColor(0));
    SetCaptionFont(g, 1, 7);
    Check(g->put_CaptionOffsetX(1, 0));
    Check(g->put_CaptionColor(1, 0));
    Check(g->put_CaptionOffsetY(1, -30));
    Check(g->put_CaptionPadding(1, 2));
    Check(g->put_CaptionBorder(1, 0));
    // A placeholder: RefreshValues and UpdateCaptions put the unit of the primary value into
    // caption 1.
    _bstr_t unitCaption = L"<PV Unit>";
    Check(g->put_CaptionText(1, unitCaption.GetBSTR()));
    Check(g->put_CaptionVisible(1, VARIANT_TRUE));
    SetCaptionFont(g, 2, 7);
    Check(g->put_CaptionOffsetX(2, 0));
    Check(g->put_CaptionColor(2, 0));
    Check(g->put_CaptionOffsetY(2, -200));
    Check(g->put_CaptionPadding(2, 2));
    Check(g->put_CaptionBorder(2, 0));
    _bstr_t valueCaption = L"?";
    Check(g->put_CaptionText(2, valueCaption.GetBSTR()));
    Check(g->put_OfflineLook(VARIANT_FALSE));
    SetScaleLabelFont(g, 7);
    Check(g->put_ScaleLabelColor(0));
    Check(g->put_ScaleLabelMargin(14));
    Check(g->put_MinorTickCount(9));
    Check(g->put_MajorTickLength(9));
    Check(g->put_ScaleLabelDecimals(1));
    Check(g->put_ScaleLineWidth(1));
    Check(g->put_MinorTicksVisible(VARIANT_TRUE));
    Check(g->put_RangeColor(0, kArcColor));
    Check(g->put_RangeCount(1));
    Check(g->put_RangesVisible(VARIANT_TRUE));
    Check(g->put_Visible(VARIANT_TRUE));
}

void CDashboardDlg::ScaleGauge(float scale)
{
    IiAngularGaugeX* g = m_gauge.p;
    if (!g)
        return;
    // Each size is computed from its value for scale 1 and not from the present one, so repeated
    // layouts do not add up rounding. At scale 1.5 the border is 6, the hub 16 (from 16.5) and the
    // major tick 13 (from 13.5).
    Check(g->put_BorderWidth(Trunc(4 * scale)));
    Check(g->put_HubDiameter(Trunc(11 * scale)));
    SetCaptionFont(g, 1, 10.5 * scale);
    Check(g->put_CaptionOffsetY(1, Trunc(-30 * scale)));
    Check(g->put_CaptionVisible(1, VARIANT_TRUE));
    SetCaptionFont(g, 2, 21 * scale);
    Check(g->put_CaptionOffsetY(2, Trunc(-100 * 0.9f * scale)));
    SetScaleLabelFont(g, 7 * scale);
    Check(g->put_ScaleLabelMargin(Trunc(14 * scale)));
    Check(g->put_MinorTickCount(9));
    Check(g->put_MajorTickLength(Trunc(9 * scale)));
    Check(g->put_PointerWidth(Trunc(4 * scale)));
}

void CDashboardDlg::CreateDisplay(Display which)
{
    DisplayRecord& display = m_displays[which];
    // The size is provisional; PlaceValueDisplay and LayoutRightPane give the host its place.
    display.host = ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 50, 24,
                                     m_hWnd, nullptr, nullptr, nullptr);
    if (!display.host)
        _com_issue_error(E_FAIL);
    CComPtr<IUnknown> control;
    Check(AtlAxCreateControlEx(kAnalogDisplayProgId, display.host, nullptr, nullptr, &control));
    // ConfigureAnalogDisplay uses the component without a null check, so it must follow this
    // query, which fails if there is none.
    Check(control ? control->QueryInterface(IID_IiAnalogDisplayX, reinterpret_cast<void**>(&display.component))
                  : E_POINTER);
    ConfigureAnalogDisplay(which);
}

void CDashboardDlg::ConfigureAnalogDisplay(Display which)
{
    IiAnalogDisplayX* d = m_displays[which].component.p;
    Check(d->put_AutoShrink(VARIANT_TRUE));
    Check(d->put_Visible(VARIANT_TRUE));
    Check(d->put_Precision(0));
    Check(d->BeginUpdate());
    CComPtr<IFontDisp> fontDisp;
    Check(d->get_Font(&fontDisp));
    CComPtr<IFont> font;
    Check(fontDisp ? fontDisp->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)) : E_POINTER);
    Check(font->put_Bold(FALSE));
    // One font object serves the value and its unit, so both keep the same size. SetDisplayFont
    // relies on the same pairing.
    Check(d->putref_Font(fontDisp));
    Check(d->putref_UnitFont(fontDisp));
    Check(d->put_BorderColor(kOnlineColor));
    Check(d->put_TextColor(kOnlineColor));
}

void CDashboardDlg::SetDisplayFont(Display which, double points)
{
    IiAnalogDisplayX* d = m_displays[which].component.p;
    if (!d)
        return;
    CComPtr<IFontDisp> fontDisp;
    Check(d->get_Font(&fontDisp));
    SetComponentFont(fontDisp, points, false);
    Check(d->putref_Font(fontDisp));
    Check(d->putref_UnitFont(fontDisp));
}

// --- activation and notifications ---

void CDashboardDlg::Activate()
{
    Base::Activate();
    try {
        // The descriptors come before the values and captions that are read from them. The steps
        // have separate try blocks, so that one failing, say for a missing value, does not keep
        // the later ones from running.
        UpdateParameterDescriptors();
        RefreshValues();
    } catch (...) {
        LogFailure(L"CDashboardDlg::Activate");
    }
    // Must precede ApplyOnlineStateFromDtm, which leads to SetOnlineState and starts the timer
    // with this period.
    ReadRefreshPeriod();
    try {
        UpdateCaptions();
    } catch (...) {
        LogFailure(L"CDashboardDlg::Activate");
    }
    ApplyOnlineStateFromDtm();
    try {
        RefreshStatusPicture();
    } catch (...) {
        LogFailure(L"CDashboardDlg::Activate");
    }
    try {
        // The first refresh is requested at once, whatever the online state, and does not wait for
        // a timer period.
        RequestRefresh();
    } catch (...) {
        LogFailure(L"CDashboardDlg::Activate");
    }
    // Comes last because it measures the captions, labels and units that the steps above have set.
    Layout();
}

void CDashboardDlg::Deactivate()
{
    Base::Deactivate();
    // A view that is not active requests no refreshes by timer; Activate starts the timer again if
    // the DTM is online.
    if (m_hWnd)
        ::KillTimer(m_hWnd, kRefreshTimerId);
}

void CDashboardDlg::ApplyOnlineStateFromDtm()
{
    try {
        CComPtr<IDTMBaseServices> services;
        Check(m_access ? m_access->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&services))
                       : E_POINTER);
        _bstr_t info;
        Check(services->GetDTMInfo(info.GetAddress()));
        CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(info);
        if (!document)
            _com_issue_error(E_INVALIDARG);
        const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
        // Anything but "Online", a missing attribute included, counts as offline. If the query
        // itself fails, the exception skips this line and the former state stays.
        SetOnlineState(state == _bstr_t(L"Online"));
    } catch (...) {
        LogFailure(L"CDashboardDlg::ApplyOnlineStateFromDtm");
    }
}

void CDashboardDlg::UpdateUI(int code, const _bstr_t& text)
{
    try {
        // Codes without a case are ignored, and an exception from a case is logged here and does
        // not reach the sender.
        switch (code) {
        case ControlNotification::DashboardData:
            UpdateParameterDescriptors();
            RefreshValues();
            break;
        case 122:
            RefreshStatusPicture();
            break;
        case 1: {
            // The state applies at every user level; an observer only never gets the reset button.
            CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
            if (document) {
                if (GetNodeValueByXPath(document, L"//@languageChanged", L"0") == _bstr_t(L"1")) {
                    UpdateCaptions();
                    // The row labels of the new language find their room.
                    Layout();
                }
                const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
                // Unlike in ApplyOnlineStateFromDtm, a missing state changes nothing: a message
                // that carries only the language change must not switch the view to offline.
                if (state.length())
                    SetOnlineState(state == _bstr_t(L"Online"));
            }
            UpdateResetButton();
            break;
        }
        default:
            break;
        }
    } catch (...) {
        LogFailure(L"CDashboardDlg::UpdateUI");
    }
}

void CDashboardDlg::RefreshEnableStates()
{
    Base::RefreshEnableStates();
    // Comes after the base, so that the rule for the reset button has the last word over what the
    // base sets.
    UpdateResetButton();
}

bool CDashboardDlg::IsObserver()
{
    if (!m_controller)
        return false;
    const _bstr_t level = m_controller->GetUserLevel();
    // The length test runs first, so an empty level is ruled out without a comparison. The case of
    // the letters does not matter. Without a controller nobody counts as an observer.
    return level.length() == 8 && _wcsicmp(level.c_str(), L"observer") == 0;
}

void CDashboardDlg::UpdateResetButton()
{
    if (HWND button = m_hWnd ? Item(kResetButtonId) : nullptr)
        ::EnableWindow(button, m_online && !IsObserver() ? TRUE : FALSE);
}

LRESULT CDashboardDlg::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    // SetOnlineState stops the timer when going offline, but KillTimer leaves a WM_TIMER that is
    // already in the queue, and that one ends here.
    if (!m_online)
        return 0;
    try {
        RequestRefresh();
    } catch (...) {
        LogFailure(L"CDashboardDlg::OnTimer");
    }
    return 0;
}

void CDashboardDlg::RequestRefresh()
{
    if (!m_access)
        return;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    _bstr_t empty = L"";
    // This only asks for a refresh. No values are read here; UpdateUI does so when it gets the
    // DashboardData code.
    Check(m_access->ManageEditSession(kUIKind, EditSessionOperation::Dashboard, empty.GetBSTR(), &accepted));
}

LRESULT CDashboardDlg::OnResetDragPointer(WORD, WORD id, HWND, BOOL&)
{
    if (id != kResetButtonId || !m_editModel)
        return 0;
    try {
        // UpdateCaptions labels the button by the same method name with "_Label" added, so the two
        // belong together when the name changes.
        m_editModel->StartDeviceMethod(L"meth_reset_pv_dragpointer");
    } catch (...) {
        LogFailure(L"CDashboardDlg::OnResetDragPointer");
    }
    return 0;
}

// --- values ---

void CDashboardDlg::UpdateParameterDescriptors()
{
    if (!m_descriptions)
        return;
    m_descriptors[Code] = m_descriptions->GetParameterDescription(kUIKind, device_parameters::kPrimaryVariableCode);
    ULONG primaryId = 0;
    if (m_descriptors[Code]) {
        try {
            // The code chooses which variable is the primary value: 2 gives the id 140, for
            // example. Any other number than 1 to 3 leaves primaryId at 0, and the descriptor
            // chosen earlier stays in place.
            switch (GetDescriptorValueAsUInt(*m_descriptors[Code])) {
            case 1:
                primaryId = 119;
                break;
            case 2:
                primaryId = 140;
                break;
            case 3:
                primaryId = 161;
                break;
            default:
                break;
            }
        } catch (...) {
            // A code that is no number keeps the primary value chosen before.
            LogFailure(L"CDashboardDlg::UpdateParameterDescriptors");
        }
    }
    if (primaryId)
        m_descriptors[Primary] = m_descriptions->GetParameterDescription(kUIKind, primaryId);
    m_descriptors[Upper] = m_descriptions->GetParameterDescription(kUIKind, device_parameters::kUpperRangeValue);
    m_descriptors[Lower] = m_descriptions->GetParameterDescription(kUIKind, device_parameters::kLowerRangeValue);
    m_descriptors[DragMax] = m_descriptions->GetParameterDescription(kUIKind, 400);
    m_descriptors[DragMin] = m_descriptions->GetParameterDescription(kUIKind, 399);
    m_descriptors[Precision] = m_descriptions->GetParameterDescription(kUIKind, 80016);
    m_descriptors[Loop] = m_descriptions->GetParameterDescription(kUIKind, device_parameters::kLoopCurrent);
}

void CDashboardDlg::RefreshValues()
{
    // The gauge: until a primary value is chosen it keeps its look of the set-up.
    if (m_gauge && m_descriptors[Primary]) {
        // The catch below swallows every exception, so that EndUpdate follows in each case and the
        // gauge is not left in its update state.
        m_gauge->BeginUpdate();
        try {
            Check(m_gauge->put_Position(CConversions::to_double(m_descriptors[Primary]->GetValue().c_str())));
            // The throw in the conditional leaves for the catch below. Without a lower range value
            // the pointer has already moved, while the unit and both ends of the scale keep their
            // old values.
            const double lower = m_descriptors[Lower]
                                     ? CConversions::to_double(m_descriptors[Lower]->GetValue().c_str())
                                     : throw std::invalid_argument("Input is empty");
            const double upper = m_descriptors[Upper]
                                     ? CConversions::to_double(m_descriptors[Upper]->GetValue().c_str())
                                     : throw std::invalid_argument("Input is empty");
            m_primaryUnit = m_descriptors[Primary]->GetUnit();
            Check(m_gauge->put_CaptionText(1, m_primaryUnit.GetBSTR()));
            // The range can be turned round: a lower value of 10 and an upper one of 0 give a
            // scale from 0 to 10.
            Check(m_gauge->put_PositionMin(std::min(lower, upper)));
            Check(m_gauge->put_PositionMax(std::max(lower, upper)));
        } catch (...) {
            // What was set before the failure stays.
        }
        m_gauge->EndUpdate();
    }

    // Copied before the loop overwrites it, for the comparison at the end.
    const _bstr_t previousMinimumUnit = m_rows[1].unit;
    for (int index : {1, 0, 2}) {
        Row& row = m_rows[static_cast<std::size_t>(index)];
        // A row without a descriptor keeps the unit it has.
        if (IParameterDescription* descriptor = m_descriptors[row.place]) {
            row.unit = descriptor->GetUnit();
            Texts::SetWindowTextOf(Item(row.unitId), row.unit);
        }
    }

    if (m_gauge && m_descriptors[Precision]) {
        try {
            const UINT decimals = CConversions::to_uint(m_descriptors[Precision]->GetValue().c_str());
            // Throwing sends a number such as 300 down the same path as a text that is no number.
            if (decimals > 255)
                throw std::runtime_error("Value is out of range");
            Check(m_gauge->put_ScaleLabelDecimals(static_cast<LONG>(decimals)));
        } catch (...) {
            // A precision the gauge cannot show keeps the decimals it has.
            LogFailure(L"CDashboardDlg::RefreshValues");
        }
    }

    for (Display which : {PrimaryValue, Maximum, Minimum, LoopCurrent}) {
        IiAnalogDisplayX* display = m_displays[which].component.p;
        // Display and Place index different arrays, so the component's index has to be translated
        // into that of its descriptor.
        const Place place = which == PrimaryValue ? Primary
                            : which == Maximum    ? DragMax
                            : which == Minimum    ? DragMin
                                                  : Loop;
        IParameterDescription* descriptor = m_descriptors[place];
        if (!display || !descriptor)
            continue;
        const _bstr_t value = descriptor->GetValue();
        // The two drag pointer texts are kept because LayoutRightPane picks a smaller font for
        // more than nine characters.
        if (which == Maximum)
            m_rows[0].value = value;
        else if (which == Minimum)
            m_rows[1].value = value;
        Check(display->BeginUpdate());
        Check(display->put_Text(value.GetBSTR()));
        Check(display->put_Redraw(VARIANT_TRUE));
        Check(display->EndUpdate());
    }

    RefreshStatusPicture();

    const _bstr_t& minimumUnit = m_rows[1].unit;
    // The separator lines and the reset button get their width from the minimum's unit, so a new
    // unit needs a new layout. Other value changes do not cause one here. A difference in case
    // alone does not count.
    if (minimumUnit.length() != previousMinimumUnit.length() ||
        _wcsicmp(minimumUnit.c_str(), previousMinimumUnit.c_str()) != 0)
        Layout();
}

void CDashboardDlg::RefreshStatusPicture()
{
    if (!m_access || !m_hWnd)
        return;
    _bstr_t data;
    LONG kind = 0;
    // Asks by the same id that OnInitDialog gave the picture control. The answer goes through the
    // base's UpdateControlData and not straight to m_statusPicture.
    Check(m_access->GetParameterDescription(kUIKind, static_cast<LONG>(kDashboardViewId),
                                            static_cast<LONG>(kStatusPictureId), &kind, data.GetAddress()));
    UpdateControlData(data);
}

void CDashboardDlg::ReadRefreshPeriod()
{
    // Set before anything can fail, so each early return and the catch leave a usable period
    // behind.
    m_refreshPeriod = kDefaultRefreshPeriod;
    try {
        CComPtr<IDTMBaseServices> services;
        if (!m_access || FAILED(m_access->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&services))) ||
            !services)
            return;
        _variant_t value;
        if (FAILED(services->GetItem(_bstr_t(L"CyclicDashboardTimeInterval").GetBSTR(), &value)))
            return;
        // The conversion also accepts a number held as text: the string "5000" gives 5000
        // milliseconds. A value that does not convert leaves the default.
        _variant_t milliseconds;
        // A period of 0 is no period: the default stands.
        if (SUCCEEDED(VariantChangeType(&milliseconds, &value, 0, VT_UINT)) && milliseconds.uintVal > 0)
            m_refreshPeriod = milliseconds.uintVal;
    } catch (...) {
        LogFailure(L"CDashboardDlg::ReadRefreshPeriod");
    }
}

void CDashboardDlg::UpdateCaptions()
{
    if (!m_hWnd)
        return;
    Texts::SetWindowTextOf(Item(kPrimaryCaptionId), Text(L"DASHBOARD_CAPTION_PRIMARY_VARIABLE"));
    Texts::SetWindowTextOf(Item(kStatusCaptionId), Text(L"DASHBOARD_CAPTION_DEVICE_STATUS"));
    Texts::SetWindowTextOf(Item(kDragCaptionId), Text(L"DASHBOARD_CAPTION_DRAG_POINTER"));
    Texts::SetWindowTextOf(Item(kResetButtonId), Text(L"meth_reset_pv_dragpointer_Label"));
    // The descriptors are updated before their labels and units are read below, since a change of
    // language comes through here as well.
    for (Place place : {Primary, DragMax, DragMin, Loop})
        if (m_descriptors[place])
            m_descriptors[place]->Update(kUIKind);
    for (int index : {1, 0, 2}) {
        Row& row = m_rows[static_cast<std::size_t>(index)];
        if (IParameterDescription* descriptor = m_descriptors[row.place]) {
            // row.label keeps the whole label, while the window may later show a shortened one.
            // Layout therefore measures this text and not the window's.
            row.label = descriptor->GetLabel();
            row.unit = descriptor->GetUnit();
            Texts::SetWindowTextOf(Item(row.labelId), row.label);
            Texts::SetWindowTextOf(Item(row.unitId), row.unit);
        }
    }
    if (m_gauge && m_descriptors[Primary]) {
        m_gauge->BeginUpdate();
        const _bstr_t unit = m_descriptors[Primary]->GetUnit();
        // The result is checked only after EndUpdate, because a throwing Check at this point would
        // leave the gauge in its update state.
        const HRESULT hr = m_gauge->put_CaptionText(1, unit.GetBSTR());
        m_gauge->EndUpdate();
        Check(hr);
    }
}

void CDashboardDlg::SetRowIcons(int icon)
{
    for (const Row& row : m_rows)
        ::SendMessageW(Item(row.iconId), STM_SETICON, reinterpret_cast<WPARAM>(GetIconById(icon)), 0);
}

void CDashboardDlg::SetOnlineState(bool online)
{
    // Stored even when there is no window, so the state is known to OnTimer and UpdateResetButton
    // later.
    m_online = online;
    if (!m_hWnd)
        return;
    ::KillTimer(m_hWnd, kRefreshTimerId);
    // The old timer has been stopped just above, so a repeated "Online" starts a full new period
    // with the current m_refreshPeriod.
    if (online)
        ::SetTimer(m_hWnd, kRefreshTimerId, m_refreshPeriod, nullptr);
    SetRowIcons(online ? kRefreshingIcon : kNotAvailableIcon);
    for (Display which : {Minimum, Maximum, PrimaryValue, LoopCurrent})
        if (IiAnalogDisplayX* display = m_displays[which].component.p)
            Check(display->put_TextColor(online ? kOnlineColor : kOfflineColor));
    if (m_gauge)
        Check(m_gauge->put_OfflineLook(Bool(!online)));
    UpdateResetButton();
    // Hiding and showing a host makes it paint again, now in the colour of the new state.
    for (Display which : {PrimaryValue, Maximum, Minimum, LoopCurrent})
        if (HWND host = m_displays[which].host) {
            ::ShowWindow(host, SW_HIDE);
            ::ShowWindow(host, SW_SHOW);
        }
}

// --- layout ---

LRESULT CDashboardDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // WM_SIZE can come before OnInitDialog has made the components. Layout copes with that:
    // missing windows, components and the missing picture are skipped.
    Layout();
    // The scrolling base sees the size too.
    handled = FALSE;
    return 0;
}

POINT CDashboardDlg::Offset() const
{
    POINT offset{0, 0};
    // GetScrollOffset is not const, hence the cast; nothing is changed here.
    const_cast<CDashboardDlg*>(this)->Scroll::GetScrollOffset(offset);
    return offset;
}

void CDashboardDlg::MoveTo(HWND window, int x, int y, int width, int height, bool scrolled)
{
    if (!window)
        return;
    // Callers give places in the content's coordinates. With the view scrolled down by 50, a
    // window meant for y 200 goes to 150 in the client area.
    const POINT offset = scrolled ? Offset() : POINT{0, 0};
    ::MoveWindow(window, x - offset.x, y - offset.y, width, height, TRUE);
}

void CDashboardDlg::ShowHost(HWND host)
{
    if (!host)
        return;
    ::ShowWindow(host, SW_SHOW);
    // The component's own window is looked up as the child with id 0; if there is none, showing
    // the host is enough.
    if (HWND component = ::GetDlgItem(host, 0))
        ::ShowWindow(component, SW_SHOW);
}

void CDashboardDlg::Layout()
{
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    // Lives until the method returns, so it covers the moves as well as the new scroll size and
    // offset.
    const CScreenLock lock(m_controller ? m_controller->GetMainWindow() : nullptr);
    try {
        // The position is remembered, because the scroll size is set again below, and is then
        // restored. MoveTo subtracts the current offset meanwhile.
        const POINT taken = Offset();
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        // Half the width, but no more than the height and no less than 320. A window of 1000 by
        // 700 gives 500 and a scale of 1.5625; one of 600 by 500 gives 300, raised to 320, so the
        // scale does not fall below 1.
        const int pane = std::max(320, std::min(width * 50 / 100, height));
        const float scale = static_cast<float>(pane) / 320.0f;
        m_paneSize = pane;

        HFONT captionFont = MakeFont(Trunc(20 * scale), FW_BOLD);
        HFONT labelFont = MakeFont(std::max(Trunc(12 * scale), 12), 0);
        for (int id : {kPrimaryCaptionId, kStatusCaptionId, kDragCaptionId})
            SetFontOf(Item(id), captionFont);
        for (int id : {232, 231, 233, 234, 237, 238, kResetButtonId})
            SetFontOf(Item(id), labelFont);
        // The old fonts are deleted only now that the items have received the new ones; before
        // that the items would hold deleted handles.
        if (m_captionFont)
            ::DeleteObject(m_captionFont);
        if (m_labelFont)
            ::DeleteObject(m_labelFont);
        m_captionFont = captionFont;
        m_labelFont = labelFont;

        const SIZE caption = TextExtent(m_hWnd, Item(kPrimaryCaptionId), m_captionFont);
        // Room is kept for the caption and 50 pixels more. With a pane of 400, a height of 400 and
        // a caption 20 high, the gauge is 330. Below 300 it does not shrink; the view scrolls
        // instead.
        const int gauge = std::max(300, std::min(pane, static_cast<int>(height - caption.cy - 50)));
        m_gaugeSize = gauge;
        MoveTo(Item(kPrimaryCaptionId), gauge / 2 - caption.cx / 2, 12, caption.cx, caption.cy);
        MoveTo(Item(kGaugePlaceholderId), 0, caption.cy + 22, gauge, gauge, false);
        MoveTo(m_gaugeHost, 0, caption.cy + 22, gauge, gauge);
        if (m_gauge) {
            Check(m_gauge->put_Width(gauge));
            Check(m_gauge->put_Height(gauge));
        }
        m_gaugeBottom = gauge + caption.cy + 22;
        ScaleGauge(scale);
        // A disabled host gets no mouse or keyboard input, so the gauge is for display only.
        if (m_gaugeHost)
            ::EnableWindow(m_gaugeHost, FALSE);
        PlaceValueDisplay(gauge);
        // Reads m_paneSize, m_gaugeBottom and the two fonts, so these have to be set before the
        // call.
        LayoutRightPane(gauge, scale);

        RECT bounds = ContentBounds();
        // Measured after everything has been placed, with 20 pixels of margin added below.
        SetScrollSize(SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top + 20});
        Scroll::SetScrollOffset(taken, TRUE);
    } catch (...) {
        LogFailure(L"CDashboardDlg::Layout");
    }
}

void CDashboardDlg::PlaceValueDisplay(int gauge)
{
    HWND host = m_displays[PrimaryValue].host;
    if (!host)
        return;
    const int width = gauge / 3;
    const int height = gauge / 10;
    // The integer division makes the font grow in steps. A gauge of 330 gives a height of 33 and
    // 14 points, as 33 / 12 is 2. The gauge is at least 300, so the height is at least 30 and the
    // factor does not reach 0.
    SetDisplayFont(PrimaryValue, 7.0 * (height / 12));
    MoveTo(host, gauge / 2 - width / 2, Trunc(gauge - 1.5 * height), width, height);
    // Shown, hidden and shown again so that it is painted at its new place, then raised to the
    // top, since it lies over the dial and the gauge's host clips its siblings.
    ShowHost(host);
    ::ShowWindow(host, SW_HIDE);
    ShowHost(host);
    ::EnableWindow(host, TRUE);
    ::SendMessageW(host, WM_SETREDRAW, TRUE, 0);
    ::SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CDashboardDlg::LayoutRightPane(int right, float scale)
{
    // Places the pane from top to bottom, each step starting from the lower edge of the one
    // before. Here right is the width of the gauge, and all positions are in the content's
    // coordinates.
    const int pane = m_paneSize;
    // MoveTo subtracts the scroll offset itself; the picture and the lines do not go through it
    // and need it subtracted by hand.
    const POINT offset = Offset();
    const int gap = Trunc(std::max(10.0f * scale, 10.0f));
    const double m = 10.0 * scale;
    const int half = (pane - gap) / 2;
    const int center = right + gap + half;
    // For a pane of 480, a scale of 1.5 and a gauge of 480: gap is 15, half 232, center 727,
    // displayWidth 177, hw 88 and rowHeight 40.
    const int displayWidth = std::max(Trunc(pane / 2.7), 100);
    const int rowHeight = std::max(pane / 12, 24);
    const int hw = displayWidth / 2;
    // The row icons: the table's 16-pixel icons, shown larger from scale 2 on.
    const int icon = scale < 2.0f ? 16 : 32;

    // 1. Device status caption; its left edge is also the drag pointer caption's.
    const SIZE status = TextExtent(m_hWnd, Item(kStatusCaptionId), m_captionFont);
    const int captionX = center - status.cx / 2;
    MoveTo(Item(kStatusCaptionId), captionX, 12, status.cx, status.cy);

    // 2. Device status picture.
    const int pictureY = Trunc(status.cy + m + 12);
    SIZE picture{0, 0};
    // Without a picture its height stays 0, and the parts below move up.
    if (m_statusPicture) {
        picture = m_statusPicture->GetSize();
        m_statusPicture->SetPosition(center - picture.cx / 2 - offset.x, pictureY - offset.y);
    }

    // 3. Upper line.
    const int unitWidth = GetTextWidth(m_hWnd, m_rows[1].unit, m_labelFont);
    const int lineLeft = right + 2 * gap;
    // The line reaches at least to the end of the minimum's unit. With the pane of 480 above, the
    // normal end is 930, and a unit wider than about 107 pixels pushes it further right.
    const int lineRight = std::max(right + pane - 2 * gap, Trunc(center + hw + 5 * scale + unitWidth));
    const int upperY = Trunc(pictureY + picture.cy + m);
    auto makeLine = [&](CSeparator& line, int y) {
        // The window of the last layout has to go before the same object creates another one.
        if (line.m_hWnd && ::IsWindow(line.m_hWnd))
            line.DestroyWindow();
        RECT place{lineLeft - offset.x, y - offset.y, lineRight - offset.x, y + 1 - offset.y};
        line.Create(m_hWnd, place, WS_CHILD | WS_VISIBLE);
    };
    makeLine(m_upperLine, upperY);

    // 4. Drag pointer caption.
    const int dragY = Trunc(upperY + m);
    const SIZE drag = TextExtent(m_hWnd, Item(kDragCaptionId), m_captionFont);
    MoveTo(Item(kDragCaptionId), captionX, dragY, drag.cx, drag.cy);

    // 5. Fonts of the row displays.
    const double points = 7.0 * (rowHeight / 12);
    SetDisplayFont(Maximum, m_rows[0].value.length() > 9 ? points * 0.8 : points);
    SetDisplayFont(Minimum, m_rows[1].value.length() > 9 ? points * 0.8 : points);
    SetDisplayFont(LoopCurrent, points);

    // 6. The widest row label, whole (the window may show it shortened).
    int labelWidth = 0;
    for (Row& row : m_rows) {
        // A row that has had no label from a descriptor takes the window's text, once. It is
        // stored because placeRow may then write a shortened text into the window.
        if (!row.label.length())
            row.label = Texts::GetWindowTextOf(Item(row.labelId));
        labelWidth = std::max(labelWidth, GetTextWidth(m_hWnd, row.label, m_labelFont));
    }

    // 7. One row at its top.
    // A label wider than the pane's left part starts right of the vertical line, shortened with an
    // ellipsis, rather than over the gauge.
    const int paneLeft = right + gap + kVerticalLineWidth;
    auto placeRow = [&](const Row& row, int y) {
        int labelX = Trunc(center - hw - labelWidth - m - icon);
        int width = labelWidth;
        if (labelX < paneLeft) {
            // Cuts off just the part that would lie left of paneLeft, so the right edge stays.
            // With paneLeft 500, labelX 460 and width 200, the label moves to 500 and is 160 wide,
            // ending at 660 as before.
            width = std::max(0, width - (paneLeft - labelX));
            labelX = paneLeft;
        }
        MoveTo(Item(row.labelId), labelX, y, width, rowHeight);
        // A label too long for its room keeps its end: the two drag pointers' labels may differ
        // only there.
        const std::wstring shown = FitInTheMiddle(row.label.wstr(), width, [&](const std::wstring& text) {
            return GetTextWidth(m_hWnd, _bstr_t(text.c_str()), m_labelFont);
        });
        Texts::SetWindowTextOf(Item(row.labelId), _bstr_t(shown.c_str()));
        // The icon is centred 12 scaled pixels left of the display, and in the middle of the row's
        // height: 16 pixels in a row of 40 leave 12 above and below.
        MoveTo(Item(row.iconId), Trunc(center - hw - 12 * scale - icon / 2), y + (rowHeight - icon) / 2, icon, icon);
        MoveTo(m_displays[row.display].host, center - hw, y, displayWidth, rowHeight);
        ShowHost(m_displays[row.display].host);
        const int unit = GetTextWidth(m_hWnd, Texts::GetWindowTextOf(Item(row.unitId)), m_labelFont);
        MoveTo(Item(row.unitId), Trunc(center + hw + 5 * scale), y, unit, rowHeight);
    };
    // 8. Minimum, then maximum.
    const int minimumY = Trunc(dragY + drag.cy + m);
    // The minimum stands above the maximum although its index is 1.
    placeRow(m_rows[1], minimumY);
    const int maximumY = Trunc(minimumY + rowHeight + m);
    placeRow(m_rows[0], maximumY);

    // 9. Reset button, as wide as the lines.
    const int buttonY = Trunc(maximumY + rowHeight + m);
    const int lineWidth = lineRight - lineLeft;
    MoveTo(Item(kResetButtonId), center - lineWidth / 2, buttonY, lineWidth, rowHeight);

    // 10. Lower line, 11. loop current.
    const int lowerY = Trunc(buttonY + rowHeight + m);
    makeLine(m_lowerLine, lowerY);
    const int loopY = Trunc(lowerY + m);
    placeRow(m_rows[2], loopY);

    // 12. Vertical line between the gauge and the pane.
    if (m_verticalLine.m_hWnd && ::IsWindow(m_verticalLine.m_hWnd))
        m_verticalLine.DestroyWindow();
    const int lineX = right + gap;
    // The line reaches down to the gauge's lower edge or to the loop current row, whichever is
    // lower.
    const int bottom = std::max(m_gaugeBottom, loopY + rowHeight);
    RECT place{lineX - offset.x, 15 - offset.y, lineX + kVerticalLineWidth - offset.x, bottom - offset.y};
    m_verticalLine.Create(m_hWnd, place, nullptr, WS_CHILD | WS_VISIBLE);
}

RECT CDashboardDlg::ContentBounds() const
{
    const POINT offset = Offset();
    RECT bounds{0, 0, 0, 0};
    bool first = true;
    // A selection of windows stands for the whole content, so a part placed beyond these has to be
    // added here, or the view would not scroll far enough to show it.
    HWND windows[] = {Item(kPrimaryCaptionId),      Item(kGaugePlaceholderId), Item(kResetButtonId), Item(232),
                      m_displays[LoopCurrent].host, m_verticalLine.m_hWnd};
    for (HWND window : windows) {
        if (!window)
            continue;
        RECT r{};
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // In the content's own coordinates; the placeholder is not scrolled.
        if (window != Item(kGaugePlaceholderId))
            ::OffsetRect(&r, offset.x, offset.y);
        if (first)
            bounds = r;
        else
            ::UnionRect(&bounds, &bounds, &r);
        first = false;
    }
    return bounds;
}

LRESULT CDashboardDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The hosts are destroyed explicitly: first the row displays, then the gauge, and last the
    // value display that lies over it. The component pointers are kept until the destructor
    // releases them.
    for (Display which : {LoopCurrent, Maximum, Minimum}) {
        if (m_displays[which].host && ::IsWindow(m_displays[which].host))
            ::DestroyWindow(m_displays[which].host);
        // A cleared handle makes MoveTo and ShowHost skip the window if they are still called
        // afterwards.
        m_displays[which].host = nullptr;
    }
    if (m_gaugeHost && ::IsWindow(m_gaugeHost))
        ::DestroyWindow(m_gaugeHost);
    m_gaugeHost = nullptr;
    if (m_displays[PrimaryValue].host && ::IsWindow(m_displays[PrimaryValue].host))
        ::DestroyWindow(m_displays[PrimaryValue].host);
    m_displays[PrimaryValue].host = nullptr;
    // Host classes that other views' hosts still use stay registered.
    AtlAxWinTerm();
    handled = TRUE;
    return 0;
}
