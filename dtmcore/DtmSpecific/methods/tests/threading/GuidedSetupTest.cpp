// The guided setup along the pressure, level and volume paths, with steps back, a cancel after it
// wrote and a write that fails, through the test frame.
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

using namespace methods_test;

namespace {

using simhart::FromHex;

constexpr LONG kGuidedSetup = 20004;
constexpr LONG kGuidedSetupAbort = 20009;
constexpr LONG kCopyPrimaryVariable = 184;
constexpr LONG kCopyPressureUnits = 187;
constexpr LONG kCopyLevelUnits = 188;
constexpr LONG kWizardStep = 80014;
constexpr BYTE kKilopascal = 12;
constexpr BYTE kFeet = 44;
constexpr const wchar_t* kBack = L"Back";
constexpr const wchar_t* kNext = L"Next";
constexpr const wchar_t* kClose = L"Close";

class GuidedSetup : public DeviceMethods {
protected:
    PageStep Application(BYTE application)
    {
        return Menu(kNext, {{kCopyPrimaryVariable, std::to_wstring(application)}});
    }
    PageStep PressureUnit(BYTE unit) { return Menu(kNext, {{kCopyPressureUnits, std::to_wstring(unit)}}); }
};

} // namespace

TEST_F(GuidedSetup, ThePressurePathWritesTheChangedUnitAndEndsWithUnchangedRanges)
{
    m_script->Expect(Application(1))
        .Expect(PressureUnit(kKilopascal))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    EXPECT_TRUE(Confirmations().empty()) << "the guided setup starts without a loop warning";
    EXPECT_EQ(MenusShown(), (std::vector<LONG>{1005023, 1005014, 1005022, 1005020, 1005027}));
    EXPECT_EQ(Sent(53), std::vector<std::wstring>{L"010C"});
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"0C"));
    EXPECT_TRUE(Sent(35).empty()) << "the range values were not changed";
    EXPECT_TRUE(Sent(166).empty());
    EXPECT_NE(Value(kWizardStep).find(L"7"), std::wstring::npos) << Value(kWizardStep);
    EXPECT_TRUE(Shown(L"CHECKING_WRITE_PROTECT_MODE"));
}

TEST_F(GuidedSetup, TheLevelPathGoesBackAndForthAndWritesAfterTheConfirmation)
{
    m_script->Expect(Application(2))
        .Expect(Menu(kNext))
        .Expect(Menu(kBack))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext, {{kCopyLevelUnits, std::to_wstring(kFeet)}}))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    EXPECT_EQ(MenusShown(),
              (std::vector<LONG>{1005023, 1005014, 1005015, 1005014, 1005015, 1005016, 1005024, 1005020, 1005027}));
    EXPECT_EQ(m_image.Field("pv_code"), FromHex(L"02"));
    EXPECT_EQ(Sent(53), std::vector<std::wstring>{L"022C"}) << "only the changed level unit";
    EXPECT_EQ(m_image.Field("dv2.unit"), FromHex(L"2C"));
    EXPECT_EQ(Sent(166).size(), 1u);
}

TEST_F(GuidedSetup, ACancelInTheScaleOutStepWritesTheSavedValuesBack)
{
    m_script->Expect(Application(3))
        .Expect(PressureUnit(kKilopascal))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Cancel());
    RunMethod(kGuidedSetup);
    EXPECT_EQ(MenusShown(), (std::vector<LONG>{1005023, 1005014, 1005015, 1005016, 1005024, 1005018, 1005019}));
    EXPECT_TRUE(Shown(L"Guided_Setup_restoring_data_label"));
    EXPECT_EQ(m_image.Field("pv_code"), FromHex(L"01")) << "the primary variable is written back";
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"07")) << "the pressure unit is written back";
    EXPECT_GE(m_device.Requests().size(), 13u);
}

TEST_F(GuidedSetup, AWriteThatFailsInTheConfirmationStepRestoresTheDevice)
{
    m_script->Expect(Application(2))
        .Expect(PressureUnit(kKilopascal))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext).Before([this](const MethodPageView&) { m_device.TimeOut(1, 166); }));
    RunMethod(kGuidedSetup);
    EXPECT_EQ(m_image.Field("pv_code"), FromHex(L"01"));
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"07"));
    EXPECT_TRUE(Shown(L"Guided_Setup_restoring_data_label"));
}

TEST_F(GuidedSetup, TheFirstStepsBackOptionEndsTheWizardBeforeAnyWrite)
{
    m_script->Expect(Menu(kBack));
    RunMethod(kGuidedSetup);
    EXPECT_TRUE(Sent(53).empty());
    EXPECT_FALSE(Shown(L"Guided_Setup_restoring_data_label"));
}

TEST_F(GuidedSetup, ItsAbortMethodRunOnItsOwnRestoresNothing)
{
    RunMethod(kGuidedSetupAbort);
    EXPECT_TRUE(m_device.Requests().empty());
    EXPECT_TRUE(m_script->Pages().empty());
}

TEST_F(GuidedSetup, AWriteProtectedDeviceIsWarnedOfAndTheFirstMenuEndsTheWizard)
{
    m_image.SetField("write_protect", {1});
    m_script->Expect(Ok().Before([](const MethodPageView& view) {
        EXPECT_NE(view.text.find(L"TXT_Warning__write_protect_mode_is_enabled"), std::wstring::npos) << view.text;
    }));
    // The first menu is sent and ends the run as cancelled at once.
    m_script->Expect(PageStep::Take(L"").InView(L"1005023"));
    RunMethod(kGuidedSetup);
    EXPECT_EQ(MenusShown(), std::vector<LONG>{1005023});
    EXPECT_TRUE(Sent(53).empty());
    EXPECT_EQ(m_image.Field("pv_code"), FromHex(L"01"));
    EXPECT_FALSE(Shown(L"Guided_Setup_restoring_data_label")) << "no abort method was registered yet";
}
