// The data status of the menus: on the navigation entries of a layout and in the status
// document, for values that are in order, changed, failing their checks or out of date, and the
// aggregation of a menu over its sub-menus.
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/uidescription/tests/MenuTestSupport.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

using namespace menu_test;

namespace {

// Builds one layout whose menus each show a particular mix of parameter conditions, then reads
// their status in three ways: directly from the builder, from the navigation entries of the layout
// description and from the status document. The constructor prepares the values and timestamps of
// the online data set under a manual clock before it builds the menus. A state is 0 for values in
// order, 3 for changed, 4 for a failed check, 5 for out of date and 7 for failed and changed. The
// first two ways give a menu's own state, whereas the status document also takes in its sub-menus.
constexpr const wchar_t* kStatusLayout = L"Status.UICtrl";
constexpr LONG kLocal = 80001;

class MenuStatusTest : public ::testing::Test {
protected:
    // The order of the steps matters. The range value is set before the working copy exists and so
    // counts as failing only, while the long tag is written after it and so counts as changed.
    MenuStatusTest()
    {
        m_clock->Set(1709636400000);
        CVirtualMemory& online = m_fixture.sets.online;
        // The local parameter is created before the loop, so it gets the same early timestamp as
        // the others. Its status of 0 then comes from being no device parameter and not from a
        // fresh timestamp.
        CParameterFactory(&online, nullptr).CreateNumericParameter(kLocal, L"local", EUInt8)->SetDeviceParameter(false);
        for (LONG id : online.GetParameterIds())
            online.LookupParameter(id)->SetTimeStamp(CParameterBase::CurrentTimeStamp());
        // The upper range value fails its check in the data set itself, so it is not changed.
        auto& range = m_fixture.Get<CNumericParameter>(online, kUpperRange);
        range.SetMinimum(0, 0);
        range.SetMaximum(100, 0);
        range.GetValueWrapper()->SetFloat(150);
        online.GetBufferAdministration()->CreateWorkingCopy();
        _bstr_t message;
        EXPECT_TRUE(online.GetPrimitiveParameter(kLongTag)->SetFromEngineeringValue(L"CHANGED", message));
        // Only the four parameters stamped again after this step are up to date. Others, such as
        // kPin and kStyle, keep the earlier time and count as out of date.
        m_clock->Advance(60000);
        for (LONG id : {kDescriptor, kLongTag, kUpperRange, kSetpoint})
            online.LookupParameter(id)->SetTimeStamp(CParameterBase::CurrentTimeStamp());
        // The expected error text is taken from the parameter itself, so the tests do not depend
        // on its wording.
        m_rangeError = range.FormatRangeError().wstr();
        BuildMenus();
    }

    void Menu(LONG id, std::initializer_list<LONG> parameters)
    {
        m_menus.BeginMenu(id, L"", L"{m_device}", true, -1);
        for (LONG parameter : parameters)
            m_menus.AddParameter(parameter, true, false, false, -1, -1, false);
        m_menus.EndMenu();
    }
    void BuildMenus()
    {
        m_menus.BeginLayout(kStatusLayout, false);
        Menu(1005101, {kDescriptor});                        // in order
        Menu(1005102, {kLongTag});                           // changed
        Menu(1005103, {kUpperRange});                        // fails its check
        Menu(1005104, {kPin});                               // out of date
        // Menus 1005105 and 1005106 hold the same three parameters in a different order. The first
        // collects 4, then 7 with the change, and the old kPin does not alter that. The second has
        // 3, goes to 5 at kPin and ends there, so the failed check behind it is never seen.
        Menu(1005105, {kUpperRange, kLongTag, kPin});        // failed and changed, then out of date
        Menu(1005106, {kLongTag, kPin, kUpperRange});        // changed, then out of date: the walk stops
        Menu(1005107, {kUpperRange, kLongTag, kDescriptor}); // failed and changed
        m_menus.BeginMenu(1005110, L"", L"{m_device}", true, -1);
        m_menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
        Menu(1005111, {kUpperRange});
        m_menus.EndMenu();
        // Captions and buttons are no values; an invisible entry is not tested; a write-only and a
        // DTM-local value are never out of date.
        m_menus.BeginMenu(1005120, L"", L"{m_device}", true, -1);
        m_menus.AddCaption(L"{cap_identity}", true);
        m_menus.AddMethod(L"meth_zero", true);
        m_menus.AddParameter(kPin, false, false, false, -1, -1, false);
        m_menus.AddParameter(kDate, true, false, false, -1, -1, false);
        m_menus.AddParameter(kLocal, true, false, false, -1, -1, false);
        m_menus.EndMenu();
        // A visible entry of an invisible parameter: only the age counts, neither a failed check
        // nor a change.
        auto& setpoint = m_fixture.Get<CNumericParameter>(m_fixture.sets.online, kSetpoint);
        // The setpoint now fails its check and differs from the working copy, but it was stamped
        // again after the clock moved. Being invisible, it gives 0, whereas kStyle below is
        // invisible and old and gives 5.
        setpoint.SetVisible(false);
        setpoint.SetMaximum(1, 0);
        setpoint.GetValueWrapper()->SetFloat(5);
        Menu(1005121, {kSetpoint});
        m_fixture.sets.online.GetPrimitiveParameter(kStyle)->SetVisible(false);
        Menu(1005122, {kStyle});
        // An invisible menu and an empty one.
        m_menus.BeginMenu(1005130, L"", L"{m_hidden}", false, -1);
        // The failing value would show up as state 4 if the invisible menu were reported anywhere.
        m_menus.AddParameter(kUpperRange, true, false, false, -1, -1, false);
        m_menus.EndMenu();
        Menu(1005131, {});
    }
    // Any data set number other than 2 selects the offline set.
    DWORD Status(LONG menu, LONG dataSet = 2)
    {
        IVirtualMemory* set = dataSet == 2 ? static_cast<IVirtualMemory*>(&m_fixture.sets.online)
                                           : static_cast<IVirtualMemory*>(&m_fixture.sets.offline);
        return m_menus.GetMenuItemStatus(set, m_menus.FindMenuItem(menu)).state;
    }

    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>();
    // The manual clock has to be in place before the fixture is created, so these two members come
    // first. They are also destroyed after it.
    platform::ScopedClockForTesting m_useClock{m_clock};
    MenuFixture m_fixture;
    CMenuBuilder& m_menus = *m_fixture.builder;
    std::wstring m_rangeError;
};

} // namespace

TEST_F(MenuStatusTest, EachMenuReportsTheStatusOfItsOwnValues)
{
    const std::pair<LONG, DWORD> cases[] = {
        {1005101, 0}, {1005102, 3}, {1005103, 4}, {1005104, 5}, {1005105, 7}, {1005106, 5},
        {1005107, 7}, {1005110, 0}, {1005111, 4}, {1005120, 0}, {1005121, 0}, {1005131, 0},
    };
    for (const auto& [menu, status] : cases)
        EXPECT_EQ(Status(menu), status) << menu;
    // The offline query for 1005104 uses the menu that gives 5 online, so its 0 is due to the data
    // set alone.
    EXPECT_EQ(Status(1005122), 5u) << "the age of an invisible parameter still counts";
    EXPECT_EQ(Status(1005104, 1), 0u) << "no offline value is ever out of date";
    EXPECT_EQ(m_menus.GetMenuItemStatus(&m_fixture.sets.online, m_menus.FindMenuItem(1005103)).semanticError.wstr(),
              m_rangeError);
    EXPECT_EQ(m_menus.GetMenuItemStatus(&m_fixture.sets.online, m_menus.FindMenuItem(1005102)).semanticError.wstr(),
              L"");
}

TEST_F(MenuStatusTest, TheNavigationEntriesCarryTheStatusOfTheirMenu)
{
    const std::wstring layout = m_menus.GetLayoutDescription(nullptr, kStatusLayout, 2).wstr();
    // The end of the element is left open so that the caller can close it with "/>" or put a
    // nested entry inside. Only top-level entries carry the RootItem tag.
    auto entry = [](LONG menu, const std::wstring& status, const std::wstring& error, bool top = true) {
        return L"<Entry label=\"Device\" assignedApplicationViewId=\"" + std::to_wstring(menu) + L"\"" +
               (top ? L" tag=\"RootItem\"" : L"") + L" dataStatus=\"" + status + L"\" semanticError=\"" + error + L"\"";
    };
    // The parent 1005110 keeps its own 0 although the menu inside it has 4: navigation entries do
    // not aggregate.
    for (const std::wstring& expected :
         {entry(1005101, L"0", L"") + L"/>", entry(1005102, L"3", L"") + L"/>",
          entry(1005103, L"4", m_rangeError) + L"/>", entry(1005104, L"5", L"") + L"/>",
          entry(1005105, L"7", m_rangeError) + L"/>",
          entry(1005110, L"0", L"") + L">" + entry(1005111, L"4", m_rangeError, false) + L"/></Entry>"})
        EXPECT_NE(layout.find(expected), std::wstring::npos) << expected << "\n" << layout;
    EXPECT_EQ(layout.find(L"1005130"), std::wstring::npos) << "an invisible menu has no entry";
}

// Menu 1005111 stands before its parent 1005110, which takes over the larger state, max(0, 4) = 4,
// but not the error text. The invisible menu 1005130 is missing, and the empty one is listed with
// 0.
TEST_F(MenuStatusTest, TheStatusDocumentListsDescendantsFirstWithTheLargestState)
{
    m_menus.GetLayoutDescription(nullptr, kStatusLayout, 2);
    auto view = [](LONG menu, DWORD state, const std::wstring& error) {
        return L"<ApplicationView viewID=\"" + std::to_wstring(menu) + L"\" state=\"" + std::to_wstring(state) +
               L"\" semanticError=\"" + error + L"\"/>";
    };
    const std::wstring expected =
        L"<UILayoutDescription><NavigationArea>" + view(1005101, 0, L"") + view(1005102, 3, L"") +
        view(1005103, 4, m_rangeError) + view(1005104, 5, L"") + view(1005105, 7, m_rangeError) +
        view(1005106, 5, L"") + view(1005107, 7, m_rangeError) + view(1005111, 4, m_rangeError) +
        view(1005110, 4, L"") + view(1005120, 0, L"") + view(1005121, 0, L"") + view(1005122, 5, L"") +
        view(1005131, 0, L"") + L"</NavigationArea></UILayoutDescription>";
    EXPECT_EQ(m_menus.BuildNavigationStatusXml(2, kStatusLayout).wstr(), expected);
    // The third argument is not used.
    EXPECT_EQ(m_menus.BuildNavigationStatusXml(2, kStatusLayout, 4711).wstr(), expected);
    EXPECT_EQ(m_menus.BuildNavigationStatusXml(1, L"PELTOOffline.UICtrl").wstr(),
              L"<UILayoutDescription><NavigationArea/></UILayoutDescription>")
        << "a control without layout";
}

// Without an earlier layout request the observer's mask of 1 applies. It does not overlap the
// administrator's 32, so only menu 1005201 is listed.
TEST_F(MenuStatusTest, TheStatusDocumentShowsTheMenusOfTheLastLayoutRequest)
{
    m_menus.BeginLayout(L"Masks.UICtrl", false);
    Menu(1005201, {kDescriptor});
    m_menus.BeginMenu(1005202, L"", L"{m_admin}", true, -1);
    m_menus.AddUserMask(USER_LEVEL_ADMINISTRATOR);
    m_menus.EndMenu();
    EXPECT_EQ(m_menus.BuildNavigationStatusXml(2, L"Masks.UICtrl").wstr(),
              L"<UILayoutDescription><NavigationArea><ApplicationView viewID=\"1005201\" state=\"0\" "
              L"semanticError=\"\"/></NavigationArea></UILayoutDescription>")
        << "before any layout request, an observer's menus";
    // The two calls treat an unknown data set differently: the layout request throws, while the
    // status document comes back without any views.
    EXPECT_THROW(m_menus.GetLayoutDescription(nullptr, kStatusLayout, 3), std::exception);
    EXPECT_EQ(m_menus.BuildNavigationStatusXml(3, L"Masks.UICtrl").wstr(),
              L"<UILayoutDescription><NavigationArea/></UILayoutDescription>")
        << "an unknown data set leaves the document empty";
}
