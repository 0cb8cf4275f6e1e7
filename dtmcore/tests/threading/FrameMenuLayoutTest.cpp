// The layouts of the DTM's menus as the controls of a frame fetch them: a core object of this
// process, adopted by the test frame, whose menu builder holds a tree of the test. The fake
// controls build their screens from the layouts, an edit of the offline control brings its
// navigation status, and a print request of a control reaches the frame as OnPrint.
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DTMCore.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/win32/Module.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

// The same text as frame_documents::kDeviceType, so a change of the device type has to be made in
// both places.
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
// With this user the menu behind the user mask stays hidden, and the online control gets five
// screens.
constexpr const wchar_t* kObserver =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"observer\"/></FDT>";
// The same tree gives this user six screens, because the masked menu 1005002 is added.
constexpr const wchar_t* kAdministrator = L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation "
                                          L"userLevel=\"maintenance\" administrator=\"1\"/></FDT>";
constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr const wchar_t* kOfflineControl = L"PELTOOffline.UICtrl";
// The kind passed in every layout call, also for the online control. The fixture never calls
// SetCommunication.
constexpr LONG kOffline = 1;
constexpr LONG kNavigationStatus = 131;

// The DTM's core object, created in this process from the installed DTM's folder.
class FrameMenuLayoutTest : public ::testing::Test {
protected:
    // Each test calls this first, in place of a SetUp, because the user differs between tests. The
    // steps build on each other: the core object is loaded and adopted, the frame initialises and
    // configures it, the tree is filled in, and only then do the controls open and find their
    // layouts.
    void Start(const wchar_t* user)
    {
        m_library = LoadLibraryW(m_frame.Installation().InstalledDtm().wstring().c_str());
        ASSERT_NE(m_library, nullptr);
        ASSERT_EQ(m_frame.Thread().Run([&] {
            // The extra reference keeps the object alive while it loads. On success QueryInterface
            // gives m_dtm a reference of its own, and the Release below then drops only the
            // temporary one.
            auto* object = new CDTMCore();
            IUnknown* inner = object->InnerUnknown();
            inner->AddRef();
            m_core = &object->Core();
            const bool loaded = m_core->LoadDTMInformation(m_library, nullptr);
            if (loaded)
                inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_dtm));
            inner->Release();
            return loaded ? S_OK : E_FAIL;
        }),
                  S_OK);
        ASSERT_EQ(m_frame.AdoptDtm(m_dtm), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(user), &result); }), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        m_frame.Thread().Run([&] {
            // The cast to a reference throws std::bad_cast if the UI service is not a menu
            // builder, so a wrong service cannot go on as a null pointer.
            BuildTree(dynamic_cast<IMenuBuilder&>(*m_core->GetDeviceModel()->GetUIService()));
            static const wchar_t* const texts[][2] = {
                {L"m_basic", L"Basic setup"},    {L"m_service", L"Service"}, {L"m_pages", L"Pages"},
                {L"p_first", L"First"},          {L"p_second", L"Second"},   {L"cap_id", L"Identification"},
                {L"m_offline", L"Offline data"}, {L"m_entries", L"Entries"}, {L"m_caption", L"Caption"},
                {L"m_nothing", L"Nothing"},
            };
            // The tree names its labels in braces and the layouts show these texts instead:
            // {m_basic} in BuildTree becomes the label Basic setup in the expected documents. A
            // new label in the tree needs an entry here.
            for (const auto& text : texts)
                GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
            return S_OK;
        });
        VARIANT_BOOL registered = VARIANT_FALSE;
        ASSERT_EQ(m_frame.OpenControl(kOnlineControl, L"<call/>", &m_online.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
        ASSERT_EQ(m_frame.OpenControl(kOfflineControl, L"<call/>", &m_offline.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
    }
    void TearDown() override
    {
        // The controls go first, then the test's own reference to the DTM, all on the frame's
        // thread. The frame lets go of the DTM afterwards, and the library is freed last because
        // the core object was loaded with its handle.
        m_frame.Thread().Run([this] {
            m_online.Release();
            m_offline.Release();
            m_dtm.Release();
            return S_OK;
        });
        m_frame.ReleaseDtm();
        // Null when LoadLibraryW failed, as Start then stops before anything else is created.
        if (m_library)
            FreeLibrary(m_library);
    }

    // Fills two layouts, one for each control. Entries go into the menu or page begun last, so
    // every begin needs its end in the right order. The expected documents of the tests spell out
    // this tree, so a change here has to be repeated there.
    static void BuildTree(IMenuBuilder& menus)
    {
        menus.BeginLayout(kOnlineControl, false);
        menus.BeginMenu(1005001, L"Online menu: basic", L"{m_basic}", true, -1);
        menus.AddCaption(L"{cap_id}", true);
        menus.AddParameter(511, true, false, true, -1, -1, false);
        // The entry after this call starts a row: the parameter above has newRow 0 in the expected
        // layout, the static text below has newRow 1.
        menus.NewRow();
        menus.AddStaticText(L"{cap_id}", true);
        menus.BeginMenu(1005002, L"Online menu: service", L"{m_service}", true, -1);
        // Limits the menu to certain users. The observer's screens go from 1005001 straight to
        // 1005003, while the administrator gets 1005002 between them.
        menus.AddUserMask(32);
        menus.AddCaption(L"{cap_id}", true);
        // Closes the nested service menu; the next EndMenu closes the basic menu around it.
        menus.EndMenu();
        menus.EndMenu();
        menus.BeginTabContainer(1005003, L"Online menu: pages", L"{m_pages}", true, -1);
        menus.BeginTabPage(1005004, L"Online menu: first", L"{p_first}", true, -1);
        // With these flags the control is written with enabled 0 and without the autoSize and
        // stringLength that the same parameter has in the basic menu.
        menus.AddParameter(511, true, true, false, -1, -1, false);
        menus.EndTabPage();
        // This page has no entries and is begun with false where the first page has true. The
        // expected container holds only the first page.
        menus.BeginTabPage(1005005, L"Online menu: second", L"{p_second}", false, -1);
        menus.EndTabPage();
        // A tab container is closed with EndMenu like a menu; only its pages have an end call of
        // their own.
        menus.EndMenu();

        // Every entry that does not depend on a parameter's definition, and the device picture.
        menus.BeginMenu(1005006, L"Online menu: entries", L"{m_entries}", true, -1);
        // Size 2 comes out as captionSize Big. The id 1006011 does not appear in the expected
        // layout, unlike the ids of the next three entries.
        menus.AddCaptionWithId(1006011, L"{cap_id}", 2, true);
        menus.AddTwoColumnCaption(1006012, L"{cap_id}", 0, true);
        menus.AddStaticTextWithId(1006014, L"{cap_id}", true);
        menus.AddStaticEdit(1006015, L"", true);
        // This path appears in the layout just as given, while the device picture's path is
        // expected with the module folder in front.
        menus.AddImage(L"Images\\flag.png");
        menus.NextColumn();
        // Nobody registers this method, so it is left out. The column step before it is not lost:
        // the float bar behind it stands in column 1.
        menus.AddMethod(L"meth_not_registered", true);
        menus.AddFloatBar(536, true, true, false);
        menus.NewRow();
        // Leaves no control in the layout. The dialog behind it is back in column 0 after the
        // NewRow, but with newRow 0.
        menus.AddHiddenParameter(511, true, false, false, -1, -1, false);
        menus.AddCustomDialog(700);
        menus.EndMenu();
        // A view with nothing but a caption gets the device picture behind the caption, in the
        // same row.
        menus.BeginMenu(1005007, L"Online menu: caption", L"{m_caption}", true, -1);
        menus.AddCaption(L"{cap_id}", true);
        menus.EndMenu();
        // An empty menu still has a navigation entry and a screen. Its only control is the device
        // picture, which then starts the row with newRow 1.
        menus.BeginMenu(1005008, L"Online menu: nothing", L"{m_nothing}", true, -1);
        menus.EndMenu();

        // The flag shows in the navigation area: this layout is expected with hide 1, the online
        // layout, begun with false, with hide 0.
        menus.BeginLayout(kOfflineControl, true);
        menus.BeginMenu(1005101, L"Offline menu: data", L"{m_offline}", true, -1);
        menus.AddParameter(511, true, false, false, -1, -1, false);
        menus.EndMenu();
    }
    // The result starts as E_FAIL, so a build that never sets it counts as failed. It is checked
    // after Run has returned, on the test's thread.
    std::vector<CFakeControl::Screen> Screens(CFakeControl& control, LONG uiKind)
    {
        std::vector<CFakeControl::Screen> screens;
        HRESULT result = E_FAIL;
        m_frame.Thread().Run([&] {
            screens = control.BuildScreens(uiKind, &result);
            return S_OK;
        });
        EXPECT_EQ(result, S_OK);
        return screens;
    }
    // Does not check the HRESULT; a caller that compares the text sees a failed fetch as a
    // mismatch.
    std::wstring Layout(CFakeControl& control)
    {
        std::wstring layout;
        m_frame.Thread().Run([&] { return control.GetLayoutDescription(kOffline, layout); });
        return layout;
    }

    // Declared first and so destroyed last, after the pointers to the controls and the DTM.
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    HMODULE m_library = nullptr;
    // Holds no reference; the object is kept alive by m_dtm and by the frame that adopted it.
    CDTMCoreImpl* m_core = nullptr;
    CComPtr<IUnknown> m_dtm;
    CComPtr<CFakeControl> m_online;
    CComPtr<CFakeControl> m_offline;
};

// The folder of the framework's code, against which the DTM's pictures are resolved.
std::wstring ModuleFolder()
{
    // The result has to end with a separator, because the expected picture path appends the Images
    // folder directly.
    return GetModuleFolderPath(GetFrameworkModule()).wstr();
}

// Ends inside the open NavigationArea tag. The layout of a whole control goes on with a closing
// bracket and the entries, the layout of a single view closes the tag at once.
const std::wstring kHead = L"<UILayoutDescription progId=\"ZELK_HART_PELTO_Online.UICtrl\"><NavigationArea hide=\"0\"";
// Leaves ApplicationArea open, so that the controls of a view can follow the empty view 0.
const std::wstring kArea = L"<ApplicationArea enableIconTooltip=\"1\"><GenericView viewId=\"0\" "
                           L"layoutManager=\"SingleColumnLayout\"/>";

} // namespace

TEST_F(FrameMenuLayoutTest, AnObserversControlBuildsItsScreensFromTheLayouts)
{
    Start(kObserver);
    // The navigation lists the five root menus of the online layout in the order BuildTree adds
    // them. The service menu, which is nested and masked, has no entry.
    EXPECT_EQ(Layout(*m_online),
              kHead +
                  L"><Entry label=\"Basic setup\" assignedApplicationViewId=\"1005001\" tag=\"RootItem\" "
                  L"dataStatus=\"0\" semanticError=\"\"/><Entry label=\"Pages\" assignedApplicationViewId=\"1005003\" "
                  L"tag=\"RootItem\" dataStatus=\"0\" semanticError=\"\"/><Entry label=\"Entries\" "
                  L"assignedApplicationViewId=\"1005006\" tag=\"RootItem\" dataStatus=\"0\" semanticError=\"\"/>"
                  L"<Entry label=\"Caption\" assignedApplicationViewId=\"1005007\" tag=\"RootItem\" "
                  L"dataStatus=\"0\" semanticError=\"\"/><Entry label=\"Nothing\" "
                  L"assignedApplicationViewId=\"1005008\" tag=\"RootItem\" dataStatus=\"0\" semanticError=\"\"/>"
                  L"</NavigationArea>" +
                  kArea + L"</ApplicationArea></UILayoutDescription>");
    const std::vector<CFakeControl::Screen> screens = Screens(*m_online, kOffline);
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_EQ(screens[0].viewId, 1005001);
    EXPECT_EQ(screens[0].label, L"Basic setup");
    EXPECT_EQ(
        screens[0].layout,
        kHead + L"/>" + kArea +
            L"<GenericView viewId=\"1005001\" label=\"Basic setup\" layoutManager=\"MultiColumnLayout\" "
            L"verticalDivider=\"1\"><FdtCaptionControl label=\"Identification\"><Location newRow=\"1\" "
            L"column=\"0\"/></FdtCaptionControl><FdtPackedAsciiControl tag=\"511\" autoIncreaseLabelHeight=\"1\" "
            L"autoSize=\"1\" stringLength=\"16\" parameterAlignment=\"0\" showInstanceDatasetIcon=\"0\"><Location "
            L"newRow=\"0\" column=\"0\"/></FdtPackedAsciiControl><FdtStaticTextControl label=\"Identification\">"
            L"<Location newRow=\"1\" column=\"0\"/></FdtStaticTextControl></GenericView></ApplicationArea>"
            L"</UILayoutDescription>");
    // Only the beginning is compared: the data must start with parameter 511, the one parameter in
    // this view.
    EXPECT_EQ(screens[0].viewData.rfind(L"<ViewData><ControlData tag=\"511\" name=\"descriptor\"", 0), 0u)
        << screens[0].viewData;
    EXPECT_EQ(screens[1].viewId, 1005003);
    EXPECT_EQ(screens[1].layout,
              kHead + L"/>" + kArea +
                  L"<TabbedContainer viewId=\"1005003\"><GenericView viewId=\"1005004\" label=\"First\" "
                  L"layoutManager=\"MultiColumnLayout\" verticalDivider=\"1\"><FdtPackedAsciiControl tag=\"511\" "
                  L"autoIncreaseLabelHeight=\"1\" parameterAlignment=\"0\" enabled=\"0\" showInstanceDatasetIcon=\"0\">"
                  L"<Location newRow=\"1\" column=\"0\"/></FdtPackedAsciiControl></GenericView></TabbedContainer>"
                  L"</ApplicationArea></UILayoutDescription>");
    EXPECT_EQ(screens[1].viewData, L"<ViewData/>") << "the controls of tab pages are asked for by their own views";

    const std::wstring location = L"<Location newRow=\"0\" column=\"0\"/>";
    const std::wstring picture =
        L"<FdtImageControl imagePath=\"" + ModuleFolder() + L"Images\\PeltoDeviceLarge.png\" tag=\"\">";
    // Follows the entries of menu 1005006 in order. The two column steps can be read from it:
    // column 1 for the float bar after NextColumn, and column 0 again for the dialog after NewRow.
    EXPECT_EQ(
        screens[2].layout,
        kHead + L"/>" + kArea +
            L"<GenericView viewId=\"1005006\" label=\"Entries\" layoutManager=\"MultiColumnLayout\" "
            L"verticalDivider=\"1\"><FdtCaptionControl label=\"Identification\" captionSize=\"Big\"><Location "
            L"newRow=\"1\" column=\"0\"/></FdtCaptionControl><FdtCaptionControlTwoColumns label=\"Identification\" "
            L"MyControlId=\"1006012\"><Location newRow=\"0\" column=\"0\" columnSpan=\"2\"/>"
            L"</FdtCaptionControlTwoColumns><FdtStaticTextControl label=\"Identification\" controlId=\"1006014\">" +
            location + L"</FdtStaticTextControl><FdtStaticEditControl label=\"\" controlId=\"1006015\">" + location +
            L"</FdtStaticEditControl><FdtImageControl imagePath=\"Images\\flag.png\" tag=\"\">" + location +
            L"</FdtImageControl><FdtFloatBarControl tag=\"536\" horizontalBar=\"1\" showInstanceDatasetIcon=\"0\">"
            L"<Location newRow=\"0\" column=\"1\"/></FdtFloatBarControl><FdtCustomDialogControl tag=\"700\">" +
            location + L"</FdtCustomDialogControl></GenericView></ApplicationArea></UILayoutDescription>")
        << "the method that no one registered is left out, the rest of the view stands";
    EXPECT_EQ(screens[3].layout,
              kHead + L"/>" + kArea +
                  L"<GenericView viewId=\"1005007\" label=\"Caption\" layoutManager=\"MultiColumnLayout\" "
                  L"verticalDivider=\"1\"><FdtCaptionControl label=\"Identification\"><Location newRow=\"1\" "
                  L"column=\"0\"/></FdtCaptionControl>" +
                  picture + location + L"</FdtImageControl></GenericView></ApplicationArea></UILayoutDescription>");
    EXPECT_EQ(screens[4].layout, kHead + L"/>" + kArea +
                                     L"<GenericView viewId=\"1005008\" label=\"Nothing\" "
                                     L"layoutManager=\"MultiColumnLayout\" verticalDivider=\"1\">" +
                                     picture +
                                     L"<Location newRow=\"1\" column=\"0\"/></FdtImageControl></GenericView>"
                                     L"</ApplicationArea></UILayoutDescription>");
}

// BuildTree begins no layout for the observe control, so both requests are answered with a general
// document that has no progId and an empty navigation area.
TEST_F(FrameMenuLayoutTest, AControlWithoutLayoutGetsTheTemplate)
{
    Start(kObserver);
    CComPtr<CFakeControl> observe;
    VARIANT_BOOL registered = VARIANT_FALSE;
    ASSERT_EQ(m_frame.OpenControl(L"ZELK_HART_PELTO_Observe.UICtrl", L"<call/>", &observe.p, &registered), S_OK);
    std::wstring layout;
    std::wstring menu;
    m_frame.Thread().Run([&] {
        observe->GetLayoutDescription(kOffline, layout);
        // View 1005001 exists, but in the online control's layout. The observe control gets the
        // template for it and not the other control's menu.
        const HRESULT hr = observe->GetMenuLayoutDescription(kOffline, 1005001, menu);
        // Released here because this control is a local of the test, which TearDown does not
        // reach, and it has to go on the frame's thread.
        observe.Release();
        return hr;
    });
    EXPECT_EQ(layout, L"<UILayoutDescription><NavigationArea/>" + kArea + L"</ApplicationArea></UILayoutDescription>");
    // The two templates differ in their quotes and in a tab character, and both are compared
    // character by character.
    EXPECT_EQ(menu, L"<UILayoutDescription><NavigationArea/><ApplicationArea enableIconTooltip='1'>\t<GenericView "
                    L"viewId='0' layoutManager='SingleColumnLayout'/></ApplicationArea></UILayoutDescription>");
}

TEST_F(FrameMenuLayoutTest, AnAdministratorSeesTheMenusOfTheAdministrators)
{
    Start(kAdministrator);
    const std::vector<CFakeControl::Screen> screens = Screens(*m_online, kOffline);
    ASSERT_EQ(screens.size(), 6u);
    // The nested menu follows its parent directly, and its path names that parent, 1005001.
    EXPECT_EQ(screens[1].viewId, 1005002);
    EXPECT_EQ(screens[1].path, std::vector<LONG>{1005001});
    EXPECT_NE(screens[1].layout.find(L"<GenericView viewId=\"1005002\" label=\"Service\""), std::wstring::npos);
    std::wstring other;
    m_frame.Thread().Run([&] { return m_offline->GetLayoutDescription(kOffline, other); });
    EXPECT_EQ(other.rfind(L"<UILayoutDescription progId=\"PELTOOffline.UICtrl\"><NavigationArea hide=\"1\">", 0), 0u)
        << other;
}

TEST_F(FrameMenuLayoutTest, AnEditOfTheOfflineControlSendsItsNavigationStatus)
{
    Start(kObserver);
    Layout(*m_offline);
    // Cleared after the layout was fetched, so that the search below sees only what the edit
    // brings about.
    m_frame.Recorder().Clear();
    // The preset text proves that the call wrote the error: an empty string afterwards can only
    // come from the call.
    std::wstring error = L"untouched";
    m_frame.Thread().Run([&] { return m_offline->SetEngineeringValue(kOffline, 511, L"TANK 9", error); });
    EXPECT_EQ(error, L"");
    // 1005101 is the offline menu that holds the edited parameter 511.
    const std::wstring status = L"<UILayoutDescription><NavigationArea><ApplicationView viewID=\"1005101\" "
                                L"state=\"3\" semanticError=\"\"/></NavigationArea></UILayoutDescription>";
    // The notification comes through the UI manager's thread.
    EXPECT_TRUE(m_frame.WaitForNotification(std::to_wstring(kNavigationStatus), status)) << m_frame.Recorder().Format();
}

TEST_F(FrameMenuLayoutTest, APrintRequestOfAControlReachesTheFrameForAPrintableFunctionOnly)
{
    Start(kObserver);
    // SetItem must succeed and report done for every request, also for the function that cannot be
    // printed. A refusal therefore shows only in the missing OnPrint.
    auto request = [&](const wchar_t* item, const wchar_t* value) {
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDTMBaseServices>([&](IDTMBaseServices* services) {
            return services->SetItem(_bstr_t(item), _variant_t(value), &done);
        }),
                  S_OK);
        EXPECT_EQ(done, VARIANT_TRUE) << item;
    };
    m_frame.Recorder().Clear();
    request(L"PrintRequest", L"14");
    EXPECT_TRUE(m_frame.Recorder().CallsOf(L"IDtmEvents::OnPrint").empty()) << "function 14 is not printable";
    request(L"PrintRequest", L"3");
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPrint", 1, 5000));
    const std::vector<FrameCall> prints = m_frame.Recorder().CallsOf(L"IDtmEvents::OnPrint");
    // Exactly one print also rules out a late one for function 14, which the check right after
    // that request could have missed.
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_NE(prints[0].arguments.at(1).find(L"func:functionId=\"3\""), std::wstring::npos) << prints[0].arguments[1];
    request(L"PrintRequestDataSet", L"");
    // The recorder was not cleared in between, so the count of 2 is the print of function 3 plus
    // this one.
    EXPECT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPrint", 2, 5000))
        << "the data set prints through function 3";
}
