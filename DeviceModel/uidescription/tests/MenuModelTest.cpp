// The menu trees as the generated menus build them: ids given and generated, the user masks a
// top-level menu hands down, tab pages, the item and entry indexes, names in the lookup and what
// the builder does with calls out of place.
#include "DeviceModel/uidescription/TabContainerMenuItem.h"
#include "DeviceModel/uidescription/tests/MenuTestSupport.h"
#include "dtmframework/documents/UserInfo.h"

#include <gtest/gtest.h>

using namespace menu_test;

namespace {

// Drives a menu builder through the calls of a generated menu, then checks the tree, the id
// indexes and the name lookup that result. The builder keeps a cursor: BeginLayout puts it at a
// layout root, a Begin call for an item moves it down to that item, the matching end call moves it
// back up, and an Add call gives an entry to the item at the cursor. The two suites at the end do
// without the fixture: one turns user documents into masks, the other compares builders that share
// their entry lists.
class MenuModelTest : public ::testing::Test {
protected:
    MenuFixture m_fixture;
    // The references are bound from m_fixture, so it has to be declared before them: members are
    // initialized in the order of their declaration.
    CMenuBuilder& m_menus = *m_fixture.builder;
    INameLookup& m_lookup = m_fixture.sets.services.lookup;
};

} // namespace

// Menus, tab containers and tab pages draw on one counter, so the three nested items take 1000001,
// 1000002 and 1000003 in the order of their Begin calls. The test reaches them through the tree,
// because FindMenuItem does not know generated ids.
TEST_F(MenuModelTest, GeneratedIdsCountFromOneMillionAndOneAndAreNotIndexed)
{
    m_menus.BeginLayout(L"A", false);
    m_menus.BeginMenuAutoId(L"{first}", L"", true);
    IMenuItem* first = m_menus.GetLayoutRoot(L"A")->GetChild(0);
    EXPECT_EQ(first->GetId(), 1000001);
    m_menus.BeginTabContainerAutoId(L"{tabs}", L"tabs", true);
    m_menus.BeginTabPageAutoId(L"{page}", L"", true);
    m_menus.EndTabPage();
    // EndMenu closes a tab container as well as a menu; only the page has an end call of its own.
    // The first call here ends the container, the second the menu.
    m_menus.EndMenu();
    m_menus.EndMenu();
    auto* tabs = dynamic_cast<CTabContainerMenuItem*>(first->GetChild(0));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetId(), 1000002);
    EXPECT_EQ(tabs->GetTabPage(0)->GetId(), 1000003);
    for (LONG id : {1000001, 1000002, 1000003})
        EXPECT_EQ(m_menus.FindMenuItem(id), nullptr) << id;
    // Generated ids register their name, or "MenuItem" and the id for an empty one.
    EXPECT_EQ(m_lookup.GetNameForID(1000001), _bstr_t(L"MenuItem1000001"));
    EXPECT_EQ(m_lookup.GetNameForID(1000002), _bstr_t(L"tabs"));
    EXPECT_EQ(m_lookup.GetNameForID(1000003), _bstr_t(L"MenuItem1000003"));
}

// The top menu gets no mask of its own and ends up with 63, which is the six level bits 1, 2, 4,
// 8, 16 and 32 together. Its EndMenu walks down the children and fills in the masks that are still
// 0, so "sub" and "tabs" become 63 while "own" keeps its 32.
TEST_F(MenuModelTest, ATopLevelMenuHandsItsMaskToItsSubtreeWhenItEnds)
{
    m_menus.BeginLayout(L"A", false);
    m_menus.BeginMenu(1005001, L"top", L"{top}", true, -1);
    m_menus.BeginMenu(1005002, L"sub", L"{sub}", true, -1);
    m_menus.BeginMenu(1005003, L"own", L"{own}", true, -1);
    // The mask goes to the item at the cursor, so it must be added before the EndMenu of "own".
    m_menus.AddUserMask(USER_LEVEL_ADMINISTRATOR);
    m_menus.EndMenu();
    m_menus.EndMenu();
    m_menus.BeginTabContainer(1005004, L"tabs", L"{tabs}", true, -1);
    m_menus.BeginTabPage(1005005, L"page", L"{page}", true, -1);
    // "sub" has already ended here and still has no mask: the end of a nested menu hands nothing
    // down, only that of the top-level menu does.
    EXPECT_EQ(m_menus.FindMenuItem(1005002)->GetUserMask(), 0u) << "masks are handed down at the end";
    m_menus.EndTabPage();
    m_menus.EndMenu();
    m_menus.EndMenu();

    EXPECT_EQ(m_menus.FindMenuItem(1005001)->GetUserMask(), 63u);
    EXPECT_EQ(m_menus.FindMenuItem(1005002)->GetUserMask(), 63u);
    EXPECT_EQ(m_menus.FindMenuItem(1005003)->GetUserMask(), 32u) << "a mask of its own stays";
    EXPECT_EQ(m_menus.FindMenuItem(1005004)->GetUserMask(), 63u);
    // The page knows its container as parent, but the container does not count it as a child. A
    // walk over the children therefore misses it, and its mask stays 0.
    EXPECT_EQ(m_menus.FindMenuItem(1005005)->GetUserMask(), 0u) << "tab pages are not visited";
    EXPECT_EQ(m_menus.FindMenuItem(1005005)->GetParent(), m_menus.FindMenuItem(1005004));
    EXPECT_EQ(m_menus.FindMenuItem(1005004)->GetChildCount(), 0) << "pages are no children";
    EXPECT_EQ(m_menus.GetLayoutRoot(L"A")->GetUserMask(), 63u);
    EXPECT_EQ(m_menus.GetLayoutRoot(L"A")->GetId(), 999999);
}

// The indexes span all layouts of the builder and hold one item or entry for an id, so a later one
// with the same id takes the place of the earlier. The trees are not touched by this: the online
// item can still be reached from its own layout root.
TEST_F(MenuModelTest, TheIndexesFindTheLastItemAndEntryOfAnIdAcrossLayouts)
{
    m_menus.BeginLayout(L"Online", false);
    m_menus.BeginMenu(1005010, L"shared", L"{online}", true, -1);
    m_menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
    // This entry has two ids, the parameter it shows and its own control id. The index uses the
    // control id, 1006000, whereas the entry above has none and is indexed under its parameter id.
    m_menus.AddParameterWithId(1006000, kLongTag, true, false, false, -1, -1, false);
    m_menus.EndMenu();
    m_menus.BeginLayout(L"Simulation", false);
    m_menus.BeginMenu(1005010, L"shared", L"{simulation}", true, -1);
    m_menus.AddParameter(kDescriptor, true, true, false, -1, -1, false);
    m_menus.EndMenu();

    EXPECT_EQ(m_menus.FindMenuItem(1005010)->GetLabel(), _bstr_t(L"{simulation}"));
    EXPECT_EQ(m_menus.GetLayoutRoot(L"Online")->GetChild(0)->GetLabel(), _bstr_t(L"{online}"))
        << "each layout keeps its own item";
    const MenuEntry* descriptor = m_menus.FindEntry(kDescriptor);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(descriptor->readOnly) << "the later entry replaces the earlier one in the index";
    const MenuEntry* longTag = m_menus.FindEntry(1006000);
    ASSERT_NE(longTag, nullptr);
    EXPECT_EQ(longTag->id, kLongTag);
    EXPECT_EQ(longTag->controlId, 1006000);
    EXPECT_EQ(m_menus.FindEntry(kLongTag), nullptr) << "indexed under the entry id only";
    EXPECT_EQ(m_menus.FindMenuItem(4711), nullptr);
    EXPECT_EQ(m_menus.FindEntry(4711), nullptr);
}

TEST_F(MenuModelTest, ItemsAreFoundByNameInTheirLayoutForTheMask)
{
    m_menus.BeginLayout(L"Online", false);
    m_menus.BeginMenu(1005010, L"Online menu: service", L"{service}", false, -1);
    m_menus.AddUserMask(USER_LEVEL_ADMINISTRATOR);
    m_menus.EndMenu();
    // The same ProgID again makes a second layout instead of reopening the first. The search by
    // name stops at the first one, so the item below cannot be found.
    m_menus.BeginLayout(L"Online", false);
    m_menus.BeginMenu(1005011, L"Online menu: second", L"{second}", true, -1);
    m_menus.EndMenu();

    // A search succeeds if its mask shares a bit with that of the item. The item has 32: the
    // administrator's 32 matches, the observer's 1 does not. The later searches pass 63, which
    // overlaps any of the six levels, so their null results come from the name or the ProgID and
    // not from the mask.
    IMenuItem* service = m_menus.FindMenuItemByName(USER_LEVEL_ADMINISTRATOR, L"Online", L"Online menu: service");
    ASSERT_NE(service, nullptr) << "an invisible item is found too";
    EXPECT_EQ(service->GetId(), 1005010);
    EXPECT_EQ(m_menus.FindMenuItemByName(USER_LEVEL_OBSERVER, L"Online", L"Online menu: service"), nullptr);
    EXPECT_EQ(m_menus.FindMenuItemByName(63, L"Online", L"Online menu: second"), nullptr)
        << "a second layout of a ProgID is never found";
    EXPECT_EQ(m_menus.FindMenuItemByName(63, L"Online", L"no such name"), nullptr);
    EXPECT_EQ(m_menus.FindMenuItemByName(63, L"online", L"Online menu: service"), nullptr) << "exact ProgID";
    EXPECT_EQ(m_menus.FindMenuItemByName(63, L"Other", L"Online menu: service"), nullptr);
}

TEST_F(MenuModelTest, CallsOutOfPlaceChangeNothingAndEndsAtTheRootAreLogged)
{
    m_menus.BeginLayout(L"A", false);
    m_menus.BeginMenu(1005001, L"plain", L"{plain}", true, -1);
    // A page needs a tab container: nothing is made and the cursor stays.
    m_menus.BeginTabPage(1005002, L"page", L"{page}", true, -1);
    // The caption shows where the cursor is. It lands on "plain", which then has one entry,
    // because the refused page did not move the cursor; for the same reason no EndTabPage follows.
    m_menus.AddCaption(L"{after}", true);
    EXPECT_EQ(m_menus.FindMenuItem(1005002), nullptr);
    EXPECT_EQ(m_menus.FindMenuItem(1005001)->GetEntryCount(), 1);

    // An entry given to a tab container is dropped and cannot be found.
    m_menus.BeginTabContainer(1005003, L"tabs", L"{tabs}", true, -1);
    m_menus.AddParameterWithId(1006001, kDescriptor, true, false, false, -1, -1, false);
    EXPECT_EQ(m_menus.FindMenuItem(1005003)->GetEntryCount(), 0);
    EXPECT_EQ(m_menus.FindEntry(1006001), nullptr);
    // These two calls end the container and then "plain", which brings the cursor back to the
    // layout root.
    m_menus.EndMenu();
    m_menus.EndMenu();

    // The log is emptied once the cursor is at the root, so the count below covers just the two
    // surplus EndMenu calls, with one warning for each.
    m_fixture.sets.services.logger.records.clear();
    m_menus.EndMenu();
    m_menus.EndMenu();
    EXPECT_EQ(m_fixture.Records(DeviceModelLogWarning).size(), 2u);
    m_menus.BeginMenu(1005004, L"next", L"{next}", true, -1);
    m_menus.EndMenu();
    EXPECT_EQ(m_menus.FindMenuItem(1005004)->GetParent(), m_menus.GetLayoutRoot(L"A"))
        << "the cursor stayed at the root";
}

// Calls the Add operations once each on a single menu and compares the entries by position, so the
// order of the calls and the order of the expected table have to stay in step.
TEST_F(MenuModelTest, EveryAddOperationMakesItsEntry)
{
    m_menus.BeginLayout(L"A", false);
    m_menus.BeginMenu(1005001, L"all", L"{all}", true, 17);
    const IndexPath path{IndexPathEntry(0, false), IndexPathEntry(34, true)};
    m_menus.AddGaugeParameter(kPressure, true, true, false, 5, 120, true);
    m_menus.AddCustomDialog(700);
    m_menus.AddFloatBar(kUpperRange, false, true, true);
    m_menus.AddMethodWithId(1006002, L"meth_zero", true, true);
    m_menus.AddCaptionWithId(1006003, L"{cap}", 2, true);
    m_menus.AddTwoColumnCaption(1006004, L"{two}", 1, true);
    // The first number is the column span, 3, and the second the size, 2, which selects the big
    // caption type as it does for AddCaptionWithId above. The call without a span gives its entry
    // a span of 2.
    m_menus.AddTwoColumnCaptionWithSpan(1006005, L"{three}", 3, 2, false);
    m_menus.AddStaticEdit(1006006, L"edit", true);
    m_menus.AddReferencedParameter(kReference, path, true, true, true);
    m_menus.AddImageWithId(1006007, L"Images\\a.png");
    m_menus.NextColumnWithId(1006008);
    m_menus.AddHiddenParameter(kDescriptor, false, false, true, -1, -1, false);
    m_menus.AddParameterBitWithId(1006009, kStatus, 4, true, false, false, -1, -1, false);
    // This sets a property of the menu and adds no entry, so the calls above leave 13 entries and
    // not 14.
    m_menus.SetVerticalDivider(false);
    m_menus.EndMenu();

    IMenuItem* item = m_menus.FindMenuItem(1005001);
    ASSERT_EQ(item->GetEntryCount(), 13);
    EXPECT_EQ(item->GetHelpContextId(), 17);
    EXPECT_FALSE(item->HasVerticalDivider());
    struct Expected {
        LONG type, id, controlId;
    };
    // The id given to a WithId call ends up in different fields. Methods, captions and images keep
    // it as id with a controlId of 0, two-column captions, static edits and column breaks carry it
    // in both, and the parameter bit has its parameter as id and 1006009 as controlId.
    const Expected expected[] = {
        {MENU_ENTRY_PARAMETER, kPressure, 0},
        {MENU_ENTRY_CUSTOM_DIALOG, 700, 0},
        {MENU_ENTRY_FLOAT_BAR, kUpperRange, 0},
        {MENU_ENTRY_METHOD_WITH_ID, 1006002, 0},
        {MENU_ENTRY_BIG_CAPTION, 1006003, 0},
        {MENU_ENTRY_TWO_COLUMN_CAPTION, 1006004, 1006004},
        {MENU_ENTRY_BIG_TWO_COLUMN_CAPTION, 1006005, 1006005},
        {MENU_ENTRY_STATIC_EDIT, 1006006, 1006006},
        {MENU_ENTRY_REFERENCED_PARAMETER, kReference, 0},
        {MENU_ENTRY_IMAGE, 1006007, 0},
        {MENU_ENTRY_NEXT_COLUMN, 1006008, 1006008},
        {MENU_ENTRY_HIDDEN_PARAMETER, kDescriptor, 0},
        {MENU_ENTRY_PARAMETER, kStatus, 1006009},
    };
    // The loop runs to the actual count, which the ASSERT above has tied to 13; without that check
    // a longer menu would read past the end of the table. The trace adds the position to a failure
    // message.
    for (LONG i = 0; i < item->GetEntryCount(); ++i) {
        SCOPED_TRACE(i);
        const MenuEntry* entry = item->GetEntry(i);
        EXPECT_EQ(entry->type, expected[i].type);
        EXPECT_EQ(entry->id, expected[i].id);
        EXPECT_EQ(entry->controlId, expected[i].controlId);
    }
    const MenuEntry& gauge = *item->GetEntry(0);
    EXPECT_TRUE(gauge.gaugeStyle && gauge.readOnly && gauge.showInstanceDatasetIcon);
    EXPECT_EQ(gauge.helpContextId, 5);
    EXPECT_EQ(gauge.controlWidth, 120);
    EXPECT_FALSE(item->GetEntry(2)->horizontalBar);
    EXPECT_EQ(item->GetEntry(3)->text, _bstr_t(L"meth_zero"));
    EXPECT_TRUE(item->GetEntry(3)->readOnly);
    EXPECT_EQ(item->GetEntry(5)->columnSpan, 2);
    EXPECT_EQ(item->GetEntry(6)->columnSpan, 3);
    EXPECT_FALSE(item->GetEntry(6)->visible);
    EXPECT_EQ(item->GetEntry(8)->indexPath.size(), 2u);
    EXPECT_EQ(item->GetEntry(8)->indexPath[1].m_value, 34);
    EXPECT_EQ(item->GetEntry(8)->indexPath[1].m_fromParameter, 1);
    EXPECT_EQ(item->GetEntry(12)->bitMask, 4u);
    // The index takes the controlId where it is set and the id otherwise: 1006009 leads to the
    // parameter bit, 700 to the custom dialog, whose controlId is 0.
    EXPECT_EQ(m_menus.FindEntry(1006009), item->GetEntry(12));
    EXPECT_EQ(m_menus.FindEntry(700), item->GetEntry(1));
    // Positions past the end give null, for entries and for children alike, so a caller can test
    // the pointer.
    EXPECT_EQ(item->GetEntry(13), nullptr);
    EXPECT_EQ(item->GetChild(0), nullptr);
    EXPECT_EQ(item->FindEntry(1006007), item->GetEntry(9));
}

// Data set 1 is the offline set and 2 the online one. Another number, an unknown id or a parameter
// of the wrong kind gives null instead of an exception.
TEST_F(MenuModelTest, PrimitiveParametersAreFoundByDataSet)
{
    EXPECT_EQ(m_menus.GetPrimitiveParameter(1, kDescriptor), m_fixture.sets.offline.LookupParameter(kDescriptor));
    EXPECT_EQ(m_menus.GetPrimitiveParameter(2, kDescriptor), m_fixture.sets.online.LookupParameter(kDescriptor));
    EXPECT_EQ(m_menus.GetPrimitiveParameter(2, kPicture), nullptr) << "an image is no primitive parameter";
    EXPECT_EQ(m_menus.GetPrimitiveParameter(2, 4711), nullptr);
    EXPECT_EQ(m_menus.GetPrimitiveParameter(3, kDescriptor), nullptr);
}

TEST(UserLevelMask, TheUserInformationGivesTheMaskOfItsRoleAndRights)
{
    // The user documents below name their schema in the namespace, so the schemas are loaded
    // before the first of them is parsed.
    GetXMLLoader()->AddSchemasFromFolder(
        _bstr_t((std::filesystem::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").wstring().c_str()), false);
    struct Case {
        const wchar_t* attributes;
        DWORD mask;
    };
    // The role gives one of the low bits, and an unknown role counts as observer. The rights are
    // added on top: 16 for oemService and 32 for administrator, so an operator with both has 2 +
    // 16 + 32 = 50.
    const Case cases[] = {
        {L"userLevel='observer'", 1},
        {L"userLevel='operator'", 2},
        {L"userLevel='maintenance'", 4},
        {L"userLevel='planningEngineer'", 8},
        {L"userLevel='someoneElse'", 1},
        {L"userLevel='maintenance' administrator='1'", 36},
        {L"userLevel='observer' oemService='1'", 17},
        {L"userLevel='operator' administrator='1' oemService='1'", 50},
    };
    for (const Case& test : cases) {
        CUserInfo user;
        user.LoadFromXML(
            _bstr_t((std::wstring(L"<FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation ") +
                     test.attributes + L"/></FDT>")
                        .c_str()));
        EXPECT_EQ(CMenuBuilder::UserLevelMaskOf(&user), test.mask) << test.attributes;
    }
    CUserInfo none;
    EXPECT_EQ(CMenuBuilder::UserLevelMaskOf(&none), 1u) << "no user document";
    EXPECT_EQ(CMenuBuilder::UserLevelMaskOf(nullptr), 1u);
}

// ShareEntries lets builders with equal menus use the same entry objects, which the tests see as
// equal pointers. Sharing works for the entry list of one item at a time, and a write first gives
// the writing builder its own copy.
TEST(MenuEntriesOfTwoBuilders, EqualMenusShareOneCopyOfTheirEntriesAndAChangeStaysWithItsBuilder)
{
    // The same menus, a tab page's included, in two builders; the third's caption differs.
    auto build = [](CMenuBuilder& menus, const wchar_t* caption) {
        menus.BeginLayout(L"Shared", false);
        menus.BeginMenu(1005001, L"plain", L"{plain}", true, -1);
        menus.AddCaption(caption, true);
        menus.AddParameterWithId(1006000, kDescriptor, true, false, false, -1, -1, false);
        menus.AddReferencedParameter(
            kReference, IndexPath{IndexPathEntry(0, false), IndexPathEntry(kVariableCode, true)}, true, false, false);
        menus.BeginTabContainer(1005002, L"tabs", L"{tabs}", true, -1);
        menus.BeginTabPage(1005003, L"page", L"{page}", true, -1);
        menus.AddStaticTextWithId(1006001, L"on the page", true);
        menus.EndTabPage();
        menus.EndMenu();
        menus.EndMenu();
        // Sharing comes last, when the lists are complete, since they are compared by their
        // content.
        menus.ShareEntries();
    };
    MenuFixture one;
    MenuFixture two;
    MenuFixture other;
    build(*one.builder, L"{entries of one process}");
    build(*two.builder, L"{entries of one process}");
    build(*other.builder, L"{another caption}");
    CMenuBuilder& a = *one.builder;
    CMenuBuilder& b = *two.builder;
    EXPECT_EQ(a.FindEntry(1006000), b.FindEntry(1006000));
    EXPECT_EQ(a.FindEntry(1006001), b.FindEntry(1006001)) << "a tab page's entries are shared too";
    EXPECT_NE(other.builder->FindEntry(1006000), a.FindEntry(1006000)) << "a list that differs is its own";
    // Only the list of the plain menu holds the differing caption. The page's list is the same in
    // the third builder and is therefore still shared.
    EXPECT_EQ(other.builder->FindEntry(1006001), a.FindEntry(1006001));
    EXPECT_EQ(other.builder->FindMenuItem(1005001)->GetEntry(0)->text, _bstr_t(L"{another caption}"));

    // The same text again changes nothing; another one, and an edit, reach only their builder.
    ASSERT_TRUE(a.SetEntryText(1006001, L"on the page"));
    EXPECT_EQ(a.FindEntry(1006001), b.FindEntry(1006001));
    ASSERT_TRUE(a.SetEntryText(1006001, L"written"));
    // EditEntry returns an entry that may be written because it belongs to this builder alone. The
    // pointers from FindEntry are const and may lead to the shared copy.
    a.EditEntry(1006000)->readOnly = true;
    EXPECT_EQ(a.FindEntry(1006001)->text, _bstr_t(L"written"));
    EXPECT_TRUE(a.FindEntry(1006000)->readOnly);
    EXPECT_EQ(b.FindEntry(1006001)->text, _bstr_t(L"on the page"));
    EXPECT_FALSE(b.FindEntry(1006000)->readOnly);
    // The edit of 1006000 copied the whole list of the plain menu. The referenced parameter in
    // that list was not edited itself, so its index path shows whether the copy is complete.
    EXPECT_EQ(a.FindMenuItem(1005001)->GetEntry(2)->indexPath.size(), 2u) << "a copy keeps every field";
    EXPECT_EQ(a.FindMenuItem(1005001)->GetEntry(2)->indexPath[1].m_fromParameter, 1);
    EXPECT_EQ(a.EditEntry(4711), nullptr);

    // Menus and entries added later go to copies of the entries and indexes, and are found there only.
    b.BeginLayout(L"Later", false);
    b.BeginMenu(1005004, L"later", L"{later}", true, -1);
    b.AddParameter(kPin, true, false, false, -1, -1, false);
    b.EndMenu();
    const MenuEntry* before = b.FindEntry(1006000);
    IMenuItem* plain = b.FindMenuItem(1005001);
    // AddEntry returns the position of the new entry, 3 after the three shared ones. It also moves
    // this builder to its own copy of the list, hence the new address of entry 1006000 below.
    EXPECT_EQ(plain->AddEntry(MenuEntry{.type = MENU_ENTRY_NEW_ROW}), 3);
    EXPECT_EQ(plain->GetEntryCount(), 4);
    EXPECT_NE(b.FindEntry(1006000), before);
    // By now both builders have copies of their own, and the old entry can still be read through
    // the pointer taken earlier.
    EXPECT_EQ(before->controlId, 1006000) << "entries read before stay readable";
    ASSERT_NE(b.FindEntry(kPin), nullptr);
    EXPECT_NE(b.FindMenuItem(1005004), nullptr);
    EXPECT_EQ(a.FindMenuItem(1005001)->GetEntryCount(), 3);
    EXPECT_EQ(a.FindEntry(kPin), nullptr);
    EXPECT_EQ(a.FindMenuItem(1005004), nullptr);
    // A builder made after these changes gets the entries as they were first built. Neither the
    // text written in the first builder nor the additions of the second have reached the shared
    // copy.
    MenuFixture later;
    build(*later.builder, L"{entries of one process}");
    EXPECT_EQ(later.builder->FindEntry(kPin), nullptr);
    EXPECT_EQ(later.builder->FindMenuItem(1005004), nullptr);
    EXPECT_EQ(later.builder->FindEntry(1006001)->text, _bstr_t(L"on the page"));
    EXPECT_EQ(later.builder->FindMenuItem(1005003)->GetParent(), later.builder->FindMenuItem(1005002));
}
