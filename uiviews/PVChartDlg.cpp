/*
 * Plots live values as lines over time, beside a list whose check boxes show or hide them.
 * OnInitDialog builds the plot, list and combo boxes before CreateChannels reads the parameter
 * XML, because AddChannel writes to the plot and the list. The timer makes Sample request
 * operation 22 from the edit model; RefreshParameters reads the XML again, and AddSample plots the
 * values and widens their axes. The parameter id ties this together: it is the key of m_channels
 * and names both the channel and its y axis. Handlers catch and log what the helpers below them
 * raise.
 */
#include "uiviews/PVChartDlg.h"

#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/Variant.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/ListView.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/OleFont.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Timers.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiviews/ExportFile.h"

#include <algorithm>
#include <cmath>

namespace {

// In milliseconds, so 5 seconds. Timer 11 is started on the edit model, while sampling uses
// kSampleTimerId on this window.
constexpr LONG kExportSuccessTime = 5000;
constexpr UINT_PTR kStatusMessageTimerId = 11;

// The channels of the five values the chart knows: colour, start of the y axis and whether they
// are shown at the start.
struct ChannelStyle {
    const wchar_t* id;
    OLE_COLOR color;
    double minimum;
    double span;
    bool shown;
};

// Colours are laid out as 0xBBGGRR: 0xFF9E00 is blue 255, green 158, red 0. The axis runs from
// minimum to minimum plus span, so 531 starts with 4 to 24 and 119 with 0 to 50.
constexpr ChannelStyle kChannelStyles[] = {
    {L"531", 0x000000, 4.0, 20.0, true},  {L"119", 0xFF9E00, 0.0, 50.0, true},  {L"140", 0x0080FF, 0.0, 50.0, false},
    {L"161", 0x2222AC, 0.0, 50.0, false}, {L"106", 0xFF0060, 0.0, 50.0, false},
};

// Null for an id outside the table; AddChannel then leaves the channel its plot colour and the
// axis its own range.
const ChannelStyle* StyleOf(const std::wstring& id)
{
    for (const ChannelStyle& style : kChannelStyles)
        if (id == style.id)
            return &style;
    return nullptr;
}

// The index of the unit texts and flags: pressure, level, volume (and temperature for the text).
int UnitIndexOf(const std::wstring& id)
{
    // The order has to match unitIds in OnInitDialog, since one index selects the descriptor, the
    // unit text and the changed flag. An id without a tracked unit, such as 531, gives -1.
    if (id == L"119")
        return 0;
    if (id == L"140")
        return 1;
    if (id == L"161")
        return 2;
    if (id == L"106")
        return 3;
    return -1;
}

_bstr_t Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    return GetNodeValueByXPath(node, _bstr_t(name), L"");
}

} // namespace

CPVChartDlg::CPVChartDlg(IDirectParameterAccess* descriptions, IZelkParameterAccess* access, CEditModelBase2* editModel,
                         ITextResource* texts, IUIController* controller)
    : m_descriptions(descriptions), m_access(access), m_editModel(editModel)
{
    m_textResource = texts;
    m_controller = controller;
    m_viewId = static_cast<int>(kPVChartViewId);
    // Registers the ActiveX host window classes; CreatePlot creates its host by class name and
    // fails without them.
    AtlAxWinInit();
}

CPVChartDlg::~CPVChartDlg()
{
    // The window goes first, while the members its message handlers use, and the channel records
    // its list rows point to, still exist.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    m_plot.Release();
    if (m_images)
        ImageList_Destroy(m_images);
    m_access.Release();
}

void CPVChartDlg::LogFailure(const wchar_t* method)
{
    // Logs the exception being handled, so it has to be called from inside a catch block.
    LogCurrentException(FRAMEWORK_LOCATION(method));
}

_bstr_t CPVChartDlg::Text(const wchar_t* key)
{
    // Without a text resource the key itself is shown, so a label is never left without a text to
    // set.
    return m_textResource ? m_textResource->GetText(_bstr_t(key)) : _bstr_t(key);
}

bool CPVChartDlg::CreateViewWindow(HWND parent)
{
    // OnInitDialog runs inside Create and cannot let an exception out through the window
    // procedure. It leaves m_initFailed behind instead, which is turned here into a destroyed
    // window and a false result.
    if (!Create(parent))
        return false;
    if (m_initFailed) {
        ::DestroyWindow(m_hWnd);
        return false;
    }
    return true;
}

const PVChartChannelRecord* CPVChartDlg::GetChannel(const std::wstring& id) const
{
    // The record stays owned by m_channels; an unknown id gives null.
    const auto found = m_channels.find(id);
    return found == m_channels.end() ? nullptr : found->second.get();
}

// --- dialog initialisation ---

LRESULT CPVChartDlg::OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const LRESULT result = Base::OnInitDialog(message, wParam, lParam, handled);
    try {
        // Same order as UnitIndexOf: 119 has its unit in 120, 140 in 141, 161 in 162 and 106 in
        // 107. The first three values are kept as the units to compare with when
        // OnUnitParameterChanged runs; the fourth is not watched for changes.
        const ULONG unitIds[] = {120, 141, 162, 107};
        for (std::size_t i = 0; i < m_unitDescriptors.size(); ++i) {
            m_unitDescriptors[i] =
                m_descriptions ? m_descriptions->GetParameterDescription(kUIKind, unitIds[i]) : nullptr;
            if (i < 3 && m_unitDescriptors[i])
                m_units[i] = m_unitDescriptors[i]->GetValue();
        }
        CreatePlot();
        SetUpPlot();
        SetUpList();
        FillCombos();
        CComPtr<IiPlotAxisX> x;
        ThrowIfFailed(m_plot->get_XAxis(0, &x));
        // Entry 1 is also the selection FillCombos falls back to, so the axis and the combo box
        // agree from the start.
        ThrowIfFailed(x->put_Span(kXSpans[1]));
        CreateChannels();
        ApplyTexts();
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        // The full size of the window at this moment becomes the scroll range, so a smaller
        // visible area can still reach all controls.
        SetScrollSize(SIZE{window.right - window.left, window.bottom - window.top});
    } catch (...) {
        LogFailure(L"CPVChartDlg::OnInitDialog");
        m_initFailed = true;
    }
    return result;
}

void CPVChartDlg::CreatePlot()
{
    // The host takes over the place of the placeholder. Unlike a failed cosmetic call, a missing
    // host or component raises an error here, because the rest of the dialog dereferences m_plot.
    HWND placeholder = Item(kPlotPlaceholder);
    RECT place{};
    ::GetWindowRect(placeholder, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    m_plotHost =
        ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, place.left, place.top,
                          place.right - place.left, place.bottom - place.top, m_hWnd, nullptr, nullptr, nullptr);
    if (!m_plotHost)
        _com_issue_error(E_FAIL);
    CComPtr<IUnknown> control;
    ThrowIfFailed(AtlAxCreateControlEx(kPlotProgId, m_plotHost, nullptr, nullptr, &control));
    ThrowIfFailed(control ? control->QueryInterface(IID_IiPlotX, reinterpret_cast<void**>(&m_plot)) : E_POINTER);
    // Destroyed last, once the component has answered with its plot interface; an error before
    // this point leaves the placeholder in place.
    if (placeholder)
        ::DestroyWindow(placeholder);
}

void CPVChartDlg::SetUpPlot()
{
    // A single failing property raises an error and so makes the whole dialog fail to open.
    // Channels and their axes are not touched here; AddChannel sets them up one at a time.
    IiPlotX* plot = m_plot.p;
    ThrowIfFailed(plot->put_FrameVisible(VARIANT_FALSE));
    ThrowIfFailed(plot->put_BackColor(0xFFFFFF));
    CComPtr<IiPlotAxisX> x;
    ThrowIfFailed(plot->get_XAxis(0, &x));
    ThrowIfFailed(x->put_MajorCount(3));
    ThrowIfFailed(x->put_LabelFormat(_bstr_t(L"hh:nn:ss").GetBSTR()));
    ThrowIfFailed(x->put_Min(0.0));
    // Tracking lets the time axis follow new samples. The restore button brings back this setting
    // together with the start at 0.
    ThrowIfFailed(x->put_Tracking(VARIANT_TRUE));
    ThrowIfFailed(x->put_MinorCount(3));
    ThrowIfFailed(x->put_LineColor(0));
    ThrowIfFailed(x->put_LabelColor(0));
    // Every channel has a y axis of its own: the plot's first one stays unused and takes no room.
    CComPtr<IiPlotAxisX> unused;
    ThrowIfFailed(plot->get_YAxis(0, &unused));
    ThrowIfFailed(unused->put_Visible(VARIANT_FALSE));
    CComPtr<IiPlotDataViewX> view;
    ThrowIfFailed(plot->get_DataView(0, &view));
    ThrowIfFailed(view->put_GridColor(0x808080));
    ThrowIfFailed(view->put_GridLineStyle(2));
    ThrowIfFailed(view->put_BorderWidth(2));
    ThrowIfFailed(view->put_GridVisible(VARIANT_TRUE));
    ThrowIfFailed(view->put_BorderVisible(VARIANT_TRUE));
    ThrowIfFailed(x->put_TitleVisible(VARIANT_FALSE));
    ThrowIfFailed(view->put_MinorGridVisible(VARIANT_FALSE));
    ThrowIfFailed(view->put_GridYVisible(VARIANT_TRUE));
    ThrowIfFailed(view->put_GradientVisible(VARIANT_FALSE));
    ThrowIfFailed(view->put_ShadowVisible(VARIANT_FALSE));
    CComPtr<IiPlotLegendX> legend;
    ThrowIfFailed(plot->get_Legend(0, &legend));
    ThrowIfFailed(legend->put_Visible(VARIANT_FALSE));
    CComPtr<IiPlotLabelX> label;
    ThrowIfFailed(plot->get_Label(0, &label));
    ThrowIfFailed(label->put_Visible(VARIANT_FALSE));
    ThrowIfFailed(plot->ClearAllData());
    ThrowIfFailed(plot->Repaint());
}

void CPVChartDlg::SetUpList()
{
    // The first value is a mask, so the check box bit is set and other extended styles stay as
    // they are.
    m_list = Item(kList);
    ::SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // The order is fixed by SetRowTexts, which writes label, value and unit to columns 0, 1 and 2.
    // AddChannel later fits columns 0 and 2 to their content, while the value column keeps its 104
    // pixels.
    const struct {
        const wchar_t* key;
        int width;
    } columns[] = {{L"OBSERVEUI_LISTVIEW_PARAMETER", 80},
                   {L"OBSERVEUI_LISTVIEW_CURRENTVALUE", 104},
                   {L"OBSERVEUI_LISTVIEW_UNIT", 32}};
    int index = 0;
    for (const auto& column : columns) {
        _bstr_t text = Text(column.key);
        LVCOLUMNW c;
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = column.width;
        c.pszText = const_cast<LPWSTR>(text.c_str());
        c.iSubItem = index;
        ::SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
        ++index;
    }
    // Starts empty and gets one 16 by 16 colour swatch per channel from AddChannel, so the list
    // has to be set up before the channels.
    m_images = ImageList_Create(16, 16, ILC_COLORDDB, 0, 100);
    ::SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
}

void CPVChartDlg::FillCombos()
{
    // The position in these lists is the index into kXSpans and kUpdateRates, so keys and tables
    // have to be changed together.
    const wchar_t* spans[] = {L"OBSERVEUI_XSPAN_10SEC", L"OBSERVEUI_XSPAN_1MIN", L"OBSERVEUI_XSPAN_10MIN",
                              L"OBSERVEUI_XSPAN_1HOUR"};
    const wchar_t* rates[] = {L"OBSERVEUI_UPDATERATE_1SEC", L"OBSERVEUI_UPDATERATE_5SEC", L"OBSERVEUI_UPDATERATE_10SEC",
                              L"OBSERVEUI_UPDATERATE_1MIN", L"OBSERVEUI_UPDATERATE_10MIN"};
    auto fill = [this](HWND combo, const wchar_t* const* keys, std::size_t count, WPARAM selection) {
        ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const _bstr_t text = Text(keys[i]);
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        ::SendMessageW(combo, CB_SETCURSEL, selection, 0);
    };
    // CB_GETCURSEL answers a negative number when nothing is selected, as on the first filling;
    // the fallback is used then.
    auto selected = [](HWND combo, WPARAM fallback) {
        const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
        return index >= 0 ? static_cast<WPARAM>(index) : fallback;
    };
    // The selection is read as an argument, before fill empties the box. Read any later it would
    // be lost, and a repeated call, such as the one from ApplyTexts, would put the user back on
    // entry 1.
    fill(Item(kXSpan), spans, std::size(spans), selected(Item(kXSpan), 1));
    fill(Item(kUpdateRate), rates, std::size(rates), selected(Item(kUpdateRate), 1));
}

void CPVChartDlg::ApplyTexts()
{
    // Texts can be applied before the dialog exists; there is nothing to label yet, and
    // OnInitDialog applies them itself.
    if (!m_hWnd)
        return;
    const struct {
        int id;
        const wchar_t* key;
    } texts[] = {{kXSpanLabel, L"OBSERVEUI_STATIC_XAXIS_SPAN"},
                 {kUpdateRateLabel, L"OBSERVEUI_STATIC_UPDATE_RATE"},
                 {kRestore, L"RESTORE_CHART_SETTINGS"},
                 {kClear, L"CLEAR_CHART_BUTTON"},
                 {kStop, L"STOP_CHART_BUTTON"},
                 {kStart, L"START_CHART_BUTTON"},
                 {kExport, L"PV_CHART_BUTTON_EXPORT_LABEL"}};
    for (const auto& t : texts)
        CFdtControlBase::SetWindowTextOf(Item(t.id), Text(t.key));
    FillCombos();
}

// --- channels ---

CComPtr<IObserveUIAccess> CPVChartDlg::ObserveAccess()
{
    // Missing access and a missing interface both raise an error, so callers can use the result
    // without a null check.
    CComPtr<IObserveUIAccess> observe;
    ThrowIfFailed(m_access ? m_access->QueryInterface(IID_IObserveUIAccess, reinterpret_cast<void**>(&observe))
                           : E_POINTER);
    return observe;
}

void CPVChartDlg::CreateChannels()
{
    // Without a plot nothing is marked as done, so a later call can still create the channels.
    if (m_channelsCreated || !m_plot)
        return;
    CComPtr<IXMLDOMDocument2> document;
    // When the XML cannot be read or loaded, the method returns with m_channelsCreated still false
    // and may be tried again. The dialog stays usable without channels, because the error is
    // logged and not passed on.
    try {
        _bstr_t parameters;
        ThrowIfFailed(ObserveAccess()->GetPVChartParameters(parameters.GetAddress()));
        document = LoadXmlDocument(parameters);
    } catch (...) {
        LogFailure(L"CPVChartDlg::CreateChannels");
        return;
    }
    if (!document)
        return;
    try {
        CComPtr<IXMLDOMNodeList> nodes;
        ThrowIfFailed(document->selectNodes(_bstr_t(L"//PvChartParameters/Parameter").GetBSTR(), &nodes));
        LONG count = 0;
        ThrowIfFailed(nodes->get_length(&count));
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> node;
            ThrowIfFailed(nodes->get_item(i, &node));
            AddChannel(Attribute(node, L"@parameterId"), Attribute(node, L"@label"), Attribute(node, L"@unit"));
        }
    } catch (...) {
        LogFailure(L"CPVChartDlg::CreateChannels");
    }
    // Set even when the loop stopped at an error: the channels added up to then stay in the plot
    // and the list, and the set is not built a second time.
    m_channelsCreated = true;
}

void CPVChartDlg::AddChannel(const _bstr_t& id, const _bstr_t& label, const _bstr_t& unit)
{
    // An id that appears twice in the XML keeps its first channel, because names are used for
    // lookup and have to be unique.
    const std::wstring key = id.wstr();
    if (m_channels.count(key))
        return;
    LONG index = 0;
    ThrowIfFailed(m_plot->AddChannel(&index));
    // The channel counter, not the index the plot answers, selects the channel.
    CComDispatchDriver plot(m_plot.p);
    _variant_t counter(m_channelCounter);
    _variant_t picked;
    ThrowIfFailed(plot.GetPropertyByName(L"Channel", &counter, 1, &picked));
    CComPtr<IiPlotChannelX> channel;
    ThrowIfFailed(picked.vt == VT_DISPATCH && picked.pdispVal
                      ? picked.pdispVal->QueryInterface(IID_IiPlotChannelX, reinterpret_cast<void**>(&channel))
                      : E_NOINTERFACE);

    LONG axisIndex = 0;
    ThrowIfFailed(m_plot->AddYAxis(&axisIndex));
    CComPtr<IiPlotAxisX> axis;
    ThrowIfFailed(m_plot->get_YAxis(axisIndex, &axis));
    // The axis is named after the parameter, and the channel is bound to it by that name below.
    // AxisOfChannel relies on this to get from a channel to its axis.
    ThrowIfFailed(axis->put_Name(id.GetBSTR()));

    if (const ChannelStyle* style = StyleOf(key)) {
        ThrowIfFailed(channel->put_Color(style->color));
        ThrowIfFailed(axis->put_Min(style->minimum));
        ThrowIfFailed(axis->put_Span(style->span));
        if (key == L"531") {
            // There are several y axes but one grid, so the grid needs a named reference; it takes
            // 531.
            CComPtr<IiPlotDataViewX> view;
            ThrowIfFailed(m_plot->get_DataView(0, &view));
            ThrowIfFailed(view->put_GridReferenceName(_bstr_t(L"531").GetBSTR()));
        }
    }
    // Keeps the unit the list row shows as the one later unit changes are compared with.
    if (const int unitIndex = UnitIndexOf(key); unitIndex >= 0)
        m_units[static_cast<std::size_t>(unitIndex)] = unit;
    // Read back instead of taken from the style, because a channel without a style has a colour
    // too. Axis line, axis labels and list swatch then all match the curve.
    OLE_COLOR color = 0;
    ThrowIfFailed(channel->get_Color(&color));
    ThrowIfFailed(axis->put_LineColor(color));
    ThrowIfFailed(axis->put_LabelColor(color));
    ThrowIfFailed(axis->put_TitleVisible(VARIANT_FALSE));

    ThrowIfFailed(channel->put_Name(id.GetBSTR()));
    ThrowIfFailed(channel->put_TitleText(label.GetBSTR()));
    ThrowIfFailed(channel->put_MarkersVisible(VARIANT_FALSE));
    ThrowIfFailed(channel->put_LineWidth(2));
    ThrowIfFailed(channel->put_LineVisible(VARIANT_TRUE));
    ThrowIfFailed(channel->put_StepLines(VARIANT_FALSE));
    _bstr_t axisName;
    ThrowIfFailed(axis->get_Name(axisName.GetAddress()));
    ThrowIfFailed(channel->put_YAxisName(axisName.GetBSTR()));
    ThrowIfFailed(channel->put_Capacity(m_maxPoints));

    // The record lives on the heap and is owned by m_channels, so the raw pointer stays valid when
    // the map changes. The list row stores it as its item data, and OnItemChanged reads it from
    // there.
    auto record = std::make_unique<PVChartChannelRecord>();
    record->parameterId = key;
    PVChartChannelRecord* kept = record.get();
    m_channels.emplace(key, std::move(record));

    // The colour swatch of the list row.
    int image = -1;
    if (m_images) {
        COLORREF swatch = 0;
        // An OLE_COLOR may name a system colour by index; a GDI brush needs the real RGB value.
        OleTranslateColor(color, nullptr, &swatch);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        HBRUSH brush = ::CreateSolidBrush(swatch);
        RECT all{0, 0, 16, 16};
        ::FillRect(dc, &all, brush);
        ::DeleteObject(brush);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        // The bitmap has been selected out of its device context above, which has to happen before
        // the image list can use it. The list copies the pixels, so the bitmap can be deleted
        // afterwards.
        image = ImageList_AddMasked(m_images, bitmap, CLR_NONE);
        ::DeleteObject(bitmap);
    }

    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // The item count is the position after the last row. The row number the list answers is the
    // one kept, since AddSample writes new values to it; a failed insert gives -1, which
    // SetRowTexts ignores.
    item.iItem = static_cast<int>(::SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(label.c_str());
    item.iImage = image;
    item.lParam = reinterpret_cast<LPARAM>(kept);
    const int row = static_cast<int>(::SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    kept->listRow = row;
    SetRowTexts(row, label, L"", unit);

    if (key == L"531" || key == L"119" || key == L"140" || key == L"161" || key == L"106") {
        // State image 2 is a checked box, 1 an unchecked one. A new row that starts unchecked
        // never changes from checked to unchecked, so OnItemChanged does not hide its channel, and
        // ShowChannel has to be called directly.
        const bool shown = key == L"531" || key == L"119";
        LVITEMW state;
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(shown ? 2 : 1);
        ::SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        if (!shown)
            ShowChannel(id, false);
    }
    ::SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
    ::SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
    ++m_channelCounter;
}

void CPVChartDlg::SetRowTexts(int row, const _bstr_t& label, const _bstr_t& value, const _bstr_t& unit)
{
    // A negative row belongs to a channel whose list row could not be inserted.
    if (row < 0 || !m_list)
        return;
    const _bstr_t* texts[] = {&label, &value, &unit};
    for (int column = 0; column < 3; ++column) {
        LVITEMW item;
        item.iSubItem = column;
        item.pszText = const_cast<LPWSTR>(texts[column]->c_str());
        ::SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
}

CComPtr<IiPlotChannelX> CPVChartDlg::ChannelByName(const _bstr_t& id)
{
    CComPtr<IiPlotChannelX> channel;
    // The index is looked up first, so an unknown name gives a null channel instead of a failing
    // call; callers take null as nothing to do.
    LONG index = -1;
    if (!m_plot || FAILED(m_plot->IndexOfChannelName(id.GetBSTR(), &index)) || index < 0)
        return channel;
    m_plot->get_ChannelByName(id.GetBSTR(), &channel);
    return channel;
}

CComPtr<IiPlotAxisX> CPVChartDlg::AxisOfChannel(IiPlotChannelX* channel)
{
    // Raises an error when the plot has no axis of that name, so the result is used unchecked.
    _bstr_t name;
    ThrowIfFailed(channel->get_YAxisName(name.GetAddress()));
    CComPtr<IiPlotAxisX> axis;
    ThrowIfFailed(m_plot->get_YAxisByName(name.GetBSTR(), &axis));
    return axis;
}

void CPVChartDlg::ShowChannel(const _bstr_t& id, bool visible)
{
    CComPtr<IiPlotChannelX> channel = ChannelByName(id);
    if (!channel)
        return;
    // The axis gets the visibility the channel reports back, not the one asked for, so a curve and
    // its axis cannot drift apart.
    ThrowIfFailed(channel->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE));
    VARIANT_BOOL shown = VARIANT_FALSE;
    ThrowIfFailed(channel->get_Visible(&shown));
    ThrowIfFailed(AxisOfChannel(channel)->put_Visible(shown));
}

void CPVChartDlg::SetMaxPointsPerChannel(LONG points)
{
    // A negative number becomes 0. The limit is kept as well as applied, because AddChannel gives
    // it to channels created later.
    m_maxPoints = std::max<LONG>(points, 0);
    for (const auto& [id, record] : m_channels)
        if (CComPtr<IiPlotChannelX> channel = ChannelByName(_bstr_t(id.c_str())))
            ThrowIfFailed(channel->put_Capacity(m_maxPoints));
}

// --- samples ---

void CPVChartDlg::RefreshParameters()
{
    if (!m_plot)
        return;
    CComPtr<IXMLDOMDocument2> document;
    CComPtr<IXMLDOMNodeList> nodes;
    LONG count = 0;
    // An error here ends the whole round, as there are no values to go through; the last samples
    // stay on the chart.
    try {
        _bstr_t parameters;
        ThrowIfFailed(ObserveAccess()->GetPVChartParameters(parameters.GetAddress()));
        document = LoadXmlDocument(parameters);
        if (!document)
            return;
        ThrowIfFailed(document->selectNodes(_bstr_t(L"//PvChartParameters/Parameter").GetBSTR(), &nodes));
        ThrowIfFailed(nodes->get_length(&count));
    } catch (...) {
        LogFailure(L"CPVChartDlg::RefreshParameters");
        return;
    }
    for (LONG i = 0; i < count; ++i) {
        // A value that fails skips its own parameter only.
        try {
            CComPtr<IXMLDOMNode> node;
            ThrowIfFailed(nodes->get_item(i, &node));
            AddSample(Attribute(node, L"@parameterId"), Attribute(node, L"@label"), Attribute(node, L"@value"),
                      Attribute(node, L"@unit"));
        } catch (...) {
            LogFailure(L"CPVChartDlg::RefreshParameters");
        }
    }
}

void CPVChartDlg::AddSample(const _bstr_t& id, const _bstr_t& label, const _bstr_t& value, const _bstr_t& unit)
{
    // Both the record and the plot channel are needed. A parameter that CreateChannels did not see
    // is skipped here, not added.
    const auto found = m_channels.find(id.wstr());
    CComPtr<IiPlotChannelX> channel = ChannelByName(id);
    if (found == m_channels.end() || !channel)
        return;
    PVChartChannelRecord& record = *found->second;
    // A value containing this text is no number: the list shows it as it is, and the curve gets no
    // point. A pending unit change stays pending until a real number arrives.
    if (CStringUtilities::Contains(value, L"-/-")) {
        SetRowTexts(record.listRow, label, value, unit);
        return;
    }
    const double v = CConversions::to_double(value.c_str());
    CComDispatchDriver late(channel.p);
    _variant_t sample(v);
    // The plot puts the sample at the current time, so x is the moment of this call and not a time
    // from the XML.
    ThrowIfFailed(late.Invoke1(L"AddYNow", &sample));

    CComPtr<IiPlotAxisX> axis = AxisOfChannel(channel);
    double a = 0;
    double b = 0;
    double s = 0;
    ThrowIfFailed(axis->get_Min(&a));
    ThrowIfFailed(axis->get_Max(&b));
    ThrowIfFailed(axis->get_Span(&s));
    const int unitIndex = UnitIndexOf(record.parameterId);
    if (unitIndex >= 0 && unitIndex < 3 && m_unitChanged[static_cast<std::size_t>(unitIndex)]) {
        // A new unit starts the range again around the value: a tenth of its size on either side,
        // the channel's start span for 0.
        m_unitChanged[static_cast<std::size_t>(unitIndex)] = false;
        record.lowest = 0.0;
        record.highest = 0.0;
        // The index is 0, 1 or 2 here, so the id is 119, 140 or 161; all have a style, and StyleOf
        // cannot return null. A value of 0 needs the start span, as a fifth of it would give an
        // axis without height.
        s = v != 0.0 ? 0.2 * std::fabs(v) : StyleOf(record.parameterId)->span;
        a = v - s / 2;
        b = v + s / 2;
        ThrowIfFailed(axis->put_Min(a));
        ThrowIfFailed(axis->put_Span(s));
    }
    // The extremes seen so far only move outwards, so a single peak keeps the axis wide after the
    // value has gone back.
    const double lo = std::min(v, record.lowest);
    const double hi = std::max(v, record.highest);
    record.lowest = lo;
    record.highest = hi;
    // The lowest value lies on or below the axis start: the start moves to a tenth of n below it
    // while the top stays. With start 0, span 50 and lowest -10, n is 60, the new start -16 and
    // the span 66, so the top is still 50.
    if (a >= lo) {
        const double n = s + (a - lo);
        ThrowIfFailed(axis->put_Min(lo - 0.1 * n));
        ThrowIfFailed(axis->put_Span(1.1 * n));
    } else if (0.1 * s > lo - a) {
        // The value is inside but nearer to the start than a tenth of the span. Dividing by 0.9
        // allows for the span growing too: with start 0, span 50 and lowest 2, e is 3.33, and the
        // gap of 5.33 is a tenth of the new 53.33.
        const double e = (0.1 * s - (lo - a)) / 0.9;
        ThrowIfFailed(axis->put_Min(a - e));
        ThrowIfFailed(axis->put_Span(s + e));
    }
    // The top end, done through the span alone. For start 0, top 50 and a lowest value well
    // inside, a highest of 60 gives a span of 1.1 * 60 = 66, and a highest of 48 gives 50 + 3 /
    // 0.9 = 53.33, which leaves a tenth free.
    if (b <= hi)
        ThrowIfFailed(axis->put_Span(1.1 * (s + hi - b)));
    else if (0.1 * s > b - hi)
        ThrowIfFailed(axis->put_Span(s + (0.1 * s - (b - hi)) / 0.9));
    SetRowTexts(record.listRow, label, value, unit);
}

UINT CPVChartDlg::SelectedRate() const
{
    // Without a usable selection the rate is entry 1, the same one FillCombos selects by default.
    const LRESULT index = ::SendMessageW(Item(kUpdateRate), CB_GETCURSEL, 0, 0);
    return index >= 0 && static_cast<std::size_t>(index) < kUpdateRates.size()
               ? kUpdateRates[static_cast<std::size_t>(index)]
               : kUpdateRates[1];
}

void CPVChartDlg::StartUpdateTimer()
{
    // Setting the timer anew makes a changed rate count from now; the next sample comes one full
    // interval later.
    if (!m_hWnd)
        return;
    ::KillTimer(m_hWnd, kSampleTimerId);
    ::SetTimer(m_hWnd, kSampleTimerId, SelectedRate(), nullptr);
    m_running = true;
}

void CPVChartDlg::Sample()
{
    // Only sends the request; the values enter the chart through RefreshParameters. While the
    // controls are disabled the timer may go on ticking, but nothing is sent.
    if (m_enabled && m_editModel)
        m_editModel->SendEditSessionOp22();
}

LRESULT CPVChartDlg::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    try {
        Sample();
    } catch (...) {
        LogFailure(L"CPVChartDlg::OnTimer");
    }
    return 0;
}

void CPVChartDlg::ClearChart()
{
    // Removes the points and then sends operation 27. Channels, list rows and the extremes kept in
    // the records stay.
    if (m_plot)
        ThrowIfFailed(m_plot->ClearAllData());
    if (m_editModel)
        m_editModel->SendEditSessionOp27();
}

// --- controls ---

LRESULT CPVChartDlg::OnSelectionChange(WORD, WORD id, HWND control, BOOL& handled)
{
    try {
        if (id == kXSpan) {
            const LRESULT index = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
            // The new span takes effect at once, whether sampling runs or not.
            if (index >= 0 && static_cast<std::size_t>(index) < kXSpans.size() && m_plot) {
                CComPtr<IiPlotAxisX> x;
                ThrowIfFailed(m_plot->get_XAxis(0, &x));
                ThrowIfFailed(x->put_Span(kXSpans[static_cast<std::size_t>(index)]));
            }
        } else if (id == kUpdateRate) {
            // A stopped chart must not start because another rate was picked; StartUpdateTimer
            // reads the new choice when sampling is started.
            if (m_running)
                StartUpdateTimer();
        } else {
            handled = FALSE;
        }
    } catch (...) {
        LogFailure(L"CPVChartDlg::OnSelectionChange");
    }
    return 0;
}

LRESULT CPVChartDlg::OnDropDown(WORD, WORD, HWND control, BOOL& handled)
{
    RECT r{};
    ::GetWindowRect(control, &r);
    // The index -1 asks for the height of the closed field. The box is made seven times as high so
    // that its list has room to open: a field of 20 pixels gives 140. The width stays.
    const LRESULT field = ::SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (field > 0)
        ::SetWindowPos(control, nullptr, 0, 0, r.right - r.left, static_cast<int>(7 * field),
                       SWP_NOMOVE | SWP_NOZORDER);
    handled = FALSE;
    return 0;
}

LRESULT CPVChartDlg::OnClicked(WORD, WORD id, HWND, BOOL& handled)
{
    try {
        switch (id) {
        case kRestore:
            if (m_plot) {
                CComPtr<IiPlotAxisX> x;
                ThrowIfFailed(m_plot->get_XAxis(0, &x));
                // Brings the time axis back to following the samples; the chosen span is left
                // alone.
                ThrowIfFailed(x->put_Min(0.0));
                ThrowIfFailed(x->put_Tracking(VARIANT_TRUE));
            }
            break;
        case kStart:
            StartUpdateTimer();
            break;
        case kStop:
            // Cleared along with the timer, or the next change of the update rate would start
            // sampling again.
            m_running = false;
            ::KillTimer(m_hWnd, kSampleTimerId);
            break;
        case kClear:
            ClearChart();
            break;
        case kExport:
            ExportCsv();
            break;
        default:
            handled = FALSE;
            break;
        }
    } catch (...) {
        LogFailure(L"CPVChartDlg::OnClicked");
    }
    return 0;
}

LRESULT CPVChartDlg::OnItemChanged(int, LPNMHDR header, BOOL&)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (!change || change->iItem < 0 || !(change->uChanged & LVIF_STATE))
        return 0;
    // The check box is held in the state image bits, 0x1000 for unchecked and 0x2000 for checked.
    // Selection and focus changes leave these bits equal, and a new row starts from 0, so neither
    // counts as a click on the box.
    const UINT before = change->uOldState & LVIS_STATEIMAGEMASK;
    const UINT after = change->uNewState & LVIS_STATEIMAGEMASK;
    const UINT unchecked = INDEXTOSTATEIMAGEMASK(1);
    const UINT checked = INDEXTOSTATEIMAGEMASK(2);
    if (!((before == unchecked && after == checked) || (before == checked && after == unchecked)))
        return 0;
    // The pointer AddChannel stored with the row; the record gives the name of the channel to show
    // or hide.
    const auto* record = reinterpret_cast<const PVChartChannelRecord*>(change->lParam);
    if (!record) {
        LVITEMW item;
        item.mask = LVIF_PARAM;
        item.iItem = change->iItem;
        if (::SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            record = reinterpret_cast<const PVChartChannelRecord*>(item.lParam);
    }
    if (!record)
        return 0;
    try {
        ShowChannel(_bstr_t(record->parameterId.c_str()), after == checked);
    } catch (...) {
        LogFailure(L"CPVChartDlg::OnItemChanged");
    }
    return 0;
}

void CPVChartDlg::EnableControls(bool on)
{
    // All or nothing: if one control is missing, neither the flag nor any button changes. The flag
    // also decides whether Sample sends requests, so disabling the controls pauses sampling
    // without stopping the timer.
    const int ids[] = {kXSpan, kUpdateRate, kRestore, kStart, kStop, kExport, kClear};
    for (int id : ids)
        if (!Item(id))
            return;
    m_enabled = on;
    for (int id : ids)
        ::EnableWindow(Item(id), on ? TRUE : FALSE);
}

// --- activation and notifications ---

void CPVChartDlg::Activate()
{
    // The state is asked for before the sample, because Sample does nothing until EnableControls
    // has set the flag. The two steps have separate handlers, so a failed state query still lets
    // an already enabled chart take its sample.
    Base::Activate();
    try {
        CComPtr<IDTMBaseServices> services;
        ThrowIfFailed(m_access ? m_access->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&services))
                               : E_POINTER);
        _bstr_t info;
        ThrowIfFailed(services->GetDTMInfo(info.GetAddress()));
        // An info document without a state counts as not online and disables the controls; without
        // a document they stay as they are.
        if (CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(info))
            EnableControls(GetNodeValueByXPath(document, L"//@state", L"") == _bstr_t(L"Online"));
    } catch (...) {
        LogFailure(L"CPVChartDlg::Activate");
    }
    try {
        Sample();
    } catch (...) {
        LogFailure(L"CPVChartDlg::Activate");
    }
}

void CPVChartDlg::UpdateUI(int code, const _bstr_t& text)
{
    try {
        switch (code) {
        case 1: {
            CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(text);
            if (!document)
                return;
            // Unlike in Activate, a message without a state changes nothing here.
            const _bstr_t state = GetNodeValueByXPath(document, L"//@state", L"");
            if (state.length())
                EnableControls(state == _bstr_t(L"Online"));
            break;
        }
        case 100: {
            ULONG id = 0;
            try {
                id = CConversions::to_ulong(text.c_str());
            } catch (...) {
                // A text that is no parameter id names no unit.
                return;
            }
            // Parameter 120 is the sole trigger, but all three watched units are compared when it
            // arrives.
            if (id == 120)
                OnUnitParameterChanged();
            break;
        }
        case ControlNotification::ChartFileWritten: {
            // The message is left out without a status area, while the 5-second timer is started
            // whenever there is an edit model.
            IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr;
            if (status)
                status->SetMessageText(SubstitutePlaceholders(Text(L"EXPORT_SUCCESS"),
                                                              {_bstr_t(platform::DisplayPath(text.wstr()).c_str())}));
            if (m_editModel)
                m_editModel->StartTimer(kExportSuccessTime, kStatusMessageTimerId);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        LogFailure(L"CPVChartDlg::UpdateUI");
    }
}

void CPVChartDlg::OnUnitParameterChanged()
{
    for (std::size_t i = 0; i < 3; ++i) {
        IParameterDescription* descriptor = m_unitDescriptors[i];
        if (!descriptor)
            continue;
        // The descriptor has to be read again first, or GetValue could give the old unit.
        descriptor->Update(kUIKind);
        const _bstr_t unit = descriptor->GetValue();
        if (!CStringUtilities::Equals(unit, m_units[i], true)) {
            // The flag waits for the channel's next plotted sample, where AddSample uses and
            // clears it. Several changes before then lead to one new range for the last unit.
            m_units[i] = unit;
            m_unitChanged[i] = true;
        }
    }
}

// --- export ---

void CPVChartDlg::ExportCsv()
{
    // Failing to get the user interaction is logged and does not stop the export; the export file
    // is then made with a null one.
    CComPtr<IZelkUserInteraction> interaction;
    try {
        if (m_editModel)
            interaction = m_editModel->GetUserInteraction();
    } catch (...) {
        LogFailure(L"CPVChartDlg::ExportCsv");
    }
    CExportFile file(interaction, m_textResource);
    try {
        // An empty path ends the export without a message.
        const std::wstring path = file.ChoosePath(kPVChartExportFile, m_controller, m_hWnd);
        if (path.empty())
            return;
        // Hands over the path with operation 24. The success message is shown from UpdateUI when
        // ChartFileWritten arrives, not here.
        if (m_editModel)
            m_editModel->SendEditSessionOp24(_bstr_t(path.c_str()));
    } catch (const std::exception& error) {
        // A _com_error is no std::exception, so failed COM calls reach the handler below and are
        // reported without details.
        file.ReportExportError(&error);
    } catch (...) {
        file.ReportExportError(nullptr);
    }
}
