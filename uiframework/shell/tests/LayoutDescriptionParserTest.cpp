// The layout description parser: the navigation tree's labels, ids, tags and nesting, the hidden
// pane, the selection kept across reloads, decimal ids and the measured label width.
#include "uiframework/shell/LayoutDescriptionParser.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/TreeNavigation.h"
#include "uiframework/shell/tests/ViewTestFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

using namespace shelltest;

// The base fixture supplies what these tests drive: Parse, a controller, a navigation area that
// records its calls, the tree window and the window on its right.
class LayoutDescriptionParserTest : public ViewTestFixture {};

// The attributes cover the reader's edge cases: an id with leading blanks, a plus sign and
// trailing text, a negative id, escaped characters in a tag, and an entry with neither id nor tag.
// The area lies two levels down here but directly under the root in the shorter texts below, so it
// must be found at either depth.
const wchar_t kTree[] = LR"(<UILayoutDescription><Other><NavigationArea>
  <Entry label="Device" assignedApplicationViewId="10" tag="dev">
    <Entry label="Setup" assignedApplicationViewId=" +11x" tag="setup">
      <Entry label="Deep" assignedApplicationViewId="-1" tag="d&amp;&quot;q"/>
    </Entry>
    <Skipped label="not an entry"/>
    <Entry label="Plain"/>
  </Entry>
  <Entry label="Diagnosis" assignedApplicationViewId="20" tag="diag"/>
</NavigationArea></Other></UILayoutDescription>)";

TEST_F(LayoutDescriptionParserTest, EntriesBecomeTreeItemsWithTheirLabelsIdsTagsAndNesting)
{
    Parse(kTree);
    // Describe writes label/id/tag and puts children in brackets. Thus " +11x" has become 11, a
    // missing id 0 and a missing tag nothing, while the Skipped element leaves no trace between
    // Setup and Plain.
    EXPECT_EQ(navigation.Describe(), "Device/10/dev [Setup/11/setup [Deep/-1/d&\"q] Plain/0/] Diagnosis/20/diag");
    EXPECT_EQ(SelectedViewId(), 10) << "the first load selects the first root entry";
    EXPECT_EQ(GetFocus(), tree);
    EXPECT_FALSE(controller.IsNavigationAreaHidden());
}

TEST_F(LayoutDescriptionParserTest, AReloadKeepsTheSelectedViewWhenItsEntryStillExists)
{
    Parse(kTree);
    // The second root entry is chosen on purpose: the first load selects the first root, so
    // staying on 10 would look the same whether or not the selection had been kept.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(navigation.FindByViewId(20)));
    ASSERT_EQ(SelectedViewId(), 20);
    // Id 20 returns under another label, so only a match by view id can find it. Entry A comes
    // first and would be selected if a reload were treated like a first load.
    Parse(LR"(<L><NavigationArea><Entry label="A" assignedApplicationViewId="5"/>
              <Entry label="B" assignedApplicationViewId="20"/></NavigationArea></L>)");
    EXPECT_EQ(navigation.Describe(), "A/5/ B/20/");
    EXPECT_EQ(SelectedViewId(), 20);

    // No entry for the selected view any more: nothing is selected.
    Parse(LR"(<L><NavigationArea><Entry label="C" assignedApplicationViewId="6"/></NavigationArea></L>)");
    EXPECT_EQ(navigation.Describe(), "C/6/");
    EXPECT_EQ(navigation.Selected(), nullptr);
}

TEST_F(LayoutDescriptionParserTest, ADescriptionWithoutEntriesOrThatDoesNotLoadLeavesTheTree)
{
    Parse(kTree);
    const std::string before = navigation.Describe();
    // In turn: an area without entries, text that breaks off inside a tag, empty text, and a root
    // without an area. The count stays at the one clearing done for kTree, which shows that the
    // old tree is cleared only once there are entries to replace it.
    for (const wchar_t* xml : {L"<L><NavigationArea/></L>", L"<L><NavigationArea><Entry", L"", L"<L/>"}) {
        Parse(xml);
        EXPECT_EQ(navigation.Describe(), before);
        EXPECT_EQ(navigation.deleteAllCalls, 1);
    }
}

TEST_F(LayoutDescriptionParserTest, OnlyHideOneHidesTheNavigationPaneAndTheViewTakesTheFocus)
{
    // The value must be exactly "1": the leading blank in " 1" is enough to keep the pane,
    // although ids accept leading blanks. These cases have to run before the hiding one, because a
    // hidden pane stays hidden for this controller.
    for (const wchar_t* hide : {L"true", L"0", L"yes", L" 1"}) {
        Parse((std::wstring(L"<L><NavigationArea hide=\"") + hide + L"\"><Entry label=\"A\"/></NavigationArea></L>")
                  .c_str());
        EXPECT_FALSE(controller.IsNavigationAreaHidden()) << Narrow(_bstr_t(hide));
    }
    // A view must be registered and active before the pane is hidden, so that the focus has
    // somewhere to go; this one's window is the one on the right.
    FakeView* view = new FakeView(log, "view", right);
    ASSERT_TRUE(controller.RegisterView(0, view));
    controller.ActivateView(0);
    Parse(LR"(<L><NavigationArea hide="1"><Entry label="A"/></NavigationArea></L>)");
    EXPECT_TRUE(controller.IsNavigationAreaHidden());
    EXPECT_FALSE(IsWindowVisible(tree));
    EXPECT_EQ(GetFocus(), right) << "the hidden tree cannot hold the focus";
    Parse(LR"(<L><NavigationArea hide="0"><Entry label="B"/></NavigationArea></L>)");
    EXPECT_TRUE(controller.IsNavigationAreaHidden()) << "a later description does not bring the pane back";
}

TEST_F(LayoutDescriptionParserTest, TheControllerLoadsALayoutIntoItsNavigationArea)
{
    // Empty text leaves the tree empty and does not count as a clearing, which is why the count at
    // the end is 1 and not 2.
    controller.LoadLayout(_bstr_t(L""));
    EXPECT_EQ(navigation.Describe(), "");
    controller.LoadLayout(_bstr_t(kTree));
    EXPECT_EQ(navigation.Describe(), "Device/10/dev [Setup/11/setup [Deep/-1/d&\"q] Plain/0/] Diagnosis/20/diag");
    EXPECT_EQ(SelectedViewId(), 10);

    // With the area detached, a layout that is otherwise valid must not reach the tree filled
    // before.
    controller.SetNavigationArea(nullptr);
    controller.LoadLayout(_bstr_t(LR"(<L><NavigationArea><Entry label="C"/></NavigationArea></L>)"));
    EXPECT_EQ(navigation.deleteAllCalls, 1) << "no navigation area: nothing is read";
}

TEST(LayoutDecimalTest, DecimalIdsReadTheirLeadingDigitsAndNeverFail)
{
    struct Case {
        const wchar_t* text;
        int value;
    };
    // Reading stops at the first character that is no digit, so "0x10" gives 0. The magnitude is
    // capped at 4294967295 and then taken as a 32-bit int: 4294967296 is capped and gives -1, and
    // -4294967295 wraps round to 1.
    for (const Case c : {Case{L"42", 42}, Case{L"  +7", 7}, Case{L"-3", -3}, Case{L"12abc", 12}, Case{L"abc", 0},
                         Case{L"", 0}, Case{L"4294967295", -1}, Case{L"4294967296", -1}, Case{L"99999999999", -1},
                         Case{L"-4294967295", 1}, Case{L"2147483648", INT_MIN}, Case{L"0x10", 0}}) {
        EXPECT_EQ(ReadLayoutDecimal(_bstr_t(c.text)), c.value) << Narrow(_bstr_t(c.text));
    }
}

TEST(LabelWidthTest, TheWidestLabelOfTheDirectChildrenInTheDeviceContextsDefaultFont)
{
    HWND window = CreateTestWindow(WS_POPUP, 0, 0, 300, 200);
    // No font is selected into the device context, so the text is measured in its default font;
    // the expected width is taken from the same window as the measured one.
    auto measure = [&](const wchar_t* text) {
        HDC dc = GetDC(window);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        ReleaseDC(window, dc);
        return static_cast<int>(size.cx);
    };
    // The longest label sits one level too deep, under C, which has no label itself. A search
    // through all descendants would return its width instead of B's.
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(
        LR"(<V><A label="Short"/><B label="A much longer label"/><C><D label="Deeper and longer than all others"/></C></V>)");
    ASSERT_TRUE(document);
    CComPtr<IXMLDOMNode> view;
    ASSERT_EQ(document->selectSingleNode(_bstr_t(L"/V").GetBSTR(), &view), S_OK);
    EXPECT_EQ(CLayoutDescriptionParser::MeasureMaxLabelWidth(view, window), measure(L"A much longer label"));
    // Shows that the two direct labels differ in width, so the check before it really tells the
    // widest from the first.
    EXPECT_GT(measure(L"A much longer label"), measure(L"Short"));
    // A has a label but no children: a node's own label does not count, and without children the
    // width is 0.
    CComPtr<IXMLDOMNode> empty;
    ASSERT_EQ(document->selectSingleNode(_bstr_t(L"/V/A").GetBSTR(), &empty), S_OK);
    EXPECT_EQ(CLayoutDescriptionParser::MeasureMaxLabelWidth(empty, window), 0);
    DestroyWindow(window);
}

TEST(LabelWidthTest, TheDefaultWidthIsPutBackOnEveryExitAndIsTheThreadsOwn)
{
    ASSERT_EQ(DefaultLabelWidth(), 120);
    // The exception leaves the block after the value was changed, so only the scope's destructor,
    // run while the stack unwinds, can bring back 120.
    try {
        CDefaultLabelWidthScope scope;
        DefaultLabelWidth() = 37;
        throw std::runtime_error("Input format is not valid");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(DefaultLabelWidth(), 120);
    // This second scope also keeps the 55 from reaching later tests that run on the same thread.
    CDefaultLabelWidthScope scope;
    DefaultLabelWidth() = 55;
    int other = 0;
    // The join comes before the read of other, so the two threads do not race. The new thread sees
    // the starting 120, not the 55 set here.
    std::thread([&] { other = DefaultLabelWidth(); }).join();
    EXPECT_EQ(other, 120);
}

} // namespace
