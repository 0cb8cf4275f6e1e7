// The scrolling views: the list of their controls, control data by tag, the view state, scrolling
// (a child into sight, layouts at an offset, the wheel), tooltips relayed while active, help, the
// reflection of notifications, shared controls, and the method view's continue button and texts.
#include "platform/controls/ToolTips.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Registry.h"
#include "uiframework/shell/ApplicationViewSupport.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/LayoutManager.h"
#include "uiframework/shell/MethodApplicationView.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiframework/shell/tests/ViewTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace shelltest;

// Builds a layout text around the given controls, loads it and hands out the resulting view. The
// fake controls are found again by id through the factory, which is why ids must differ between
// views loaded in one test.
class ApplicationViewTest : public ViewTestFixture {
protected:
    // The controls go into the layout as raw XML, so the caller must escape special characters in
    // attributes.
    CGenericApplicationView* Generic(const std::wstring& controls, const wchar_t* layout = L"SingleColumnLayout",
                                     long viewId = 1005)
    {
        LoadViews(L"<GenericView viewId=\"" + std::to_wstring(viewId) + L"\" layoutManager=\"" + layout + L"\">" +
                  controls + L"</GenericView>");
        return ViewOf<CGenericApplicationView>(viewId);
    }
    // The control window's top-left corner in the client coordinates of the view.
    static POINT Placed(HWND window)
    {
        // A scrolled view moves its child windows, so at an offset of 100 a control whose content
        // position is 250 is reported at 150, and one above the visible part gets a negative y.
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return POINT{r.left, r.top};
    }
    static std::wstring Rows(int count, int height = 24)
    {
        // Control i has the id i and the tag "t" followed by i, so a test can address a row by
        // number either way: Rows(30) gives t1 to t30.
        std::wstring rows;
        for (int i = 1; i <= count; ++i)
            rows += L"<FakeTextControl controlId=\"" + std::to_wstring(i) + L"\" tag=\"t" + std::to_wstring(i) +
                    L"\" height=\"" + std::to_wstring(height) + L"\"/>";
        return rows;
    }
};

TEST_F(ApplicationViewTest, TheControlListNamesEveryControlInAscendingIdAndAnEmptyViewOnlyItsId)
{
    // Id 9 stands before id 3 in the layout, so a list in document order would fail. The tag must
    // come out escaped again, and a control without the icon attribute is listed with 0.
    CGenericApplicationView* view = Generic(LR"(<FakeTextControl controlId="9" tag="plain"/>
        <FakeTextControl controlId="3" tag="a&amp;b&quot;c" showInstanceDatasetIcon="1"/>)");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Narrow(view->GetControlList()), "<ListOfControls id=\"1005\"><Control tag=\"a&amp;b&quot;c\" "
                                              "showInstanceDatasetIcon=\"1\"/><Control tag=\"plain\" "
                                              "showInstanceDatasetIcon=\"0\"/></ListOfControls>");
    CGenericApplicationView* empty = Generic(L"", L"DummyLayout", 7);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Narrow(empty->GetControlList()), "<ListOfControls id=\"7\"/>");
    EXPECT_EQ(empty->GetViewState(), 0);
}

TEST_F(ApplicationViewTest, EachControlGetsTheFirstControlDataOfItsTagWhateverTheTagHolds)
{
    // The third tag would turn a query built by pasting it between quotes into one that matches
    // every element; the fourth is present but empty.
    CGenericApplicationView* view = Generic(LR"(<FakeTextControl controlId="1" tag="a&amp;b&quot;c"/>
        <FakeTextControl controlId="2" tag="plain"/>
        <FakeTextControl controlId="3" tag="x' or '1'='1"/>
        <FakeTextControl controlId="4" tag=""/>)");
    ASSERT_NE(view, nullptr);
    // The tag of control 1 occurs twice: 42 comes first and wins, so "second" must not overwrite
    // it.
    view->UpdateControlData(_bstr_t(LR"(<ViewData><ControlData tag="a&amp;b&quot;c" value="42"/>
        <ControlData tag="plain" value="7"/><ControlData tag="a&amp;b&quot;c" value="second"/>
        <ControlData value="no tag"/></ViewData>)"));
    EXPECT_EQ(Narrow(FindMade(factory, 1)->value), "42");
    EXPECT_EQ(Narrow(FindMade(factory, 2)->value), "7");
    EXPECT_TRUE(FindMade(factory, 3)->updates.empty()) << "a quote in a tag selects no other element";
    EXPECT_TRUE(FindMade(factory, 4)->updates.empty()) << "an element without a tag is nobody's";

    view->UpdateControlData(_bstr_t(L"<ViewData><ControlData tag=\"plain\""));
    // The single update is the one from the first call; the cut-off text adds none.
    EXPECT_EQ(FindMade(factory, 2)->updates.size(), 1u) << "a text that is no XML changes nothing";

    // The tags that control data reaches, as they stand.
    for (const wchar_t* tag : {L"a&b\"c", L"plain", L"x' or '1'='1", L""})
        EXPECT_TRUE(view->ShowsTag(tag)) << Narrow(tag);
    // The comparison is exact: another case, a trailing blank, a mere beginning of a tag or a
    // control's value is no match.
    for (const wchar_t* tag : {L"Plain", L"plain ", L"a", L"42"})
        EXPECT_FALSE(view->ShowsTag(tag)) << Narrow(tag);
}

TEST_F(ApplicationViewTest, LoadedViewDataReachesTheControlsAsItsOwnElementsAndArrangesAsItsText)
{
    // The tag t2 occurs twice to show that the first element wins on both paths, and t3 changes a
    // height so that both views have to arrange themselves again.
    const std::wstring data = L"<V><ControlData tag=\"t2\" value=\"7\"/><ControlData tag=\"t3\" height=\"40\"/>"
                              L"<ControlData tag=\"t2\" value=\"second\"/></V>";
    // Controls 1 to 5 and 6 to 10, tags t1 to t5 in each view.
    const auto rows = [](int first) {
        // Both views use the same tags with different ids: rows(6) gives id 7 the tag t2, as
        // rows(1) gives it to id 2. The same data therefore reaches control i in one view and
        // control i + 5 in the other.
        std::wstring rows;
        for (int i = 1; i <= 5; ++i)
            rows += L"<FakeTextControl controlId=\"" + std::to_wstring(first + i - 1) + L"\" tag=\"t" +
                    std::to_wstring(i) + L"\" height=\"24\"/>";
        return rows;
    };
    CGenericApplicationView* fromText = Generic(rows(1), L"SingleColumnLayout", 1005);
    CGenericApplicationView* fromDocument = Generic(rows(6), L"SingleColumnLayout", 1006);
    ASSERT_NE(fromText, nullptr);
    ASSERT_NE(fromDocument, nullptr);
    fromText->UpdateControlData(_bstr_t(data.c_str()));
    // The second view is given a document that is already parsed, while the first one has to parse
    // the text itself.
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(data.c_str()));
    ASSERT_NE(document, nullptr);
    fromDocument->UpdateControlDataFrom(document);

    CComPtr<IXMLDOMNode> first;
    // The first node in document order is the t2 element with the value 7, which belongs to
    // control 7.
    ASSERT_EQ(document->selectSingleNode(_bstr_t(L"//ControlData").GetBSTR(), &first), S_OK);
    FakeControl* shown = FindMade(factory, 7);
    ASSERT_NE(shown, nullptr);
    // Compares node identity. A copy with the same content would pass a comparison of texts but
    // not this one.
    EXPECT_EQ(shown->lastData.p, first.p) << "the document's own element, not one of a copy";
    for (int i = 1; i <= 5; ++i) {
        const FakeControl* text = FindMade(factory, i);
        const FakeControl* loaded = FindMade(factory, i + 5);
        EXPECT_EQ(loaded->updates, text->updates) << i;
        EXPECT_EQ(Placed(loaded->boxWindow).x, Placed(text->boxWindow).x) << i;
        EXPECT_EQ(Placed(loaded->boxWindow).y, Placed(text->boxWindow).y) << i;
    }
    // Control 8 carries t3 and grew from 24 to 40. The step from 7 to 8 is that of an ordinary
    // row, so the step from 8 to 9 must be 40 - 24 = 16 larger.
    const auto top = [&](long id) { return Placed(FindMade(factory, id)->boxWindow).y; };
    EXPECT_EQ(top(9) - top(8), top(8) - top(7) + 16) << "the row grown by 16 arranged the view";
}

TEST_F(ApplicationViewTest, TheViewStateIsTheHighestControlStateMappedAndNotifiedOnChange)
{
    struct Case {
        int first;
        int second;
        int viewState;
        const char* tag;
    };
    CGenericApplicationView* view =
        Generic(LR"(<FakeTextControl controlId="1" tag="low"/><FakeTextControl controlId="2" tag="high"/>)");
    ASSERT_NE(view, nullptr);
    FakeControl* first = FindMade(factory, 1);
    FakeControl* second = FindMade(factory, 2);
    // Control states 1, 3, 4, 5 and 6 map to the view states 1 to 5, while 0, 2 and 7 map to 0. On
    // a tie the first control gives the tag, as with 4 and 4. The order of the cases matters,
    // because each starts from the state the one before it left: the last goes from 0 to 0 and
    // expects no notification.
    for (const Case c : {Case{0, 0, 0, ""}, Case{1, 0, 1, "low"}, Case{0, 3, 2, "high"}, Case{4, 4, 3, "low"},
                         Case{5, 4, 4, "low"}, Case{1, 6, 5, "high"}, Case{2, 0, 0, "low"}, Case{7, 0, 0, "low"}}) {
        first->state = c.first;
        second->state = c.second;
        // Emptied for each case, so the count below covers this update alone.
        log.clear();
        const int before = view->GetViewState();
        view->UpdateViewState(0);
        EXPECT_EQ(view->GetViewState(), c.viewState) << c.first << " " << c.second;
        const ViewSummarizedInfo info = view->GetSummarizedInfo();
        const bool notified = std::count(log.begin(), log.end(), "edit:UpdateSummarizedStatus 1005") == 1;
        EXPECT_EQ(notified, before != c.viewState) << c.first << " " << c.second;
        if (before != c.viewState) {
            EXPECT_EQ(Narrow(info.tag), c.tag);
            EXPECT_EQ(info.viewId, 1005);
        }
    }
    view->SetController(nullptr);
    // With a controller this state would give 4; the view keeps the 0 of the last case.
    first->state = 5;
    view->UpdateViewState(0);
    EXPECT_EQ(view->GetViewState(), 0) << "without a controller nothing is summed";
}

TEST_F(ApplicationViewTest, AFocusedChildOutsideTheVisiblePartIsScrolledToTheFarEdge)
{
    CGenericApplicationView* view = Generic(Rows(30));
    ASSERT_NE(view, nullptr);
    controller.ActivateView(1005);
    RECT client{};
    GetClientRect(view->m_hWnd, &client);
    FakeControl* last = FindMade(factory, 30);
    // The control's position is in content coordinates, which do not change when the view scrolls;
    // 24 is the row height.
    const int bottom = last->position.y + 24;
    // The test needs a row below the visible part, otherwise nothing would scroll.
    ASSERT_GT(bottom, client.bottom);
    SendMessageW(view->m_hWnd, WM_ENSURE_CHILD_VISIBLE, reinterpret_cast<WPARAM>(last->boxWindow), 0);
    POINT offset{};
    view->GetScrollOffset(offset);
    // The view scrolls just far enough: with a client height of 400 and a bottom edge at 900 the
    // offset is 500.
    EXPECT_EQ(offset.y, bottom - client.bottom);
    EXPECT_EQ(Placed(last->boxWindow).y + 24, client.bottom) << "its bottom edge at the view's";

    // A child above the visible part also ends at the bottom edge.
    FakeControl* early = FindMade(factory, 2);
    SendMessageW(view->m_hWnd, WM_ENSURE_CHILD_VISIBLE, reinterpret_cast<WPARAM>(early->boxWindow), 0);
    view->GetScrollOffset(offset);
    // The same rule applied upwards can go below zero, as a row ending at 60 in a view 400 high
    // gives -340, and the view then stops at 0.
    EXPECT_EQ(offset.y, std::max<int>(0, early->position.y + 24 - client.bottom));
    // A visible child moves nothing.
    const POINT before = offset;
    SendMessageW(view->m_hWnd, WM_ENSURE_CHILD_VISIBLE, reinterpret_cast<WPARAM>(early->boxWindow), 0);
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.y, before.y);
}

// Checks the calculation alone, without windows. The child is in content coordinates and the
// result is not limited to the scroll range, so negative offsets are expected here; the view
// limits them when it scrolls.
TEST(ScrollIntoViewTest, EachDirectionEndsAtTheFarEdgeOnlyWhenTheChildIsNotWhollyInSight)
{
    struct Case {
        const char* what;
        RECT child;
        POINT offset;
        POINT expected;
    };
    const SIZE client{200, 100};
    // Each axis is decided by itself. When the child is not wholly in sight, the offset becomes
    // its right or bottom edge less the client size: 320 - 200 = 120 on the right, 90 - 200 = -110
    // on the left, 170 - 100 = 70 below and 40 - 100 = -60 above. A child wider than the view also
    // shows its far edge, 300 - 200 = 100, and its left part stays hidden.
    const Case cases[] = {
        {"wholly in sight", {10, 10, 60, 30}, {0, 0}, {0, 0}},
        {"in sight at an offset", {310, 410, 360, 430}, {300, 400}, {300, 400}},
        {"right of the visible part", {250, 10, 320, 30}, {0, 0}, {120, 0}},
        {"left of the visible part", {20, 10, 90, 30}, {100, 0}, {-110, 0}},
        {"sticking out on the right", {150, 10, 230, 30}, {0, 0}, {30, 0}},
        {"sticking out on the left", {90, 10, 150, 30}, {100, 0}, {-50, 0}},
        {"below", {10, 150, 60, 170}, {0, 0}, {0, 70}},
        {"above", {10, 20, 60, 40}, {0, 50}, {0, -60}},
        {"right and below", {250, 150, 320, 170}, {0, 0}, {120, 70}},
        {"wider than the view", {0, 10, 300, 30}, {50, 0}, {100, 0}},
    };
    for (const Case& c : cases) {
        const POINT result = OffsetShowingChild(c.child, c.offset, client);
        EXPECT_EQ(result.x, c.expected.x) << c.what;
        EXPECT_EQ(result.y, c.expected.y) << c.what;
    }
}

TEST_F(ApplicationViewTest, AFocusedChildBeyondTheRightEdgeIsScrolledIntoSight)
{
    // 2400 is meant to exceed the client width, which the assertion below confirms.
    CGenericApplicationView* view = Generic(
        LR"(<FakeTextControl controlId="1" tag="wide" width="2400"/><FakeTextControl controlId="2" tag="narrow"/>)");
    ASSERT_NE(view, nullptr);
    controller.ActivateView(1005);
    RECT client{};
    GetClientRect(view->m_hWnd, &client);
    FakeControl* wide = FindMade(factory, 1);
    RECT box{};
    GetWindowRect(wide->boxWindow, &box);
    // Taken at offset 0, so the box's view coordinates are also its content coordinates and give
    // the expected offset directly.
    MapWindowPoints(nullptr, view->m_hWnd, reinterpret_cast<POINT*>(&box), 2);
    ASSERT_GT(box.right, client.right) << "the box reaches beyond the view";
    SendMessageW(view->m_hWnd, WM_ENSURE_CHILD_VISIBLE, reinterpret_cast<WPARAM>(wide->boxWindow), 0);
    POINT offset{};
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.x, box.right - client.right);
    EXPECT_EQ(offset.y, 0);
    // Measured again, because scrolling moved the window.
    GetWindowRect(wide->boxWindow, &box);
    MapWindowPoints(nullptr, view->m_hWnd, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(box.right, client.right) << "its right edge at the view's";

    // Back to a child left of the visible part: the offset returns as far as the view scrolls.
    SendMessageW(view->m_hWnd, WM_ENSURE_CHILD_VISIBLE, reinterpret_cast<WPARAM>(FindMade(factory, 2)->boxWindow), 0);
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.x, 0);
}

TEST_F(ApplicationViewTest, ALayoutAtAnOffsetLeavesTheControlsInPlace)
{
    CGenericApplicationView* view = Generic(Rows(30));
    ASSERT_NE(view, nullptr);
    controller.ActivateView(1005);
    FakeControl* tenth = FindMade(factory, 10);
    // Taken before any scrolling, so this is the content position that the later checks start
    // from.
    const POINT content = Placed(tenth->boxWindow);
    view->SetScrollOffset(POINT{0, 100});
    POINT offset{};
    view->GetScrollOffset(offset);
    ASSERT_EQ(offset.y, 100);
    EXPECT_EQ(Placed(tenth->boxWindow).y, content.y - 100);

    // Child windows stand at their content position less the offset. A layout that forgot the
    // offset would put the tenth row 100 pixels too low while the view still reported 100.
    view->Relayout();
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 100) << "Relayout scrolls back";
    EXPECT_EQ(Placed(tenth->boxWindow).y, content.y - 100);

    // Only the value changes and the height stays, so the view has no reason to arrange or scroll.
    view->UpdateControlData(_bstr_t(L"<V><ControlData tag=\"t3\" value=\"same size\"/></V>"));
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 100) << "no control changed: the offset stays";

    view->UpdateControlData(_bstr_t(L"<V><ControlData tag=\"t3\" height=\"40\"/></V>"));
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 0) << "a changed control returns the view to its top-left corner";
    // Row 3 grew from 24 to 40, which moves every row below it down by 16. The offset is 0 again,
    // so nothing is taken off.
    EXPECT_EQ(Placed(tenth->boxWindow).y, content.y + 16) << "the row above grew by 16";
}

TEST_F(ApplicationViewTest, TheWheelScrollsThreeLinesANotch)
{
    CGenericApplicationView* view = Generic(Rows(40));
    ASSERT_NE(view, nullptr);
    controller.ActivateView(1005);
    SIZE line{};
    view->GetScrollLine(line);
    SIZE all{};
    view->GetScrollSize(all);
    // A line is a hundredth of the content height, but at least 1 so that short contents still
    // scroll: a content 1250 high gives a line of 12 and a notch of 36.
    EXPECT_EQ(line.cy, std::max<LONG>(all.cy / 100, 1));
    // A negative delta turns the wheel towards the user, which scrolls down; one WHEEL_DELTA is
    // one notch.
    ASSERT_TRUE(platform::ui::Wheel(view->m_hWnd, POINT{5, 5}, -WHEEL_DELTA));
    Pump();
    POINT offset{};
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 3 * line.cy);
    ASSERT_TRUE(platform::ui::Wheel(view->m_hWnd, POINT{5, 5}, WHEEL_DELTA));
    Pump();
    view->GetScrollOffset(offset);
    EXPECT_EQ(offset.y, 0);
}

// Counts what reaches the view's tooltip window.
std::vector<UINT>* g_toolTipMessages = nullptr;
// The tooltip's own procedure, kept in a global because a plain window procedure gets no pointer
// to the test.
WNDPROC g_toolTipProcedure = nullptr;
// Records the message and passes it on, so the tooltip goes on working while it is watched. A null
// list switches the recording off.
LRESULT CountingToolTip(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_toolTipMessages)
        g_toolTipMessages->push_back(message);
    return CallWindowProcW(g_toolTipProcedure, window, message, wParam, lParam);
}

TEST_F(ApplicationViewTest, MouseMessagesReachTheTooltipOnlyWhileTheViewIsActive)
{
    CGenericApplicationView* view = Generic(Rows(2));
    ASSERT_NE(view, nullptr);
    HWND tip = view->GetToolTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(tip, GWL_STYLE) & TTS_BALLOON, 0) << "no browser version: plain tips";
    EXPECT_EQ(view->GetToolInfoSize(), TTTOOLINFOW_V2_SIZE);
    std::vector<UINT> messages;
    // The list is set before the procedure is exchanged, so recording starts with the first
    // message that arrives.
    g_toolTipMessages = &messages;
    g_toolTipProcedure =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingToolTip)));
    InstallMouseForwardingHook();
    FakeControl* control = FindMade(factory, 1);
    view->AddToolTip(control->boxWindow, _bstr_t(L"The value of the first"));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // A second text for the same window replaces the first, so the number of tools stays at 1.
    view->AddToolTip(control->boxWindow, _bstr_t(L"Replaced"));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1) << "one tool per window";
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);

    controller.ActivateView(1005);
    // Counts from the start of the test; the inactive part below therefore compares with the
    // number reached so far and not with 0.
    auto relayed = [&] { return std::count(messages.begin(), messages.end(), TTM_RELAYEVENT); };
    POINT at{5, 5};
    // The mouse is moved in screen coordinates, while the point was chosen inside the control.
    ClientToScreen(control->boxWindow, &at);
    platform::ui::MoveMouse(at);
    Pump();
    const auto whileActive = relayed();
    // One move may bring more than one message, so only a lower bound is fixed.
    EXPECT_GE(whileActive, 1);
    // The view is already active here. Repeated calls must not unsettle the state: after these it
    // has to be inactive.
    view->Activate();
    view->Deactivate();
    view->Deactivate();
    // Another point, so that the mouse really moves and a view still listening would relay
    // something.
    platform::ui::MoveMouse(POINT{at.x + 2, at.y + 2});
    Pump();
    EXPECT_EQ(relayed(), whileActive) << "nothing is relayed while the view is inactive";

    view->RemoveToolTip(control->boxWindow);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    ReleaseMouseForwardingHook();
    // The tooltip lives until the fixture goes, longer than the local list. Restoring the
    // procedure and clearing the pointer keeps later messages from being written to a vector that
    // no longer exists.
    SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_toolTipProcedure));
    g_toolTipMessages = nullptr;
}

// Points the registry at a file of its own for the length of a test, so a browser version can be
// written without touching the real settings, and puts the variable back afterwards.
class BrowserVersionTest : public ApplicationViewTest {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("zelk-view-registry-" + std::to_string(getpid()));
        // A process id can come round again, so a folder left by an earlier run is cleared first.
        std::filesystem::remove_all(m_folder);
        // Copied into a string, because the pointer from getenv may become invalid once the
        // variable is set.
        if (const char* old = std::getenv(platform::kRegistryFileVariable))
            m_old = old;
        setenv(platform::kRegistryFileVariable, (m_folder / "registry").c_str(), 1);
        // Runs after the variable is set, so whatever the base set-up reads from the registry
        // already comes from the test's file.
        ApplicationViewTest::SetUp();
    }
    void TearDown() override
    {
        // The base is torn down first, while the test's registry is still in place.
        ApplicationViewTest::TearDown();
        // An empty string stands for a variable that was not set, so it is removed rather than set
        // to an empty text.
        if (m_old.empty())
            unsetenv(platform::kRegistryFileVariable);
        else
            setenv(platform::kRegistryFileVariable, m_old.c_str(), 1);
        std::filesystem::remove_all(m_folder);
    }
    void WriteVersion(const std::wstring& version)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the closing null: "11.0" is stored as 5 characters.
        RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

private:
    std::filesystem::path m_folder;
    std::string m_old;
};

TEST_F(BrowserVersionTest, ABrowserVersionOfFiveOrMoreGivesBalloonTips)
{
    struct Case {
        const wchar_t* version;
        bool balloon;
    };
    // Each case loads a new view under a new id, because the tip style is looked at on a freshly
    // created tooltip window.
    long viewId = 1;
    // The number at the start decides: 11 and 5 reach the limit and 4.72.3110 counts as 4. A text
    // without a leading number, or an empty one, gives plain tips.
    for (const Case c :
         {Case{L"11.0", true}, Case{L"5", true}, Case{L"4.72.3110", false}, Case{L"x.1", false}, Case{L"", false}}) {
        // Written before the view is created, which is when the version has to be known.
        WriteVersion(c.version);
        CGenericApplicationView* view = Generic(L"", L"DummyLayout", viewId++);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ((GetWindowLongPtrW(view->GetToolTipWindow(), GWL_STYLE) & TTS_BALLOON) != 0, c.balloon)
            << Narrow(_bstr_t(c.version));
    }
}

TEST_F(ApplicationViewTest, HelpGoesToTheControllerAndChildNotificationsBackToTheChild)
{
    CGenericApplicationView* view = Generic(L"");
    ASSERT_NE(view, nullptr);
    HELPINFO help;
    help.dwContextId = 4711;
    // The result 1 tells the sender that the request was handled; the log entry then holds the
    // view's id followed by the context id.
    EXPECT_EQ(SendMessageW(view->m_hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "edit:ShowHelp 1005 4711"), log.end());

    ReceivedMessages().clear();
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, view->m_hWnd);
    // A control reports its click to its parent, with its own handle in lParam. The view has to
    // send it back to that child as OCM_COMMAND, or a control that handles its own clicks would
    // never hear of them.
    SendMessageW(view->m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(child));
    EXPECT_EQ(ReceivedBy(child, OCM_COMMAND).size(), 1u);

    LoadViews(L"<MethodView viewId=\"2\"/>");
    auto* method = ViewOf<CMethodApplicationView>(2);
    ASSERT_NE(method, nullptr);
    HWND button = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, method->m_hWnd);
    SendMessageW(method->m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(ReceivedBy(button, OCM_COMMAND).size(), 1u) << "a method page's buttons answer their clicks";
}

TEST_F(ApplicationViewTest, SharedControlsFollowTheViewAndGoWithItAfterTheirDialogWentBack)
{
    CGenericApplicationView* view = Generic(LR"(<FakeCustomDialogControl controlId="1" shared="1"/>
        <FakeTextControl controlId="2"/>)");
    ASSERT_NE(view, nullptr);
    log.clear();
    view->Activate();
    view->Activate();
    // One round of calls for two activations, and in this order: the dialog belongs to the view
    // and has its place before it is activated. Control 2 is not shared and logs nothing.
    EXPECT_EQ(log, (CallLog{"control 1:AttachToView", "control 1:Reposition", "control 1:ActivateDialog"}));
    log.clear();
    view->Deactivate();
    view->Deactivate();
    EXPECT_EQ(log, (CallLog{"control 1:DeactivateDialog"}));
    log.clear();
    // Removing the view deletes its controls too, which the entries below show for both kinds.
    controller.RemoveView(1005);
    EXPECT_EQ(std::count(log.begin(), log.end(), "control 1:DetachFromView main"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "control 2:deleted"), 1);
    // The stand-in goes with its view, after its dialog went back to the main window.
    const auto detached = std::find(log.begin(), log.end(), "control 1:DetachFromView main");
    const auto deleted = std::find(log.begin(), log.end(), "control 1:deleted");
    ASSERT_NE(deleted, log.end());
    // Compares places in the log. If the first entry were missing, its iterator would be the end
    // and the check would fail as well.
    EXPECT_LT(detached, deleted);
}

// A layout manager that counts its deletion.
class CountingManager : public ILayoutManager {
public:
    // Holds a reference, so the counter must live longer than the manager and thus than the view
    // that owns it.
    explicit CountingManager(int& deleted) : m_deleted(deleted) {}
    ~CountingManager() override { ++m_deleted; }
    void AddItem(ILayoutItem*) override {}
    void Arrange(SIZE*) override {}
    void SetParent(IApplicationViewLayout*) override {}

private:
    int& m_deleted;
};

TEST_F(ApplicationViewTest, ANewLayoutManagerReplacesAndDeletesTheOld)
{
    CGenericApplicationView* view = Generic(L"");
    ASSERT_NE(view, nullptr);
    int deleted = 0;
    // The view takes ownership of the raw pointer. The manager replaced here came from the layout
    // and does not count, so the counter stays at 0.
    view->SetLayoutManager(new CountingManager(deleted));
    EXPECT_EQ(deleted, 0);
    auto* second = new CountingManager(deleted);
    view->SetLayoutManager(second);
    EXPECT_EQ(deleted, 1);
    // A setter that deleted the old manager without comparing would leave the view with a pointer
    // to a deleted object.
    view->SetLayoutManager(second);
    EXPECT_EQ(deleted, 1) << "the same manager again stays";
    // Removing the view deletes the manager it still owns, which brings the count to 2 while the
    // counter is still in scope.
    controller.RemoveView(1005);
    EXPECT_EQ(deleted, 2);
}

// Texts of the tests: "lContinue" is "Continue".
class ContinueTexts : public ITextResource {
public:
    _bstr_t GetText(const _bstr_t& key) override
    {
        // An unknown key comes back marked, as "lOther" gives "##lOther", so it cannot be taken
        // for a real text.
        return key == _bstr_t(L"lContinue") ? _bstr_t(L"Continue") : _bstr_t(L"##") + key;
    }
    _bstr_t GetText(int) override { return _bstr_t(L""); }
};

TEST_F(ApplicationViewTest, TheContinueButtonIsDisabledWhileAValueIsInvalid)
{
    ContinueTexts texts;
    controller.SetTextResource(&texts);
    // Control 2 carries the label that the resource returns for "lContinue". Control 3 differs in
    // label and tag and has to stay enabled throughout.
    controller.LoadLayout(_bstr_t(LR"(<L><ApplicationArea><MethodView viewId="3">
        <FakeTextControl controlId="1" tag="value"/>
        <FakeButtonControl controlId="2" tag="CONTINUE" label="Continue"/>
        <FakeButtonControl controlId="3" tag="cancel" label="Cancel"/></MethodView></ApplicationArea></L>)"));
    auto* method = ViewOf<CMethodApplicationView>(3);
    ASSERT_NE(method, nullptr);
    FakeControl* value = FindMade(factory, 1);
    FakeControl* next = FindMade(factory, 2);
    FakeControl* cancel = FindMade(factory, 3);
    // Control state 5 maps to view state 4, the state in which the button must be off.
    value->state = 5;
    log.clear();
    method->UpdateViewState(0);
    EXPECT_EQ(method->GetViewState(), 4);
    EXPECT_FALSE(next->enabled);
    EXPECT_FALSE(IsWindowEnabled(next->boxWindow));
    EXPECT_TRUE(cancel->enabled);
    // The other button is updated as well and is told that it is enabled.
    EXPECT_EQ(std::count(log.begin(), log.end(), "control 3:UpdateEnableState enabled"), 1);
    // Control state 4 maps to view state 3, which is below the blocking state, so the button comes
    // back.
    value->state = 4;
    method->UpdateViewState(0);
    EXPECT_TRUE(next->enabled);
    EXPECT_TRUE(IsWindowEnabled(next->boxWindow));
    // The resource is a local object and the controller outlives it, so the pointer is taken back
    // before the test ends.
    controller.SetTextResource(nullptr);
}

TEST_F(ApplicationViewTest, AMethodSetsTheTextsOfItsStaticTextsById)
{
    LoadViews(LR"(<MethodView viewId="4"><FakeStaticTextControl controlId="5" label="old"/>
        <FakeTextControl controlId="6" label="not static"/><FakeStaticTextControl controlId="7" label="other"/>
        </MethodView>)");
    auto* method = ViewOf<CMethodApplicationView>(4);
    ASSERT_NE(method, nullptr);
    // The id is a text read as a number, so the leading blank does not matter and " 5" finds
    // control 5.
    method->SetStaticTextById(_bstr_t(L" 5"), _bstr_t(L"Loop current fixed at 4 mA"));
    // Control 6 exists but is no static text, so its label must stay.
    method->SetStaticTextById(_bstr_t(L"6"), _bstr_t(L"ignored"));
    EXPECT_EQ(Narrow(FindMade(factory, 5)->label), "Loop current fixed at 4 mA");
    // The new text has to reach the window as well as the stored label; the buffer of 64 holds it
    // with its closing null.
    wchar_t shown[64] = {};
    GetWindowTextW(FindMade(factory, 5)->labelWindow, shown, 64);
    EXPECT_EQ(std::wstring(shown), L"Loop current fixed at 4 mA");
    EXPECT_EQ(Narrow(FindMade(factory, 6)->label), "not static");
    EXPECT_EQ(Narrow(FindMade(factory, 7)->label), "other");
    // Controls are reached through the controller here, so without one the call must change
    // nothing, even for the valid id 7.
    method->SetController(nullptr);
    method->SetStaticTextById(_bstr_t(L"7"), _bstr_t(L"no controller"));
    EXPECT_EQ(Narrow(FindMade(factory, 7)->label), "other");
}

} // namespace
