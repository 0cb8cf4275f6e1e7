// The components' page of the gallery.
#include "tools/gallery/ComponentsGallery.h"
#include "tools/gallery/GallerySupport.h"

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/DispatchDriver.h"
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/FlexGrid.h"
#include "platform/components/LedRoundX.h"
#include "platform/components/PlotX.h"
#include "platform/components/WebBrowser.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace gallery {

namespace {

// The labels of the page: text on the face colour.
LRESULT LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Everything but painting goes to the default procedure, which also keeps the window text that
    // GetWindowTextW fetches below.
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    wchar_t text[128];
    // At most 127 characters and a terminator fit, so a longer label is cut. The returned length
    // limits DrawTextW to what was copied.
    const int n = GetWindowTextW(window, text, 128);
    DrawTextW(dc, text, n, &client, DT_SINGLELINE | DT_VCENTER);
    // The previous font has to be back in the device context before EndPaint releases it. The
    // stock font and the system colour brush are not deleted, as the system owns them.
    SelectObject(dc, old);
    EndPaint(window, &ps);
    return 0;
}

// Gets interface Q of the control hosted in the dialog's item. The result code is dropped, so a
// failure shows only as a null pointer, which callers must test before use.
template <class Q> CComPtr<Q> ControlOf(HWND dialog, int id)
{
    CComPtr<Q> control;
    ATL::CAxWindow(GetDlgItem(dialog, id)).QueryControl(&control);
    return control;
}

// Makes a new font object that the caller owns through the smart pointer. The face name lives in a
// local wstring because lpstrName is a non-const pointer, and it must last until
// OleCreateFontIndirect returns. The result code is not passed on; a failed call leaves the
// pointer null.
CComPtr<IFontDisp> Font(double points, bool bold)
{
    FONTDESC d;
    std::wstring face = L"Tahoma";
    d.lpstrName = face.data();
    d.cySize = platform::ui::PointsToCurrency(points);
    d.sWeight = static_cast<SHORT>(bold ? FW_BOLD : FW_NORMAL);
    CComPtr<IFontDisp> font;
    OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(&font));
    return font;
}

// The gauge display control's configuration, its ranges for a maximum of 75 and the pointer.
void SetUpGauge(IiAngularGaugeX* g, double value)
{
    g->put_BorderWidth(4);
    g->put_BorderStyle(1);
    g->put_PointerStyle(1);
    g->put_ScaleVisible(VARIANT_TRUE);
    g->put_HubVisible(VARIANT_TRUE);
    g->put_HubDiameter(11);
    g->put_PointerVisible(VARIANT_TRUE);
    g->put_PointerColor(0);
    g->put_HubColor(0);
    g->SetPointerLength(0, 3);
    g->put_BevelLightAngle(45);
    g->put_ArcRangeDegrees(270);
    g->put_ArcStartDegrees(225);
    g->put_ScaleMargin(16);
    g->put_ScaleLabelsVisible(VARIANT_TRUE);
    g->put_ScaleColor(0);
    g->putref_CaptionFont(1, Font(7, true));
    // The scale runs from 0 to 100 and the pointer rests at 0 until the ranges are in place; the
    // real value is set last.
    g->put_PositionMin(0);
    g->put_Position(0);
    g->put_PositionMax(100);
    g->put_ScaleLineWidth(1);
    g->put_MinorTicksVisible(VARIANT_TRUE);
    g->putref_ScaleLabelFont(Font(7, true));
    g->put_ScaleLabelColor(0);
    g->put_ScaleLabelMargin(6);
    g->put_MinorTickCount(9);
    g->put_MajorTickLength(9);
    g->put_ScaleLabelDecimals(0);
    // Colours are in blue-green-red byte order, so 0x00FFFF is yellow and 0x0000FF is red.
    g->put_RangeColor(0, 0x00FF00);
    g->put_RangeColor(1, 0x00FFFF);
    g->put_RangeColor(2, 0x0000FF);
    g->put_RangeCount(3);
    g->put_RangesVisible(VARIANT_TRUE);
    g->put_Visible(VARIANT_TRUE);
    // The ends rise from 60 through 75 to 90, which is 80, 100 and 120 percent of the maximum of
    // 75. OnInitDialog picks 30, 68 and 83 so that one gauge falls into each range. A change here
    // must keep those three values apart.
    g->put_RangeEnd(0, 60);
    g->put_RangeEnd(1, 75);
    g->put_RangeEnd(2, 90);
    g->BeginUpdate();
    g->put_Position(value);
    g->EndUpdate();
}

// The trend chart's set-up with two channels and a minute of samples from 10:00:00 on 2015-06-22.
void SetUpPlot(IiPlotX* plot)
{
    plot->put_FrameVisible(VARIANT_FALSE);
    plot->put_BackColor(0xFFFFFF);
    CComPtr<IiPlotAxisX> x;
    plot->get_XAxis(0, &x);
    x->put_MajorCount(3);
    x->put_LabelFormat(_bstr_t(L"hh:nn:ss"));
    x->put_Min(0.0);
    x->put_Tracking(VARIANT_TRUE);
    x->put_MinorCount(3);
    x->put_TitleVisible(VARIANT_FALSE);
    // Times on this axis are counted in days, so 1/1440 is one minute, the length of the sixty
    // samples added below at one-second steps.
    x->put_Span(1.0 / 1440);
    CComPtr<IiPlotDataViewX> view;
    plot->get_DataView(0, &view);
    view->put_GridColor(0x808080);
    view->put_GridLineStyle(2);
    // This is the name that the loop below gives to the first channel's y axis; the two strings
    // must stay equal.
    view->put_GridReferenceName(_bstr_t(L"531"));
    CComPtr<IiPlotLegendX> legend;
    plot->get_Legend(0, &legend);
    legend->put_Visible(VARIANT_FALSE);
    // The plot's own first y axis is not used by the trend.
    CComPtr<IiPlotAxisX> first;
    plot->get_YAxis(0, &first);
    first->put_Visible(VARIANT_FALSE);
    // One row for each channel. The id names both the channel and its y axis, and min and span fix
    // the visible part: 4 to 24 for the first, 0 to 50 for the second.
    const struct {
        const wchar_t* id;
        OLE_COLOR color;
        double min, span;
    } channels[] = {{L"531", 0x000000, 4.0, 20.0}, {L"119", 0xFF9E00, 0.0, 50.0}};
    for (LONG i = 0; i < 2; ++i) {
        // The plot already has a y axis, so the new axis is found by the index that AddYAxis
        // returns and not by the loop counter.
        LONG added = 0, axisIndex = 0;
        plot->AddChannel(&added);
        plot->AddYAxis(&axisIndex);
        CComVariant index(static_cast<int>(i)), late;
        // The channel is an indexed property and is read late bound through IDispatch, with the
        // loop counter as its index; the query below then gets the typed interface.
        CComDispatchDriver(plot).GetPropertyByName(L"Channel", &index, 1, &late);
        CComQIPtr<IiPlotChannelX> channel(late.pdispVal);
        CComPtr<IiPlotAxisX> axis;
        plot->get_YAxis(axisIndex, &axis);
        // A channel or axis that cannot be had skips just this channel; the other one is still set
        // up.
        if (!channel || !axis)
            continue;
        axis->put_Name(_bstr_t(channels[i].id));
        axis->put_Min(channels[i].min);
        axis->put_Span(channels[i].span);
        axis->put_LineColor(channels[i].color);
        axis->put_LabelColor(channels[i].color);
        axis->put_TitleVisible(VARIANT_FALSE);
        channel->put_Color(channels[i].color);
        channel->put_Name(_bstr_t(channels[i].id));
        channel->put_LineWidth(2);
        // Ties the channel to its axis by name, so the name must match the one put on the axis
        // above.
        channel->put_YAxisName(_bstr_t(channels[i].id));
        CComDispatchDriver driver(channel);
        // Day number 42177 is 2015-06-22 and 10/24 of a day is ten o'clock. Each step adds 1/86400
        // of a day, one second, so the last sample lies at 10:00:59.
        const double start = 42177.0 + 10.0 / 24.0;
        for (int s = 0; s < 60; ++s) {
            CComVariant when(start + s / 86400.0);
            // The first channel is a sine between 8 and 16; the second is a ramp from 10 up to
            // 39.5 at s = 59. Both stay inside the spans of their axes.
            CComVariant value(i == 0 ? 12.0 + 4.0 * std::sin(s / 10.0) : 10.0 + s * 0.5);
            driver.Invoke2(L"AddXY", &when, &value);
        }
    }
}

// The table's three columns with its texts, and a selected cell.
void SetUpGrid(IMSFlexGrid* grid, HWND host)
{
    RECT client;
    GetClientRect(host, &client);
    // The grid measures in twips, taken here as 15 to a pixel. The index column gets 50 pixels and
    // the other two share the rest less 25: a client width of 475 gives each 200 pixels, or 3000
    // twips.
    grid->put_ColWidth(0, 50 * 15);
    grid->put_ColWidth(1, (client.right - 75) / 2 * 15);
    grid->put_ColWidth(2, (client.right - 75) / 2 * 15);
    const wchar_t* headers[] = {L"Index", L"X [%]", L"Y [%]"};
    for (LONG c = 0; c < 3; ++c)
        grid->put_TextMatrix(0, c, _bstr_t(headers[c]));
    // Rows 1 to 11 carry the indexes 0 to 10, X from 0.000 to 100.000 in tens and Y at 0.8 of X,
    // so the last row reads 10, 100.000, 80.000. The row and column counts are not set here, so
    // the grid must already have twelve rows and three columns.
    for (LONG r = 1; r < 12; ++r) {
        grid->put_RowHeight(r, 20 * 15);
        grid->put_TextMatrix(r, 0, _bstr_t(std::to_wstring(r - 1).c_str()));
        for (LONG c = 1; c < 3; ++c) {
            // CellAlignment and Text act on the current cell, so Row and Col have to be set first.
            grid->put_Row(r);
            grid->put_Col(c);
            grid->put_CellAlignment(7);
            wchar_t text[16];
            std::swprintf(text, 16, L"%.3f", (r - 1) * 10.0 * (c == 1 ? 1.0 : 0.8));
            grid->put_Text(_bstr_t(text));
        }
    }
    grid->put_RowHeight(0, 20 * 15);
    // The loop leaves the current cell at the last row, so the selection is made at the very end.
    // The chosen cell is the Y value of index 2, 16.000.
    grid->put_Row(3);
    grid->put_Col(2);
}

// A modeless dialog that lives on the heap and deletes itself after its window's last message. Its
// page must be filled in before Create, because WM_INITDIALOG arrives during that call and reads
// it.
class ComponentsDialog : public ATL::CAxDialogImpl<ComponentsDialog> {
public:
    enum { IDD = 39 };
    static HINSTANCE GetResourceInstance() { return Module(); }

    BEGIN_MSG_MAP(ComponentsDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        const std::pair<int, double> gauges[] = {{kGaugeGreen, 30}, {kGaugeYellow, 68}, {kGaugeRed, 83}};
        // Here and below, a control that does not give its interface is passed over, so the rest
        // of the page is still set up.
        for (const auto& [id, value] : gauges)
            if (auto gauge = ControlOf<IiAngularGaugeX>(m_hWnd, id))
                SetUpGauge(gauge, value);
        if (auto lit = ControlOf<IiLedRoundX>(m_hWnd, kLedLit)) {
            lit->put_ActiveColor(0x00FF00);
            lit->BeginUpdate();
            lit->put_Active(VARIANT_TRUE);
            lit->put_ShowReflection(VARIANT_TRUE);
            lit->EndUpdate();
        }
        if (auto grey = ControlOf<IiLedRoundX>(m_hWnd, kLedGrey)) {
            grey->put_Active(VARIANT_FALSE);
            grey->put_InactiveColor(0xC0C0C0);
        }
        if (auto display = ControlOf<IiAnalogDisplayX>(m_hWnd, kDisplay)) {
            CComPtr<IFontDisp> font;
            display->get_Font(&font);
            // The font received from the display is changed in place, then handed back as the font
            // of both the value and the unit.
            CComQIPtr<IFont>(font)->put_Bold(FALSE);
            display->putref_Font(font);
            display->putref_UnitFont(font);
            display->put_TextColor(0x00FF00);
            display->put_UnitText(_bstr_t(L"bar"));
        }
        if (auto plot = ControlOf<IiPlotX>(m_hWnd, kPlot))
            SetUpPlot(plot);
        if (auto grid = ControlOf<IMSFlexGrid>(m_hWnd, kGrid))
            SetUpGrid(grid, GetDlgItem(kGrid));
        if (auto browser = ControlOf<IWebBrowser2>(m_hWnd, kBrowser)) {
            CComVariant url(page.c_str());
            // This only starts the navigation; CreateComponentsGallery handles messages afterwards
            // so that the page can load.
            browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
        }
        return TRUE;
    }
    // The dialog is modeless, so it is closed with DestroyWindow and not EndDialog.
    LRESULT OnClose(WORD, WORD, HWND, BOOL&)
    {
        DestroyWindow();
        return 0;
    }
    // Runs after the window's last message. It ends the thread's message loop and frees the
    // object, so nothing may touch a member after the delete.
    void OnFinalMessage(HWND) override
    {
        PostQuitMessage(0);
        delete this;
    }

    std::wstring page;
};

} // namespace

// The done flag is set only when everything has succeeded, so a later call after a failure tries
// all the libraries again.
bool RegisterComponents(std::string* error)
{
    static bool done = false;
    if (done)
        return true;
    // The variable has to be set before the first library registers. If the caller has set it
    // already, that registry is used and nothing is removed at exit. The process id in the folder
    // name keeps galleries running side by side apart.
    if (!std::getenv(platform::kRegistryFileVariable)) {
        // A registry of the process's own, gone when the process ends.
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zelk-gallery-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv(platform::kRegistryFileVariable, (folder / "registry").c_str(), 1);
        // The lambda captures nothing, so the folder must be static. It is constructed before this
        // handler is registered, so it is destroyed only after the handler has run.
        std::atexit([] {
            // With an error code, remove_all reports a failure to delete through it instead of
            // throwing a filesystem error during exit.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    const std::string list = ZELK_COMPONENT_LIBRARIES;
    for (std::size_t start = 0; start < list.size();) {
        // Without a further separator find returns npos, which min turns into the end of the list.
        // For "a|b" the pieces are 0 to 1 and 2 to 3, then start is 4 and the loop ends.
        const std::size_t end = std::min(list.find('|', start), list.size());
        const std::string library = list.substr(start, end - start);
        start = end + 1;
        HMODULE module = LoadLibraryW(platform::FromSystemPath(library).c_str());
        auto entry =
            module ? reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
        // One error code covers both a library that does not load and one without the entry point.
        const HRESULT hr = entry ? entry() : CO_E_DLLNOTFOUND;
        if (module)
            FreeLibrary(module);
        if (FAILED(hr)) {
            if (error)
                *error = "the component library " + library + " does not register";
            return false;
        }
    }
    WNDCLASSEXW cls;
    cls.lpfnWndProc = &LabelProc;
    cls.lpszClassName = L"Gallery.ComponentLabel";
    RegisterClassExW(&cls);
    done = true;
    return true;
}

HWND CreateComponentsGallery(const std::string& resources, bool visible, int x, int y, std::string* error)
{
    // The check returns its complaint as text, and an empty string means that the fonts are there.
    const std::string fonts = platform::ui::CheckFonts();
    if (!fonts.empty()) {
        if (error)
            *error = fonts;
        return nullptr;
    }
    // COM must be started on this thread before the dialog creates its hosted controls.
    CoInitialize(nullptr);
    if (!RegisterComponents(error))
        return nullptr;
    HINSTANCE module = Module();
    std::string problem;
    // A given path is loaded as the module's resource file; without one the module's own resources
    // are looked up. Either must work before Create, which needs the dialog template.
    if (!resources.empty() ? !platform::ui::UseResourceFile(module, resources, &problem)
                           : !platform::ui::ResourcesOf(module, &problem)) {
        if (error)
            *error = "the gallery's resource file: " + problem;
        return nullptr;
    }
    // The browser's page lies beside the resource file, and it may read only there.
    std::string folder;
    if (!resources.empty()) {
        folder = std::filesystem::absolute(resources).parent_path().string();
    } else {
        wchar_t program[4096] = {};
        GetModuleFileNameW(module, program, 4096);
        folder = std::filesystem::path(platform::ToSystemPath(program)).parent_path().string();
    }
    const std::string pages = folder + "/res/components";
    // Set before the dialog exists, because the browser starts to navigate during Create. A value
    // already in the environment wins.
    if (!std::getenv(kBrowserRootOverride))
        setenv(kBrowserRootOverride, pages.c_str(), 1);
    auto* dialog = new ComponentsDialog;
    dialog->page = platform::FromSystemPath(pages + "/page.html");
    HWND window = dialog->Create(nullptr);
    if (!window) {
        delete dialog;
        if (error)
            *error = "the components' page cannot be created (are the component libraries built?)";
        return nullptr;
    }
    // Only the position changes, as the size comes from the template. Without visible the window
    // is moved but not shown.
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (visible ? SWP_SHOWWINDOW : 0));
    // The browser reads its page when the messages are handled.
    CComPtr<IWebBrowser2> browser = ControlOf<IWebBrowser2>(window, kBrowser);
    // Busy starts as true so that messages are handled at least once; without a browser the loop
    // is skipped and its null pointer is not used.
    VARIANT_BOOL busy = browser ? VARIANT_TRUE : VARIANT_FALSE;
    // The limit of 100 rounds keeps a page that never finishes from blocking the caller; the
    // window is then returned while the browser is still busy.
    for (int round = 0; round < 100 && busy != VARIANT_FALSE; ++round) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        browser->get_Busy(&busy);
    }
    return window;
}

} // namespace gallery
