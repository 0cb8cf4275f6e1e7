// The views of a control built from the real DTM's layouts, installed and driven by the test
// frame: the tree from the layout description, every screen's view from its menu layout, and the
// view data that the DTM answers for a view's control list reaching the tests' controls by tag.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/ui/Render.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/shell/ApplicationViewBase.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiframework/shell/tests/FakeControls.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/TreeNavigation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testframe;
using namespace shelltest;

namespace {

// SetUp hands this device type to InitNew, before Config runs, so the layouts and the view data
// read later belong to this one type.
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
// The user level goes to Config and not to the control, so it is in place before OpenControl asks
// for the user interface.
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";
constexpr const wchar_t* kControl = L"ZELK_HART_PELTO_Online.UICtrl";
// The test passes this same kind to GetLayoutDescription, BuildScreens and GetViewDataForControls.
// Mixing kinds would compare the tree of one layout with the screens of another.
constexpr LONG kOffline = 1;

// One control's shell on the frame thread: a window with the splitter, the tree, the controller
// with the tests' edit model, navigation area and control factory.
struct Shell {
    // Windows come first and the wiring second, because the controller is given the addresses of
    // objects that need their windows. A window belongs to the thread that creates it, so a Shell
    // has to be built and destroyed on the thread whose messages it pumps.
    Shell()
    {
        top = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 900, 600);
        RECT place{0, 0, 900, 600};
        splitter.Create(top, place, nullptr, 0x56010000, 0x10200);
        tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 200, 400, splitter,
                               nullptr, nullptr, nullptr);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, tree);
        splitter.SetSplitterPos(250);
        // The member starts with a null tree, since the tree window needs the splitter. It is
        // replaced here, before SetNavigationArea gets its address.
        navigation = TreeNavigation(tree);
        controller.SetSplitter(&splitter);
        controller.SetDialogMessageHook(&key);
        controller.SetEditModel(&edit);
        controller.SetNavigationArea(&navigation);
        controller.SetCustomControlFactory(&factory);
        edit.controller = &controller;
    }
    ~Shell()
    {
        // Reset runs while the windows and the members given to the controller still exist.
        // Destroying the top window first would take the splitter and the tree away from under it.
        controller.Reset();
        DestroyWindow(top);
        Pump();
    }

    // Members are built in the order of declaration and destroyed in reverse. The log must stand
    // before the factory and the edit model, which are both initialised with it.
    CallLog log;
    FakeControlFactory factory{log};
    HWND top = nullptr;
    HWND tree = nullptr;
    CFdtSplitterWindow splitter;
    CDialogMessageHook key;
    FakeEditModel edit{log};
    CUIController controller;
    TreeNavigation navigation{nullptr};
};

// The ControlData elements of a view-data text by tag: their value attributes.
std::map<std::wstring, std::wstring> ValuesByTag(const std::wstring& viewData)
{
    // A text that does not parse gives an empty map, and the caller then finds no tag to compare.
    // When a tag occurs twice, emplace keeps the first value.
    std::map<std::wstring, std::wstring> values;
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(viewData.c_str()));
    if (!document)
        return values;
    CComPtr<IXMLDOMNodeList> nodes;
    document->selectNodes(_bstr_t(L"//ControlData[@tag]").GetBSTR(), &nodes);
    for (CComPtr<IXMLDOMNode> node; nodes && nodes->nextNode(&node) == S_OK && node;)
        values.emplace(GetNodeValueByXPath(node, L"./@tag", L"").wstr(),
                       GetNodeValueByXPath(node, L"./@value", L"").wstr());
    return values;
}

// The controls of a scrolling view, or of every page of a tabbed one.
std::vector<IApplicationView*> PagesOf(IApplicationView* view)
{
    if (auto* tabbed = dynamic_cast<CTabbedApplicationViewBase*>(view))
        return tabbed->GetTabControl().GetPages();
    return {view};
}

// Brings the DTM up as a frame does: create, new persistence, environment, InitNew, Config, then
// the control. A failed ASSERT in SetUp keeps the test body from running, so the test can use
// m_control without checking it.
class ViewsOverFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        VARIANT_BOOL registered = VARIANT_FALSE;
        // The success code and the registered flag are separate answers, so both are asserted.
        ASSERT_EQ(m_frame.OpenControl(kControl, L"<call/>", &m_control.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
    }
    void TearDown() override
    {
        // The fixture's reference is dropped on the frame's thread, where the test body uses the
        // control too, and not on the test's own thread.
        m_frame.Thread().Run([this] {
            m_control.Release();
            return S_OK;
        });
    }

    // Declared before m_control, so the frame is destroyed after it.
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    CComPtr<CFakeControl> m_control;
};

// Runs wholly in a lambda on the frame's thread. The checks inside are EXPECT and not ASSERT,
// because ASSERT returns without a value and this lambda returns an HRESULT; hence the explicit
// guards and continues after a failed check.
TEST_F(ViewsOverFrameTest, TheTreeAndTheViewsComeFromTheDtmsLayoutsAndTheViewDataReachTheControlsByTag)
{
    m_frame.Thread().Run([&]() -> HRESULT {
        std::wstring layout;
        EXPECT_EQ(m_control->GetLayoutDescription(kOffline, layout), S_OK);
        // Starts as a failure, so a BuildScreens that leaves it untouched fails the check below.
        HRESULT built = E_FAIL;
        const std::vector<CFakeControl::Screen> screens = m_control->BuildScreens(kOffline, &built);
        EXPECT_EQ(built, S_OK);
        // With an empty list the loops over the screens would check nothing and still pass.
        EXPECT_GE(screens.size(), 3u);

        // A local of the lambda, so its windows are made on this thread and are gone again before
        // Run returns.
        Shell shell;
        shell.controller.LoadLayout(_bstr_t(layout.c_str()));
        std::size_t treeEntries = shell.navigation.entries.size();
        EXPECT_EQ(treeEntries, screens.size()) << "one tree item per navigation entry";
        for (const CFakeControl::Screen& screen : screens) {
            const HTREEITEM item = shell.navigation.FindByViewId(static_cast<int>(screen.viewId));
            EXPECT_NE(item, nullptr) << screen.viewId;
            if (item) {
                EXPECT_EQ(shell.navigation.labels[item], screen.label);
            }
        }

        // Counts the comparisons made, because the loop skips screens without a view, controls
        // without a tag and tags without an answer. The check at the end keeps all that skipping
        // from passing as success.
        int checkedTags = 0;
        for (const CFakeControl::Screen& screen : screens) {
            SCOPED_TRACE(screen.viewId);
            // The screen's own layout goes into the same controller that already took the tree's
            // layout; the view is looked up by its id afterwards.
            shell.controller.LoadLayout(_bstr_t(screen.layout.c_str()));
            IApplicationView* view = shell.controller.GetView(screen.viewId);
            if (!view) {
                // A screen whose menu builds nothing has no view of its own.
                continue;
            }
            shell.controller.ActivateView(screen.viewId);
            // The view data of the view's own control list, as the edit model asks for it.
            std::wstring viewData;
            EXPECT_EQ(m_control->GetViewDataForControls(kOffline, view->GetControlList().wstr(), viewData), S_OK);
            view->UpdateControlData(_bstr_t(viewData.c_str()));
            // Pictures are written only when the environment variable is set; the checks do not
            // depend on them.
            if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
                platform::RenderWindow(shell.top).WritePng(std::string(folder) + "/dtm-view-" +
                                                           std::to_string(screen.viewId) + ".png");
            const std::map<std::wstring, std::wstring> values = ValuesByTag(viewData);
            // A plain view is its own page. For a tabbed view the front page is replaced by the
            // current one, so controls on hidden tabs are not compared.
            IApplicationView* shown = PagesOf(view).empty() ? nullptr : PagesOf(view).front();
            if (auto* tabbed = dynamic_cast<CTabbedApplicationViewBase*>(view))
                shown = tabbed->GetTabControl().GetCurrentPage();
            for (FakeControl* control : shell.factory.made) {
                if (control->view != shown || control->tag.length() == 0)
                    continue;
                const auto found = values.find(control->tag.wstr());
                if (found == values.end())
                    continue;
                // Counted before the updates are looked at, so a control that got nothing is a
                // failure and not a skipped tag.
                ++checkedTags;
                if (control->updates.empty()) {
                    // The continue matters: back() on the empty list below would be undefined.
                    ADD_FAILURE() << "no control data for " << Narrow(control->tag);
                    continue;
                }
                EXPECT_NE(control->updates.back().find("tag=\"" + Narrow(control->tag) + "\""), std::string::npos);
                EXPECT_EQ(control->value.wstr(), found->second) << Narrow(control->tag);
                wchar_t text[128] = {};
                GetWindowTextW(control->boxWindow, text, 128);
                // A button's window text is not compared with the value, only its stored value
                // above is.
                if (control->kind != FdtControlKind::Button) {
                    EXPECT_EQ(std::wstring(text), found->second) << Narrow(control->tag);
                }
            }
        }
        // At least six comparisons must have been made over the screens together.
        EXPECT_GT(checkedTags, 5) << "the DTM's values reached the controls";
        return S_OK;
    });
}

} // namespace
