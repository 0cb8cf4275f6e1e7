/*
 * Exercises the data set that holds parameters and their bytes. Parameters take consecutive places
 * in a main buffer as they are created; while a working copy exists, typed writes go there until a
 * commit carries them over or a revert drops them. Changed values run the parameter's updaters,
 * whose scope becomes a notification code sent through the sink to each target name. The logger
 * and the UI manager used here record what reaches them, so tests clear the records between steps
 * to see the effect of one call alone.
 */
#include "DeviceModel/parameters/DoubleParameter.h"
#include "DeviceModel/parameters/FloatParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

using namespace model_test;

namespace {

// Notifications need both a sink and a target name, so each test starts with the recording sink
// and the single target "Trend".
class DataSetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelTexts();
        dataSet.SetNotificationSink(&ui);
        dataSet.AddNotificationTarget(L"Trend");
    }
    // Without a target the parameter goes into the fixture's own data set. The id is not checked
    // here, which lets tests create duplicates on purpose.
    CNumericParameter* Create(LONG id, LONG typeCode, CVirtualMemory* target = nullptr)
    {
        CParameterFactory factory(target != nullptr ? target : &dataSet, nullptr);
        return factory.CreateNumericParameter(id, L"P", typeCode);
    }
    // A small data set of every numeric width, in creation order.
    void FillSmallDataSet(CVirtualMemory& target)
    {
        // The five type codes take 1, 2, 3, 4 and 8 bytes, 18 in total. Tests rely on these ids,
        // widths and positions, so a change here shifts their expected values.
        Create(1, 10, &target);
        Create(2, 11, &target);
        Create(3, 20, &target);
        Create(4, 50, &target);
        Create(5, 51, &target);
    }

    // A 16-bit value as it stands in the main buffer.
    static WORD MainValue(CValueWrapper* value)
    {
        // GetData keeps pointing at the committed bytes while a working copy exists, whereas
        // GetUInt16 reads the working copy. The low byte comes first: 0x34, 0x12 gives 0x1234.
        const BYTE* bytes = value->GetData();
        return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    }

    // The services and the sink are declared before the data set that is given their addresses, so
    // they outlive it.
    TestCommonServices services;
    RecordingUIManager ui;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
};

} // namespace

TEST_F(DataSetFixture, ValuesLieInCreationOrderLeastSignificantByteFirst)
{
    FillSmallDataSet(dataSet);
    dataSet.GetNumericParameter(1)->GetValueWrapper()->SetUInt8(0xAB);
    dataSet.GetNumericParameter(2)->GetValueWrapper()->SetUInt16(0x1234);
    dataSet.GetNumericParameter(3)->GetValueWrapper()->SetInt32(-2);
    dataSet.GetNumericParameter(4)->GetValueWrapper()->SetFloat(1.0f);
    dataSet.GetNumericParameter(5)->GetValueWrapper()->SetDouble(-2.0);
    // Read in order: AB, then 0x1234 as 3412, -2 in three bytes as FEFFFF, 1.0f as 0000803F, and
    // -2.0 as seven zero bytes followed by C0.
    EXPECT_EQ(std::wstring(L"AB3412FEFFFF0000803F00000000000000C0"), dataSet.GetBuffer(false)->ToHexString().wstr());
    // Each position is the sum of the widths before it: 0, 1, 1+2, 3+3, 6+4.
    const DWORD positions[] = {0, 1, 3, 6, 10};
    for (LONG id = 1; id <= 5; ++id) {
        EXPECT_EQ(positions[id - 1], dataSet.GetNumericParameter(id)->GetValueWrapper()->GetPosition()) << id;
    }
    // The numeric parameters have their bytes reversed on the wire.
    EXPECT_EQ(0, dataSet.GetPrimitiveParameter(2)->GetByteOrder());
}

TEST_F(DataSetFixture, FillingTwoDataSetsAlikeGivesTheSameLayout)
{
    CVirtualMemory offline(nullptr, &services, L"OfflineParameters", false);
    FillSmallDataSet(dataSet);
    FillSmallDataSet(offline);
    dataSet.GetNumericParameter(5)->GetValueWrapper()->SetDouble(3.0);
    // Copies raw bytes without looking at parameters, which works only because both data sets were
    // filled in the same order with the same types.
    offline.CopyBufferFrom(*dataSet.GetBuffer(false));
    EXPECT_EQ(3.0, offline.GetNumericParameter(5)->GetValueWrapper()->GetDouble());
    EXPECT_TRUE(offline.GetDifferingParameters(&dataSet).empty());
}

TEST_F(DataSetFixture, WorkingCopyTakesTypedWritesUntilCommitted)
{
    FillSmallDataSet(dataSet);
    CValueWrapper* value = dataSet.GetNumericParameter(2)->GetValueWrapper();
    value->SetUInt16(10);
    dataSet.CreateWorkingCopy();
    EXPECT_FALSE(dataSet.HasChanges());
    // With nothing changed, a commit returns false and does not mark the data set as modified.
    EXPECT_FALSE(dataSet.CommitWorkingCopy());
    EXPECT_FALSE(dataSet.IsModified());

    value->SetUInt16(20);
    EXPECT_EQ(20, value->GetUInt16());
    // The typed read already gives 20 while the main buffer still holds 10; that difference is
    // what puts id 2 in the modified list.
    EXPECT_EQ(10, MainValue(value));
    EXPECT_EQ((ParameterIdList{2}), dataSet.GetModifiedParameters());
    EXPECT_TRUE(dataSet.HasChanges());

    EXPECT_TRUE(dataSet.CommitWorkingCopy());
    EXPECT_TRUE(dataSet.IsModified());
    // A commit does not end the edit session. The working copy stays and now equals the main
    // buffer, so the modified list is empty, while the modified flag stays set until it is cleared
    // explicitly.
    EXPECT_TRUE(dataSet.HasWorkingCopy());
    EXPECT_EQ(20, MainValue(value));
    EXPECT_TRUE(dataSet.GetModifiedParameters().empty());
    dataSet.ClearModified();
    EXPECT_FALSE(dataSet.IsModified());
}

TEST_F(DataSetFixture, ParametersCreatedDuringAnEditSessionSurviveTheCommit)
{
    FillSmallDataSet(dataSet);
    // From here on each new parameter needs room in both buffers. If only one of them grew, a
    // commit would lose the places of the later parameters or shift them.
    dataSet.CreateWorkingCopy();
    CParameterFactory factory(&dataSet, nullptr);
    CNumericParameter* counter = factory.CreateNumericParameter(10, L"Counter", 11);
    CStringParameter* text = factory.CreateStringParameter(11, L"Text", 81, 4);
    CPrimitiveParameter* date = factory.CreateDateParameter(12, L"Date");
    CPrimitiveParameter* time = factory.CreateHartTimeParameter(13, L"Time");
    CNumericParameter* level = Create(14, 51);
    const DWORD size = dataSet.GetBuffer(false)->GetSize();
    ASSERT_EQ(size, dataSet.GetBuffer(true)->GetSize());

    // Only the first new value is written; the places of the others must not be cut off.
    counter->GetValueWrapper()->SetUInt16(0x1234);
    EXPECT_TRUE(dataSet.CommitWorkingCopy());
    EXPECT_EQ(size, dataSet.GetBuffer(false)->GetSize());
    EXPECT_EQ(0x1234, MainValue(counter->GetValueWrapper()));
    EXPECT_EQ(std::wstring(L""), text->GetEngineeringValue().wstr());
    _bstr_t message(L"");
    EXPECT_TRUE(text->SetFromEngineeringValue(L"ab", message));
    EXPECT_TRUE(date->SetFromEngineeringValue(L"2003-02-01", message)) << message.wstr();
    time->GetValueWrapper()->SetHartTime(32000);
    level->GetValueWrapper()->SetDouble(2.5);
    EXPECT_TRUE(dataSet.CommitWorkingCopy());
    EXPECT_EQ(size, dataSet.GetBuffer(false)->GetSize());
    // A fresh working copy starts from the main buffer, so the values read below must have come
    // through the commit.
    dataSet.CreateWorkingCopy();
    EXPECT_EQ(std::wstring(L"ab"), text->GetEngineeringValue().wstr());
    EXPECT_EQ(std::wstring(L"2003-02-01"), date->GetEngineeringValue().wstr());
    EXPECT_EQ(32000u, time->GetValueWrapper()->GetHartTime());
    EXPECT_EQ(2.5, level->GetValueWrapper()->GetDouble());
}

TEST_F(DataSetFixture, RevertRestoresTheOldValueAndRunsTheRulesOfVisibleChangedParameters)
{
    FillSmallDataSet(dataSet);
    int hidden = 0, shown = 0;
    // Each rule counts its runs in its own counter, which tells the visible parameter's rule from
    // the hidden one's.
    dataSet.GetPrimitiveParameter(1)->AddUpdater(new ScriptedUpdater(2, 0, &shown));
    dataSet.GetPrimitiveParameter(2)->AddUpdater(new ScriptedUpdater(2, 0, &hidden));
    dataSet.GetPrimitiveParameter(2)->SetVisible(false);
    dataSet.CreateWorkingCopy();
    dataSet.GetNumericParameter(1)->GetValueWrapper()->SetUInt8(5);
    dataSet.GetNumericParameter(2)->GetValueWrapper()->SetUInt16(5);
    // The writes above may already have run rules and sent notes; clearing both leaves only what
    // the revert causes.
    shown = hidden = 0;
    ui.notes.clear();

    EXPECT_TRUE(dataSet.RevertWorkingCopy());
    EXPECT_EQ(0, dataSet.GetNumericParameter(1)->GetValueWrapper()->GetUInt8());
    EXPECT_EQ(1, shown);
    EXPECT_EQ(0, hidden);
    EXPECT_TRUE(ui.notes.empty()); // the rules' scopes are not reported
    // After the first revert both buffers are equal again, so there is nothing left to undo and
    // the result is false.
    EXPECT_FALSE(dataSet.RevertWorkingCopy());
}

TEST_F(DataSetFixture, WithoutWorkingCopyTheBufferOperationsUseTheMainBuffer)
{
    FillSmallDataSet(dataSet);
    EXPECT_FALSE(dataSet.CommitWorkingCopy());
    EXPECT_FALSE(dataSet.RevertWorkingCopy());
    EXPECT_FALSE(dataSet.HasChanges());
    CBinaryBuffer copy;
    dataSet.CopyBufferTo(copy);
    EXPECT_TRUE(copy.IsEqual(*dataSet.GetBuffer(false)));
    dataSet.CreateWorkingCopy();
    dataSet.GetNumericParameter(1)->GetValueWrapper()->SetUInt8(9);
    // With a working copy present the uncommitted bytes are copied: parameter 1 lies at position
    // 0, so byte 0 is 9 before any commit.
    dataSet.CopyBufferTo(copy);
    EXPECT_EQ(9, copy.GetData()[0]);
}

TEST_F(DataSetFixture, DifferingParametersBetweenTwoDataSets)
{
    CVirtualMemory offline(nullptr, &services, L"OfflineParameters", false);
    FillSmallDataSet(dataSet);
    FillSmallDataSet(offline);
    offline.GetNumericParameter(2)->GetValueWrapper()->SetUInt16(1);
    offline.GetNumericParameter(4)->GetValueWrapper()->SetFloat(2.5f);
    EXPECT_EQ((ParameterIdList{2, 4}), offline.GetDifferingParameters(&dataSet));
    // The comparison is symmetric, and the ids come in creation order.
    EXPECT_EQ((ParameterIdList{2, 4}), dataSet.GetDifferingParameters(&offline));
    // Once one data set has an extra parameter the two no longer match, and the comparison throws
    // instead of returning a partial list.
    Create(6, 10, &offline);
    EXPECT_THROW(offline.GetDifferingParameters(&dataSet), std::runtime_error);
}

TEST_F(DataSetFixture, AValueReadFromTheDeviceAnnouncesItselfAndChangedDependents)
{
    FillSmallDataSet(dataSet);
    CPrimitiveParameter* unit = dataSet.GetPrimitiveParameter(1);
    // Dependents are announced after the parameter itself, in the order they were added, and only
    // if the value really changed. Going from 0 to 7 reports 1, 4 and 5; reading 7 again reports
    // just 1.
    unit->AddDependentParameter(dataSet.GetPrimitiveParameter(4));
    unit->AddDependentParameter(dataSet.GetPrimitiveParameter(5));
    const BYTE seven = 7;
    dataSet.SetParameterData(1, &seven);
    EXPECT_EQ((std::vector<UINotification>{{L"Trend", 100, L"1"}, {L"Trend", 100, L"4"}, {L"Trend", 100, L"5"}}),
              ui.notes);
    ui.notes.clear();
    dataSet.SetParameterData(1, &seven);
    EXPECT_EQ((std::vector<UINotification>{{L"Trend", 100, L"1"}}), ui.notes);
    EXPECT_EQ(PARAMETER_STATUS_SET_FROM_DEVICE, unit->GetStatus());
    // The time stamp has to be plain std::time seconds even in a zone with summer time; a value
    // shifted to local time would fall outside the bounds checked below.
    ScopedTimeZone inZone(kZonesWithSummerTime[0]);
    // Resetting to zero proves that the next read sets the stamp, although the value itself does
    // not change.
    unit->SetTimeStamp(0);
    const LONGLONG before = std::time(nullptr);
    dataSet.SetParameterData(1, &seven);
    EXPECT_LE(before, unit->GetTimeStamp());
    EXPECT_GE(std::time(nullptr), unit->GetTimeStamp());
}

TEST_F(DataSetFixture, UpdateScopesMapToNotificationCodes)
{
    struct Case {
        UpdateScope scope;
        LONG typedWriteCode; // the data set's code
        LONG rawWriteCode;   // the parameter's code
    } cases[] = {{2, 122, 122}, {3, 120, 123}, {4, 120, 120}, {5, 124, 124}, {6, 125, 125}, {7, 130, 130}};
    LONG id = 10;
    for (const auto& c : cases) {
        // Each scope gets its own parameter, so rules from earlier cases cannot add notes. Writing
        // 1 and then 2 makes both writes real changes.
        CNumericParameter* parameter = Create(id, 10);
        parameter->AddUpdater(new ScriptedUpdater(c.scope, c.scope));
        ui.notes.clear();
        parameter->GetValueWrapper()->SetUInt8(1);
        EXPECT_EQ((std::vector<LONG>{c.typedWriteCode}), ui.Codes()) << c.scope;
        ui.notes.clear();
        const BYTE two = 2;
        parameter->SetData(&two);
        EXPECT_EQ((std::vector<LONG>{c.rawWriteCode}), ui.Codes()) << c.scope;
        ++id;
    }
    // A scope outside the table maps to 0.
    EXPECT_EQ(0, CVirtualMemory::GetUpdateNotificationCode(8));
}

TEST_F(DataSetFixture, RunningAllRulesReportsTheLargestScopePerParameter)
{
    Create(1, 10)->AddUpdater(new ScriptedUpdater(2, 0));
    CNumericParameter* two = Create(2, 10);
    two->AddUpdater(new ScriptedUpdater(2, 0));
    // Two rules on one parameter give a single note, and the larger scope wins: 7 over 2 gives
    // code 130. The parameter whose updaters are disabled reports nothing.
    two->AddUpdater(new ScriptedUpdater(7, 0));
    CNumericParameter* disabled = Create(3, 10);
    disabled->AddUpdater(new ScriptedUpdater(5, 5));
    disabled->SetUpdatersEnabled(false);
    dataSet.RunAllUpdaters(true);
    EXPECT_EQ((std::vector<UINotification>{{L"Trend", 122, L"1"}, {L"Trend", 130, L"2"}}), ui.notes);
    ui.notes.clear();
    // With false, no scopes are reported at all.
    dataSet.RunAllUpdaters(false);
    EXPECT_TRUE(ui.notes.empty());
}

TEST_F(DataSetFixture, RunningRulesWithAContextStoresItInEachRule)
{
    CNumericParameter* parameter = Create(1, 10);
    // The pointer is kept so that the stored context can be read back from the rule afterwards.
    auto* rule = new ScriptedUpdater(0, 0);
    parameter->AddUpdater(rule);
    dataSet.RunUpdatersWithContext(42);
    EXPECT_EQ(42, rule->GetContext());
}

TEST_F(DataSetFixture, NotificationsGoToEachTargetInOrderAsUnsignedIdText)
{
    dataSet.AddNotificationTarget(L"Second");
    // A negative id is written as its unsigned 32-bit value: 4294967296 - 254 = 4294967042.
    dataSet.Notify(123, -254);
    EXPECT_EQ((std::vector<UINotification>{{L"Trend", 123, L"4294967042"}, {L"Second", 123, L"4294967042"}}), ui.notes);
    ui.notes.clear();
    dataSet.NotifyByText(120, L"4294967042");
    EXPECT_EQ(2u, ui.notes.size());
    EXPECT_EQ(std::wstring(L"4294967042"), ui.notes[0].text);

    // The filter is asked with the code and the target name, so it can silence one target while
    // the other still gets the note.
    struct OnlySecond : INotificationFilter {
        bool Accept(LONG, const _bstr_t& target) override { return target == _bstr_t(L"Second"); }
    } filter;
    dataSet.SetNotificationFilter(&filter);
    ui.notes.clear();
    dataSet.Notify(100, 5);
    EXPECT_EQ((std::vector<UINotification>{{L"Second", 100, L"5"}}), ui.notes);

    CVirtualMemory silent(nullptr, &services, L"WorkingVM", false);
    silent.AddNotificationTarget(L"Trend");
    silent.Notify(100, 5); // without a sink nothing happens
}

TEST_F(DataSetFixture, DuplicateIdsAreLoggedAndTheLaterParameterIsReachable)
{
    CNumericParameter* first = Create(-1, 10);
    CNumericParameter* second = Create(-1, 11);
    (void)first; // displaced, still owned by the data set (LeakSanitizer checks it is freed)
    // Looking up the id gives the later parameter, yet the id list and the added count still
    // include both.
    EXPECT_EQ(second, dataSet.GetParameter(-1));
    EXPECT_EQ((ParameterIdList{-1, -1}), dataSet.GetParameterIds());
    EXPECT_EQ(2, dataSet.GetAddedCount());
    ASSERT_EQ(1u, services.logger.records.size());
    EXPECT_EQ(1, services.logger.records[0].level);
    EXPECT_EQ(std::wstring(L"Parameter with unknwon address used. Is this is a local varisble in a method?"),
              services.logger.records[0].message);
    EXPECT_EQ(std::wstring(L"Parameter -1 added twice"), services.logger.records[0].context);

    // An ordinary id used twice is logged with level 0 and another message; level 1 and the longer
    // text belong to id -1.
    Create(8, 10);
    Create(8, 10);
    ASSERT_EQ(2u, services.logger.records.size());
    EXPECT_EQ(0, services.logger.records[1].level);
    EXPECT_EQ(std::wstring(L"Access violation!"), services.logger.records[1].message);
}

TEST_F(DataSetFixture, UnknownIdsAreLoggedOnceAndLookupStaysSilent)
{
    // Only GetParameter logs a missing id. HasParameter and LookupParameter suit callers for whom
    // a missing parameter is normal, and the record count must stay at one.
    EXPECT_EQ(nullptr, dataSet.GetParameter(77));
    ASSERT_EQ(1u, services.logger.records.size());
    EXPECT_EQ(std::wstring(L"Parameter 77 not found"), services.logger.records[0].context);
    EXPECT_FALSE(dataSet.HasParameter(77));
    EXPECT_EQ(nullptr, dataSet.LookupParameter(77));
    EXPECT_EQ(1u, services.logger.records.size());
}

TEST_F(DataSetFixture, TypedLookupsRefuseWhatDoesNotFit)
{
    CParameterFactory factory(&dataSet, nullptr);
    factory.CreateCollection(41000, L"Record");
    factory.CreateEnumParameter(60, L"Unit", 60);
    Create(1, 10);
    // Caught by hand because EXPECT_THROW cannot check the text. ADD_FAILURE is reached only when
    // nothing was thrown.
    try {
        dataSet.GetPrimitiveParameter(41000);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Parameter is not of type primitive", error.what());
    }
    EXPECT_EQ(std::wstring(L"Type violation!"), services.logger.records.back().message);
    try {
        dataSet.GetPrimitiveParameter(999);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Parameter is unknown", error.what());
    }
    EXPECT_NE(nullptr, dataSet.GetNumericParameter(1));
    // An enumeration does not pass as a numeric parameter, nor a numeric one as an enumeration.
    EXPECT_THROW(dataSet.GetNumericParameter(60), std::exception);
    EXPECT_THROW(dataSet.GetNumericParameter(999), std::exception);
    EXPECT_NE(nullptr, dataSet.GetEnumerationParameter(60));
    EXPECT_THROW(dataSet.GetEnumerationParameter(1), std::exception);
}

TEST_F(DataSetFixture, IdListsFollowTheirOrders)
{
    CNumericParameter* late = Create(5, 10);
    CNumericParameter* early = Create(9, 10);
    late->AddUpdater(new ScriptedUpdater(0, 0));
    late->SetUpdateOrder(2);
    early->AddUpdater(new ScriptedUpdater(0, 0));
    early->SetUpdateOrder(1);
    Create(3, 10)->SetHandling(PARAMETER_HANDLING_WRITE);
    Create(4, 10)->SetHandling(PARAMETER_HANDLING_NONE);
    // Updaters are listed by update order, so 9 (order 1) comes before 5 (order 2) although it was
    // created later. The other two lists keep creation order; the readable one leaves out the
    // write-only parameter and the one without handling.
    EXPECT_EQ((ParameterIdList{9, 5}), dataSet.GetParametersWithUpdaters());
    EXPECT_EQ((ParameterIdList{5, 9}), dataSet.GetReadableParameters());
    EXPECT_EQ((ParameterIdList{5, 9, 3, 4}), dataSet.GetParameterIds());
}

TEST_F(DataSetFixture, AGivenBufferIsUsedButNotOwned)
{
    CBinaryBuffer external;
    {
        CVirtualMemory borrowed(&external, &services, L"OfflineParameters", false);
        Create(1, 11, &borrowed)->GetValueWrapper()->SetUInt16(0x0102);
        CBinaryBuffer replacement;
        // Setting a buffer switches the pointer itself, as the address check shows.
        borrowed.SetBuffer(&replacement);
        EXPECT_EQ(&replacement, borrowed.GetBuffer(false));
        // The replacement is declared after the data set and destroyed before it, so the outer
        // buffer is put back to keep the data set from pointing at a destroyed object.
        borrowed.SetBuffer(&external);
    }
    // The data set is gone here, but the caller's buffer still holds 0x0102, low byte first.
    EXPECT_EQ((std::vector<BYTE>{0x02, 0x01}), BufferBytes(external));
}
