/*
 * Checks the links between parameters that the start-up builds: units to values, codes to records,
 * and codes to the methods run after an edit. Most tests fill a data set, enter a value through
 * Enter, which also sends the change notification, and then look at the dependents or their
 * up-to-date marks. The relation that follows the primary variable is tested most closely, since
 * it has to move from one unit to another at run time. One test breaks that relation on purpose to
 * show which start-up steps come before it and which come after.
 */
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/IndexParameter.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/SelectedVariable.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <vector>

using definitions_test::CreateStandardHartParameters;
using definitions_test::FilledDataSet;
using definitions_test::TablesInitializer;
using model_test::RecordingOperations;

namespace {

// Keeps the order and the repeats of the relation list. Parameter 141, for example, lists 147 and
// 148 twice, and the expectations include that.
std::vector<LONG> DependentIds(IVirtualMemory& dataSet, LONG id)
{
    std::vector<LONG> ids;
    for (CPrimitiveParameter* dependent : dataSet.GetPrimitiveParameter(id)->GetDependentParameters()) {
        ids.push_back(dependent->GetId());
    }
    return ids;
}

void Enter(IVirtualMemory& dataSet, LONG id, const wchar_t* text)
{
    _bstr_t message;
    // A failed ASSERT leaves only this function: no notification is sent, and the calling test
    // carries on with the old value.
    ASSERT_TRUE(dataSet.GetPrimitiveParameter(id)->SetFromEngineeringValue(text, message)) << message.utf8();
    dataSet.NotifyValueChanged(id);
}

// Gives the tests a known start, so a mark found cleared later comes from the change under test.
// The cast passes over objects that are no primitive parameters, such as the records.
void MarkAllUpToDate(CVirtualMemory& dataSet)
{
    for (LONG id : dataSet.GetParameterIds()) {
        if (auto* primitive = dynamic_cast<CPrimitiveParameter*>(dataSet.GetParameter(id))) {
            primitive->SetValueUpToDate(true);
        }
    }
}

TEST(UnitRelations, AChangedUnitMarksTheDeviceValuesThatDependOnItInvalid)
{
    FilledDataSet filled(true, nullptr);
    CVirtualMemory& dataSet = filled.dataSet;
    MarkAllUpToDate(dataSet);
    Enter(dataSet, 141, L"48");

    EXPECT_EQ(DependentIds(dataSet, 141), (std::vector<LONG>{140, 147, 148, 149, 426, 428, 424, 192, 194, 147, 148}));
    for (LONG id : {140, 147, 148, 149, 426, 428, 424}) {
        EXPECT_FALSE(dataSet.GetPrimitiveParameter(id)->IsValueUpToDate()) << id;
    }
    // The guided setup's copies live in the DTM, and values of other units are not touched.
    for (LONG id : {192, 194, 119, 161, 537}) {
        EXPECT_TRUE(dataSet.GetPrimitiveParameter(id)->IsValueUpToDate()) << id;
    }

    // The range values follow the pressure unit of the primary variable.
    Enter(dataSet, 120, L"8");
    // 536 and 537 hang on unit 120 here because code 539 starts at 1. The change of 141 above
    // therefore left 537 alone.
    EXPECT_FALSE(dataSet.GetPrimitiveParameter(537)->IsValueUpToDate());
    EXPECT_FALSE(dataSet.GetPrimitiveParameter(536)->IsValueUpToDate());
    // Added after the data set was filled and the unit entered, so the unit text has to be looked
    // up when it is asked for.
    GetLanguageSupport().AddText(L"mbar", L"millibar");
    EXPECT_EQ(dataSet.GetPrimitiveParameter(537)->GetUnitText(), _bstr_t(L"millibar"));
    GetLanguageSupport().RemoveText(L"mbar");
}

TEST(UnitRelations, PrimaryVariableCodeAndDensityHaveTheirValuesReadAgain)
{
    FilledDataSet filled(true, nullptr);
    CVirtualMemory& dataSet = filled.dataSet;
    EXPECT_EQ(DependentIds(dataSet, 539), (std::vector<LONG>{129, 120}));
    EXPECT_EQ(DependentIds(dataSet, 422), (std::vector<LONG>{148, 147}));
    EXPECT_EQ(DependentIds(dataSet, 430), (std::vector<LONG>{169, 168}));
    EXPECT_EQ(DependentIds(dataSet, 120), (std::vector<LONG>{119, 126, 127, 128, 423, 537, 536}));
    MarkAllUpToDate(dataSet);
    Enter(dataSet, 422, L"2.5");
    EXPECT_FALSE(dataSet.GetPrimitiveParameter(147)->IsValueUpToDate());
    EXPECT_FALSE(dataSet.GetPrimitiveParameter(148)->IsValueUpToDate());
    // 126 depends on unit 120 and not on 422, so it shows that the mark is cleared only for the
    // related values.
    EXPECT_TRUE(dataSet.GetPrimitiveParameter(126)->IsValueUpToDate());
}

// A variable code's value is an index into its array, whose element is a device-variable record.
TEST(IndexArrays, AVariableCodeSelectsTheRecordAtItsValue)
{
    FilledDataSet filled(true, nullptr);
    CVirtualMemory& dataSet = filled.dataSet;
    struct Case {
        LONG code;
        const wchar_t* value;
        LONG record;
    };
    for (const Case c : {Case{540, L"0", 41000}, Case{541, L"2", 41002}, Case{542, L"3", 41003}, Case{538, L"1", 41001},
                         Case{539, L"2", 41002}, Case{184, L"3", 41003}}) {
        Enter(dataSet, c.code, c.value);
        auto* index = dynamic_cast<IIndexParameter*>(dataSet.GetParameter(c.code));
        ASSERT_NE(index, nullptr) << c.code;
        // The array is found through the code parameter itself, so the test also covers which
        // array each code is tied to.
        auto* array = dynamic_cast<CHARTIndexArray*>(dataSet.GetParameter(index->GetIndexArray()));
        ASSERT_NE(array, nullptr) << c.code;
        const BYTE selected = dataSet.GetPrimitiveParameter(c.code)->GetValueWrapper()->GetUInt8();
        EXPECT_EQ(array->GetParameterAtIndex(selected)->GetId(), c.record) << c.code;
        // Compares addresses: SelectedRecord must return the very object held by the data set, not
        // an equal one.
        EXPECT_EQ(&SelectedRecord(dataSet, c.code, index->GetIndexArray()), dataSet.GetParameter(c.record)) << c.code;
    }
    // The temperature is no primary variable: the array has no element 0 (the rule of the code,
    // which fails on it, is left out here).
    dataSet.GetPrimitiveParameter(539)->SetUpdatersEnabled(false);
    dataSet.GetPrimitiveParameter(539)->GetValueWrapper()->SetUInt8(0);
    dataSet.GetPrimitiveParameter(539)->SetUpdatersEnabled(true);
    EXPECT_ANY_THROW(SelectedRecord(dataSet, 539, 46000));

    auto* localX = dynamic_cast<CHARTIndexArray*>(dataSet.GetParameter(46003));
    auto* deviceY = dynamic_cast<CHARTIndexArray*>(dataSet.GetParameter(46006));
    EXPECT_EQ(localX->GetParameterAtIndex(31)->GetId(), 295);
    EXPECT_EQ(deviceY->GetParameterAtIndex(31)->GetId(), 90063);
    // The size is no upper bound for the index: 46003 reports 4 and still has an element at 31.
    EXPECT_EQ(localX->GetSize(), 4u);
    EXPECT_EQ(dynamic_cast<CHARTIndexArray*>(dataSet.GetParameter(46002))->GetSize(), 1u);
}

// However often the primary variable changes, the range values belong to the unit of the last one
// alone, once.
TEST(UnitRelations, RangeValuesFollowThePrimaryVariableWithoutStaleOrRepeatedRelations)
{
    const ParameterTable::SelectedUnitRelation& relation = DeviceTables::SelectedUnitRelations()[0];
    FilledDataSet once(true, nullptr);
    FilledDataSet often(true, nullptr);
    Enter(once.dataSet, 539, L"2");
    RelateToSelectedUnit(once.dataSet, relation);
    // Passes through all three codes and ends on 2 twice. Leaving 3 and 1 would show stale
    // relations, and the repeated 2 would show doubled ones; the result must equal a single change
    // to 2.
    for (const wchar_t* code : {L"3", L"2", L"1", L"2", L"2"}) {
        Enter(often.dataSet, 539, code);
        RelateToSelectedUnit(often.dataSet, relation);
    }
    for (LONG unit : {120, 141, 162}) {
        EXPECT_EQ(DependentIds(often.dataSet, unit), DependentIds(once.dataSet, unit)) << unit;
    }
    EXPECT_EQ(DependentIds(once.dataSet, 141),
              (std::vector<LONG>{140, 147, 148, 149, 426, 428, 424, 192, 194, 147, 148, 537, 536}));
    // 537 and 536 are gone from the unit they belonged to at the start and now stand once at the
    // end of the list of 141.
    EXPECT_EQ(DependentIds(once.dataSet, 120), (std::vector<LONG>{119, 126, 127, 128, 423}));
    for (LONG value : {536, 537}) {
        EXPECT_EQ(often.dataSet.GetPrimitiveParameter(value)->GetUnitParameter()->GetId(), 141);
    }
}

// A selector whose value picks no record ends the start-up in the unit relations: no dependent
// relations, images or method links follow.
TEST(UnitRelations, ASelectorThatPicksNoRecordFailsTheStartUpBeforeTheLaterSteps)
{
    // Static storage is required: the constexpr relation refers to this array, and the table set
    // refers to the relation in turn.
    static constexpr LONG kValues[] = {537, 536};
    // 538 holds 0, and the primary variables have no element 0.
    static constexpr ParameterTable::SelectedUnitRelation kRelation[] = {{538, 46000, 1, kValues}};
    // A copy with one table replaced; the other steps run on the device's real tables.
    ParameterTableSet tables = DeviceParameterTables();
    tables.selectedUnitRelations = kRelation;
    CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
    CreateStandardHartParameters(dataSet, nullptr);
    Testing::ScopedCapturingLogger logger;

    EXPECT_THROW(TablesInitializer(&dataSet, tables).Initialize(), CBaseException);
    // The checks follow the order of the start-up. Array 46008 and the fixed unit of 400 are
    // already there, while the selected unit of 537, the dependents of 539, object 60000 and the
    // method link of 540 are not.
    EXPECT_TRUE(dataSet.HasParameter(46008));
    EXPECT_EQ(dataSet.GetPrimitiveParameter(400)->GetUnitParameter()->GetId(), 398);
    EXPECT_EQ(dataSet.GetPrimitiveParameter(537)->GetUnitParameter(), nullptr);
    EXPECT_TRUE(DependentIds(dataSet, 539).empty());
    EXPECT_FALSE(dataSet.HasParameter(60000));
    EXPECT_TRUE(dataSet.GetPrimitiveParameter(540)->GetPostEditActions().empty());
}

TEST(MethodLinks, EditingTheSecondaryTertiaryOrQuaternaryCodeRunsTheWarningMethod)
{
    // Declared before the data set, so it is still alive while the parameters that call it are
    // destroyed.
    RecordingOperations operations;
    CVirtualMemory dataSet(nullptr, nullptr, L"OnlineParameters", true);
    CreateStandardHartParameters(dataSet, nullptr);
    CParameterInitializerCustom(&dataSet, nullptr, &operations).Initialize();

    for (LONG id : {540, 541, 542}) {
        CPrimitiveParameter* code = dataSet.GetPrimitiveParameter(id);
        ASSERT_EQ(code->GetPostEditActions().size(), 1u) << id;
        EXPECT_EQ(code->GetPostEditAction(), 20000) << id;
        // Cleared in each round, so the comparison sees only the call made by this code.
        operations.called.clear();
        EXPECT_TRUE(code->ExecutePostEditAction());
        EXPECT_EQ(operations.called, (std::vector<MethodId>{20000})) << id;
    }
    for (LONG id : {538, 539}) {
        EXPECT_TRUE(dataSet.GetPrimitiveParameter(id)->GetPostEditActions().empty()) << id;
    }
}

} // namespace
