// Tabbed views: the page rectangle on each side of the tabs, the fonts, an activation announced
// once, a tab click that changes the page (deactivating the old one first, naming the new page's
// id, moving a focus inside the old page), data and states over the pages, help for the page shown,
// and a container destroyed with a shared control.
#include "platform/ui/Input.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ActionArea.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/GenericTabbedPage.h"
#include "uiframework/shell/TabbedControl.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiframework/shell/tests/ViewTestFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

// Asks the tab control itself for the rectangle, in the tab control's client coordinates. The
// rectangle starts zeroed, so a message that writes nothing leaves it empty.
RECT ItemRect(HWND tabs, int index)
{
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Appends a tab with nothing but a text. The index 99 lies beyond the tabs present, so each new
// tab goes to the end and the tabs stand in the order of the calls. TCITEMW wants writable text,
// hence the copy, which lives until the synchronous message has returned.
void InsertTab(HWND tabs, const wchar_t* text)
{
    std::wstring copy = text;
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = copy.data();
    SendMessageW(tabs, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
}

TEST(TabbedControlTest, ThePageLiesInsideTheBorderBesideTheTabsOnEachSide)
{
    HWND top = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    // One side of the control where the tabs can stand. The escapement is in tenths of a degree,
    // as LOGFONT counts it: 900 is a quarter turn and 2700 three quarters.
    struct Case {
        DWORD style;
        const char* side;
        int escapement;
    };
    // TCS_RIGHT and TCS_BOTTOM are the same bit. It means the bottom on its own and the right side
    // together with TCS_VERTICAL, so the page calculation has to look at both bits together.
    for (const Case c : {Case{0, "top", 0}, Case{TCS_BOTTOM, "bottom", 0}, Case{TCS_VERTICAL, "left", 900},
                         Case{TCS_VERTICAL | TCS_RIGHT, "right", 2700}}) {
        CTabbedControl tabs;
        ASSERT_NE(tabs.Create(top, RECT{10, 10, 310, 210}, WS_CHILD | WS_VISIBLE | c.style), nullptr);
        InsertTab(tabs, L"General");
        InsertTab(tabs, L"Range");
        // Font handles are compared, not font properties, so GetFont has to give the same handle
        // again for an escapement that is already in use.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(tabs, WM_GETFONT, 0, 0)), tabs.GetFont(c.escapement)) << c.side;
        const RECT item = ItemRect(tabs, 0);
        const int rows = static_cast<int>(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0));
        ASSERT_GE(rows, 1);
        // The thickness of the tab header, taken from the real tab size because that depends on
        // the font. One row of tabs 20 pixels high gives 20 * 1 + 5 = 25. With vertical tabs the
        // rows stand side by side, so there the tab's width counts.
        const int height = (item.bottom - item.top) * rows + 5;
        const int width = (item.right - item.left) * rows + 5;
        // The control is 300 by 200 (310 - 10 and 210 - 10), and a border of 3 on each side leaves
        // 3, 3, 297, 197. The chain below then moves just the edge beside the tabs: a header of 25
        // at the bottom gives bottom = 200 - 25 = 175.
        RECT expected{3, 3, 297, 197};
        if (c.style == 0)
            expected.top = height;
        else if (c.style == TCS_BOTTOM)
            expected.bottom = 200 - height;
        else if (c.style == TCS_VERTICAL)
            expected.left = width;
        else
            expected.right = 300 - width;
        const RECT page = tabs.GetPageRect();
        EXPECT_EQ(page.left, expected.left) << c.side;
        EXPECT_EQ(page.top, expected.top) << c.side;
        EXPECT_EQ(page.right, expected.right) << c.side;
        EXPECT_EQ(page.bottom, expected.bottom) << c.side;

        // A header larger than the client leaves an empty rectangle, never an inverted one.
        SetWindowPos(tabs, nullptr, 0, 0, 12, 12, SWP_NOMOVE | SWP_NOZORDER);
        const RECT squeezed = tabs.GetPageRect();
        EXPECT_GE(squeezed.right, squeezed.left) << c.side;
        EXPECT_GE(squeezed.bottom, squeezed.top) << c.side;
        SetWindowPos(tabs, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
        const RECT empty = tabs.GetPageRect();
        EXPECT_EQ(empty.right - empty.left, 0) << "an empty client is used as it is";
    }
    DestroyWindow(top);
    Pump();
}

// Loads a tabbed container into the shell of the base fixture and notes each announced activation
// in the shared log, among the calls of the fake controls. One comparison of the log can thus
// prove both which calls came and in what order.
class TabbedViewTest : public ViewTestFixture {
protected:
    void SetUp() override
    {
        ViewTestFixture::SetUp();
        // The dynamic_cast lets other events pass without a log line. The fake model writes its
        // own "HandleEvent" line before it calls this, so in the expected logs an activation takes
        // two entries, the event and then the id it carried.
        edit.onEvent = [this](CUIEventBase* event) {
            if (auto* activated = dynamic_cast<CViewActivatedEvent*>(event))
                log.push_back("activated " + std::to_string(activated->GetViewId()));
            return true;
        };
    }
    // Wraps the page XML in a container element, loads it and looks the container up by its id.
    // The default 90 stays clear of the page ids 91 to 93, so an id in the log tells whether the
    // container or a page was named.
    CGenericTabbedApplicationView* Container(const std::wstring& pages, long viewId = 90)
    {
        LoadViews(L"<TabbedContainer viewId=\"" + std::to_wstring(viewId) + L"\">" + pages + L"</TabbedContainer>");
        return ViewOf<CGenericTabbedApplicationView>(viewId);
    }
    // Each page holds one control, and the control ids 1 and 2 differ from the view ids. A log
    // line "control 2" therefore stands for the page 92.
    static constexpr const wchar_t* kTwoPages =
        LR"(<GenericView viewId="91" label="General" layoutManager="SingleColumnLayout">
              <FakeCustomDialogControl controlId="1" tag="one"/></GenericView>
            <GenericView viewId="92" label="Range" layoutManager="SingleColumnLayout">
              <FakeCustomDialogControl controlId="2" tag="two"/></GenericView>)";
    // A click in the middle of the tab.
    void ClickTab(CGenericTabbedApplicationView* view, int index)
    {
        HWND tabs = view->GetTabControl().m_hWnd;
        const RECT item = ItemRect(tabs, index);
        // A failed assertion leaves this helper alone and the calling test goes on, which is why
        // the tests check the resulting page or focus after a click. Pump then handles the
        // messages still queued, before anybody reads the log.
        ASSERT_TRUE(platform::ui::Click(tabs, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
        Pump();
    }
};

TEST_F(TabbedViewTest, TheFirstPageIsShownAtOnceAndAClickOnATabChangesThePage)
{
    CGenericTabbedApplicationView* view = Container(kTwoPages);
    ASSERT_NE(view, nullptr);
    CTabbedControl& tabs = view->GetTabControl();
    ASSERT_EQ(tabs.GetPages().size(), 2u);
    EXPECT_EQ(tabs.GetCurrentIndex(), 0);
    // The index kept by the class and the selection of the native control are two separate values
    // and have to agree.
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    IApplicationView* general = tabs.GetPages()[0];
    IApplicationView* range = tabs.GetPages()[1];
    // A page that is not shown is disabled as well as hidden, so it can take neither mouse nor
    // keyboard input.
    EXPECT_FALSE(IsWindowVisible(range->GetHwnd()));
    EXPECT_FALSE(IsWindowEnabled(range->GetHwnd()));

    log.clear();
    // Just the container is named here, and it passes the activation on to its current page:
    // control 1 is activated, yet no event with the page id 91 follows.
    controller.ActivateView(90);
    EXPECT_TRUE(IsWindowVisible(general->GetHwnd()));
    EXPECT_TRUE(general->IsActive());
    EXPECT_EQ(log, (CallLog{"control 1:ActivateDialog", "edit:HandleEvent 10 dispatching", "activated 90"}))
        << "the container's activation is announced once, under its own id";
    RECT page{};
    GetWindowRect(general->GetHwnd(), &page);
    // GetWindowRect answers in screen coordinates, GetPageRect in those of the tab control.
    // Mapping from the null window converts from the screen, and the count 2 treats the rectangle
    // as its two corner points.
    MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&page), 2);
    const RECT expected = tabs.GetPageRect();
    EXPECT_EQ(page.left, expected.left);
    EXPECT_EQ(page.top, expected.top);
    EXPECT_EQ(page.right, expected.right);
    EXPECT_EQ(page.bottom, expected.bottom);

    log.clear();
    ClickTab(view, 1);
    EXPECT_EQ(tabs.GetCurrentIndex(), 1);
    EXPECT_EQ(log, (CallLog{"control 1:DeactivateDialog", "control 2:ActivateDialog", "edit:HandleEvent 10 dispatching",
                            "activated 92"}))
        << "the old page goes first; the event names the new page";
    EXPECT_FALSE(general->IsActive());
    EXPECT_TRUE(range->IsActive());
    EXPECT_FALSE(IsWindowVisible(general->GetHwnd()));
    EXPECT_TRUE(IsWindowVisible(range->GetHwnd()));
    EXPECT_TRUE(IsWindowEnabled(range->GetHwnd()));

    log.clear();
    ClickTab(view, 1);
    EXPECT_TRUE(log.empty()) << "the shown tab again changes nothing";
}

TEST_F(TabbedViewTest, AFocusInsideTheOldPageMovesToTheFirstTabStopOfTheNew)
{
    // The pages 91 and 92 have one text control each and 93 has none, which covers both places a
    // moved focus can go to.
    CGenericTabbedApplicationView* view =
        Container(LR"(<GenericView viewId="91" layoutManager="SingleColumnLayout"><FakeTextControl controlId="1"/>
                      </GenericView><GenericView viewId="92" layoutManager="SingleColumnLayout">
                      <FakeTextControl controlId="2"/></GenericView><GenericView viewId="93"/>)");
    ASSERT_NE(view, nullptr);
    controller.ActivateView(90);
    SetFocus(FindMade(factory, 1)->boxWindow);
    ClickTab(view, 1);
    EXPECT_EQ(GetFocus(), FindMade(factory, 2)->boxWindow);
    ClickTab(view, 2);
    EXPECT_EQ(GetFocus(), view->GetTabControl().m_hWnd) << "a page without tab stops: the tabs take it";
    // The tree lies outside the container. Page 91 does have a tab stop, so this shows that the
    // focus moves when it was inside the old page and not at every change of page; nor may the
    // mouse click pull it to the tabs.
    SetFocus(tree);
    ClickTab(view, 0);
    EXPECT_EQ(GetFocus(), tree) << "a focus elsewhere stays";
}

TEST_F(TabbedViewTest, DataGoToTheShownPageAndStatesAreSummedOverAllPages)
{
    // Both pages have a control with the same tag. An update that went to all pages would reach
    // control 2 too, so its empty update list proves that the data stop at the shown page.
    CGenericTabbedApplicationView* view =
        Container(LR"(<GenericView viewId="91"><FakeTextControl controlId="1" tag="shared tag"/></GenericView>
                      <GenericView viewId="92"><FakeTextControl controlId="2" tag="shared tag"/>
                      <FakeTextControl controlId="3" tag="three"/></GenericView>)");
    ASSERT_NE(view, nullptr);
    const ViewSummarizedInfo none = view->GetSummarizedInfo();
    EXPECT_EQ(none.state, 0);
    EXPECT_EQ(none.viewId, 90);
    EXPECT_EQ(Narrow(none.tag), "");
    view->UpdateControlData(_bstr_t(LR"(<V><ControlData tag="shared tag" value="1.5"/></V>)"));
    EXPECT_EQ(Narrow(FindMade(factory, 1)->value), "1.5");
    EXPECT_TRUE(FindMade(factory, 2)->updates.empty()) << "the hidden page keeps its values";
    // The list is the shown page's own and carries its id 91, not the container's 90.
    EXPECT_EQ(Narrow(view->GetControlList()), "<ListOfControls id=\"91\"><Control tag=\"shared tag\" "
                                              "showInstanceDatasetIcon=\"0\"/></ListOfControls>");

    const CComPtr<IXMLDOMDocument2> loaded =
        LoadXmlDocument(_bstr_t(LR"(<V><ControlData tag="shared tag" value="2.5"/></V>)"));
    ASSERT_NE(loaded, nullptr);
    view->UpdateControlDataFrom(loaded);
    CComPtr<IXMLDOMNode> element;
    ASSERT_EQ(loaded->selectSingleNode(_bstr_t(L"//ControlData").GetBSTR(), &element), S_OK);
    // The pointers are compared: the control has to receive the very node of the loaded document,
    // not a copy parsed again from text.
    EXPECT_EQ(FindMade(factory, 1)->lastData.p, element.p) << "loaded data reach the shown page as they are";
    EXPECT_TRUE(FindMade(factory, 2)->updates.empty());

    const auto& pages = view->GetTabControl().GetPages();
    FindMade(factory, 1)->state = 4;
    // A page takes over a changed control state when UpdateViewState runs, so each new state set
    // on a fake is followed by this call on its page.
    pages[0]->UpdateViewState(0);
    FindMade(factory, 3)->state = 5;
    pages[1]->UpdateViewState(0);
    // With the control states 4 on the first page and 5 on the second, the container answers 4,
    // while the tag in the summary is that of the control with 5, although its page is hidden.
    EXPECT_EQ(view->GetViewState(), 4);
    const ViewSummarizedInfo info = view->GetSummarizedInfo();
    EXPECT_EQ(info.state, 4);
    EXPECT_EQ(Narrow(info.tag), "three");
    EXPECT_EQ(info.viewId, 90);
    FindMade(factory, 1)->state = 5;
    pages[0]->UpdateViewState(0);
    EXPECT_EQ(Narrow(view->GetSummarizedInfo().tag), "shared tag") << "on equal states the first page's tag";
    // Just the answer false matters here. The temporary POINT lives until the end of the
    // statement, long enough for the call.
    EXPECT_FALSE(view->GetScrollOffset(*std::make_unique<POINT>()));
    EXPECT_TRUE(view->IsLayoutView());
}

TEST_F(TabbedViewTest, AContainerWithoutPagesAnswersItsOwnEmptyList)
{
    // The only child is a MethodView, which does not become a page, so the container exists with
    // an empty page list.
    CGenericTabbedApplicationView* view = Container(L"<MethodView viewId=\"5\"/>", 95);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetTabControl().GetPages().empty());
    EXPECT_EQ(Narrow(view->GetControlList()), "<ListOfControls id=\"95\"/>");
    EXPECT_EQ(view->GetViewState(), 0);
    // These two calls have no page to go to and must simply return. Activation is still announced
    // afterwards, under the container's own id.
    view->UpdateControlData(_bstr_t(L"<V/>"));
    view->UpdateUI(1, _bstr_t(L""));
    log.clear();
    controller.ActivateView(95);
    EXPECT_EQ(log, (CallLog{"edit:HandleEvent 10 dispatching", "activated 95"}));
}

TEST_F(TabbedViewTest, ADestroyedContainerHandsItsSharedControlsBackToTheMainWindow)
{
    // The shared control sits on the second page, which has not been shown, so the hand-back must
    // cover hidden pages too.
    CGenericTabbedApplicationView* view = Container(LR"(<GenericView viewId="91"/><GenericView viewId="92">
                      <FakeCustomDialogControl controlId="7" shared="1"/></GenericView>)");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(FindMade(factory, 7), nullptr);
    log.clear();
    // Destroys the container together with its pages, so view must not be used after this call.
    controller.RemoveView(90);
    // The dialog is the controller's and lives on; its stand-in goes with the page.
    EXPECT_EQ(log, (CallLog{"control 7:DetachFromView main", "control 7:deleted"}));
}

TEST_F(TabbedViewTest, HelpOfTheActionAreaNamesThePageShownAndItsContextId)
{
    CGenericTabbedApplicationView* view =
        Container(LR"(<GenericView viewId="91" helpContextId="71"/><GenericView viewId="92" helpContextId="72"/>)");
    ASSERT_NE(view, nullptr);
    CActionArea area;
    ASSERT_NE(area.Create(control), nullptr);
    area.SetController(&controller);
    area.ShowIcon(true);
    HELPINFO help;
    // 12 is the context id that comes with the help request. It is passed on while no tabbed view
    // is current, and the page's own helpContextId takes its place later.
    help.dwContextId = 12;
    // Runs one request against an emptied log and gives the last line written. A request that logs
    // nothing gives an empty string, since back() on an empty log would be undefined.
    const auto askedFor = [&](auto ask) {
        log.clear();
        ask();
        Pump();
        return log.empty() ? std::string() : log.back();
    };
    const auto f1 = [&] { SendMessageW(area.m_hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)); };
    // The wParam is 0, so the window handle in the lParam is all that tells the area who sent the
    // command.
    const auto icon = [&] { SendMessageW(area.m_hWnd, WM_COMMAND, 0, reinterpret_cast<LPARAM>(area.HelpIcon())); };

    EXPECT_EQ(askedFor(f1), "edit:ShowHelp 0 12") << "no tabbed view current";
    controller.ActivateView(90);
    EXPECT_EQ(askedFor(f1), "edit:ShowHelp 91 71");
    EXPECT_EQ(askedFor(icon), "edit:ShowHelp 91 71");
    ClickTab(view, 1);
    EXPECT_EQ(askedFor(f1), "edit:ShowHelp 92 72");
    EXPECT_EQ(askedFor(icon), "edit:ShowHelp 92 72");
    // The window has to go before the local area object does, as its messages are handled by that
    // object.
    area.DestroyWindow();
}

TEST_F(TabbedViewTest, HelpOfTheContainerNamesItsOwnViewId)
{
    CGenericTabbedApplicationView* view = Container(L"<GenericView viewId=\"91\"/>");
    ASSERT_NE(view, nullptr);
    HELPINFO help;
    help.dwContextId = 12;
    // The container passes on the context id of the request, 12, under its own id 90, unlike the
    // action area, which names the page. The result 1 reports the message as handled.
    EXPECT_EQ(SendMessageW(view->GetHwnd(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help)), 1);
    EXPECT_EQ(log.back(), "edit:ShowHelp 90 12");
    // The answer 1 tells Windows that the background is dealt with, so it is not erased again.
    EXPECT_EQ(SendMessageW(view->GetHwnd(), WM_ERASEBKGND, 0, 0), 1);
    SetWindowPos(view->GetHwnd(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(view->GetHwnd(), &client);
    RECT tabs{};
    // Client rectangles start at 0, 0, so equal right and bottom edges mean equal sizes: the tab
    // control fills the container after the resize.
    GetClientRect(view->GetTabControl(), &tabs);
    EXPECT_EQ(tabs.right, client.right);
    EXPECT_EQ(tabs.bottom, client.bottom);
}

} // namespace
