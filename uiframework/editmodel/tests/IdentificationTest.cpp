// The identification items from the DTM and the identification view: the rule for a packed-ASCII
// text never written, the lines after a changed parameter, the view's layout and its picture.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/ui/Render.h"
#include "uiframework/editmodel/ZelkIdentificationView.h"
#include "uiframework/shell/IdentificationArea.h"

namespace {

using namespace edittest;

// The tag's id as the interface's signed number. Cast to ULONG it is 4294967042, the form in which
// the notification below names it.
constexpr LONG kHartTag = -254;

// The tests put texts into the DTM's answers first and then start the control or send a
// notification, which makes the edit model read them. The helpers look at the result in two
// places: the text the view holds and the windows themselves.
class IdentificationTest : public EditModelFixture {
protected:
    // Changes only what the DTM will answer; a line on screen follows after a start or a
    // notification for the id. The value goes unescaped into an attribute in single quotes, so it
    // must hold no apostrophe, ampersand or less-than sign.
    void SetText(LONG id, const std::wstring& value, LONG stringLength = 32)
    {
        dtm->kinds[id] = 1;
        dtm->descriptions[id] = L"<ControlData parameterID='" + std::to_wstring(id) + L"' value='" + value +
                                L"' stringLength='" + std::to_wstring(stringLength) + L"'/>";
    }
    // Asked for anew at each use, because the loops below tear the control down and build another.
    // Do not keep the reference across TearDown.
    CZelkIdentificationView& View()
    {
        CZelkIdentificationView* view = edit->GetIdentificationView();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    std::wstring Line(int item) { return View().GetLineText(item).wstr(); }
    // Reads the text from the area's child window, so it proves what is displayed. Anything beyond
    // 255 characters is cut off.
    std::wstring AreaText(int item)
    {
        wchar_t text[256] = {};
        GetWindowTextW(GetDlgItem(controller().GetIdentificationArea()->GetHwnd(), item), text, 256);
        return text;
    }
    // GetWindowRect answers in screen coordinates. Mapping from a null window turns both corners,
    // taken as two points, into coordinates of the view's client area, which the layout checks
    // need.
    RECT ItemRect(int item)
    {
        RECT r{};
        HWND window = GetDlgItem(View().m_hWnd, item);
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, View().m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(IdentificationTest, AnUnsetPackedAsciiTextShowsAsNotSet)
{
    struct Case {
        const char* what;
        std::wstring value;
        LONG length;
        std::wstring shown;
    };
    // A text counts as never written when question marks fill its whole declared length. Eight of
    // eight do, four of eight do not. The empty text follows the same rule: zero characters fill
    // length 0, giving the placeholder, but not length 8, which stays empty.
    const Case cases[] = {
        {"eight question marks of eight", L"????????", 8, L"[PACKED_ASCII_NOTSET]"},
        {"four question marks of eight", L"????", 8, L"????"},
        {"some question marks", L"PT??01??", 8, L"PT??01??"},
        {"a tag", L"PT-101", 8, L"PT-101"},
        {"empty of length 0", L"", 0, L"[PACKED_ASCII_NOTSET]"},
        {"empty of length 8", L"", 8, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(kHartTag, c.value, c.length);
        Start();
        EXPECT_EQ(edit->GetPackedAsciiText(static_cast<ULONG>(kHartTag)).wstr(), c.shown);
        EXPECT_EQ(Line(CZelkIdentificationView::kHartTagId), L"[STANDARD_HART_TAG_LABEL]: " + c.shown);
        // Every case needs a fresh start of the control. The SetUp after the last case also serves
        // the lines below the loop, and gtest's own TearDown ends that one.
        TearDown();
        SetUp();
    }
    // A parameter the DTM describes as no text gives an empty text, logged.
    dtm->descriptions[4] = L"<ControlData parameterID='4' value='12.5'/>";
    // Id 4 was given no kind here, unlike in SetText, so its description yields no text
    // descriptor.
    Start();
    EXPECT_EQ(edit->GetPackedAsciiText(4), _bstr_t(L""));
    EXPECT_TRUE(Logged(L"no text descriptor"));
}

// Both rounds send the same notifications and expect the same lines and panes; the second does so
// with a device method running, when notifications are otherwise held by the method proxy.
TEST_F(IdentificationTest, TheLinesAndPanesFollowTheirParametersAlsoWhileAMethodRuns)
{
    for (const bool inMethod : {false, true}) {
        SCOPED_TRACE(inMethod ? "in a method" : "outside a method");
        SetText(501, L"Long tag at start");
        SetText(kHartTag, L"PT-101", 8);
        SetText(4, L"Unit 7");
        dtm->descriptions[417] = L"<ControlData parameterID='417' value='123456'/>";
        Start();
        EXPECT_EQ(Line(CZelkIdentificationView::kLongTagId), L"[long_tag]: Long tag at start");
        EXPECT_EQ(Line(CZelkIdentificationView::kHartTagId), L"[STANDARD_HART_TAG_LABEL]: PT-101");
        EXPECT_EQ(Line(CZelkIdentificationView::kProcessUnitTagId), L"[process_unit_tag_Label]: Unit 7");
        EXPECT_EQ(AreaText(CIdentificationArea::kAdditionalTextId), L"[v_serial_number_Label]: 123456");

        edit->passIdentificationUpdates = true;
        // The device state and data source panes follow their parameters too (online).
        dtm->descriptions[479] = L"<ControlData parameterID='479' value='24'/>";
        dtm->descriptions[471] = L"<ControlData parameterID='471' value='0'/>";
        edit->UpdateUI(1, L"<DTMInfo state='Online'/>");
        Pump();
        EXPECT_EQ(status.deviceStatus, 1);
        if (inMethod) {
            // The method consumes the notifications: the method view keeps its page.
            ASSERT_TRUE(edit->GetMethodProxy().StartMethod(L"meth_loop_test"));
            ASSERT_EQ(edit->GetMethodProxy().GetState(), 1);
        }
        // From here the DTM answers new values, but nothing has been told to read them yet.
        SetText(501, L"A new long tag");
        SetText(kHartTag, L"????????", 8);
        SetText(4, L"Unit 8");
        dtm->descriptions[417] = L"<ControlData parameterID='417' value='654321'/>";
        dtm->descriptions[479] = L"<ControlData parameterID='479' value='33'/>";
        dtm->descriptions[471] = L"<ControlData parameterID='471' value='1'/>";
        // Drops the calls of the online start, so that the comparison below sees only what the six
        // notifications cause.
        status.calls.clear();
        // The ids travel as unsigned decimal text, hence 4294967042 for the tag.
        for (const wchar_t* id : {L"501", L"4294967042", L"4", L"417", L"479", L"471"})
            edit->UpdateUI(100, id);
        Pump();
        // One call per pane, in the order of the notifications: 479 with value 33 gives device
        // status 2, and 471 with value 1 gives data source 3. The four other ids must not reach
        // the status area.
        EXPECT_EQ(status.calls, (Calls{L"SetDeviceStatus 2", L"SetDataSource 3"}));
        EXPECT_EQ(Line(CZelkIdentificationView::kLongTagId), L"[long_tag]: A new long tag");
        EXPECT_EQ(Line(CZelkIdentificationView::kHartTagId), L"[STANDARD_HART_TAG_LABEL]: [PACKED_ASCII_NOTSET]");
        EXPECT_EQ(Line(CZelkIdentificationView::kProcessUnitTagId), L"[process_unit_tag_Label]: Unit 8");
        EXPECT_EQ(AreaText(CIdentificationArea::kAdditionalTextId), L"[v_serial_number_Label]: 654321");
        // GetLineText could be right while the window still shows the old text, so the window is
        // read as well.
        wchar_t shown[128] = {};
        GetWindowTextW(GetDlgItem(View().m_hWnd, CZelkIdentificationView::kLongTagId), shown, 128);
        EXPECT_STREQ(shown, L"[long_tag]: A new long tag");
        // Following the parameters must not end the running method.
        EXPECT_EQ(edit->GetMethodProxy().GetState(), inMethod ? 1 : 0);
        TearDown();
        SetUp();
    }
}

TEST_F(IdentificationTest, TheCompanyAndDeviceItemsReachTheArea)
{
    dtm->items[L"DeviceCategory"] = L"Pressure transmitter";
    dtm->items[L"CompanyHomePageURL"] = L"";
    Start();
    EXPECT_EQ(AreaText(CIdentificationArea::kDeviceDescriptionId), L"Pressure transmitter");
    // Read again at every reload.
    dtm->items[L"DeviceCategory"] = L"Differential pressure transmitter";
    // Cleared so that the list below holds the reload's requests alone: each item once, in this
    // order.
    dtm->calls.clear();
    edit->ReloadLayout();
    EXPECT_EQ(AreaText(CIdentificationArea::kDeviceDescriptionId), L"Differential pressure transmitter");
    EXPECT_EQ(dtm->CallsOf(L"GetItem"), (Calls{L"GetItem CompanyLogoPath", L"GetItem DeviceImagePath",
                                               L"GetItem DeviceCategory", L"GetItem CompanyHomePageURL"}));
}

TEST_F(IdentificationTest, TheViewStacksItsLinesAtTheWidestOne)
{
    Start();
    CZelkIdentificationView& view = View();
    // The two shorter lines come first, so that the long tag's text has to widen the view and
    // cause a new layout.
    view.SetHartTagText(L"Tag: A");
    view.SetProcessUnitTagText(L"Process unit tag: B");
    const int before = view.GetRelayoutCount();
    view.SetLongTagText(L"Long tag: a long tag that is wider than both other lines");
    const int once = view.GetRelayoutCount();
    EXPECT_GT(once, before);
    view.SetLongTagText(L"Long tag: a long tag that is wider than both other lines");
    EXPECT_EQ(view.GetRelayoutCount(), once) << "the same text again costs nothing";

    const RECT hart = ItemRect(CZelkIdentificationView::kHartTagId);
    const RECT longTag = ItemRect(CZelkIdentificationView::kLongTagId);
    const RECT unit = ItemRect(CZelkIdentificationView::kProcessUnitTagId);
    const int h = hart.bottom - hart.top;
    ASSERT_GT(h, 0);
    // The first line starts at 10 and each next one 4 below the line before: 10 + h + 4 = h + 14,
    // then 2h + 18. With a height of 16 the tops are 10, 30 and 50.
    EXPECT_EQ(hart.top, 10);
    EXPECT_EQ(longTag.top, h + 14);
    EXPECT_EQ(unit.top, 2 * h + 18);
    const int width = longTag.right - longTag.left;
    // The widest line sets the width of all three, and the view asks for exactly that width.
    EXPECT_EQ(hart.right - hart.left, width);
    EXPECT_EQ(unit.right - unit.left, width);
    EXPECT_EQ(view.GetPreferredSize().cx, width);
    EXPECT_GT(width, 200);
}

TEST_F(IdentificationTest, TheViewPaintsItsLinesOnWhite)
{
    SetText(501, L"LONGTAG-0042");
    SetText(kHartTag, L"PT-101", 8);
    SetText(4, L"UNIT-7");
    Build(kOnlineFeatures);
    // The control gets its size between Build and Init, so it is already in place when the view is
    // filled and painted.
    control->MoveWindow(0, 0, 1000, 400);
    ASSERT_EQ(Init(), S_OK);
    Pump();
    CZelkIdentificationView& view = View();
    const platform::RenderedImage picture = platform::RenderWindow(view.m_hWnd);
    // The pictures are written only when the variable is set; no check depends on them.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        picture.WritePng(std::string(folder) + "/identification-view.png");
        platform::RenderWindow(*control).WritePng(std::string(folder) + "/identification-area.png");
    }
    ASSERT_GT(picture.Width(), 0);
    const COLORREF white = RGB(255, 255, 255);
    const RECT hart = ItemRect(CZelkIdentificationView::kHartTagId);
    const int h = hart.bottom - hart.top;
    const int width = hart.right - hart.left;
    // Counts the pixels of rows top up to but not including bottom whose red part is below 0x80,
    // so faint edges of letters do not count. Rows and columns are limited to the picture, and an
    // empty band gives 0.
    auto darkIn = [&](int top, int bottom) {
        int dark = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, picture.Height()); ++y)
            for (int x = 0; x < std::min(width, picture.Width()); ++x)
                dark += GetRValue(picture.Pixel(x, y)) < 0x80;
        return dark;
    };
    EXPECT_EQ(picture.Pixel(picture.Width() - 1, 2), white);
    EXPECT_EQ(picture.Pixel(0, 0), white);
    // The tops are those of the stacking test. With a height of 16 the text lies in rows 10 to 25,
    // 30 to 45 and 50 to 65, so the bands checked below for no dark pixel are 0 to 9, 26 to 29 and
    // from 66 on.
    for (const int top : {10, h + 14, 2 * h + 18})
        EXPECT_GT(darkIn(top, top + h), 10) << "text in the line at " << top;
    EXPECT_EQ(darkIn(0, 10), 0) << "nothing above the first line";
    EXPECT_EQ(darkIn(10 + h, h + 14), 0) << "nothing between the lines";
    EXPECT_EQ(darkIn(3 * h + 18, picture.Height()), 0) << "nothing below the last line";
}

} // namespace
