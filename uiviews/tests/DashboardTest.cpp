// The dashboard over a recording DTM: the layout's rectangles at two window sizes with the arc and
// display colours in the picture, the look while offline, refresh requests at the DTM's period, the
// reset button by user level (an observer's state notifications included), the primary value chosen
// by its code, and host window classes kept while other hosts live.
#include "uiviews/DashboardDlg.h"
#include "uiviews/tests/ChartViewsFakes.h"

#include "platform/controls/StaticControl.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Render.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace viewtest;

// Puts a dashboard dialog into a bare parent window and checks what its child windows, gauge and
// displays report after each change of input. Descriptor texts and DTM items are set first, Open
// then builds and activates the dialog, and later input arrives through UpdateUI, the controller's
// user level or advanced time. Results are read back as window rectangles, control properties,
// rendered pixels and the calls the fakes recorded. A test that opens several dialogs destroys the
// dialog and its parent at the end of each round, because the fixture holds one of each.
class DashboardTest : public ViewFixture {
protected:
    // These values are the baseline of the tests, and a test that needs others overrides them
    // before it calls Open. The base fixture is set up first because the descriptors and the DTM
    // are its members.
    void SetUp() override
    {
        ViewFixture::SetUp();
        descriptions.Set(539, L"1");
        descriptions.Set(119, L"62.5", L"bar", L"Pressure");
        descriptions.Set(140, L"3.2", L"m", L"Level");
        descriptions.Set(161, L"7.5", L"m3", L"Volume");
        descriptions.Set(536, L"0.0");
        descriptions.Set(537, L"100.0");
        descriptions.Set(400, L"88.8", L"bar", L"PV High");
        descriptions.Set(399, L"-1.5", L"bar", L"PV Low");
        descriptions.Set(80016, L"2");
        descriptions.Set(531, L"12.000", L"mA", L"Loop Current");
        // The period is handed over as text in milliseconds, so advancing the time by 2000 brings
        // exactly one periodic request.
        dtm->items[L"CyclicDashboardTimeInterval"] = _variant_t(L"2000");
    }
    void TearDown() override
    {
        // The controller's map holds a bare pointer to the dialog, so it is emptied before the
        // dialog is destroyed. The base fixture goes last because the dialog was built on pointers
        // to its descriptors, texts and controller.
        controller.GetViews().clear();
        view.reset();
        ViewFixture::TearDown();
    }
    // The order matters: the window must exist before it can be sized, and the size is set before
    // the activation so that the measured layout belongs to the requested width and height.
    // Activation sends the first refresh request, so a test that counts requests starts from one,
    // not zero. The reference stays valid until view is reset or Open is called again.
    CDashboardDlg& Open(int width = 640, int height = 480)
    {
        MakeParent(width, height);
        view = std::make_unique<CDashboardDlg>(&descriptions, static_cast<IZelkParameterAccess*>(dtm.p), &edit, &texts,
                                               &controller);
        EXPECT_TRUE(view->CreateViewWindow(parent));
        // Ownership stays with the view member; the map only refers to the dialog.
        controller.GetViews()[kDashboardViewId] = view.get();
        ::MoveWindow(view->GetHwnd(), 0, 0, width, height, TRUE);
        ::ShowWindow(view->GetHwnd(), SW_SHOW);
        view->Activate();
        Pump();
        return *view;
    }
    // The count runs from the start of the test or from the last clearing of the recorded calls.
    // The recorded text can go on after the 31, as the period test shows with its last request.
    std::size_t Requests() const { return dtm->CallsOf(L"ManageEditSession 31").size(); }
    HWND Item(int id) const { return ::GetDlgItem(view->GetHwnd(), id); }
    RECT Placed(HWND window) const { return PlacedIn(view->GetHwnd(), window); }
    // How many pixels of the colour the picture has inside the rectangle.
    static int CountColour(const platform::RenderedImage& image, const RECT& r, COLORREF colour)
    {
        // The right and bottom edges are excluded, as usual for a RECT. Only exact matches count,
        // so blended pixels at the edges of glyphs and arcs are missed; the callers therefore ask
        // for a minimum number and not for an exact one.
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += image.Pixel(x, y) == colour ? 1 : 0;
        return count;
    }
    // The OLE colour is returned untranslated, which works for plain RGB values such as the green
    // and silver compared here.
    COLORREF TextColour(CDashboardDlg::Display which) const
    {
        OLE_COLOR colour = 0;
        view->GetDisplay(which)->get_TextColor(&colour);
        return colour;
    }

    std::unique_ptr<CDashboardDlg> view;
};

// One window size with the sizes expected from it, in pixels. The display width and row height of
// the large window, 237 and 53, are not twice 118 and 26, so they must be listed and cannot be
// computed from the small case.
struct LayoutCase {
    int width;
    int height;
    int pane;
    int gap;
    int displayWidth;
    int rowHeight;
};

TEST_F(DashboardTest, TheLayoutPlacesTheGaugeThePaneAndItsRowsByTheWindowSize)
{
    const LayoutCase cases[] = {
        // 640 x 480: the smallest pane, scale 1.
        {640, 480, 320, 10, 118, 26},
        // 1280 x 720: half the width, scale 2.
        {1280, 720, 640, 20, 237, 53},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CDashboardDlg& dashboard = Open(c.width, c.height);
        // A pane of 320 pixels is scale 1, so the pane of 640 gives scale 2, and the gap grows
        // from 10 to 20 with it.
        const float scale = static_cast<float>(c.pane) / 320.0f;
        EXPECT_EQ(dashboard.GetPaneSize(), c.pane);
        // The caption is measured with the dialog's own font, so the expected rectangles hold
        // whatever font metrics the machine has.
        const int th = GetTextHeight(dashboard.GetHwnd(), L"Primary Variable", dashboard.GetCaptionFont());
        const int tw = GetTextWidth(dashboard.GetHwnd(), L"Primary Variable", dashboard.GetCaptionFont());
        EXPECT_EQ(CFdtControlBase::GetWindowTextOf(Item(236)), _bstr_t(L"Primary Variable"));
        ASSERT_GT(th, 0);
        // The gauge is a square limited by the pane's width and by the height left under the
        // caption, but never below 300. At 640 x 480 with a text height of 16, min(320, 414) gives
        // 320. At 1280 x 720 the height decides as soon as the text is higher than 30: a height of
        // 40 gives 630 instead of 640.
        const int gauge = std::max(300, std::min(c.pane, c.height - th - 50));
        EXPECT_EQ(dashboard.GetGaugeSize(), gauge);
        // The caption is centred over the gauge, and the gauge starts 10 pixels below the
        // caption's lower edge: 12 + th against th + 22.
        EXPECT_EQ(Placed(Item(236)), (RECT{gauge / 2 - tw / 2, 12, gauge / 2 - tw / 2 + tw, 12 + th}));
        EXPECT_EQ(Placed(dashboard.GetGaugeHost()), (RECT{0, th + 22, gauge, th + 22 + gauge}));
        LONG side = 0;
        dashboard.GetGauge()->get_Width(&side);
        EXPECT_EQ(side, gauge);
        LONG pointer = 0;
        dashboard.GetGauge()->get_PointerWidth(&pointer);
        EXPECT_EQ(pointer, static_cast<LONG>(4 * scale));

        // The primary display lies over the lower part of the gauge. For a gauge of 320, h is 32,
        // the width is 106, the left edge 160 - 53 = 107 and the top 320 - 48 = 272.
        const int h = gauge / 10;
        const int primaryX = gauge / 2 - (gauge / 3) / 2;
        const int primaryY = static_cast<int>(gauge - 1.5 * h);
        EXPECT_EQ(Placed(dashboard.GetDisplayHost(CDashboardDlg::PrimaryValue)),
                  (RECT{primaryX, primaryY, primaryX + gauge / 3, primaryY + h}));

        // The right pane: its centre line, the rows' displays and the vertical line.
        const int center = gauge + c.gap + (c.pane - c.gap) / 2;
        // In the small window the centre is 320 + 10 + 155 = 485, so the displays start at 485 -
        // 59 = 426. An odd width such as 237 is halved to 118, and the spare pixel falls on the
        // right.
        const int hw = c.displayWidth / 2;
        const RECT minimum = Placed(dashboard.GetDisplayHost(CDashboardDlg::Minimum));
        const RECT maximum = Placed(dashboard.GetDisplayHost(CDashboardDlg::Maximum));
        const RECT loop = Placed(dashboard.GetDisplayHost(CDashboardDlg::LoopCurrent));
        for (const RECT& row : {minimum, maximum, loop}) {
            EXPECT_EQ(row.left, center - hw);
            EXPECT_EQ(row.right - row.left, c.displayWidth);
            EXPECT_EQ(row.bottom - row.top, c.rowHeight);
        }
        // Kept as a double, because the expected positions are truncated only after the whole sum
        // is made.
        const double m = 10.0 * scale;
        EXPECT_EQ(maximum.top, static_cast<int>(minimum.top + c.rowHeight + m)) << "the maximum under the minimum";
        const RECT button = Placed(Item(235));
        EXPECT_EQ(button.top, static_cast<int>(maximum.top + c.rowHeight + m));
        EXPECT_EQ(button.bottom - button.top, c.rowHeight);
        const RECT upper = Placed(dashboard.GetUpperLine());
        EXPECT_EQ(upper.left, gauge + 2 * c.gap);
        EXPECT_EQ(upper.bottom - upper.top, 1);
        EXPECT_EQ(button.right - button.left, upper.right - upper.left) << "the button is as wide as the lines";
        EXPECT_EQ(button.left, center - (upper.right - upper.left) / 2);
        const RECT lower = Placed(dashboard.GetLowerLine());
        EXPECT_EQ(lower.top, static_cast<int>(button.top + c.rowHeight + m));
        EXPECT_EQ(loop.top, static_cast<int>(lower.top + m));
        const RECT line = Placed(dashboard.GetVerticalLine());
        // The line reaches down to the gauge's bottom or the loop current row's bottom, whichever
        // is lower, so it separates both sides over their full height.
        EXPECT_EQ(line, (RECT{gauge + c.gap, 15, gauge + c.gap + 8,
                              std::max(gauge + th + 22, static_cast<int>(loop.top + c.rowHeight))}));

        // The picture: the arc's colour in the gauge, the values green while online.
        const platform::RenderedImage image = platform::RenderWindow(dashboard.GetHwnd());
        // Each colour compared here reads the same with red and blue swapped, so the checks do not
        // depend on the byte order of a COLORREF.
        EXPECT_GT(CountColour(image, Placed(dashboard.GetGaugeHost()), 0x228B22), 20) << "the arc section";
        EXPECT_GT(CountColour(image, Placed(dashboard.GetDisplayHost(CDashboardDlg::PrimaryValue)), 0x00FF00), 5);
        EXPECT_GT(CountColour(image, minimum, 0x00FF00), 5);
        // Silver is the offline colour, so not one pixel of it may remain in the display.
        EXPECT_EQ(CountColour(image, minimum, 0xC0C0C0), 0);
        // Pictures are written only when the variable names a folder; no expectation depends on
        // them.
        if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
            image.WritePng(std::string(folder) + "/dashboard-" + std::to_string(c.width) + ".png");
        // The dialog goes first: destroying the parent would destroy the dialog's window while
        // view still owned the object. The handle is then cleared so that nothing uses a destroyed
        // window.
        view.reset();
        ::DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(DashboardTest, OfflineTheValuesAreSilverTheGaugeGreyAndNothingIsAskedPeriodically)
{
    // Set before Open, so the dialog starts offline instead of changing to it.
    dtm->dtmInfo = L"<DTMInfo state='Offline' userLevel='maintenance'/>";
    CDashboardDlg& dashboard = Open();
    EXPECT_FALSE(dashboard.IsOnline());
    EXPECT_EQ(Requests(), 1u) << "every activation asks once";
    VARIANT_BOOL offline = VARIANT_FALSE;
    dashboard.GetGauge()->get_OfflineLook(&offline);
    EXPECT_EQ(offline, VARIANT_TRUE);
    for (auto which :
         {CDashboardDlg::PrimaryValue, CDashboardDlg::Maximum, CDashboardDlg::Minimum, CDashboardDlg::LoopCurrent})
        EXPECT_EQ(TextColour(which), 0xC0C0C0u);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(Item(243), STM_GETICON, 0, 0)), GetIconById(29));
    EXPECT_FALSE(::IsWindowEnabled(Item(235)));
    const platform::RenderedImage image = platform::RenderWindow(dashboard.GetHwnd());
    EXPECT_GT(CountColour(image, Placed(dashboard.GetDisplayHost(CDashboardDlg::Minimum)), 0xC0C0C0), 5);
    // Ten periods of 2000 ms pass, so a timer running while offline would show in the count.
    Advance(20000);
    EXPECT_EQ(Requests(), 1u);

    // The DTM goes online: green, icons 16, and requests at the period.
    dashboard.UpdateUI(1, L"<DTMInfo state='Online'/>");
    EXPECT_TRUE(dashboard.IsOnline());
    EXPECT_EQ(TextColour(CDashboardDlg::Minimum), 0x00FF00u);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(Item(243), STM_GETICON, 0, 0)), GetIconById(16));
    EXPECT_TRUE(::IsWindowEnabled(Item(235)));
    Advance(2000);
    // Going online starts the period but asks nothing by itself: the count goes from 1 to 2 only
    // through the elapsed period.
    EXPECT_EQ(Requests(), 2u);
    // A notification without a state changes none.
    dashboard.UpdateUI(1, L"<DTMInfo userLevel='maintenance'/>");
    EXPECT_TRUE(dashboard.IsOnline());
}

struct PeriodCase {
    const wchar_t* answer; // null: no such item
    UINT period;
};

TEST_F(DashboardTest, RequestsFollowTheDtmsPeriodAndAnUnreadableOrZeroPeriodIsFiveSeconds)
{
    const PeriodCase cases[] = {{L"2000", 2000}, {L"x", 5000}, {L"0", 5000}, {nullptr, 5000}};
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.answer ? _bstr_t(c.answer).utf8() : std::string("(none)"));
        // Calls of the round before would otherwise be counted in this one.
        dtm->calls.clear();
        if (c.answer)
            dtm->items[L"CyclicDashboardTimeInterval"] = _variant_t(c.answer);
        else
            dtm->items.erase(L"CyclicDashboardTimeInterval");
        CDashboardDlg& dashboard = Open();
        EXPECT_EQ(dashboard.GetRefreshPeriod(), c.period);
        EXPECT_EQ(Requests(), 1u) << "one request at the activation";
        // Stopping one millisecond short and then adding it pins the period exactly: with 2000,
        // nothing at 1999 and the second request at 2000.
        Advance(c.period - 1);
        EXPECT_EQ(Requests(), 1u);
        Advance(1);
        EXPECT_EQ(Requests(), 2u);
        Advance(c.period);
        EXPECT_EQ(Requests(), 3u);
        EXPECT_EQ(dtm->CallsOf(L"ManageEditSession 31").back(), L"ManageEditSession 31 2 ");
        // A deactivation stops the requests.
        dashboard.Deactivate();
        // A timer left running would bring three more requests in this time, making six.
        Advance(3 * c.period);
        EXPECT_EQ(Requests(), 3u);
        view.reset();
        ::DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(DashboardTest, TheResetButtonRunsTheMethodAndFollowsTheUserLevelAtOnce)
{
    CDashboardDlg& dashboard = Open();
    HWND button = Item(235);
    EXPECT_TRUE(::IsWindowEnabled(button));
    ::SendMessageW(dashboard.GetHwnd(), WM_COMMAND, MAKEWPARAM(235, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(edit.Count(L"StartDeviceMethod meth_reset_pv_dragpointer"), 1u);
    ::SendMessageW(dashboard.GetHwnd(), WM_COMMAND, MAKEWPARAM(236, 0), 0);
    // BN_CLICKED is 0, so this message differs from the click above by its control id, and the id
    // alone must keep the method from starting.
    EXPECT_EQ(edit.calls.size(), 1u) << "another command starts nothing";

    // The level turns observer: disabled at once, in any letter case.
    controller.SetUserLevel(L"Observer");
    EXPECT_FALSE(::IsWindowEnabled(button));
    // A notification that reports the online state must not enable the button again for an
    // observer.
    dashboard.UpdateUI(1, L"<DTMInfo state='Online' userLevel='Observer'/>");
    EXPECT_FALSE(::IsWindowEnabled(button));
    controller.SetUserLevel(L"maintenance");
    EXPECT_TRUE(::IsWindowEnabled(button));
}

TEST_F(DashboardTest, AnObserversViewFollowsTheOnlineState)
{
    controller.SetUserLevel(L"observer");
    CDashboardDlg& dashboard = Open();
    EXPECT_TRUE(dashboard.IsOnline());
    EXPECT_FALSE(::IsWindowEnabled(Item(235)));
    dashboard.UpdateUI(1, L"<DTMInfo state='Offline' userLevel='observer'/>");
    EXPECT_FALSE(dashboard.IsOnline()) << "the state applies at every level";
    EXPECT_EQ(TextColour(CDashboardDlg::PrimaryValue), 0xC0C0C0u);
    const std::size_t before = Requests();
    Advance(10000);
    EXPECT_EQ(Requests(), before) << "no requests while offline";
    dashboard.UpdateUI(1, L"<DTMInfo state='Online' languageChanged='1'/>");
    EXPECT_TRUE(dashboard.IsOnline());
    // This notification carries no user level, so the level set on the controller still holds and
    // coming online does not enable the button.
    EXPECT_FALSE(::IsWindowEnabled(Item(235)));
}

struct CodeCase {
    const wchar_t* code;
    double position;
    const wchar_t* unit;
    const wchar_t* text;
};

TEST_F(DashboardTest, ThePrimaryVariableCodeChoosesTheGaugesValue)
{
    const CodeCase cases[] = {
        {L"2", 3.2, L"m", L"3.2"},
        {L"3", 7.5, L"m3", L"7.5"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(_bstr_t(c.code).utf8());
        // The code is set before Open because the first values the dialog shows are checked right
        // away.
        descriptions.Set(539, c.code);
        CDashboardDlg& dashboard = Open();
        double position = 0;
        dashboard.GetGauge()->get_Position(&position);
        EXPECT_DOUBLE_EQ(position, c.position);
        _bstr_t caption;
        dashboard.GetGauge()->get_CaptionText(1, caption.GetAddress());
        EXPECT_EQ(caption, _bstr_t(c.unit));
        _bstr_t shown;
        dashboard.GetDisplay(CDashboardDlg::PrimaryValue)->get_Text(shown.GetAddress());
        EXPECT_EQ(shown, _bstr_t(c.text));
        double low = 0;
        double high = 0;
        dashboard.GetGauge()->get_PositionMin(&low);
        dashboard.GetGauge()->get_PositionMax(&high);
        EXPECT_DOUBLE_EQ(low, 0.0) << "the smaller range value, whichever parameter holds it";
        EXPECT_DOUBLE_EQ(high, 100.0);
        LONG decimals = 0;
        dashboard.GetGauge()->get_ScaleLabelDecimals(&decimals);
        EXPECT_EQ(decimals, 2);

        // A code without a parameter keeps the value chosen before.
        descriptions.Set(539, L"7");
        // The pressure changes too, so a fallback to it would show as position 1.0 instead of the
        // kept 3.2 or 7.5.
        descriptions.Set(119, L"1.0", L"psi");
        dashboard.UpdateUI(1930, L"<DashboardData/>");
        dashboard.GetGauge()->get_Position(&position);
        EXPECT_DOUBLE_EQ(position, c.position);
        view.reset();
        ::DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(DashboardTest, BeforeAValidCodeTheGaugeShowsNoValue)
{
    descriptions.Set(539, L"");
    CDashboardDlg& dashboard = Open();
    _bstr_t caption;
    dashboard.GetGauge()->get_CaptionText(1, caption.GetAddress());
    EXPECT_EQ(caption, _bstr_t(L"<PV Unit>"));
    // Starts at a value the gauge must not report, so the 0.0 can only come from the call.
    double position = -1;
    dashboard.GetGauge()->get_Position(&position);
    EXPECT_DOUBLE_EQ(position, 0.0);
    _bstr_t shown;
    dashboard.GetDisplay(CDashboardDlg::Minimum)->get_Text(shown.GetAddress());
    EXPECT_EQ(shown, _bstr_t(L"-1.5")) << "the other values are shown";
}

TEST_F(DashboardTest, RowTextsAndUnitsComeFromTheDescriptorsAndALongDragValueShrinks)
{
    descriptions.Set(400, L"-12345.678", L"bar", L"PV High");
    CDashboardDlg& dashboard = Open();
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(Item(231)), _bstr_t(L"PV High"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(Item(237)), _bstr_t(L"mA"));
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(Item(235)), _bstr_t(L"Reset PV Drag Pointer"));
    // The size is read through IFont, and a CY counts in ten-thousandths, so 14 points come back
    // as 140000.
    auto points = [&](CDashboardDlg::Display which) {
        CComPtr<IFontDisp> fontDisp;
        dashboard.GetDisplay(which)->get_Font(&fontDisp);
        CComPtr<IFont> font;
        fontDisp->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font));
        CY size{};
        font->get_Size(&size);
        return size.int64;
    };
    // The division is a whole-number one: 26 / 12 is 2, and 7 x 2 gives 14.
    EXPECT_EQ(points(CDashboardDlg::Minimum), 14 * 10000) << "7 points x (26 / 12)";
    // The long value sits in the maximum's display, which drops to 0.8 of the size, 11.2 points,
    // while the short minimum keeps its 14.
    EXPECT_EQ(points(CDashboardDlg::Maximum), static_cast<LONGLONG>(14 * 0.8 * 10000));
}

TEST_F(DashboardTest, ItsDestructionKeepsTheHostClassesWhileOtherHostsLive)
{
    Open();
    // This host is made before the dialog goes, so one window of the class is alive while the
    // dialog is destroyed.
    HWND other = ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    view.reset();
    WNDCLASSEXW info;
    EXPECT_TRUE(GetClassInfoExW(nullptr, CAXWINLIC_CLASS, &info));
    HWND another =
        ::CreateWindowExW(0, CAXWINLIC_CLASS, L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(another, nullptr) << "other views still make hosts";
}

TEST_F(DashboardTest, ALongRowLabelStartsRightOfTheVerticalLine)
{
    descriptions.Set(399, L"-1.5", L"bar", L"Drag pointer PV minimum of the primary value");
    CDashboardDlg& dashboard = Open();
    const RECT line = Placed(dashboard.GetVerticalLine());
    const RECT label = Placed(Item(234));
    EXPECT_GE(label.left, line.right) << "not over the gauge";
    const RECT icon = Placed(Item(242));
    EXPECT_LE(label.right, icon.left) << "the label still ends before its icon";
    // A label squeezed to no width could satisfy both edge checks above, so it must also have some
    // room.
    EXPECT_GT(label.right, label.left);
}

TEST_F(DashboardTest, DragPointerLabelsTooLongForTheirRoomKeepTheirEndsAndDiffer)
{
    // The DTM's labels differ only at their ends.
    descriptions.Set(400, L"88.8", L"bar", L"Drag pointer PV maximum");
    descriptions.Set(399, L"-1.5", L"bar", L"Drag pointer PV minimum");
    for (const SIZE size : {SIZE{640, 480}, SIZE{885, 612}}) {
        SCOPED_TRACE(size.cx);
        CDashboardDlg& dashboard = Open(size.cx, size.cy);
        const _bstr_t maximum = CFdtControlBase::GetWindowTextOf(Item(231));
        const _bstr_t minimum = CFdtControlBase::GetWindowTextOf(Item(234));
        EXPECT_NE(maximum, minimum) << "told apart on screen";
        const struct {
            int id;
            std::wstring full;
            std::wstring shown;
        } rows[] = {{231, L"Drag pointer PV maximum", maximum.wstr()},
                    {234, L"Drag pointer PV minimum", minimum.wstr()}};
        for (const auto& row : rows) {
            const RECT label = Placed(Item(row.id));
            // The shortened text is measured in the label font against the window's real width, so
            // the check holds at both sizes without fixed numbers.
            const int room = label.right - label.left;
            EXPECT_LE(GetTextWidth(dashboard.GetHwnd(), _bstr_t(row.shown.c_str()), dashboard.GetLabelFont()), room)
                << "it fits its window";
            const std::size_t dots = row.shown.find(L"...");
            // Must stop the test here, since the substrings below are cut at this position. A
            // shown text of "Drag poi...maximum" would have its dots at 8, giving the head "Drag
            // poi" and, from 11 on, the tail "maximum".
            ASSERT_NE(dots, std::wstring::npos) << row.shown;
            const std::wstring head = row.shown.substr(0, dots);
            const std::wstring tail = row.shown.substr(dots + 3);
            EXPECT_FALSE(head.empty());
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(row.full.rfind(head, 0), 0u) << "its beginning";
            EXPECT_EQ(tail, row.full.substr(row.full.rfind(L' ') + 1)) << "its last word whole";
        }
        EXPECT_EQ(CFdtControlBase::GetWindowTextOf(Item(238)), _bstr_t(L"Loop Current")) << "a label that fits";
        view.reset();
        ::DestroyWindow(parent);
        parent = nullptr;
    }
}

} // namespace
