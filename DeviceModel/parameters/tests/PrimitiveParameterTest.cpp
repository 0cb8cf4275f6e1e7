/*
 * Exercises the behaviour primitive parameters have in common, mostly on one two-byte numeric
 * parameter with id 10 that the fixture creates in an in-memory data set. Tests write a value
 * either as raw bytes through SetData or as a typed value through the wrapper, then look at what
 * came out: notes in the recording sink, calls in the scripted operations, entries in observers
 * and log records. Which outputs appear depends on the route taken and on switches such as the
 * updater, validation and notify flags, so the order of the setters within a test matters. The
 * last tests cover the flag guard and the value wrapper without going through most of that
 * machinery.
 */
#include "DeviceModel/commands/AutoFlag.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/ParameterValidator.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>

using namespace model_test;

namespace {

// Members are destroyed in reverse order, so the data set goes before the sink and the services it
// was given pointers to. Keep dataSet declared after both.
class PrimitiveParameterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelTexts();
        dataSet.SetNotificationSink(&ui);
        // This target name comes back in the notes and as the second argument of the edit actions'
        // method calls.
        dataSet.AddNotificationTarget(L"Main");
        // The id 2 is the second half of the pairs observers record, as in {10, 2}.
        dataSet.SetDataSetId(2);
        // The factory is a temporary, while the parameter stays usable through the data set for
        // the whole test. Type code 11 gives it a two-byte unsigned value.
        parameter = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(10, L"PV", 11);
    }

    TestCommonServices services;
    RecordingUIManager ui;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
    CNumericParameter* parameter = nullptr;
};

// Operations whose CallMethod answers from a script.
class ScriptedOperations : public IOperations {
public:
    bool CallMethod(MethodId methodId, const _bstr_t& uiId) override
    {
        // Recorded before the outcome is decided, so a call that throws or fails still appears in
        // the list.
        calls.emplace_back(methodId, uiId.wstr());
        // Tested before failingId, so when both hold the same id the exception wins.
        if (methodId == throwingId) {
            throw std::runtime_error("method failed");
        }
        return methodId != failingId;
    }
    bool CallMethodByName(const _bstr_t&, const _bstr_t&) override { return false; }
    bool Cancel() override { return false; }
    bool CanCancelDirectly() const override { return true; }
    bool Response(const _bstr_t&) override { return false; }
    IMethod* GetMethod(MethodId) const override { return nullptr; }
    IMethod* GetMethodByName(const _bstr_t&) const override { return nullptr; }
    bool IsMethodRunning() const override { return false; }
    bool HasMethod(const _bstr_t&) const override { return false; }

    std::vector<std::pair<LONG, std::wstring>> calls;
    // No test uses -1 as a method id, so by default each call succeeds.
    LONG throwingId = -1;
    LONG failingId = -1;
};

// Rejects or accepts as told and counts into a variable of the test, which stays readable whatever
// becomes of the validator object. ValidateAgain answers true regardless of m_answer, which lets a
// test tell the two questions apart.
class CountingValidator : public IParameterValidator {
public:
    explicit CountingValidator(bool answer, int* calls) : m_answer(answer), m_calls(calls) {}
    bool Validate(CPrimitiveParameter&, _bstr_t& message) override
    {
        ++*m_calls;
        // Written for either answer, so the text alone does not show a rejection.
        message = L"rejected by validator";
        return m_answer;
    }
    bool ValidateAgain(CPrimitiveParameter&) override { return true; }

private:
    bool m_answer;
    int* m_calls;
};

} // namespace

TEST_F(PrimitiveParameterFixture, AFreshParameterHasItsDefaults)
{
    EXPECT_EQ(std::wstring(L""), parameter->GetLabel().wstr());
    EXPECT_EQ(std::wstring(L""), parameter->GetHelp().wstr());
    EXPECT_TRUE(parameter->IsDeviceParameter());
    EXPECT_EQ(std::wstring(L"<AdditionalDescription/>"), parameter->GetAdditionalDescription().wstr());
    EXPECT_EQ(PARAMETER_HANDLING_READ_WRITE, parameter->GetHandling());
    EXPECT_TRUE(parameter->IsVisible());
    EXPECT_TRUE(parameter->IsValueUpToDate());
    EXPECT_FALSE(parameter->IsSecret());
    EXPECT_EQ(0, parameter->GetStatus());
    EXPECT_EQ(PARAMETER_KIND_PRIMITIVE, parameter->GetKind());
    // The notify flag is off on a new parameter, so setting texts reports nothing.
    parameter->SetLabel(L"PV_Label");
    parameter->SetHelp(L"PV_Help");
    EXPECT_TRUE(ui.notes.empty());
}

TEST_F(PrimitiveParameterFixture, TimeStampsAreUtcSecondsInEveryZone)
{
    // Each zone gets a parameter with an id of its own, since they all live in the same data set.
    LONG id = 20;
    for (const char* zone : kZonesWithSummerTime) {
        SCOPED_TRACE(zone);
        ScopedTimeZone inZone(zone);
        // The seconds of the same UTC clock around the stamps: the C library's time() may read a
        // coarser clock that lags a second boundary by a few milliseconds.
        const LONGLONG before = platform::GetUtcMilliseconds() / 1000;
        CParameterBase* created = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(id++, L"SV", 11);
        const LONGLONG now = CParameterBase::CurrentTimeStamp();
        const LONGLONG after = platform::GetUtcMilliseconds() / 1000;
        ASSERT_NE(nullptr, created);
        // A stamp taken from local time would miss these bounds by the zone's offset, while the
        // bounds themselves lie only moments apart.
        EXPECT_LE(before, created->GetTimeStamp());
        EXPECT_GE(after, created->GetTimeStamp());
        EXPECT_LE(before, now);
        EXPECT_GE(after, now);
    }
}

TEST_F(PrimitiveParameterFixture, ContextLabelsOverrideTheLabelKey)
{
    parameter->SetLabel(L"PV_Label");
    parameter->SetLabelForContext(3, L"PV_Short_Label");
    EXPECT_EQ(std::wstring(L"PV_Short_Label"), parameter->GetLabelForContext(3).wstr());
    // Context 4 has no label of its own and falls back to the general one.
    EXPECT_EQ(std::wstring(L"PV_Label"), parameter->GetLabelForContext(4).wstr());
}

namespace {

// Name, label, help, constant unit and context labels, as the parameter answers them.
std::wstring TextsOf(const CPrimitiveParameter& parameter)
{
    std::wstring texts = parameter.GetName().wstr() + L"|" + parameter.GetLabel().wstr() + L"|" +
                         parameter.GetHelp().wstr() + L"|" + parameter.GetConstantUnit().wstr();
    // The expected strings rely on ascending contexts, which the map of context labels gives:
    // 3=SV_Short comes before 5=Other.
    for (const auto& [context, label] : parameter.GetContextLabels()) {
        texts += L"|" + std::to_wstring(context) + L"=" + label.wstr();
    }
    return texts;
}

} // namespace

// Texts shared by several parameters: every change through one of them goes to a copy of its own,
// so the block and the other parameters keep what they had, and the changed one keeps the rest.
TEST_F(PrimitiveParameterFixture, SharedTextsAreCopiedAtTheFirstChangeThroughOneParameter)
{
    auto* block = new CParameterTexts(_bstr_t(L"SV"));
    const CSharedParameterTexts shared(block);
    // The block is filled through the raw pointer before a parameter receives it. A later write
    // through this pointer would show in each parameter still sharing the block.
    block->label = L"SV_Label";
    block->help = L"SV_Help";
    block->constantUnit = L"unit_kpa";
    block->contextLabels[3] = L"SV_Short";
    const std::wstring before = L"SV|SV_Label|SV_Help|unit_kpa|3=SV_Short";
    struct Change {
        const char* name;
        std::function<void(CPrimitiveParameter&)> change;
        std::wstring after;
    };
    // Each change touches one text and leaves the others, so the expected string differs from the
    // starting one in a single place; the last one adds an entry instead of replacing one.
    const Change changes[] = {
        {"label", [](CPrimitiveParameter& p) { p.SetLabel(L"New_Label"); },
         L"SV|New_Label|SV_Help|unit_kpa|3=SV_Short"},
        {"help", [](CPrimitiveParameter& p) { p.SetHelp(L"New_Help"); }, L"SV|SV_Label|New_Help|unit_kpa|3=SV_Short"},
        {"constant unit", [](CPrimitiveParameter& p) { p.SetConstantUnit(L"unit_bar"); },
         L"SV|SV_Label|SV_Help|unit_bar|3=SV_Short"},
        {"context label", [](CPrimitiveParameter& p) { p.SetLabelForContext(3, L"New_Short"); },
         L"SV|SV_Label|SV_Help|unit_kpa|3=New_Short"},
        {"further context", [](CPrimitiveParameter& p) { p.SetLabelForContext(5, L"Other"); },
         L"SV|SV_Label|SV_Help|unit_kpa|3=SV_Short|5=Other"},
    };
    // Three parameters are created for each of the five changes, which uses the ids 30 to 44
    // without a repeat.
    LONG id = 30;
    for (const Change& c : changes) {
        CParameterFactory factory(&dataSet, nullptr);
        CNumericParameter* changed = factory.CreateNumericParameter(id++, L"SV", 11);
        CNumericParameter* other = factory.CreateNumericParameter(id++, L"SV", 11);
        changed->ShareTexts(shared);
        other->ShareTexts(shared);
        // Equal pointers show that the block is shared and not merely equal in content, which the
        // text comparison alone could not tell.
        ASSERT_EQ(changed->GetTexts(), shared.get()) << c.name;
        EXPECT_EQ(TextsOf(*changed), before) << c.name;
        c.change(*changed);

        EXPECT_EQ(TextsOf(*changed), c.after) << c.name;
        // The change moved this parameter to another block, while the second one still points to
        // the shared block below.
        EXPECT_NE(changed->GetTexts(), shared.get()) << c.name;
        EXPECT_EQ(TextsOf(*other), before) << c.name;
        EXPECT_EQ(other->GetTexts(), shared.get()) << c.name;
        // The block is also read directly, so a wrong write cannot hide behind the way the
        // parameters answer their texts.
        EXPECT_EQ(shared->label, _bstr_t(L"SV_Label")) << c.name;
        EXPECT_EQ(shared->help, _bstr_t(L"SV_Help")) << c.name;
        EXPECT_EQ(shared->constantUnit, _bstr_t(L"unit_kpa")) << c.name;
        EXPECT_EQ(shared->contextLabels, (std::map<LONG, _bstr_t>{{3, L"SV_Short"}})) << c.name;
        // A later parameter given the block reads it as it was.
        CNumericParameter* later = factory.CreateNumericParameter(id++, L"SV", 11);
        later->ShareTexts(shared);
        EXPECT_EQ(TextsOf(*later), before) << c.name;
    }
}

// A parameter with its name alone holds no block; its first text gives it one of its own, which it
// keeps for later changes; reading shared texts copies nothing.
TEST_F(PrimitiveParameterFixture, ParameterTextsAreMadeAtTheFirstTextAndKeptAfterwards)
{
    EXPECT_EQ(parameter->GetTexts(), nullptr);
    // The name is answered without a block; label, help and unit come out empty, leaving only the
    // separators.
    EXPECT_EQ(TextsOf(*parameter), L"PV|||");
    EXPECT_EQ(parameter->GetLabelForContext(3).wstr(), L"");
    parameter->SetHelp(L"PV_Help");
    // Kept to show that the label changes below happen in place: a block held by one parameter is
    // not copied again.
    const CParameterTexts* own = parameter->GetTexts();
    ASSERT_NE(own, nullptr);
    parameter->SetLabel(L"PV_Label");
    parameter->SetLabelForContext(3, L"PV_Short");
    EXPECT_EQ(parameter->GetTexts(), own);
    EXPECT_EQ(TextsOf(*parameter), L"PV|PV_Label|PV_Help||3=PV_Short");

    auto* block = new CParameterTexts(_bstr_t(L"PV"));
    const CSharedParameterTexts shared(block);
    block->label = L"PV_Label";
    CNumericParameter* reader = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(40, L"PV", 11);
    reader->ShareTexts(shared);
    // The block has no entry for context 3, so the lookup falls back to the label, and it must do
    // so without adding an entry.
    EXPECT_EQ(reader->GetLabelForContext(3).wstr(), L"PV_Label");
    EXPECT_EQ(reader->GetUnitText().wstr(), L"");
    EXPECT_EQ(reader->GetName().wstr(), L"PV");
    // Name, unit and context label have all been read by now, and the parameter still uses the
    // shared block.
    EXPECT_EQ(reader->GetTexts(), shared.get());
}

// Follows SetData through three situations: same bytes on a current value, same bytes on a stale
// value, and different bytes. The updater runs in the last two, and a note goes out in the last
// one only.
TEST_F(PrimitiveParameterFixture, RawBytesEqualToTheStoredOnesRunNothingButSetTheStatus)
{
    int firstCalls = 0, secondCalls = 0;
    parameter->AddUpdater(new ScriptedUpdater(3, 3, &firstCalls, &secondCalls));
    const BYTE zero[] = {0, 0};
    // A new parameter already holds zero, so nothing changes and the updater stays idle, yet the
    // status records that the value came from the device.
    parameter->SetData(zero);
    EXPECT_EQ(0, secondCalls);
    EXPECT_TRUE(ui.notes.empty());
    EXPECT_EQ(PARAMETER_STATUS_SET_FROM_DEVICE, parameter->GetStatus());

    // A stale mark makes the same bytes count as news: the updater runs and the value becomes
    // current again, but no note is sent because the value is unchanged.
    parameter->SetValueUpToDate(false);
    parameter->SetData(zero);
    EXPECT_EQ(1, secondCalls);
    EXPECT_TRUE(ui.notes.empty());
    EXPECT_TRUE(parameter->IsValueUpToDate());

    const BYTE other[] = {1, 0};
    parameter->SetData(other);
    EXPECT_EQ(2, secondCalls);
    // The note carries target, code and parameter id as text. 123 is the code the parameter
    // answers for scope 3, the number the updater was built with.
    EXPECT_EQ((std::vector<UINotification>{{L"Main", 123, L"10"}}), ui.notes);
    // Raw writes reach the updater only through the call counted by the second counter.
    EXPECT_EQ(0, firstCalls);
}

TEST_F(PrimitiveParameterFixture, NewRawBytesWithoutRulesSendNothing)
{
    const BYTE other[] = {1, 0};
    parameter->SetData(other);
    // Without an updater there is no scope to report, although the value is stored.
    EXPECT_TRUE(ui.notes.empty());
    EXPECT_EQ(1, parameter->GetValueWrapper()->GetUInt16());
}

TEST_F(PrimitiveParameterFixture, RawBytesGoIntoBothBuffers)
{
    dataSet.CreateWorkingCopy();
    const BYTE other[] = {9, 0};
    parameter->SetData(other);
    // Had the bytes reached only one buffer, the two would now differ, 9 against 0.
    EXPECT_TRUE(parameter->GetValueWrapper()->IsEqualToWorkingCopy());
    EXPECT_EQ(9, parameter->GetValueWrapper()->GetUInt16());
}

// A typed write and a raw write are told to observers through different callbacks: the first ends
// up in updated, the second in changed.
TEST_F(PrimitiveParameterFixture, ATypedChangeInvalidatesDeviceDependentsAndTellsObservers)
{
    auto* device = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(11, L"Dep", 10);
    auto* local = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(80001, L"Local", 10);
    // Clearing the device flag keeps this dependent up to date when the parameter changes; a
    // device dependent has to be read again.
    local->SetDeviceParameter(false);
    parameter->AddDependentParameter(device);
    parameter->AddDependentParameter(local);
    RecordingObserver observer;
    parameter->AddObserver(&observer);
    // With updaters switched off the script is not called and no note is sent, but dependents and
    // observers still hear of the change.
    parameter->SetUpdatersEnabled(false);
    int calls = 0;
    parameter->AddUpdater(new ScriptedUpdater(7, 7, &calls));

    parameter->GetValueWrapper()->SetUInt16(3);
    EXPECT_EQ(0, calls);
    EXPECT_TRUE(ui.notes.empty());
    EXPECT_FALSE(device->IsValueUpToDate());
    EXPECT_TRUE(local->IsValueUpToDate());
    EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{10, 2}}), observer.updated);

    const BYTE other[] = {4, 0};
    parameter->SetData(other);
    // A single entry also shows that the earlier typed write did not use this callback.
    EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{10, 2}}), observer.changed);
}

TEST_F(PrimitiveParameterFixture, AFailedValidationOfAStoredValueGoesToTheDirectLog)
{
    Testing::ScopedCapturingLogger logger;
    int calls = 0;
    parameter->SetValidator(new CountingValidator(false, &calls));
    const BYTE other[] = {4, 0};
    // The rejection does not throw out of SetData. It leaves one log record with the validator's
    // message.
    parameter->SetData(other);
    EXPECT_EQ(1, calls);
    ASSERT_EQ(1u, logger.Records().size());
    EXPECT_EQ(std::wstring(L"rejected by validator"), logger.Records()[0].message);
    EXPECT_EQ(LOG_CATEGORY_DIRECT, logger.Records()[0].category);

    _bstr_t message(L"");
    EXPECT_FALSE(parameter->Validate(message));
    // With this switch on, the validator's ValidateAgain has the last word, and it answers true.
    parameter->SetAskValidatorAgain(true);
    EXPECT_TRUE(parameter->Validate(message));
    // Switched back first, so the true result below can come only from disabled validation.
    parameter->SetAskValidatorAgain(false);
    parameter->SetValidationEnabled(false);
    EXPECT_TRUE(parameter->Validate(message));
}

// Walks through the sources of the unit text: none, an enumeration, a plain number, and finally
// the constant unit, which wins over the unit parameter that is still set.
TEST_F(PrimitiveParameterFixture, UnitTextComesFromTheConstantUnitOrTheUnitParameter)
{
    GetLanguageSupport().AddText(L"unit_kpa", L"kPa");
    GetLanguageSupport().AddText(L"unit_bar", L"bar");
    // The cast is unchecked and relies on type code 60 creating this class; with another code it
    // would be undefined behaviour.
    auto* unitEnum =
        static_cast<CEnum8Parameter*>(CParameterFactory(&dataSet, nullptr).CreateEnumParameter(20, L"Unit", 60));
    unitEnum->AddPossibleValue(12, L"unit_kpa", L"");
    unitEnum->AddPossibleValue(7, L"unit_bar", L"");
    unitEnum->GetValueWrapper()->SetUInt8(7);
    EXPECT_EQ(std::wstring(L""), parameter->GetUnitText().wstr());
    parameter->SetUnitParameter(unitEnum);
    // The value 7 leads to the key unit_bar, and the registered text for that key is bar.
    EXPECT_EQ(std::wstring(L"bar"), parameter->GetUnitText().wstr());

    auto* numericUnit = CParameterFactory(&dataSet, nullptr).CreateNumericParameter(21, L"Code", 10);
    numericUnit->GetValueWrapper()->SetUInt8(12);
    parameter->SetUnitParameter(numericUnit);
    // A number has no list of values, so its digits are the unit text: 12 stays 12, although the
    // enumeration above knows that value as unit_kpa.
    EXPECT_EQ(std::wstring(L"12"), parameter->GetUnitText().wstr());

    parameter->SetConstantUnit(L"unit_kpa");
    EXPECT_EQ(std::wstring(L"kPa"), parameter->GetUnitText().wstr());
}

TEST_F(PrimitiveParameterFixture, PreEditActionRunsItsMethodForTheFirstTarget)
{
    ScriptedOperations operations;
    // Without an action there is nothing that can fail, so editing may go on.
    EXPECT_TRUE(parameter->ExecutePreEditAction());
    parameter->SetPreEditAction(20001, &operations);
    EXPECT_TRUE(parameter->ExecutePreEditAction());
    EXPECT_EQ((std::vector<std::pair<LONG, std::wstring>>{{20001, L"Main"}}), operations.calls);
    operations.failingId = 20001;
    EXPECT_FALSE(parameter->ExecutePreEditAction());

    // Installed after the ordinary failure, so the count covers only the call that throws. The
    // exception is caught, logged as an error and turned into false.
    Testing::ScopedCapturingLogger logger;
    operations.throwingId = 20001;
    EXPECT_FALSE(parameter->ExecutePreEditAction());
    ASSERT_EQ(1u, logger.Records().size());
    EXPECT_EQ(LOG_LEVEL_ERROR, logger.Records()[0].level);
    EXPECT_NE(std::wstring::npos, logger.Records()[0].location.find(L"CPrimitiveParameter::ExecutePreEditAction"));
}

TEST_F(PrimitiveParameterFixture, PostEditActionsAllRunAndAFailureMakesTheResultFalse)
{
    Testing::ScopedCapturingLogger logger;
    ScriptedOperations operations;
    EXPECT_TRUE(parameter->ExecutePostEditAction());
    parameter->AddPostEditAction(20001, &operations);
    // An id of 0 adds no action: it is absent from the calls below, and the last id reported is
    // 20002.
    parameter->AddPostEditAction(0, &operations);
    parameter->AddPostEditAction(20002, &operations);
    EXPECT_EQ(20002, parameter->GetPostEditAction());
    EXPECT_TRUE(parameter->ExecutePostEditAction());
    // Drops the calls of the successful run, so the list below belongs to the failing run alone.
    operations.calls.clear();
    operations.throwingId = 20001;
    EXPECT_FALSE(parameter->ExecutePostEditAction());
    // The exception from the first action does not stop the second.
    EXPECT_EQ((std::vector<std::pair<LONG, std::wstring>>{{20001, L"Main"}, {20002, L"Main"}}), operations.calls);
    EXPECT_EQ(1u, logger.Records().size());
}

TEST_F(PrimitiveParameterFixture, TransferActionIdsAreKept)
{
    parameter->SetPreReadAction(1);
    parameter->SetPostReadAction(2);
    parameter->SetPreWriteAction(3);
    parameter->SetPostWriteAction(4);
    EXPECT_EQ(1, parameter->GetPreReadAction());
    EXPECT_EQ(2, parameter->GetPostReadAction());
    EXPECT_EQ(3, parameter->GetPreWriteAction());
    EXPECT_EQ(4, parameter->GetPostWriteAction());
    // The edit action is stored apart from the four transfer actions and stays at 0.
    EXPECT_EQ(0, parameter->GetPreEditAction());
}

TEST_F(PrimitiveParameterFixture, AttributeSettersReportWhileTheNotifyFlagIsSet)
{
    parameter->SetNotifyAttributeChanges(true);
    parameter->SetHandling(PARAMETER_HANDLING_READ);
    parameter->SetVisible(false);
    parameter->SetDynamic(true);
    parameter->SetConstantUnit(L"unit");
    parameter->SetLabel(L"Label");
    parameter->SetValidity(false); // no report
    // One code for each of the first five setters; a sixth entry would mean that the validity
    // setter reports too.
    EXPECT_EQ((std::vector<LONG>{110, 110, 110, 110, 110}), ui.Codes());
}

TEST_F(PrimitiveParameterFixture, UpdateNotificationCodesOfTheParameter)
{
    // The codes cannot be computed from the scope: 2 and 3 give 122 and 123, but 4 gives 120 and 7
    // gives 130. Scopes 0, 1 and 8 have no code and give 0.
    const std::pair<UpdateScope, LONG> cases[] = {{0, 0},   {1, 0},   {2, 122}, {3, 123}, {4, 120},
                                                  {5, 124}, {6, 125}, {7, 130}, {8, 0}};
    for (const auto& [scope, code] : cases) {
        EXPECT_EQ(code, parameter->GetUpdateNotificationCode(scope)) << scope;
    }
}

TEST(AutoFlag, ResetsTheFlagAlsoWhenLeftByAnException)
{
    bool busy = false;
    try {
        CAutoFlag flag(&busy);
        EXPECT_TRUE(busy);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    // Checked after the try block, since the guard's destructor resets the flag while the
    // exception unwinds the scope.
    EXPECT_FALSE(busy);
}

TEST(ValueWrapperBase, TypeTestsAndRefusedConversions)
{
    // The values sit on the borders: 59 is still numeric, 60 to 63 are enumerations, and 64 is
    // neither. Type 0 counts as numeric.
    const std::pair<LONG, std::pair<bool, bool>> cases[] = {{51, {true, false}},  {59, {true, false}},
                                                            {60, {false, true}},  {63, {false, true}},
                                                            {64, {false, false}}, {0, {true, false}}};
    for (const auto& [type, expected] : cases) {
        CValueWrapper wrapper(type, 1, nullptr);
        EXPECT_EQ(expected.first, wrapper.IsNumeric()) << type;
        EXPECT_EQ(expected.second, wrapper.IsEnumeration()) << type;
    }
    // The plain base wrapper has no value of its own, so reading or converting it must throw
    // instead of answering a default.
    CValueWrapper none(0, 1, nullptr);
    EXPECT_THROW(none.GetData(), std::exception);
    EXPECT_THROW(none.GetSize(), std::exception);
    EXPECT_THROW(none.GetValueText(), std::exception);
    EXPECT_THROW(none.SetHartTime(1), std::exception);
}

TEST_F(PrimitiveParameterFixture, RawWriteOfAWrapperChecksTheIndex)
{
    const BYTE bytes[] = {1, 2};
    // The qualified name bypasses the override and reaches the base class version, which refuses 0
    // as its second argument.
    EXPECT_THROW(static_cast<CValueWrapper&>(*parameter->GetValueWrapper()).CValueWrapper::SetData(bytes, 0),
                 std::exception);
    parameter->GetValueWrapper()->SetData(bytes);
    // The low byte comes first: 1 + 2 * 256 = 513 = 0x0201.
    EXPECT_EQ(0x0201, parameter->GetValueWrapper()->GetUInt16());
}
