// Device methods that assign values and send them, run after an upload: the device's data set then
// holds an edit buffer beside its values, and each command still carries what the method assigned.
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

using namespace methods_test;

namespace {

using simhart::FromHex;

constexpr LONG kLoopTest = 20001;
constexpr LONG kSetRealTimeClock = 20023;
constexpr LONG kGuidedSetup = 20004;
constexpr LONG kLoopCurrent = 531;
constexpr LONG kCopyPrimaryVariable = 184;
constexpr LONG kCopyPressureUnits = 187;
constexpr LONG kUpperRange = 536;
constexpr const wchar_t* kNext = L"Next";
constexpr const wchar_t* kClose = L"Close";

class MethodsAfterAnUpload : public DeviceMethods {
protected:
    // The upload is done in the constructor, after the base fixture is built. A fatal failure in
    // it keeps googletest from running the test body, so no method starts without the edit buffer.
    MethodsAfterAnUpload() { UploadFirst(); }
};

} // namespace

TEST_F(MethodsAfterAnUpload, TheLoopTestFixesTheCurrentsItAssignsAndTheOneTyped)
{
    // One current is assigned by the method for the option chosen, the other comes from the page.
    // Both must reach command 40 from the edit buffer; 12.5 is 41480000 as a float.
    m_script->Expect(Select(0))
        .Expect(Ok())
        .Expect(Select(2))
        .Expect(Enter(kLoopCurrent, L"12.5"))
        .Expect(Ok())
        .Expect(Select(3))
        .Expect(Ok());
    RunMethod(kLoopTest);
    // 4 mA, the typed 12.5 mA, and 0 to leave the fixed current.
    EXPECT_EQ(Sent(40), (std::vector<std::wstring>{L"40800000", L"41480000", L"00000000"}));
    EXPECT_EQ(m_image.Field("loop_current_fixed"), FromHex(L"00"));
}

TEST_F(MethodsAfterAnUpload, TheClockIsSetWithItsTimeSetFlag)
{
    m_script->Expect(ClockAnswer(L"OK"));
    RunMethod(kSetRealTimeClock);
    ASSERT_EQ(Sent(89).size(), 1u);
    // The bytes are 01 for the flag, 02 the day, 01 the month and 64, which is 100, for the years
    // since 1900: the 2nd of January 2000.
    EXPECT_EQ(Sent(89)[0].substr(0, 8), L"01020164") << "time_set 1 and the dialog's date";
    EXPECT_EQ(m_image.Field("current_date"), FromHex(L"020164"));
}

TEST_F(MethodsAfterAnUpload, TheGuidedSetupSendsTheVariableOfTheUnitAndTheRangeEntered)
{
    m_script->Expect(Menu(kNext, {{kCopyPrimaryVariable, L"1"}}))
        .Expect(Menu(kNext, {{kCopyPressureUnits, L"12"}}))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext, {{kUpperRange, L"4"}}))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    EXPECT_EQ(Sent(53), std::vector<std::wstring>{L"010C"}) << "device variable 1, kilopascal";
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"0C"));
    ASSERT_EQ(Sent(35).size(), 1u);
    // The 4 typed as upper range arrives as the float 4.0, 40800000.
    EXPECT_EQ(m_image.Field("urv"), FromHex(L"40800000"));
}

TEST_F(MethodsAfterAnUpload, ACancelOfTheGuidedSetupWritesTheSavedValuesBack)
{
    // Variable and unit are changed on the first two pages and the cancel comes only on the
    // seventh, so the restoring must bring back both values, not just the last one changed.
    m_script->Expect(Menu(kNext, {{kCopyPrimaryVariable, L"3"}}))
        .Expect(Menu(kNext, {{kCopyPressureUnits, L"12"}}))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Cancel());
    RunMethod(kGuidedSetup);
    EXPECT_TRUE(Shown(L"Guided_Setup_restoring_data_label"));
    EXPECT_EQ(m_image.Field("pv_code"), FromHex(L"01")) << "the primary variable is written back";
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"07")) << "the pressure unit is written back";
}
