// The guided setup along the pressure, level and volume paths, with steps back, a cancel after it
// wrote and a write that fails, through the test frame.
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

using namespace methods_test;

namespace {

using simhart::FromHex;

// Drives the guided setup page by page and checks the menus shown, the units, densities and ranges
// written, and what is restored after a cancel or a failed write. Each queued step answers one
// page, so the chain of answers must match the path that the chosen application takes. The device
// image holds the starting values that a restore has to bring back, and the setup works on copy
// variables that the answers fill in. Tests that compare conversions prepare the image before the
// run.
constexpr LONG kGuidedSetup = 20004;
constexpr LONG kGuidedSetupAbort = 20009;
constexpr LONG kCopyPrimaryVariable = 184;
constexpr LONG kCopyPressureUnits = 187;
constexpr LONG kCopyLevelUnits = 188;
constexpr LONG kCopyVolumeUnits = 189;
constexpr LONG kCopyDensity = 190;
constexpr LONG kCopyDensityUnit = 600;
constexpr LONG kUpperRange = 536;
constexpr LONG kDensityUnit = 421;
constexpr LONG kDensity = 422;
constexpr LONG kWizardStep = 80014;
constexpr BYTE kKilopascal = 12;
constexpr BYTE kFeet = 44;
constexpr const wchar_t* kBack = L"Back";
constexpr const wchar_t* kNext = L"Next";
constexpr const wchar_t* kClose = L"Close";

// Builds the two answers that recur in these tests, so that a path reads as a list of steps.
class GuidedSetup : public DeviceMethods {
protected:
    // Answers the first menu with Next and the application: 1 takes the pressure path, 2 level and
    // 3 volume. The BYTE is promoted to int, so 2 becomes the text "2" and not a character.
    PageStep Application(BYTE application)
    {
        return Menu(kNext, {{kCopyPrimaryVariable, std::to_wstring(application)}});
    }
    PageStep PressureUnit(BYTE unit) { return Menu(kNext, {{kCopyPressureUnits, std::to_wstring(unit)}}); }
};

} // namespace

TEST_F(GuidedSetup, ThePressurePathWritesTheChangedUnitAndEndsWithUnchangedRanges)
{
    // Five answers for five menus, in the order of the list checked below.
    m_script->Expect(Application(1))
        .Expect(PressureUnit(kKilopascal))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    EXPECT_TRUE(Confirmations().empty()) << "the guided setup starts without a loop warning";
    EXPECT_EQ(MenusShown(), (std::vector<LONG>{1005023, 1005014, 1005022, 1005020, 1005027}));
    // 01 is the index of the pressure variable and 0C the unit, kKilopascal = 12. Units that were
    // not changed are not sent.
    EXPECT_EQ(Sent(53), std::vector<std::wstring>{L"010C"});
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"0C"));
    EXPECT_TRUE(Sent(35).empty()) << "the range values were not changed";
    EXPECT_TRUE(Sent(166).empty());
    EXPECT_NE(Value(kWizardStep).find(L"7"), std::wstring::npos) << Value(kWizardStep);
    EXPECT_TRUE(Shown(L"CHECKING_WRITE_PROTECT_MODE"));
}

TEST_F(GuidedSetup, TheLevelPathGoesBackAndForthAndWritesAfterTheConfirmation)
{
    // The third answer goes back from 1005015 to 1005014, so both menus appear twice in the list.
    // The level unit is set on the second visit to 1005015.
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
    // Index 02 and unit 2C, which is kFeet = 44. The pressure unit was left alone, so no request
    // for index 01 appears.
    EXPECT_EQ(Sent(53), std::vector<std::wstring>{L"022C"}) << "only the changed level unit";
    EXPECT_EQ(m_image.Field("dv2.unit"), FromHex(L"2C"));
    EXPECT_EQ(Sent(166).size(), 1u);
}

TEST_F(GuidedSetup, ACancelInTheScaleOutStepWritesTheSavedValuesBack)
{
    // The cancel comes on the seventh menu, 1005019, after the confirmation menu 1005024. The
    // device has been written by then, so ending the wizard is not enough.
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
    // A lower limit only: it shows that writing and restoring both caused traffic without fixing
    // the exact number of requests.
    EXPECT_GE(m_device.Requests().size(), 13u);
}

TEST_F(GuidedSetup, AWriteThatFailsInTheConfirmationStepRestoresTheDevice)
{
    // The fifth answer is the one for the confirmation menu. Its Before hook arms the time-out for
    // command 166 only at that point, so it meets the write that follows and not an earlier step.
    m_script->Expect(Application(2))
        .Expect(PressureUnit(kKilopascal))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext).Before([this](const MethodPageView&) { m_device.TimeOut(1, 166); }));
    RunMethod(kGuidedSetup);
    // 01 and 07 are the values the device started with, so a failed write must end in the same
    // state as a cancel.
    EXPECT_EQ(m_image.Field("pv_code"), FromHex(L"01"));
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"07"));
    EXPECT_TRUE(Shown(L"Guided_Setup_restoring_data_label"));
}

TEST_F(GuidedSetup, TheFirstStepsBackOptionEndsTheWizardBeforeAnyWrite)
{
    // Back on the first menu has no earlier step to go to. Nothing has been written, so the
    // restoring text must not appear either.
    m_script->Expect(Menu(kBack));
    RunMethod(kGuidedSetup);
    EXPECT_TRUE(Sent(53).empty());
    EXPECT_FALSE(Shown(L"Guided_Setup_restoring_data_label"));
}

TEST_F(GuidedSetup, ItsAbortMethodRunOnItsOwnRestoresNothing)
{
    // Run alone, the abort method has no values saved by a setup run, so it must neither write nor
    // show a page.
    RunMethod(kGuidedSetupAbort);
    EXPECT_TRUE(m_device.Requests().empty());
    EXPECT_TRUE(m_script->Pages().empty());
}

TEST_F(GuidedSetup, AWriteProtectedDeviceIsWarnedOfAndTheFirstMenuEndsTheWizard)
{
    m_image.SetField("write_protect", {1});
    // The warning is checked inside the hook, while its page is open and before the Ok closes it.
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

TEST_F(GuidedSetup, ARangeWriteTheDeviceRefusesShowsTheRangesAgainUntilItIsTaken)
{
    // Refuses only the first range write with code 9; the repeated one is accepted.
    m_image.InjectResponse(35, 9);
    m_script->Expect(Application(1))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext, {{kUpperRange, L"4"}}))
        .Expect(Ok()) // the refusal's code
        .Expect(Menu(kNext))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    // Menu 1005020 appears twice. There are seven answers for six menus because one of them, the
    // Ok, goes to the message with the refusal code.
    EXPECT_EQ(MenusShown(), (std::vector<LONG>{1005023, 1005014, 1005022, 1005020, 1005020, 1005027}));
    EXPECT_EQ(Sent(35).size(), 2u) << "the range values entered are sent again";
    // 40800000 is the float 4.0. The second visit to the menu enters nothing, so the 4 typed
    // before the refusal must have been kept.
    EXPECT_EQ(m_image.Field("urv"), FromHex(L"40800000"));
}

TEST_F(GuidedSetup, ACancelAfterTheDensityWasWrittenWritesTheDensityAndItsUnitBack)
{
    // The data set still holds its own density (1.0 kg/l), the device 1.05 g/cm3: the device's
    // values are written back.
    ASSERT_NE(Value(kDensity).find(L"1.0000"), std::wstring::npos) << Value(kDensity);
    // The starting values are taken before the run, because the comparison at the end needs what
    // the device and the local copy held then.
    const std::vector<BYTE> unit = m_image.Field("density_unit");
    const std::vector<BYTE> density = m_image.Field("density");
    const std::wstring localDensity = Value(kCopyDensity);
    m_script->Expect(Application(2))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext, {{kCopyDensityUnit, L"94"}}))
        .Expect(Menu(kNext))
        .Expect(Cancel()); // the ranges
    RunMethod(kGuidedSetup);
    ASSERT_EQ(Sent(166).size(), 3u) << "the density written, then its unit and itself written back";
    // 5E is 94, the unit chosen on the density menu, so the first request is the setup's own write
    // and the other two belong to the restore.
    EXPECT_EQ(Sent(166)[0].substr(0, 2), L"5E");
    EXPECT_EQ(m_image.Field("density_unit"), unit);
    EXPECT_EQ(m_image.Field("density"), density);
    EXPECT_EQ(Value(kCopyDensity), localDensity) << "the local copy is given back too";
}

TEST_F(GuidedSetup, ACancelWritesBackOnlyWhatTheRunReadFromTheDevice)
{
    // The pressure path reads the primary variable and the pressure unit, and writes them.
    m_script->Expect(Application(1))
        .Expect(PressureUnit(kKilopascal))
        .Expect(Menu(kNext))
        .Expect(Cancel()); // the ranges
    RunMethod(kGuidedSetup);
    EXPECT_TRUE(Shown(L"Guided_Setup_restoring_data_label"));
    EXPECT_EQ(m_image.Field("dv1.unit"), FromHex(L"07")) << "the pressure unit is written back";
    // Writing these back would put data set values into the device that did not come from it. On
    // the pressure path they were not read, so none of the four commands may go out.
    for (int command : {166, 174, 175, 176})
        EXPECT_TRUE(Sent(command).empty()) << command << " carries values the run never read";
    // 3F866666 is 1.05, the device's own density; the 1.0 of the data set must not replace it.
    EXPECT_EQ(m_image.Field("density"), FromHex(L"3F866666"));
}

TEST_F(GuidedSetup, ADensityCopiedInTheDevicesUnitIsConvertedFromThatUnit)
{
    // The device's density is 1.05 in grams per cubic centimetre (91), the same amount in
    // kilograms per litre.
    ASSERT_EQ(m_image.Field("density_unit"), FromHex(L"5B"));
    m_script->Expect(Application(2))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext, {{kCopyDensityUnit, L"96"}}))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    // Unit 60 is 96, followed by 1.05 as a float. The number stays the same because both units
    // have the same size; starting from the data set's 1.0 would give 3F800000 instead.
    EXPECT_EQ(Sent(166), std::vector<std::wstring>{L"603F866666"});
    EXPECT_EQ(m_image.Field("density_unit"), FromHex(L"60"));
    EXPECT_EQ(m_image.Field("density"), FromHex(L"3F866666"));
}

TEST_F(GuidedSetup, TheDensityUnitOfTheDeviceIsWhatTheCopyIsConvertedFromAndWhatTheDataSetRecords)
{
    // 1050 kilograms per cubic metre, uploaded: the data set re-evaluated afterwards records the
    // guided setup's own unit as the last unit of its copy.
    m_image.SetField("density_unit", FromHex(L"5C"));
    m_image.SetField("density", FromHex(L"44834000"));
    UploadFirst();
    m_script->Expect(Application(2))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext, {{kCopyDensityUnit, L"94"}}))
        .Expect(Menu(kNext))
        .Expect(Menu(kNext))
        .Expect(Menu(kClose));
    RunMethod(kGuidedSetup);
    // 1050 kg/m3 are 65.549 lb/ft3.
    EXPECT_EQ(Sent(166), std::vector<std::wstring>{L"5E42831947"});
    EXPECT_EQ(m_image.Field("density"), FromHex(L"42831947"));

    // The user's change of the device's unit afterwards converts from the unit the wizard wrote.
    Edit(kDensityUnit, L"96");
    // 65.549 in unit 94 is 1.05 in unit 96. If unit 92 were still taken as the source, the same
    // number would come out near 0.066. The tolerance allows for float rounding in the two
    // conversions.
    EXPECT_NEAR(Parameter(kDensity)->GetValueWrapper()->GetFloat(), 1.05f, 1e-5);
}

TEST_F(GuidedSetup, TheScaleOutFollowsAVolumeUnitChosenFromTheDevicesUnitOrTheUnitStays)
{
    struct Case {
        const wchar_t* deviceUnit;
        // Unit, low and high volume of command 176.
        const wchar_t* sent;
    };
    // Imperial gallons have a size in litres, normal cubic metres have none.
    for (const Case& c : {Case{L"2A", L"290000000043E34DF4"}, Case{L"A6", L"A60000000042C80000"}}) {
        SCOPED_TRACE(_bstr_t(c.deviceUnit).utf8());
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        m_image.SetField("dv3.unit", FromHex(c.deviceUnit));
        // Low 0 and high 100 are set again in each round, because the first run leaves its
        // converted values in the device.
        m_image.SetField("scale_out_low_volume", FromHex(L"00000000"));
        m_image.SetField("scale_out_high_volume", FromHex(L"42C80000"));
        m_script->Expect(Application(3))
            .Expect(Menu(kNext))
            .Expect(Menu(kNext))
            .Expect(Menu(kNext))
            .Expect(Menu(kNext))
            .Expect(Menu(kNext))
            .Expect(Menu(kNext, {{kCopyVolumeUnits, L"41"}}))
            .Expect(Menu(kNext))
            .Expect(Menu(kClose));
        RunMethod(kGuidedSetup);
        EXPECT_EQ(Sent(176), std::vector<std::wstring>{c.sent});
        // The first two characters of the request are the unit byte, so the device must end with
        // the unit that was sent: 29 in the first round, A6 in the second.
        EXPECT_EQ(m_image.Field("dv3.unit"), FromHex(std::wstring(c.sent).substr(0, 2)));
    }
}
