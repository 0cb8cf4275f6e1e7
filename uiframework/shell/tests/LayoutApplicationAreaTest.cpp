// The layout description parser, application half: one view per GenericView, MethodView and
// TabbedContainer with its controls from the control factory, its layout manager and divider, the
// measured label widths, repeated view and control ids, and the errors that leave nothing behind.
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/GenericTabbedPage.h"
#include "uiframework/shell/LayoutManager.h"
#include "uiframework/shell/MethodApplicationView.h"
#include "uiframework/shell/tests/ViewTestFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace shelltest;

int TextWidthInDefaultFont(HWND window, const wchar_t* text)
{
    // A DC from GetDC starts with the default font, not the one given to the window by WM_SETFONT,
    // so the width does not depend on what the window shows. Each GetDC needs its ReleaseDC.
    HDC dc = GetDC(window);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    ReleaseDC(window, dc);
    return static_cast<int>(size.cx);
}

class LayoutApplicationAreaTest : public ViewTestFixture {
protected:
    // The child windows of the splitter, the views among them.
    int SplitterChildren()
    {
        // Counts direct children only, whether visible or not. The tests compare with a count
        // taken earlier, so children the splitter has of its own do not matter.
        int count = 0;
        for (HWND child = GetWindow(splitter, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++count;
        return count;
    }
};

TEST_F(LayoutApplicationAreaTest, EachViewKindBecomesItsViewWithItsControlsRegisteredUnderItsId)
{
    // Three of the four top elements become registered views: 10, 12 and 13. The element Unknown
    // is passed over without an error, and the pages of the container are known to it alone, not
    // to the controller.
    LoadViews(LR"(<GenericView viewId="10" helpContextId="77" layoutManager="SingleColumnLayout">
                    <FakeTextControl controlId="1" tag="a" label="First"/>
                    <!-- a comment makes no control -->
                    <FakeComboBoxControl controlId="2" tag="b" label="Second"/>
                  </GenericView>
                  <Unknown viewId="11"/>
                  <MethodView viewId="12"><FakeButtonControl controlId="3" tag="ok" label="OK"/></MethodView>
                  <TabbedContainer viewId="13" helpContextId="5">
                    <GenericView viewId="14" label="One"><FakeTextControl controlId="4" tag="c"/></GenericView>
                    <MethodView viewId="15"/>
                    <GenericView viewId="16"/>
                  </TabbedContainer>)");
    auto* generic = ViewOf<CGenericApplicationView>(10);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetViewId(), 10);
    EXPECT_EQ(GetParent(generic->GetHwnd()), splitter.m_hWnd);
    EXPECT_EQ(GetWindowContextHelpId(generic->GetHwnd()), 77u);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(generic->GetHwnd(), WM_GETFONT, 0, 0)),
              static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_NE(generic->GetLayoutManager(), nullptr);
    ASSERT_EQ(generic->GetControls().size(), 2u);
    EXPECT_EQ(generic->GetControls().begin()->second->GetTag(), _bstr_t(L"a"));
    for (const auto& [id, control] : generic->GetControls())
        EXPECT_EQ(static_cast<FakeControl*>(control)->viewId, 10);
    EXPECT_EQ(controller.GetView(11), nullptr) << "an unknown element is no view";
    EXPECT_NE(ViewOf<CMethodApplicationView>(12), nullptr);
    EXPECT_EQ(ViewOf<CGenericApplicationView>(12), nullptr);

    auto* tabbed = ViewOf<CGenericTabbedApplicationView>(13);
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(GetWindowContextHelpId(tabbed->GetHwnd()), 5u);
    const auto& pages = tabbed->GetTabControl().GetPages();
    // Of the container's three children the MethodView is passed over, so page 0 is view 14 and
    // page 1 is view 16.
    ASSERT_EQ(pages.size(), 2u) << "only GenericView elements are pages";
    EXPECT_NE(dynamic_cast<CGenericTabbedPage*>(pages[0]), nullptr);
    EXPECT_EQ(pages[0]->GetViewId(), 14);
    EXPECT_EQ(GetParent(pages[0]->GetHwnd()), tabbed->GetHwnd());
    EXPECT_EQ(controller.GetView(14), nullptr) << "pages are not registered";
    EXPECT_EQ(controller.GetViews().size(), 3u);

    // Control data reaches the controls of the current page only.
    EXPECT_TRUE(generic->ShowsTag(L"b"));
    EXPECT_FALSE(generic->ShowsTag(L"c"));
    EXPECT_TRUE(tabbed->ShowsTag(L"c"));
    EXPECT_FALSE(tabbed->ShowsTag(L"a"));
    // Page indexes count from 0, so this shows view 16, which has no controls; the tag c on the
    // page now hidden is no longer reported.
    tabbed->GetTabControl().ShowPage(1);
    EXPECT_FALSE(tabbed->ShowsTag(L"c"));
}

TEST_F(LayoutApplicationAreaTest, APageWithoutLabelShowsTheCaptionGenericView)
{
    // A missing label and an empty one are told apart: view 15 has none and gets the caption
    // GenericView, while the empty text of view 16 is kept.
    LoadViews(LR"(<TabbedContainer viewId="13"><GenericView viewId="14" label="Named"/><GenericView viewId="15"/>
                  <GenericView viewId="16" label=""/></TabbedContainer>)");
    auto* tabbed = ViewOf<CGenericTabbedApplicationView>(13);
    ASSERT_NE(tabbed, nullptr);
    HWND tabs = tabbed->GetTabControl().m_hWnd;
    ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    std::vector<std::string> captions;
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        TCITEMW item;
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        captions.push_back(Narrow(_bstr_t(text)));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Named", "GenericView", ""}));
}

TEST_F(LayoutApplicationAreaTest, ALaterViewOfTheSameIdReplacesTheEarlierWithinAndAcrossDescriptions)
{
    LoadViews(LR"(<GenericView viewId="20"><FakeTextControl controlId="1" tag="first"/></GenericView>
                  <GenericView viewId="20"><FakeTextControl controlId="1" tag="second"/></GenericView>)");
    ASSERT_EQ(controller.GetViews().size(), 1u);
    auto* view = ViewOf<CGenericApplicationView>(20);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetControls().begin()->second->GetTag(), _bstr_t(L"second"));
    // factory.made holds the controls still alive, so one entry means that the replaced view took
    // its control with it.
    EXPECT_EQ(factory.made.size(), 1u) << "the earlier view and its control are gone";
    const int windows = SplitterChildren();

    LoadViews(LR"(<MethodView viewId="20"/><GenericView viewId="21"/>)");
    EXPECT_NE(ViewOf<CMethodApplicationView>(20), nullptr);
    EXPECT_NE(ViewOf<CGenericApplicationView>(21), nullptr);
    // View 20 is swapped for a MethodView and view 21 is new, so the count grows by one. Neither
    // has controls and the control of the old view 20 went with it, which leaves the factory with
    // none alive.
    EXPECT_EQ(SplitterChildren(), windows + 1);
    EXPECT_TRUE(factory.made.empty());
}

TEST_F(LayoutApplicationAreaTest, TheDividerIsOnForANonZeroOrMalformedNumberAndOffWhenAbsentOrZero)
{
    struct Case {
        const wchar_t* attribute;
        bool divider;
    };
    int viewId = 30;
    // Six attributes for two kinds of view make twelve descriptions. Each gets its own id, 30 to
    // 41, so a view left from an earlier round cannot answer for a later one.
    for (const Case c : {Case{L"", false}, Case{L" verticalDivider=\"0\"", false},
                         Case{L" verticalDivider=\"2\"", true}, Case{L" verticalDivider=\"yes\"", true},
                         Case{L" verticalDivider=\"\"", true}, Case{L" verticalDivider=\"1x\"", true}}) {
        for (const wchar_t* kind : {L"GenericView", L"MethodView"}) {
            LoadViews(std::wstring(L"<") + kind + L" viewId=\"" + std::to_wstring(viewId) +
                      L"\" layoutManager=\"DoubleColumnLayout\"" + c.attribute + L"/>");
            IApplicationView* view = controller.GetView(viewId);
            ASSERT_NE(view, nullptr);
            // The layout side is another interface of the same object and is reached by
            // dynamic_cast. The second cast asks whether the manager is one with columns, as only
            // those are asked for a divider here.
            auto* layout = dynamic_cast<IApplicationViewLayout*>(view);
            auto* columns = dynamic_cast<IColumnLayoutManager*>(layout->GetLayoutManager());
            ASSERT_NE(columns, nullptr);
            EXPECT_EQ(columns->HasVerticalDivider(), c.divider) << Narrow(_bstr_t(c.attribute));
            ++viewId;
        }
    }
}

TEST_F(LayoutApplicationAreaTest, AnUnknownLayoutManagerLeavesTheControlsWhereTheFactoryPutThem)
{
    LoadViews(LR"(<GenericView viewId="40" layoutManager="NoSuchLayout">
                    <FakeTextControl controlId="1"><Location x="15" y="35"/></FakeTextControl></GenericView>
                  <GenericView viewId="41" layoutManager="SingleColumnLayout">
                    <FakeTextControl controlId="2"><Location x="15" y="35"/></FakeTextControl></GenericView>)");
    auto* plain = ViewOf<CGenericApplicationView>(40);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetLayoutManager(), nullptr);
    FakeControl* kept = FindMade(factory, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->positions.empty());
    // An unknown name is no error: the view is built, but without a layout manager the control is
    // handed neither a position nor a label width, and -1 is what it shows when none was granted.
    EXPECT_EQ(kept->grantedLabelWidth, -1);
    FakeControl* arranged = FindMade(factory, 2);
    ASSERT_NE(arranged, nullptr);
    ASSERT_EQ(arranged->positions.size(), 1u) << "arranged once at the offset (0, 0)";
    // The single call put the control at (22, 20) though its Location reads (15, 35), so the
    // numbers of the description are not used as they stand.
    EXPECT_EQ(arranged->positions[0].x, 22);
    EXPECT_EQ(arranged->positions[0].y, 20);
}

TEST_F(LayoutApplicationAreaTest, MeasuredLabelWidthsHoldForTheirViewOnly)
{
    // The standard width is one value shared by the views of a description. It must be 120 at the
    // start, or the later comparisons would measure what something else left behind.
    ASSERT_EQ(DefaultLabelWidth(), 120);
    LoadViews(LR"(<GenericView viewId="50" autoSizeLables="1"><FakeStaticControl controlId="1"/>
                    <Location/></GenericView>
                  <GenericView viewId="51" autoSizeLables="true"><FakeTextControl controlId="2" label="A label"/>
                    <FakeTextControl controlId="3" label="A much longer label"/></GenericView>
                  <GenericView viewId="52"><FakeTextControl controlId="4" label="Plain"/></GenericView>
                  <TabbedContainer viewId="53" autoSizeLables="1">
                    <GenericView viewId="54" label="A rather long page caption"><FakeTextControl controlId="5"/></GenericView>
                    <GenericView viewId="55" label="P" autoSizeLables="1"><FakeTextControl controlId="6" label="Mine"/></GenericView>
                  </TabbedContainer>)");
    EXPECT_EQ(FindMade(factory, 1)->constructedLabelWidth, 0) << "no labels: width 0";
    HWND view51 = controller.GetView(51)->GetHwnd();
    // Control 2 has the short label yet is made with the width of the longer one, so the labels of
    // a view are measured before its first control is built.
    EXPECT_EQ(FindMade(factory, 2)->constructedLabelWidth, TextWidthInDefaultFont(view51, L"A much longer label"));
    EXPECT_GT(FindMade(factory, 2)->constructedLabelWidth, 60);
    EXPECT_EQ(FindMade(factory, 4)->constructedLabelWidth, 120) << "the next view starts from the standard width";
    // View 54 does not ask for measuring and so takes over the width its container measured from
    // the page captions. View 55 asks for itself and gets the width of its own label, Mine.
    const int captionWidth = FindMade(factory, 5)->constructedLabelWidth;
    EXPECT_GT(captionWidth, FindMade(factory, 2)->constructedLabelWidth) << "the page captions are measured";
    EXPECT_LT(FindMade(factory, 6)->constructedLabelWidth, captionWidth) << "a page measuring its own labels";
    EXPECT_EQ(DefaultLabelWidth(), 120);
}

TEST_F(LayoutApplicationAreaTest, AnAutoSizeTextThatIsNoBooleanStopsTheParseAndLeavesNoViewBehind)
{
    const int windows = SplitterChildren();
    // The three texts fail at different depths: in a view's own attribute, in the second page of a
    // container that has already been measured, and in the attribute of the container itself.
    for (
        const wchar_t* views :
        {LR"(<GenericView viewId="60"/><GenericView viewId="61" autoSizeLables="yes"><FakeTextControl/></GenericView>
              <GenericView viewId="62"/>)",
         LR"(<GenericView viewId="60"/><TabbedContainer viewId="61" autoSizeLables="1">
                <GenericView viewId="63" label="A caption that is measured"><FakeTextControl/></GenericView>
                <GenericView viewId="64" autoSizeLables="yes"><FakeTextControl/></GenericView></TabbedContainer>
              <GenericView viewId="62"/>)",
         LR"(<GenericView viewId="60"/><TabbedContainer viewId="61" autoSizeLables="maybe"/><GenericView viewId="62"/>)"}) {
        // View 60 of the round before is removed, or it would satisfy the check below even if this
        // round built nothing. In the first round there is none yet.
        controller.RemoveView(60);
        try {
            LoadViews(views);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Input format is not valid");
        }
        // The second text fails while a measured width is in force, so 120 shows that the standard
        // width is put back on the way out through an error too.
        EXPECT_EQ(DefaultLabelWidth(), 120);
        EXPECT_NE(controller.GetView(60), nullptr) << "views before the error stay";
        EXPECT_EQ(controller.GetView(61), nullptr);
        EXPECT_EQ(controller.GetView(62), nullptr) << "nothing after the error is built";
        EXPECT_EQ(SplitterChildren(), windows + 1) << "no half-built view in the splitter";
        EXPECT_TRUE(factory.made.empty()) << "the controls of the destroyed views are gone";
    }
}

TEST_F(LayoutApplicationAreaTest, AControlOfAnIdTheViewHoldsIsDestroyedAndLogged)
{
    // The logger has to exist before LoadViews runs, since the record looked for below is written
    // during the parse.
    Testing::ScopedCapturingLogger logger;
    LoadViews(LR"(<GenericView viewId="70" layoutManager="SingleColumnLayout">
                    <FakeTextControl controlId="7" tag="first" label="First"/>
                    <FakeTextControl controlId="7" tag="second" label="Second"/></GenericView>)");
    auto* view = ViewOf<CGenericApplicationView>(70);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetControls().size(), 1u);
    // Among controls the first of an id stays, the opposite of views, where the later one replaces
    // the earlier. The second control is made by the factory before it is turned away and deleted,
    // hence the single 7 in deletedIds.
    EXPECT_EQ(view->GetControls().at(7)->GetTag(), _bstr_t(L"first"));
    EXPECT_EQ(factory.deletedIds, (std::vector<long>{7}));
    EXPECT_EQ(factory.made.size(), 1u);
    int labels = 0;
    // The dropped control is looked for by its label text among the view's direct children, since
    // deleting the object alone would not prove that its windows went too.
    for (HWND child = GetWindow(view->GetHwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[32] = {};
        GetWindowTextW(child, text, 32);
        labels += std::wstring(text) == L"Second";
    }
    EXPECT_EQ(labels, 0) << "the dropped control's windows are gone";
    bool logged = false;
    // Only a part of the message is looked for, so its other words may change without failing the
    // test.
    for (const auto& record : logger.Records())
        logged = logged || record.message.find(L"same id") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

TEST_F(LayoutApplicationAreaTest, AFailingControlFactoryLeavesNoHalfBuiltView)
{
    // The factory throws when it is asked for FdtBroken. Control 1 comes before it in the
    // description, so the checks cover the undoing of a view that already holds something.
    factory.throwFor = "FdtBroken";
    const int windows = SplitterChildren();
    EXPECT_THROW(LoadViews(LR"(<GenericView viewId="80"><FakeTextControl controlId="1"/><FdtBroken/></GenericView>)"),
                 std::runtime_error);
    EXPECT_EQ(controller.GetView(80), nullptr);
    EXPECT_EQ(SplitterChildren(), windows);
    EXPECT_TRUE(factory.made.empty());
    EXPECT_EQ(DefaultLabelWidth(), 120);
}

TEST_F(LayoutApplicationAreaTest, TheNavigationPartIsReadAlsoWithoutAnApplicationArea)
{
    // The entry names view 1, which the description does not define. It is taken into the
    // navigation all the same, with its label and the id as given.
    controller.LoadLayout(
        _bstr_t(LR"(<L><NavigationArea><Entry label="A" assignedApplicationViewId="1"/></NavigationArea></L>)"));
    EXPECT_EQ(navigation.Describe(), "A/1/");
    EXPECT_TRUE(controller.GetViews().empty());
}

} // namespace
