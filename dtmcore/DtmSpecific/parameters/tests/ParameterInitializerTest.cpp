/*
 * Checks how table rows become a filled data set: which parameters are made, in what order, and
 * what remains when a row is bad. Small hand-written tables run through TablesInitializer show the
 * failure path, where the exception, the log and the ids created so far must agree. The device's
 * own tables run through CParameterInitializerCustom, or step by step through
 * CParameterTableCreator where a value has to change between making the parameters and making the
 * records. Each test fills its own data set, but the language texts are shared, so the fixture
 * adds and removes them around each case.
 */
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/ParameterTableCreator.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ParameterTable;
using definitions_test::CreateStandardHartParameters;
using definitions_test::FilledDataSet;
using definitions_test::TablesInitializer;

namespace {

constexpr Entry kOffOn[] = {{0}, {1}};
// Sound rows that run before each damaged table, so 700 and 701 exist when the failure comes. They
// also supply the id 700 that kDuplicate collides with.
constexpr Row kGood[] = {
    {.family = Family::Enumeration, .id = 700, .name = L"first", .type = 60, .label = RULE, .entries = kOffOn},
    {.family = Family::Numeric, .id = 701, .name = L"second", .type = 10, .range = MakeRange(0, 9)},
};
// The collision sits in the middle: 702 is made, 700 is refused because kGood already made it, and
// 703 must not be reached.
constexpr Row kDuplicate[] = {
    {.family = Family::Numeric, .id = 702, .name = L"third", .type = 11},
    {.family = Family::Numeric, .id = 700, .name = L"again", .type = 11},
    {.family = Family::Numeric, .id = 703, .name = L"never", .type = 11},
};
// This id clashes only because CreateStandardHartParameters puts -256 into the data set before the
// tables run.
constexpr Row kDuplicateOfStandard[] = {{.family = Family::Numeric, .id = -256, .name = L"status", .type = 10}};
// Type 80 needs a length divisible by 4: 10 is refused, while the standard tag's 8 passes. The
// second row must not be reached.
constexpr Row kPackedAsciiOf10[] = {
    {.family = Family::String, .id = 704, .name = L"text", .type = 80, .length = 10},
    {.family = Family::Numeric, .id = 705, .name = L"never", .type = 11},
};
// Type 60 is what kGood uses for an enumeration, so a numeric row carrying it has to be refused.
constexpr Row kTypeOutsideFamily[] = {{.family = Family::Numeric, .id = 706, .name = L"odd", .type = 60}};
// Records are made after the parameter tables, so 41999 must be missing after a failure and come
// last after a sound run.
constexpr Record kRecords[] = {{.id = 41999, .name = L"record"}};

struct DamagedCase {
    const char* what;
    // Only a view: the rows must outlive the case, which the constexpr arrays at namespace scope
    // do.
    std::span<const Row> damaged;
    std::wstring messagePart;
    // Ids the damaged table still creates before its bad row, in creation order; empty when the
    // first row is the bad one.
    std::vector<LONG> createdIds;
};
void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.what;
}

class DamagedTableTest : public ::testing::TestWithParam<DamagedCase> {
protected:
    void SetUp() override
    {
        // The %d takes the offending id, so a collision on 700 reads "Parameter id 700 is defined
        // twice", which the cases search for.
        GetLanguageSupport().AddText(L"PARAMETER_ID_DUPLICATE", L"Parameter id %d is defined twice");
        GetLanguageSupport().AddText(L"EDMERROR_INVALID_PACKED_ASCII_STRING_LENGTH",
                                     L"Packed ASCII length is no multiple of 4");
    }
    void TearDown() override
    {
        GetLanguageSupport().RemoveText(L"PARAMETER_ID_DUPLICATE");
        GetLanguageSupport().RemoveText(L"EDMERROR_INVALID_PACKED_ASCII_STRING_LENGTH");
    }
};

TEST_P(DamagedTableTest, FailsTheStartUpWithItsErrorAndCreatesNothingAfterIt)
{
    const DamagedCase& c = GetParam();
    CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
    CreateStandardHartParameters(dataSet, nullptr);
    const ParameterTableSet tables{{kGood, c.damaged}, {}, kRecords};
    // Capturing begins after the standard parameters are made, so only what the initializer's run
    // logs is counted.
    Testing::ScopedCapturingLogger logger;

    TablesInitializer initializer(&dataSet, tables);
    try {
        initializer.Initialize();
        // FAIL returns from the test, so the checks after the catch block run only when an
        // exception was caught.
        FAIL() << "no failure";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), FrameworkError::StandardException);
        EXPECT_NE(error.GetMessage().wstr().find(c.messagePart), std::wstring::npos) << error.GetMessage().utf8();
        const std::wstring trail = error.GetLocation().wstr();
        EXPECT_EQ(trail.find(L"CParameterInitializerCustom::Initialize()"), 0u) << error.GetLocation().utf8();
        EXPECT_NE(trail.find(L"CParameterInitializer::Initialize (DtmSpecific\\ParameterInitializer:"),
                  std::wstring::npos);
    }

    std::vector<LONG> expected = {-255, -254, -256, 700, 701};
    expected.insert(expected.end(), c.createdIds.begin(), c.createdIds.end());
    // Nothing is rolled back: parameters made before the bad row stay. The "duplicate" case ends
    // with -255, -254, -256, 700, 701, 702.
    EXPECT_EQ(dataSet.GetParameterIds(), expected) << "the records are not made after a failure";

    const auto records = logger.Records();
    // One failure gives one log record, although the location trail names two levels. ASSERT
    // protects the indexing that follows.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LOG_LEVEL_ERROR);
    EXPECT_EQ(records[0].source, L"");
    EXPECT_NE(records[0].details.find(c.messagePart), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedTableTest,
    ::testing::Values(DamagedCase{"duplicate", kDuplicate, L"Parameter id 700 is defined twice", {702}},
                      DamagedCase{"duplicate of a standard parameter",
                                  kDuplicateOfStandard,
                                  L"Parameter id -256 is defined twice",
                                  {}},
                      DamagedCase{"packed ASCII", kPackedAsciiOf10, L"Packed ASCII length is no multiple of 4", {}},
                      DamagedCase{"type outside the family",
                                  kTypeOutsideFamily,
                                  L"Type code outside the numeric family in the block of parameter 706",
                                  {}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "packed ASCII"
        // becomes "packed_ASCII".
        std::string name = info.param.what;
        for (char& ch : name) {
            // The cast is needed because isalnum is undefined for negative char values.
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(ParameterInitializer, SoundTablesLogNothingAndEndWithTheRecords)
{
    CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
    const ParameterTableSet tables{{kGood}, {}, kRecords};
    Testing::ScopedCapturingLogger logger;
    TablesInitializer(&dataSet, tables).Initialize();
    EXPECT_EQ(dataSet.GetParameterIds(), (std::vector<LONG>{700, 701, 41999}));
    EXPECT_TRUE(logger.Records().empty());
}

// Both bounds are included: 4 to 118 appends 115 ids.
void AppendRange(std::vector<LONG>& ids, LONG first, LONG last)
{
    for (LONG id = first; id <= last; ++id) {
        ids.push_back(id);
    }
}

// The order of the blocks: the groups of the device's definition, then the closing steps' objects.
std::vector<LONG> ExpectedCreationOrder()
{
    // Written out independently of the tables, so a row that moves, vanishes or appears makes the
    // comparison fail. Order counts too: 382 comes right after the standard three and is left out
    // of the later run around it.
    std::vector<LONG> ids{-255, -254, -256, 382};
    AppendRange(ids, 4, 118);
    ids.insert(ids.end(), {601, 602});
    AppendRange(ids, 119, 181);
    ids.insert(ids.end(), {184, 80014, 185, 186, 187, 188, 189, 80017});
    AppendRange(ids, 190, 199);
    ids.push_back(80012);
    AppendRange(ids, 200, 304);
    for (LONG point = 0; point < 32; ++point) {
        // The two blocks are interleaved point by point: 90000, 90032, 90001, 90033, and so on up
        // to 90031, 90063.
        ids.insert(ids.end(), {90000 + point, 90032 + point});
    }
    AppendRange(ids, 369, 381);
    AppendRange(ids, 383, 421);
    ids.push_back(600);
    AppendRange(ids, 422, 485);
    ids.insert(ids.end(), {554, 486, 552, 553, 550, 551});
    AppendRange(ids, 487, 549);
    ids.insert(ids.end(), {555, 556, 80001});
    AppendRange(ids, 80004, 80011);
    ids.insert(ids.end(), {557, 558, 80015, 80016});
    AppendRange(ids, 41000, 41007);
    AppendRange(ids, 46000, 46006);
    ids.push_back(46008);
    AppendRange(ids, 60000, 60008);
    ids.insert(ids.end(), {80002, 80013, 80018});
    return ids;
}

TEST(ParameterInitializer, DeviceDefinitionFollowsTheStandardParametersInCreationOrder)
{
    CCommonServices services;
    FilledDataSet filled(true, &services);
    const ParameterIdList ids = filled.dataSet.GetParameterIds();
    const std::vector<LONG> expected = ExpectedCreationOrder();
    // Checks the hand-written list itself first: 3 standard parameters, 570 from the definition, 8
    // from 41000 on, 8 from 46000 on (46007 is not used) and 12 closing objects.
    ASSERT_EQ(expected.size(), 3u + 570u + 8u + 8u + 12u);
    EXPECT_EQ(std::vector<LONG>(ids.begin(), ids.end()), expected);
    // The device status byte is shown as LEDs; the standard initializer had chosen the bit control.
    EXPECT_EQ(dynamic_cast<CBitEnumParameter*>(filled.dataSet.GetParameter(-256))->GetPresentation(),
              BIT_ENUM_PRESENTATION_LED);
}

TEST(ParameterInitializer, DataSetWithoutDeviceStatusIsFilledAllTheSame)
{
    CVirtualMemory dataSet(nullptr, nullptr, L"WorkingVM", false);
    // With no standard parameters there is no -256 to switch to LEDs; the run must neither fail on
    // that nor create it.
    CParameterInitializerCustom(&dataSet, nullptr, nullptr).Initialize();
    EXPECT_EQ(dataSet.GetParameterIds().size(), 570u + 8u + 8u + 12u);
    EXPECT_FALSE(dataSet.HasParameter(-256));
}

// The primary-variable code chooses the scaling unit and the device variable of the PV record when
// the records are made.
TEST(ParameterInitializer, RecordsFollowThePrimaryVariableCode)
{
    struct Case {
        BYTE code;
        bool hasChoice;
        LONG unit;
        LONG record;
    };
    for (const Case c : {Case{1, true, 120, 41001}, Case{2, true, 141, 41002}, Case{3, true, 162, 41003},
                         Case{0, false, 0, 0}, Case{4, false, 0, 0}}) {
        CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
        // The creator is driven directly because the code has to be set after the parameters exist
        // and before the records are made, a gap that Initialize() does not offer.
        CParameterTableCreator creator(&dataSet, nullptr, nullptr);
        for (const auto& table : DeviceParameterTables().parameters) {
            creator.CreateParameters(table);
        }
        // The records do not exist yet: the rules of the code have nothing to work on.
        dataSet.GetPrimitiveParameter(539)->SetUpdatersEnabled(false);
        dataSet.GetPrimitiveParameter(539)->GetValueWrapper()->SetUInt8(c.code);
        creator.CreateRecords(DeviceTables::Records(), DeviceTables::DeviceVariableMembers());

        auto* scaling = dynamic_cast<CStandardCollectionParameter*>(dataSet.GetParameter(41005));
        auto* primary = dynamic_cast<CStandardCollectionParameter*>(dataSet.GetParameter(41006));
        ASSERT_NE(scaling, nullptr);
        ASSERT_NE(primary, nullptr);
        EXPECT_EQ(scaling->GetMembers().count(31), c.hasChoice ? 1u : 0u) << int{c.code};
        EXPECT_EQ(primary->GetMembers().count(34), c.hasChoice ? 1u : 0u) << int{c.code};
        // A code without a choice leaves the member out instead of adding an empty one: 5 members
        // for codes 1 to 3, 4 members for codes 0 and 4.
        EXPECT_EQ(scaling->GetMemberCount(), c.hasChoice ? 5 : 4);
        if (c.hasChoice) {
            EXPECT_EQ(scaling->GetMemberParameterId(31), c.unit);
            EXPECT_EQ(primary->GetMembers().at(34).m_parameterId, c.record);
            // Through the reference: member 7 of the chosen device variable is its upper sensor limit.
            auto* variable = dynamic_cast<CStandardCollectionParameter*>(primary->GetMemberParameter(34));
            ASSERT_NE(variable, nullptr);
            // Traced for code 2: member 31 is unit 141, member 34 refers to record 41002, and
            // member 8 of that record is parameter 148.
            EXPECT_EQ(variable->GetMemberParameterId(8), c.record == 41001 ? 127 : c.record == 41002 ? 148 : 169);
        }
    }
}

TEST(ParameterInitializer, DeviceVariableRecordsKeepMembersByIdAndTemperatureHasNoTrim)
{
    FilledDataSet filled(false, nullptr);
    auto* press = dynamic_cast<CStandardCollectionParameter*>(filled.dataSet.GetParameter(41001));
    auto* temperature = dynamic_cast<CStandardCollectionParameter*>(filled.dataSet.GetParameter(41000));
    ASSERT_NE(press, nullptr);
    ASSERT_NE(temperature, nullptr);
    std::vector<LONG> memberIds;
    for (const auto& [memberId, member] : press->GetMembers()) {
        memberIds.push_back(memberId);
    }
    std::vector<LONG> expected(24);
    for (LONG i = 0; i < 24; ++i) {
        expected[static_cast<size_t>(i)] = i;
    }
    EXPECT_EQ(memberIds, expected);
    // One parameter may stand under two member ids, so members are told apart by member id and not
    // by parameter id.
    EXPECT_EQ(press->GetMemberParameterId(1), press->GetMemberParameterId(15));
    EXPECT_EQ(temperature->GetMemberCount(), 15);
    // Asking for a member the record lacks throws; it does not return null.
    EXPECT_THROW(temperature->GetMemberParameter(15), std::runtime_error);
}

} // namespace

namespace {

TEST(ParameterInitializer, RuleMakerGivesTheThirdValueOfTheBaseAsZero)
{
    // Declared before the rule, so the data set is destroyed after the rule that was given its
    // address.
    CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
    std::unique_ptr<CUpdaterBase> rule(MakeUpdater<CUpdater_l_v_columne_lin_mode>(&dataSet, nullptr));
    ASSERT_NE(dynamic_cast<CUpdater_l_v_columne_lin_mode*>(rule.get()), nullptr);
    EXPECT_EQ(rule->GetContext(), 0);
}

} // namespace
