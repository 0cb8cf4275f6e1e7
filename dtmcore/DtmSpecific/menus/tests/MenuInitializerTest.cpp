// The menu initializer: one builder call per item of a table row, the device's trees as the device
// model builds them, and a failure that ends the device model's start-up.
#include "dtmcore/DtmSpecific/menus/MenuInitializer.h"
#include "dtmcore/DtmSpecific/devicemodel/tests/PeltoDeviceModelBench.h"
#include "dtmcore/DtmSpecific/menus/tests/MockMenuBuilder.h"
#include "dtmframework/foundation/BaseException.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace MenuTable;
using namespace menus_test;
using ::testing::_;
using ::testing::InSequence;
using ::testing::NiceMock;

namespace {

// Every kind of row once, in a layout of two menus, one inside the other.
constexpr Group kEveryKind[] = {
    Par(-254, 501),
    ParRO(471),
    ParAuto(98),
    ParWithIdsRO(E{161, 1006000}, E{140, 1006001}),
    Bit(B{-256, 16}, B{480, 1}),
    Ref(R{0, 34, 1}),
    RefRO(R{0, 32, 28}),
    Cap(L"{caption_key}"),
    Cap(L""),
    Cap2(L"{two_columns}", 1006031),
    Txt(L"plain text"),
    TxtWithId(L"", 1006044),
    Edit(L"", 1006045),
    Meth(L"first_method", M{L"second_method", 1006043}),
    Dlg(700),
    NC(),
    NR(),
    PointPairs(90000, 90032, 2),
};
// An inner menu without entries, so that between its begin and its end no entry call can be
// expected.
constexpr Menu kInner{1005002, L"Inner menu", L"{inner}", false, {}};
constexpr const Menu* kOuterChildren[] = {&kInner};
constexpr Menu kOuter{1005001, L"Outer menu", L"{outer}", true, kEveryKind, kOuterChildren};
constexpr const Menu* kTopMenus[] = {&kOuter};
constexpr Layout kTestLayouts[] = {{L"TEST.UICtrl", kTopMenus}};

// The table kEveryKind is read from top to bottom, and the sequence makes the order of the calls
// part of the check. A row with two items, such as Par(-254, 501), has to give two calls.
TEST(MenuInitializer, MakesOneBuilderCallPerItemWithTheFlagsOfItsRow)
{
    // NiceMock silences calls of methods without an expectation. A method that has one still fails
    // the test when it is called with other arguments or too often.
    NiceMock<MockMenuBuilder> builder;
    {
        InSequence order;
        EXPECT_CALL(builder, BeginLayout(Text(L"TEST.UICtrl"), false));
        EXPECT_CALL(builder, BeginMenu(1005001, Text(L"Outer menu"), Text(L"{outer}"), true, -1));
        EXPECT_CALL(builder, AddParameter(-254, true, false, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameter(501, true, false, false, -1, -1, false));
        // ParRO turns on the second of the three flags and ParAuto, in the next call, the third.
        // Par leaves both false.
        EXPECT_CALL(builder, AddParameter(471, true, true, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameter(98, true, false, true, -1, -1, false));
        // The table writes the parameter first and the entry id second, E{161, 1006000}; the
        // builder takes them the other way round.
        EXPECT_CALL(builder, AddParameterWithId(1006000, 161, true, true, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameterWithId(1006001, 140, true, true, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameterBit(-256, 16u, true, false, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameterBit(480, 1u, true, false, false, -1, -1, false));
        // The triple of the table becomes the path. Ref and RefRO pass the same leading 46008 and
        // differ in the read-only flag.
        EXPECT_CALL(builder, AddReferencedParameter(46008, LiteralPath(0, 34, 1), true, false, false));
        EXPECT_CALL(builder, AddReferencedParameter(46008, LiteralPath(0, 32, 28), true, true, false));
        EXPECT_CALL(builder, AddCaption(Text(L"{caption_key}"), true));
        EXPECT_CALL(builder, AddCaption(Text(L""), true));
        EXPECT_CALL(builder, AddTwoColumnCaption(1006031, Text(L"{two_columns}"), 0, true));
        EXPECT_CALL(builder, AddStaticText(Text(L"plain text"), true));
        EXPECT_CALL(builder, AddStaticTextWithId(1006044, Text(L""), true));
        EXPECT_CALL(builder, AddStaticEdit(1006045, Text(L""), true));
        // Both methods stand in one Meth row. The item decides on the call: a bare name goes to
        // AddMethod, a name with an id to AddMethodWithId.
        EXPECT_CALL(builder, AddMethod(Text(L"first_method"), true));
        EXPECT_CALL(builder, AddMethodWithId(1006043, Text(L"second_method"), true, false));
        EXPECT_CALL(builder, AddCustomDialog(700));
        EXPECT_CALL(builder, NextColumn());
        EXPECT_CALL(builder, NewRow());
        // PointPairs(90000, 90032, 2) alternates between its two ranges: 90000 and 90032 for the
        // first pair, then 90001 and 90033 for the second.
        EXPECT_CALL(builder, AddParameter(90000, true, false, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameter(90032, true, false, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameter(90001, true, false, false, -1, -1, false));
        EXPECT_CALL(builder, AddParameter(90033, true, false, false, -1, -1, false));
        // The child begins after the last entry of the outer menu. As both ends are expected only
        // after this call, the outer menu must still be open here, which shows that the inner one
        // is nested and does not merely follow.
        EXPECT_CALL(builder, BeginMenu(1005002, Text(L"Inner menu"), Text(L"{inner}"), false, -1));
        EXPECT_CALL(builder, EndMenu()).Times(2);
    }
    CMenuInitializer(&builder, kTestLayouts).Initialize();
}

// The device's own layouts are used here, and the builder throws in the middle of the third one.
// The error that leaves the initializer has to name the place, because the builder's own exception
// knows neither layout nor menu.
TEST(MenuInitializer, AFailureOfTheBuilderLeavesWithTheLayoutAndMenuWhereItHappened)
{
    services_test::CapturingLogger logger;
    NiceMock<MockMenuBuilder> builder;
    int layouts = 0;
    ON_CALL(builder, BeginLayout(_, _)).WillByDefault([&](const _bstr_t&, bool) { ++layouts; });
    ON_CALL(builder, BeginMenu(1005035, _, _, _, _))
        .WillByDefault([&](LONG, const _bstr_t&, const _bstr_t&, bool, LONG) {
            // Menu 1005035 is also a top menu of the online layout, the first one. The counter
            // lets it pass there and throws only in the third layout, the diagnosis, so the layout
            // named in the message is really put to the test.
            if (layouts == 3) {
                throw std::runtime_error("no room for the menu");
            }
        });
    // Exactly three begins: the layouts after the failing one are not started. The expectation has
    // no action of its own, so the counting default above still runs.
    EXPECT_CALL(builder, BeginLayout(_, _)).Times(3);

    try {
        CMenuInitializer(&builder).Initialize();
        FAIL() << "the failure did not leave the initializer";
    } catch (const CBaseException& error) {
        // The std::runtime_error arrives wrapped, with the code for standard exceptions and its
        // own text kept in the message.
        EXPECT_EQ(error.GetErrorCode(), FrameworkError::StandardException);
        const std::wstring message = error.GetMessage().wstr();
        EXPECT_NE(message.find(L"ZELK_HART_PELTO_Diagnosis.UICtrl"), std::wstring::npos) << message;
        EXPECT_NE(message.find(L"menu 1005035"), std::wstring::npos) << message;
        EXPECT_NE(message.find(L"no room for the menu"), std::wstring::npos) << message;
        EXPECT_NE(error.GetLocation().wstr().find(L"CMenuInitializer::Initialize"), std::wstring::npos);
    }
    int errors = 0;
    for (const auto& record : logger.Records()) {
        errors += record.level == LOG_LEVEL_ERROR ? 1 : 0;
    }
    // The failure is logged as an error once, not again on each level that it passes on its way
    // out.
    EXPECT_EQ(errors, 1);
}

// A null builder has an error code of its own, so a caller can tell the missing set-up from a
// failure while the menus are built.
TEST(MenuInitializer, WithoutBuilderItFailsWithAClearError)
{
    services_test::CapturingLogger logger;
    try {
        CMenuInitializer(nullptr).Initialize();
        FAIL() << "no failure without builder";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), FrameworkError::ClassNotInitialized);
        EXPECT_NE(error.GetMessage().wstr().find(L"There is no menu builder"), std::wstring::npos);
    }
}

// The constructor starts the device model, so each test finds its menus already built. A start-up
// that throws fails the test before its body runs.
class DeviceModelMenus : public ::testing::Test, protected pelto_test::PeltoDeviceModelBench<> {
protected:
    DeviceModelMenus() { Start(); }

    IMenuItem* Layout(const wchar_t* progId) { return MenuBuilder()->GetLayoutRoot(_bstr_t(progId)); }
};

// The counts follow from the menu lists: 24 for online are the configuration tree and the 23
// screen menus, 7 for simulation are the screen and its six hidden dialogs. Adding a top menu
// means changing the number here.
TEST_F(DeviceModelMenus, TheStartUpBuildsTheSixLayoutsInTheirOrder)
{
    ASSERT_NE(MenuBuilder(), nullptr);
    const std::vector<MenuLayout>& layouts = MenuBuilder()->GetLayouts();
    // This has to be an ASSERT, since the loop below indexes two arrays of six with the number of
    // layouts.
    ASSERT_EQ(layouts.size(), 6u);
    const wchar_t* const progIds[] = {
        L"ZELK_HART_PELTO_Online.UICtrl",     L"ZELK_HART_PELTO_Observe.UICtrl", L"ZELK_HART_PELTO_Diagnosis.UICtrl",
        L"ZELK_HART_PELTO_Simulation.UICtrl", L"ZELK_HART_PELTO_PRINT",          L"ZELK_HART_PELTO_PRINT_DATA_SET"};
    const LONG topMenus[] = {24, 1, 1, 7, 1, 1};
    for (size_t i = 0; i < layouts.size(); ++i) {
        EXPECT_EQ(layouts[i].progId.wstr(), progIds[i]);
        EXPECT_EQ(layouts[i].root->GetChildCount(), topMenus[i]) << progIds[i];
    }
    EXPECT_TRUE(m_frame.m_errors.empty());
}

TEST_F(DeviceModelMenus, TheOnlineLayoutHasItsRootMenusHiddenMenusAndEntries)
{
    IMenuItem* online = Layout(pelto_test::kOnlineControl);
    ASSERT_NE(online, nullptr);
    IMenuItem* root = online->GetChild(0);
    EXPECT_EQ(root->GetId(), 1005001);
    EXPECT_EQ(root->GetChildCount(), 8);

    IMenuItem* factory = MenuBuilder()->FindMenuItem(1005010);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(factory->IsVisible());
    EXPECT_EQ(factory->GetEntryCount(), 7) << "a caption, a method and five parameters";

    // 1005003, 1005006, 1005007: the control fills the linearisation view itself. (The data-set print
    // layout has an item 1005007 of its own, with the table's points.)
    IMenuItem* linearisation = root->GetChild(1)->GetChild(2)->GetChild(0);
    ASSERT_NE(linearisation, nullptr);
    EXPECT_EQ(linearisation->GetId(), 1005007);
    EXPECT_EQ(linearisation->GetEntryCount(), 0);
    // Two items carry the id 1005007. The walk from the online root reaches the empty one, the
    // lookup by id the printed one with 67 entries, so code that needs the online item cannot rely
    // on the id alone.
    EXPECT_EQ(MenuBuilder()->FindMenuItem(1005007)->GetEntryCount(), 67);

    IMenuItem* basicSetup = root->GetChild(0);
    // Guards the accesses to the entries 0 to 2 that follow.
    ASSERT_GE(basicSetup->GetEntryCount(), 3);
    EXPECT_EQ(basicSetup->GetEntry(0)->type, MENU_ENTRY_TWO_COLUMN_CAPTION);
    EXPECT_EQ(basicSetup->GetEntry(0)->id, 1006031);
    EXPECT_EQ(basicSetup->GetEntry(1)->type, MENU_ENTRY_NEW_ROW);
    EXPECT_EQ(basicSetup->GetEntry(2)->type, MENU_ENTRY_CUSTOM_DIALOG);
    EXPECT_EQ(basicSetup->GetEntry(2)->id, 700);

    // The menus that device methods show are found by name for the planning engineer's level.
    IMenuItem* simulatePressure = MenuBuilder()->FindMenuItemByName(
        USER_LEVEL_PLANNING_ENGINEER, _bstr_t(pelto_test::kOnlineControl), _bstr_t(L"ONLINE_SIMULATE_DV_PRES_MENU"));
    ASSERT_NE(simulatePressure, nullptr);
    EXPECT_EQ(simulatePressure->GetId(), 1005104);
    EXPECT_FALSE(simulatePressure->IsVisible());
}

TEST_F(DeviceModelMenus, TheEntryIdsThatRulesAndMethodsChangeAreFound)
{
    // Eighteen ids: 1006000 to 1006008 are the online entries, 1006009 to 1006017 those of the
    // observe screen.
    for (LONG id = 1006000; id <= 1006017; ++id) {
        const MenuEntry* entry = MenuBuilder()->FindEntry(id);
        ASSERT_NE(entry, nullptr) << id;
    }
    for (LONG id : {1006044L, 1006045L, 1006046L, 1006047L}) {
        EXPECT_NE(MenuBuilder()->FindEntry(id), nullptr) << id;
    }
    EXPECT_EQ(MenuBuilder()->FindEntry(1006045)->type, MENU_ENTRY_STATIC_EDIT);
}

// The comparisons of c_str() are comparisons of addresses: they hold only if both models use the
// same buffer, not merely the same wording.
TEST(DeviceModelMenusOfTwoModels, ShareTheirFixedTextsAndKeepATextSetInOneToIt)
{
    pelto_test::PeltoDeviceModelBench<> first;
    first.Start();
    pelto_test::PeltoDeviceModelBench<> second;
    second.Start();
    const MenuEntry* mine = first.MenuBuilder()->FindEntry(1006031);
    const MenuEntry* theirs = second.MenuBuilder()->FindEntry(1006031);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    const std::wstring fixed = theirs->text.wstr();
    // Without this check two empty texts would satisfy the comparisons below and prove nothing.
    ASSERT_FALSE(fixed.empty());
    // One copy of the table's text, and of the empty text of an entry without one, for both models.
    EXPECT_EQ(mine->text.c_str(), theirs->text.c_str());
    const MenuEntry* dialog = first.MenuBuilder()->FindMenuItem(1005001)->GetChild(0)->GetEntry(2);
    const MenuEntry* otherDialog = second.MenuBuilder()->FindMenuItem(1005001)->GetChild(0)->GetEntry(2);
    ASSERT_EQ(dialog->type, MENU_ENTRY_CUSTOM_DIALOG);
    EXPECT_TRUE(dialog->text.wstr().empty());
    EXPECT_EQ(dialog->text.c_str(), otherDialog->text.c_str());

    // Writing a text must give the first model a copy of its own. If it wrote into the shared
    // buffer, the last line would find the import's text in the second model.
    ASSERT_TRUE(first.MenuBuilder()->SetEntryText(1006031, _bstr_t(L"written by an import")));
    EXPECT_EQ(first.MenuBuilder()->FindEntry(1006031)->text.wstr(), L"written by an import");
    EXPECT_EQ(theirs->text.wstr(), fixed);
}

// This goes one step further than the shared texts: whole entries are compared by address. Reading
// goes through the shared entries, and SetEntryText and EditEntry detach what they change for
// their own model.
TEST(DeviceModelMenusOfTwoModels, KeepTheirEntriesOnceAndAChangeOfOneReachesNoOtherNorALaterOne)
{
    pelto_test::PeltoDeviceModelBench<> first;
    first.Start();
    pelto_test::PeltoDeviceModelBench<> second;
    second.Start();
    CMenuBuilder& mine = *first.MenuBuilder();
    CMenuBuilder& theirs = *second.MenuBuilder();
    IMenuItem* basicSetup = theirs.FindMenuItem(1005002);
    ASSERT_NE(basicSetup, nullptr);
    ASSERT_GE(basicSetup->GetEntryCount(), 3);
    EXPECT_EQ(mine.FindMenuItem(1005002)->GetEntry(0), basicSetup->GetEntry(0)) << "one copy of the entries";
    EXPECT_EQ(mine.FindEntry(1006045), theirs.FindEntry(1006045));
    const std::wstring fixed = theirs.FindEntry(1006031)->text.wstr();

    // An import's text and a rule's visibility, through the edit of the first model's entries.
    ASSERT_TRUE(mine.SetEntryText(1006031, _bstr_t(L"written by an import")));
    // FindEntry gives a constant entry, EditEntry one that may be changed. Later lookups in the
    // same model have to return the changed entry.
    MenuEntry* edited = mine.EditEntry(1006045);
    ASSERT_NE(edited, nullptr);
    edited->visible = false;
    EXPECT_EQ(mine.FindEntry(1006031)->text.wstr(), L"written by an import");
    EXPECT_FALSE(mine.FindEntry(1006045)->visible);
    EXPECT_EQ(theirs.FindEntry(1006031)->text.wstr(), fixed);
    EXPECT_TRUE(theirs.FindEntry(1006045)->visible);
    // The menu item was fetched before the edits, so this also shows that the second model's tree
    // was left alone.
    EXPECT_EQ(basicSetup->GetEntry(0)->text.wstr(), fixed);
    // The rest of the first model's menus stays shared.
    EXPECT_EQ(mine.FindMenuItem(1005010)->GetEntry(0), theirs.FindMenuItem(1005010)->GetEntry(0));

    // A model started after the edits must get the values of the tables. Its entry is the very one
    // that the second model uses, so the first model's change did not become the new common state.
    pelto_test::PeltoDeviceModelBench<> later;
    later.Start();
    EXPECT_EQ(later.MenuBuilder()->FindEntry(1006031)->text.wstr(), fixed);
    EXPECT_TRUE(later.MenuBuilder()->FindEntry(1006045)->visible);
    EXPECT_EQ(later.MenuBuilder()->FindEntry(1006031), theirs.FindEntry(1006031));
}

// A device model whose menus fail while they are built.
class FailingMenusModel : public CZelkPeltoDeviceModel {
protected:
    // The builder passed in is ignored and the mock takes its place. It is a member because the
    // initializer keeps only a pointer to it and must not outlive it.
    std::unique_ptr<IInitializer> NewMenuInitializer(IMenuBuilder*) override
    {
        // Menu 1005104 comes late in the online layout, so a good part of the menus has already
        // been begun when the exception is thrown.
        ON_CALL(m_builder, BeginMenu(1005104, _, _, _, _))
            .WillByDefault([](LONG, const _bstr_t&, const _bstr_t&, bool, LONG) {
                throw std::runtime_error("menu store is full");
            });
        return std::make_unique<CMenuInitializer>(&m_builder);
    }

private:
    NiceMock<MockMenuBuilder> m_builder;
};

// Unlike DeviceModelMenus, this fixture does not start the model itself; the test has to catch
// what Start() throws.
class DeviceModelWithFailingMenus : public ::testing::Test,
                                    protected pelto_test::PeltoDeviceModelBench<FailingMenusModel> {};

TEST_F(DeviceModelWithFailingMenus, TheStartUpFailsWithAClearErrorInsteadOfGoingOnWithPartOfItsScreens)
{
    try {
        Start();
        FAIL() << "the start-up went on with half its screens";
    } catch (const CBaseException& error) {
        EXPECT_NE(error.GetMessage().wstr().find(L"menu 1005104"), std::wstring::npos) << error.GetMessage().wstr();
        EXPECT_NE(error.GetMessage().wstr().find(L"menu store is full"), std::wstring::npos);
    }
    // The failure is reported twice, with different detail: the exception names the menu and the
    // cause, while the frame gets a single general message in the user's language.
    ASSERT_EQ(m_frame.m_errors.size(), 1u);
    EXPECT_EQ(m_frame.m_errors[0], GetLanguageText(L"ERROR_CREATING_DEVICE_MODEL").wstr());
    // The success message must be missing from the log, which shows that the start-up ended at the
    // failure and did not run on to its end.
    EXPECT_EQ(m_logger.Count(L"Device Model is up and running!"), 0);
}

} // namespace
