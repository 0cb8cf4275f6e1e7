// The layout descriptions of a menu tree of the tests: the navigation for an observer and an
// administrator, the view of every menu with its control elements and their places, the device
// picture, and what is left out (and logged) when a control or a menu cannot be written.
#include "DeviceModel/parameters/FloatParameter.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/tests/MenuTestSupport.h"
#include "dtmframework/documents/UserInfo.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace menu_test;

namespace {

// Raw text of the template, with single quotes and a tab between the elements. A menu view request
// that finds no menu returns exactly this text, so a comparison shows that it was not parsed and
// written again.
constexpr const wchar_t* kTemplate =
    L"<UILayoutDescription><NavigationArea/><ApplicationArea enableIconTooltip='1'>\t<GenericView viewId='0' "
    L"layoutManager='SingleColumnLayout'/></ApplicationArea></UILayoutDescription>";
// The same template after a pass through the XML document: double quotes, and the tab is gone. The
// layout request returns this form for an unknown control, while the menu view request returns the
// raw one.
constexpr const wchar_t* kTranslatedTemplate =
    L"<UILayoutDescription><NavigationArea/><ApplicationArea enableIconTooltip=\"1\"><GenericView viewId=\"0\" "
    L"layoutManager=\"SingleColumnLayout\"/></ApplicationArea></UILayoutDescription>";
constexpr const wchar_t* kProgId = MenuFixture::kProgId;

// A float whose check fails by throwing.
class ThrowingCheckParameter : public CFloatParameter {
public:
    // The failure comes only when the value is checked, so a menu with this parameter can be built
    // without trouble and fails later, when the layout is written.
    ThrowingCheckParameter(LONG id, IVirtualMemory* dataSet) : CFloatParameter(id, L"throwing", dataSet) {}
    bool ValidateWithMessage(_bstr_t&) override { throw std::runtime_error("the check cannot run"); }
};

// Makes a user from the attributes of its UserInformation element. The text is pasted into the
// start tag as it is, so it must be complete attributes in single quotes, such as
// userLevel='observer'.
std::unique_ptr<CUserInfo> User(const wchar_t* attributes)
{
    // The document below names its schema through an x-schema namespace, so the schemas are added
    // to the loader before the text is parsed.
    GetXMLLoader()->AddSchemasFromFolder(
        _bstr_t((std::filesystem::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").wstring().c_str()),
        false);
    auto user = std::make_unique<CUserInfo>();
    user->LoadFromXML(_bstr_t((std::wstring(L"<FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation ") +
                               attributes + L"/></FDT>")
                                  .c_str()));
    return user;
}

// The tree of the tests, as generated menus build theirs.
void BuildTree(IMenuBuilder& menus)
{
    // The builder keeps track of what is open: menus go into the layout begun last, and entries go
    // into the menu begun last. Each Begin call therefore needs its End call at the right place,
    // and the order of the calls is the order in the tree.
    menus.BeginLayout(kProgId, false);

    // A help id of -1 stands for none. The two menus begun before this one ends become its sub
    // menus.
    menus.BeginMenu(1005001, L"Online menu: device", L"{m_device}", true, -1);
    menus.AddCaption(L"{cap_identity}", true);
    menus.AddParameter(kDescriptor, true, false, true, -1, -1, false);
    menus.AddParameter(kLongTag, true, true, false, 12, 150, true);
    menus.AddParameter(kPin, true, false, false, -1, -1, false);
    // The 40 is the help id and comes out as helpContextId="40" in the view; views of menus with
    // -1 have no such attribute.
    menus.BeginMenu(1005002, L"Online menu: identity", L"{m_identity}", true, 40);
    menus.AddParameter(kUnits, true, false, false, -1, -1, false);
    menus.EndMenu();
    // The false keeps the menu out of the navigation, but its view can still be requested by id.
    menus.BeginMenu(1005003, L"Online menu: hidden", L"{m_hidden}", false, -1);
    menus.AddParameter(kMode, true, false, false, -1, -1, false);
    menus.EndMenu();
    menus.EndMenu();

    menus.BeginMenu(1005010, L"Online menu: service", L"{m_admin}", true, -1);
    // The mask applies to the menu that is open, so this call has to stand between BeginMenu and
    // EndMenu. A user without the administrator bit gets the plain template for this menu.
    menus.AddUserMask(USER_LEVEL_ADMINISTRATOR);
    menus.AddParameter(kSetpoint, true, false, false, -1, -1, false);
    menus.EndMenu();

    // The container is closed with EndMenu, while its pages have an end call of their own. The
    // second page is begun as not visible, so the view covers both kinds of page.
    menus.BeginTabContainer(1005020, L"Online menu: tabs", L"{m_tabs}", true, -1);
    menus.BeginTabPage(1005021, L"Online menu: page one", L"{p_one}", true, -1);
    menus.AddParameter(kPressure, true, false, false, -1, -1, false);
    menus.EndTabPage();
    menus.BeginTabPage(1005022, L"Online menu: page two", L"{p_two}", false, -1);
    menus.AddParameter(kUpperRange, true, false, false, -1, -1, false);
    menus.EndTabPage();
    menus.EndMenu();

    // This menu and the next hold no parameter or method. Both views get the device picture, which
    // shows that a caption alone does not count as content.
    menus.BeginMenu(1005030, L"Online menu: caption only", L"{m_caption_only}", true, -1);
    menus.AddCaption(L"{cap_identity}", true);
    menus.EndMenu();
    menus.BeginMenu(1005031, L"Online menu: empty", L"{m_empty}", true, -1);
    menus.EndMenu();

    // One menu with the different kinds of entries, compared as a whole with its golden file.
    // Entries added "WithId" bring their own id, from 1006010 on.
    menus.BeginMenu(1005040, L"Online menu: entries", L"{m_entries}", true, -1);
    menus.AddParameter(kUpperRange, true, false, false, -1, -1, false);
    menus.AddMethod(L"meth_zero", true);
    menus.AddMethodWithId(1006010, L"meth_text", true, true);
    menus.AddCaption(L"{cap_identity}", true);
    menus.AddCaptionWithId(1006011, L"{cap_big}", 2, true);
    menus.AddTwoColumnCaption(1006012, L"{cap_two}", 0, true);
    menus.AddTwoColumnCaptionWithSpan(1006013, L"{cap_two}", 3, 2, true);
    menus.AddStaticText(L"{txt_note}", true);
    menus.AddStaticTextWithId(1006014, L"{txt_note}", true);
    menus.AddStaticEdit(1006015, L"", true);
    // The path has a single entry with index 0, which selects an element of the reference array.
    // Index 5 is used further down for an element that does not exist.
    menus.AddReferencedParameter(kReference, IndexPath{IndexPathEntry(0, false)}, true, true, false);
    menus.AddImage(L"Images\\flag.png");
    menus.AddFloatBar(kUpperRange, true, true, false);
    menus.NextColumn();
    menus.NewRow();
    menus.AddCustomDialog(700);
    menus.AddHiddenParameter(kDescriptor, true, false, false, -1, -1, false);
    menus.AddCaption(L"{cap_big}", false);
    menus.AddParameter(kPicture, true, false, false, -1, -1, false);
    menus.EndMenu();

    menus.BeginMenu(1005050, L"Online menu: rows", L"{m_rows}", true, -1);
    menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
    // Two column steps in a row without an entry between them leave a column unused, so the place
    // of the next parameter depends on both calls being counted.
    menus.NextColumn();
    menus.NextColumn();
    menus.AddParameter(kLongTag, true, false, false, -1, -1, false);
    menus.NewRow();
    // A hidden parameter stands first in the new row, so the view shows how the places of the
    // entries after it are worked out.
    menus.AddHiddenParameter(kPin, true, false, false, -1, -1, false);
    menus.AddParameter(kUnits, true, false, false, -1, -1, false);
    menus.NewRow();
    menus.AddParameter(kFlag, true, false, false, -1, -1, false);
    menus.AddParameter(kDate, true, false, false, -1, -1, false);
    menus.EndMenu();

    menus.BeginMenu(1005060, L"Online menu: methods", L"{m_methods}", true, -1);
    // Names that cause trouble stand between names that work, so a builder that stopped at the
    // first failure would lose the buttons after it. The view's own test expects exactly one log
    // record for the five names.
    for (const wchar_t* method : {L"meth_zero", L"meth_unknown", L"meth_icon", L"meth_gone", L"meth_text"})
        menus.AddMethod(method, true);
    menus.EndMenu();

    // Several parameters appear twice with a different flag, because the control written for a
    // parameter depends on the flags of the entry as well as on its type. The golden file holds
    // the outcome for each combination.
    menus.BeginMenu(1005070, L"Online menu: rules", L"{m_rules}", true, -1);
    menus.AddParameter(kPressure, true, false, false, -1, -1, false);
    menus.AddGaugeParameter(kPressure, true, false, false, -1, -1, false);
    menus.AddParameter(kSetpoint, true, false, false, -1, -1, false);
    menus.AddParameter(kSetpoint, true, true, false, -1, -1, false);
    menus.AddParameter(kUpperRange, true, false, false, 7, 90, false);
    menus.AddParameter(kMode, true, false, false, -1, -1, false);
    menus.AddParameter(kMode, true, true, false, -1, -1, false);
    menus.AddParameter(kUnits, true, false, false, -1, -1, false);
    menus.AddParameter(kStyle, true, false, false, -1, -1, false);
    menus.AddParameter(kWriteProtect, true, false, false, -1, -1, false);
    menus.AddParameter(kVariableCode, true, false, false, -1, -1, false);
    menus.AddParameter(kVariableCode, true, true, false, -1, -1, false);
    // Two single bits and then the whole of the same parameter, so the entries have to stay apart
    // although they share one id.
    menus.AddParameterBit(kStatus, 1, true, false, false, -1, -1, false);
    menus.AddParameterBit(kStatus, 3, true, false, false, -1, -1, false);
    menus.AddParameter(kStatus, true, false, false, -1, -1, false);
    menus.AddParameter(kStandardStatus, true, false, false, -1, -1, false);
    menus.AddParameterBitWithId(1006020, kConfiguration, 2, true, false, false, -1, -1, false);
    menus.AddParameter(kDate, true, true, false, -1, -1, false);
    menus.AddParameter(kDate, true, false, false, -1, -1, false);
    menus.AddParameter(kTime, true, false, false, -1, -1, false);
    menus.AddParameter(kFlag, true, false, false, -1, -1, false);
    menus.AddParameter(kCounter, true, false, false, -1, -1, false);
    // No parameter has this id. It stands last, after the entries that do resolve.
    menus.AddParameter(4711, true, false, false, -1, -1, false);
    menus.EndMenu();
}

class MenuLayoutTest : public ::testing::Test {
protected:
    MenuLayoutTest()
    {
        // Values the checks accept, so that every menu is in order.
        for (IVirtualMemory* dataSet : {static_cast<IVirtualMemory*>(&m_fixture.sets.online),
                                        static_cast<IVirtualMemory*>(&m_fixture.sets.offline)})
            for (const auto& [id, value] : {std::pair<LONG, const wchar_t*>{kUnits, L"7"},
                                            {kMode, L"0"},
                                            {kStyle, L"0"},
                                            {kWriteProtect, L"0"}}) {
                _bstr_t message;
                // The value goes in as text, the way a user would enter it, and has to be
                // accepted. A value refused here would change the state of the menus and with it
                // the expected views.
                EXPECT_TRUE(dataSet->GetPrimitiveParameter(id)->SetFromEngineeringValue(value, message));
            }
        // The tree is built before the two logs are cleared, so the tests see only the records of
        // their own requests. One log belongs to the services of the fixture, the other is the
        // capturing logger.
        BuildTree(m_menus);
        m_fixture.sets.services.logger.records.clear();
        m_logger.Clear();
    }
    // Data set 1 is the offline one: tests that change a parameter for this helper change it in
    // sets.offline.
    std::wstring View(LONG menuId, CUserInfo* user = nullptr)
    {
        return m_menus.GetMenuLayoutDescription(user, kProgId, 1, menuId).wstr();
    }
    // Looks for the exact text at any position. The records are held in a local first, so that
    // both ends of the search belong to the same container.
    bool Logged(const std::wstring& message) const
    {
        const auto records = m_logger.Records();
        return std::any_of(records.begin(), records.end(),
                           [&](const Testing::LogRecord& record) { return record.message == message; });
    }

    // Declared before the fixture, so it is in place while the fixture is constructed and is still
    // there while it is destroyed.
    Testing::ScopedCapturingLogger m_logger;
    MenuFixture m_fixture;
    // A reference into the fixture, so it must be declared after it; members are initialised in
    // the order of their declaration.
    CMenuBuilder& m_menus = *m_fixture.builder;
};

} // namespace

TEST_F(MenuLayoutTest, TheNavigationShowsTheMenusOfTheUsersLevel)
{
    std::unique_ptr<CUserInfo> observer = User(L"userLevel='observer'");
    EXPECT_EQ(m_menus.GetLayoutDescription(observer.get(), kProgId, 1).wstr(),
              Golden("layouts/navigation_observer.xml"));
    // The layout request stores the mask of its user: a single bit, 1, for the observer.
    EXPECT_EQ(m_menus.GetUserMask(), 1u);
    std::unique_ptr<CUserInfo> administrator = User(L"userLevel='maintenance' administrator='1'");
    EXPECT_EQ(m_menus.GetLayoutDescription(administrator.get(), kProgId, 1).wstr(),
              Golden("layouts/navigation_administrator.xml"));
    // 36 is 32 + 4, so two bits are set: this user has the maintenance level and the administrator
    // flag as well.
    EXPECT_EQ(m_menus.GetUserMask(), 36u) << "kept for the status document";
    // A menu view follows the mask of its own request and does not change the kept one.
    EXPECT_EQ(View(1005010, observer.get()), kTemplate);
    // The same request with the other user gives the real view, so it is the mask that decides and
    // not the menu id.
    EXPECT_NE(View(1005010, administrator.get()).find(L"<GenericView viewId=\"1005010\""), std::wstring::npos);
    EXPECT_EQ(m_menus.GetUserMask(), 36u);
}

TEST_F(MenuLayoutTest, EveryMenuHasItsView)
{
    // Whole texts are compared, so a change in the order of attributes or controls fails here too.
    // No user is passed with these requests.
    const std::pair<LONG, const char*> views[] = {
        {1005001, "layouts/view_device.xml"},  {1005020, "layouts/view_tabs.xml"},
        {1005040, "layouts/view_entries.xml"}, {1005050, "layouts/view_rows.xml"},
        {1005060, "layouts/view_methods.xml"}, {1005070, "layouts/view_rules.xml"},
    };
    for (const auto& [menu, golden] : views)
        EXPECT_EQ(View(menu), Golden(golden)) << menu;
}

TEST_F(MenuLayoutTest, SmallViewsOfSubMenusHiddenMenusAndTheDevicePicture)
{
    // The parts that the expected views share. The template's placeholder with viewId 0 stays in
    // place, and the requested view is added behind it.
    const std::wstring head = L"<UILayoutDescription progId=\"ZelkTest.UICtrl\"><NavigationArea hide=\"0\"/>"
                              L"<ApplicationArea enableIconTooltip=\"1\"><GenericView viewId=\"0\" "
                              L"layoutManager=\"SingleColumnLayout\"/>";
    const std::wstring tail = L"</ApplicationArea></UILayoutDescription>";
    // Only the start tag: the Location inside differs from case to case, so each case adds it
    // together with the end tag.
    const std::wstring picture = L"<FdtImageControl imagePath=\"/opt/zelk/pictures/pelto_large.png\" tag=\"\">";
    struct Case {
        LONG menu;
        std::wstring view;
    };
    // The first control of a view starts a row. In 1005030 the caption takes newRow="1" and the
    // picture after it gets "0"; in 1005031 the picture comes first and gets "1" itself. The id
    // 999999 is not begun in BuildTree and still gets a view with an empty label and the picture,
    // unlike 4711, which gets the template.
    const Case cases[] = {
        {1005002, L"<GenericView viewId=\"1005002\" label=\"Identity\" layoutManager=\"MultiColumnLayout\" "
                  L"verticalDivider=\"1\" helpContextId=\"40\"><FdtCustomComboBoxControl tag=\"120\" "
                  L"autoIncreaseLabelHeight=\"1\" parameterAlignment=\"0\" showInstanceDatasetIcon=\"0\"><Location "
                  L"newRow=\"1\" column=\"0\"/></FdtCustomComboBoxControl></GenericView>"},
        // Not in the navigation, but its view is there for whoever asks (a method's dialog step).
        {1005003, L"<GenericView viewId=\"1005003\" label=\"Hidden\" layoutManager=\"MultiColumnLayout\" "
                  L"verticalDivider=\"1\"><FdtOptionControl tag=\"121\" enabled=\"1\" showInstanceDatasetIcon=\"0\" "
                  L"horizontal=\"1\" itemsEachLine=\"2\"><ChoiceCollection><Choice caption=\"Off\" tag=\"0\"/><Choice "
                  L"caption=\"On\" tag=\"1\"/></ChoiceCollection><Location newRow=\"1\" column=\"0\"/>"
                  L"</FdtOptionControl></GenericView>"},
        {1005030, L"<GenericView viewId=\"1005030\" label=\"Caption only\" layoutManager=\"MultiColumnLayout\" "
                  L"verticalDivider=\"1\"><FdtCaptionControl label=\"Identification\"><Location newRow=\"1\" "
                  L"column=\"0\"/></FdtCaptionControl>" +
                      picture + L"<Location newRow=\"0\" column=\"0\"/></FdtImageControl></GenericView>"},
        {1005031, L"<GenericView viewId=\"1005031\" label=\"Empty\" layoutManager=\"MultiColumnLayout\" "
                  L"verticalDivider=\"1\">" +
                      picture + L"<Location newRow=\"1\" column=\"0\"/></FdtImageControl></GenericView>"},
        {999999, L"<GenericView viewId=\"999999\" label=\"\" layoutManager=\"MultiColumnLayout\" "
                 L"verticalDivider=\"1\">" +
                     picture + L"<Location newRow=\"1\" column=\"0\"/></FdtImageControl></GenericView>"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(View(test.menu), head + test.view + tail) << test.menu;
}

TEST_F(MenuLayoutTest, AChoiceOfTheUsersOwnTextStaysAsItIsWhileTheKeysAreTranslated)
{
    // The second option's description is a text the user gave, written like a key.
    auto& mode = dynamic_cast<CEnum8Parameter&>(*m_fixture.sets.offline.GetPrimitiveParameter(kMode));
    // The option is removed and added again under the same value, because its description is to be
    // replaced. It can be marked only afterwards, since the mark refers to the option with value
    // 1.
    mode.RemoveAllPossibleValues(1);
    mode.AddPossibleValue(1, L"{cap_identity}", L"");
    mode.MarkDescriptionAsText(1);
    const std::wstring view = View(1005003);
    // The key {cap_identity} does have a translation, "Identification", so the braces survive only
    // if the mark is respected. Without it the user's text would be replaced.
    EXPECT_NE(view.find(L"<Choice caption=\"Off\" tag=\"0\"/><Choice caption=\"{cap_identity}\" tag=\"1\"/>"),
              std::wstring::npos)
        << view;
    EXPECT_NE(view.find(L"label=\"Hidden\""), std::wstring::npos) << "the view's label key is translated: " << view;
}

TEST_F(MenuLayoutTest, AControlWithoutLayoutOrAnUnknownMenuGetsTheTemplate)
{
    EXPECT_EQ(m_menus.GetLayoutDescription(nullptr, L"Other.UICtrl", 1).wstr(), kTranslatedTemplate);
    // The same unknown control as above, but this request hands out the template text untouched,
    // single quotes and tab included.
    EXPECT_EQ(m_menus.GetMenuLayoutDescription(nullptr, L"Other.UICtrl", 1, 1005001).wstr(), kTemplate);
    EXPECT_EQ(View(4711), kTemplate);
    // The page exists in the tree, yet asking for it directly is answered like an unknown menu.
    EXPECT_EQ(View(1005021), kTemplate) << "a tab page is reached through its container only";
    // Falling back to the template is a normal answer and leaves no record, in contrast to a
    // control that fails to build.
    EXPECT_TRUE(m_logger.Records().empty());
    // Data sets 1 and 2 are the ones in use. A wrong number is not covered up with a template or
    // an empty layout.
    EXPECT_THROW(m_menus.GetLayoutDescription(nullptr, kProgId, 3), std::exception)
        << "an unknown data set is the caller's failure";
}

TEST_F(MenuLayoutTest, AMethodThatCannotBeFoundLeavesOutItsButtonOnlyAndIsLogged)
{
    const std::wstring view = View(1005060);
    EXPECT_EQ(view, Golden("layouts/view_methods.xml"));
    const auto records = m_logger.Records();
    // Exactly one of the five methods fails with a record. The fixture has cleared the log, so
    // nothing from building the tree is counted.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message,
              L"Error in CMenuBuilder::BuildApplicationViewXml - a control of the view was left out");
    // The message comes from the function that goes on after the failure, the location from the
    // one where it arose. Both are needed to find out which step of the view went wrong.
    EXPECT_NE(records[0].location.find(L"CMenuBuilder::BuildMethodControlXml"), std::wstring::npos)
        << records[0].location;
}

TEST_F(MenuLayoutTest, AMenuThatCannotBeWrittenIsLeftOutOfTheNavigationAndTheMenusAfterItStay)
{
    // Only the offline data set gets the parameter, as the layout below is requested for data set
    // 1.
    m_fixture.sets.offline.AddParameter(new ThrowingCheckParameter(4712, &m_fixture.sets.offline), 4712);
    m_menus.BeginLayout(L"Failing.UICtrl", false);
    // Three menus with one sub menu each, numbered 100 higher: 1005101 holds 1005201, and so on.
    // Only the middle pair, 1005102 with 1005202, contains the parameter that throws.
    for (LONG menu : {1005101L, 1005102L, 1005103L}) {
        m_menus.BeginMenu(menu, L"", L"{m_device}", true, -1);
        m_menus.BeginMenu(menu + 100, L"", L"{m_identity}", true, -1);
        m_menus.AddParameter(menu == 1005102 ? 4712 : kDescriptor, true, false, false, -1, -1, false);
        m_menus.EndMenu();
        m_menus.EndMenu();
    }
    const std::wstring layout = m_menus.GetLayoutDescription(nullptr, L"Failing.UICtrl", 1).wstr();
    EXPECT_NE(layout.find(L"assignedApplicationViewId=\"1005101\""), std::wstring::npos) << layout;
    // The failure happens in the sub menu 1005202, but its parent goes with it; the menus before
    // and after keep their entries, sub menus included.
    EXPECT_EQ(layout.find(L"assignedApplicationViewId=\"1005102\""), std::wstring::npos) << "the whole menu is out";
    EXPECT_EQ(layout.find(L"assignedApplicationViewId=\"1005202\""), std::wstring::npos);
    EXPECT_NE(layout.find(L"assignedApplicationViewId=\"1005103\""), std::wstring::npos) << layout;
    EXPECT_NE(layout.find(L"assignedApplicationViewId=\"1005203\""), std::wstring::npos) << layout;
    EXPECT_TRUE(Logged(L"Error in CMenuBuilder::GetLayoutDescription - a menu of the navigation was left out"));
}

TEST_F(MenuLayoutTest, AReferenceThatSelectsNoParameterWritesNoControlAndIsLogged)
{
    // A layout of its own under another ProgID. Menu id 1005001 is used in the common tree too,
    // which does no harm because a menu is looked up within its layout.
    m_menus.BeginLayout(L"References.UICtrl", false);
    m_menus.BeginMenu(1005001, L"", L"{m_device}", true, -1);
    // The array exists but has no element 5; in the next line the array itself is missing. The two
    // failures are reported in different ways, see the checks at the end.
    m_menus.AddReferencedParameter(kReference, IndexPath{IndexPathEntry(5, false)}, true, false, false);
    m_menus.AddReferencedParameter(4711, IndexPath{IndexPathEntry(0, false)}, true, false, false);
    m_menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
    m_menus.EndMenu();
    const std::wstring view = m_menus.GetMenuLayoutDescription(nullptr, L"References.UICtrl", 1, 1005001).wstr();
    // The parameter is the first control written, yet its Location says newRow="0". The entries
    // left out before it have already used up the start of the row, which otherwise gives the
    // first control newRow="1".
    EXPECT_NE(view.find(L"<GenericView viewId=\"1005001\" label=\"Device\" layoutManager=\"MultiColumnLayout\" "
                        L"verticalDivider=\"1\"><FdtPackedAsciiControl tag=\"511\" autoIncreaseLabelHeight=\"1\" "
                        L"parameterAlignment=\"0\" showInstanceDatasetIcon=\"0\"><Location newRow=\"0\" column=\"0\"/>"
                        L"</FdtPackedAsciiControl></GenericView>"),
              std::wstring::npos)
        << view;
    EXPECT_TRUE(Logged(L"Error in CMenuBuilder::BuildApplicationViewXml - a control of the view was left out"))
        << "the element the path names does not exist";
    // The missing array is only a warning, in the log of the services, and the comparison of the
    // whole list shows that the missing element adds none there.
    EXPECT_EQ(m_fixture.Records(DeviceModelLogWarning),
              std::vector<std::wstring>{L"CMenuBuilder: a referenced parameter does not resolve; it gets no control"})
        << "the reference array does not exist";
}

TEST_F(MenuLayoutTest, WithoutBrandingDataNoDevicePictureIsWritten)
{
    // The menu requested next has no entries, so the device picture would be its only control.
    // Without it the view is written as an empty element.
    m_menus.SetBrandingManager(nullptr);
    const std::wstring view = View(1005031);
    EXPECT_NE(view.find(L"<GenericView viewId=\"1005031\" label=\"Empty\" layoutManager=\"MultiColumnLayout\" "
                        L"verticalDivider=\"1\"/>"),
              std::wstring::npos)
        << view;
    // The request still succeeds; the missing manager is noted once, as a warning.
    EXPECT_EQ(m_fixture.Records(DeviceModelLogWarning),
              std::vector<std::wstring>{L"CMenuBuilder: no branding manager, the device picture is not written"});
}

TEST_F(MenuLayoutTest, APictureOfTheLanguageThatLeavesTheDtmFolderIsNotShown)
{
    // The picture's path comes from the language texts, and this one climbs two folders up. The
    // check therefore has to work on the translated text, not on the key.
    GetLanguageSupport().AddText(L"IMAGE_OUTSIDE", L"..\\..\\etc\\passwd");
    CParameterFactory(&m_fixture.sets.offline, nullptr).CreateImageParameter(60009, L"outside", L"IMAGE_OUTSIDE", 3);
    m_menus.BeginLayout(L"Pictures.UICtrl", false);
    m_menus.BeginMenu(1005001, L"", L"{m_device}", true, -1);
    m_menus.AddParameter(60009, true, false, false, -1, -1, false);
    m_menus.EndMenu();
    // The control itself stays in the view with its tag and action id, the 3 given at creation;
    // only the path is emptied.
    EXPECT_NE(m_menus.GetMenuLayoutDescription(nullptr, L"Pictures.UICtrl", 1, 1005001)
                  .wstr()
                  .find(L"<FdtImageControl imagePath=\"\" tag=\"60009\" actionId=\"3\">"),
              std::wstring::npos);
    EXPECT_TRUE(Logged(L"The picture path leaves the folder of the DTM and is not shown"));
}

TEST_F(MenuLayoutTest, TabContainersWithoutVisiblePagesAndNavigationEntriesOfEmptyViews)
{
    m_menus.BeginLayout(L"Tabs.UICtrl", false);
    // Two containers to compare: this one has a page that is not visible, the next has no page at
    // all.
    m_menus.BeginTabContainer(1005001, L"", L"{m_tabs}", true, -1);
    m_menus.BeginTabPage(1005002, L"", L"{p_one}", false, -1);
    m_menus.EndTabPage();
    m_menus.EndMenu();
    m_menus.BeginTabContainer(1005003, L"", L"{m_tabs}", true, -1);
    m_menus.EndMenu();
    // A menu whose view id is that of the template's empty placeholder view is pruned.
    m_menus.BeginMenu(0, L"", L"{m_empty}", true, -1);
    m_menus.EndMenu();
    // The container with the hidden page is written, but without any page inside.
    EXPECT_NE(m_menus.GetMenuLayoutDescription(nullptr, L"Tabs.UICtrl", 1, 1005001)
                  .wstr()
                  .find(L"<TabbedContainer viewId=\"1005001\"/></ApplicationArea>"),
              std::wstring::npos);
    // The text ends right after the template's placeholder, so not even an empty container element
    // was added.
    EXPECT_NE(m_menus.GetMenuLayoutDescription(nullptr, L"Tabs.UICtrl", 1, 1005003)
                  .wstr()
                  .find(L"layoutManager=\"SingleColumnLayout\"/></ApplicationArea>"),
              std::wstring::npos)
        << "a container without pages writes nothing";
    const std::wstring layout = m_menus.GetLayoutDescription(nullptr, L"Tabs.UICtrl", 1).wstr();
    // The navigation entry of the container without pages remains although its view adds nothing;
    // only the entry with view id 0 is dropped.
    EXPECT_NE(layout.find(L"assignedApplicationViewId=\"1005003\""), std::wstring::npos);
    EXPECT_EQ(layout.find(L"assignedApplicationViewId=\"0\""), std::wstring::npos) << layout;
}

TEST_F(MenuLayoutTest, AViewWrittenTwiceIntoOneDocumentReusesItsElement)
{
    // The layout is embedded in a larger page here, so the area is searched at any depth and
    // handed to the builder as the parent to write into.
    CComPtr<IXMLDOMDocument2> page = GetXMLLoader()->LoadFromString(
        L"<MethodPage><UILayoutDescription><ApplicationArea/></UILayoutDescription></MethodPage>", false,
        &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> area;
    page->selectSingleNode(_bstr_t(L"//ApplicationArea"), &area);
    // The answer is not needed. BuildApplicationViewXml takes neither a user nor a data set, so a
    // request naming data set 2 goes ahead of it.
    m_menus.GetMenuLayoutDescription(nullptr, kProgId, 2, 1005002);
    m_menus.BuildApplicationViewXml(m_menus.FindMenuItem(1005002), area);
    // The second call finds the GenericView with this id in the area and adds to it. The view
    // element stays single while its controls are appended again.
    m_menus.BuildApplicationViewXml(m_menus.FindMenuItem(1005002), area);
    const std::wstring control = L"<FdtCustomComboBoxControl tag=\"120\" autoIncreaseLabelHeight=\"1\" "
                                 L"parameterAlignment=\"0\" showInstanceDatasetIcon=\"0\"><Location newRow=\"1\" "
                                 L"column=\"0\"/></FdtCustomComboBoxControl>";
    // The label is still the key {m_identity}, so translation is not part of this step. Both
    // copies of the control say newRow="1": the row count starts afresh with each call.
    EXPECT_EQ(layout_xml::Xml(area).wstr(),
              L"<ApplicationArea><GenericView viewId=\"1005002\" label=\"{m_identity}\" "
              L"layoutManager=\"MultiColumnLayout\" verticalDivider=\"1\" helpContextId=\"40\">" +
                  control + control + L"</GenericView></ApplicationArea>");
    // A missing parent node is raised as a COM error instead of being passed over.
    EXPECT_THROW(m_menus.BuildApplicationViewXml(m_menus.FindMenuItem(1005002), nullptr), _com_error);
}
