// Zero, range values, drag pointers, configuration resets, restart, clock and the information
// methods through the test frame.
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"

using namespace methods_test;

namespace {

using simhart::FromHex;

// Runs the device action methods by number and compares the commands sent, their data, the
// simulated device's fields and the pages shown. Device replies are prepared with injected
// responses and page answers with the script, both before the method starts. Where a test runs
// several methods it installs a new script for each, while the device image keeps its state from
// run to run. The order of commands is part of what is checked, since several methods read values
// back after writing.
constexpr LONG kTimeSet = 486;
constexpr LONG kLastClockDate = 550;

} // namespace

TEST_F(DeviceMethods, ZeroSendsTheVariableIndexAndMaskedDeviceStatusBitsShowNoPage)
{
    struct Case {
        LONG method;
        std::wstring index;
    };
    for (const Case& c : std::vector<Case>{{20013, L"01"}, {20014, L"02"}}) {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        // Response code 0 with status 0x50, that is bits 0x40 and 0x10 together. An injected
        // response serves one request, so each round sets its own.
        m_image.InjectResponse(52, 0, 0x50);
        RunMethod(c.method);
        EXPECT_EQ(Sent(52), std::vector<std::wstring>{c.index});
        // Status bit 0x10 asks for command 48; nothing of it is shown.
        ASSERT_FALSE(Commands().empty());
        // Only the first and last commands are fixed, which leaves room for the extra status
        // request between them.
        EXPECT_EQ(Commands().front(), 52);
        EXPECT_EQ(Commands().back(), 165);
        EXPECT_TRUE(m_script->Pages().empty());
        // stoi and to_string drop the leading zero, so index "01" leads to the field "dv1.value".
        // Four zero bytes are the float 0.0.
        EXPECT_EQ(m_image.Field("dv" + std::to_string(std::stoi(c.index)) + ".value"), FromHex(L"00000000"));
    }
    // Another device-status bit is shown.
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    // 0x08 is not part of the 0x50 used above, so the same method now has to stop for one page,
    // which the Ok answers.
    m_image.InjectResponse(52, 0, 0x08);
    m_script->Expect(Ok());
    RunMethod(20013);
    EXPECT_EQ(m_script->Pages().size(), 1u);
}

TEST_F(DeviceMethods, RangeValuesAreSetFromThePrimaryValueAndARefusalOnlyShowsItsCode)
{
    // 40400000 is the float 3.0. The upper range value must hold the same bytes after the run.
    m_image.SetField("dv1.value", FromHex(L"40400000"));
    RunMethod(20016);
    EXPECT_EQ(Commands(), (std::vector<int>{36, 15}));
    EXPECT_EQ(m_image.Field("urv"), FromHex(L"40400000"));

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    // Code 16 would abort under the default masks; the range methods clear them.
    m_image.InjectResponse(37, 16, 0x80);
    m_script->Expect(Ok());
    RunMethod(20015);
    // Command 15 follows even though 37 was refused, so the data set is refreshed on both
    // outcomes.
    EXPECT_EQ(Commands(), (std::vector<int>{37, 15}));
    // The primary value is still 3.0, so this field would read 40400000 if the refused command had
    // taken effect.
    EXPECT_EQ(m_image.Field("lrv"), FromHex(L"00000000"));
}

TEST_F(DeviceMethods, DragPointerResetsSendTheirIndexesAndAllThreeGoOutAfterARefusal)
{
    struct Case {
        LONG method;
        std::vector<std::wstring> sent;
    };
    // The first four methods send one index each; 20100 sends 01, 02 and 03 in a single run.
    for (const Case& c : std::vector<Case>{
             {20030, {L"01"}}, {20031, {L"02"}}, {20032, {L"03"}}, {20017, {L"0A"}}, {20100, {L"01", L"02", L"03"}}}) {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        RunMethod(c.method);
        EXPECT_EQ(Sent(153), c.sent) << c.method;
    }
    EXPECT_EQ(m_image.Field("hour_cust"), FromHex(L"000000"));

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    // Only the first of the three requests is refused with code 9. One Ok is enough for its page,
    // and the remaining two indexes must still go out.
    m_image.InjectResponse(153, 9);
    m_script->Expect(Ok());
    RunMethod(20100);
    EXPECT_EQ(Sent(153), (std::vector<std::wstring>{L"01", L"02", L"03"}));
}

TEST_F(DeviceMethods, ConfigurationResetsSendNothingUntilTheirCodesAreConfigured)
{
    // Both methods have to stop at the message page before the first request, not only before the
    // reset command.
    for (LONG method : {20020, 20022}) {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        m_script->Expect(Ok());
        RunMethod(method);
        EXPECT_TRUE(m_device.Requests().empty()) << method;
        EXPECT_TRUE(Shown(L"meth_reset_code_not_configured"));
    }
}

TEST_F(DeviceMethods, AConfiguredResetSendsItsCodeAndReadsTheDeviceAgainInOrder)
{
    // The first code belongs to method 20020 and the second to 20022. The device image is given
    // the same pair on the next line, so that it knows the codes it receives.
    m_core.GetDeviceModel()->GetMethodSettings().SetResetCodes(WORD{0x0100}, WORD{0x0200});
    m_image.SetResetCodes({0x0100, 0x0200});
    // The reset command 199 comes first and the reading commands after it. Both resets share this
    // list, so a change to the reread order affects both checks.
    const std::vector<int> reread{199, 0, 7, 12, 13, 16, 20, 520, 140, 54, 54, 54, 54};
    RunMethod(20020);
    EXPECT_EQ(Commands(), reread);
    EXPECT_EQ(Sent(199), std::vector<std::wstring>{L"0100"});
    // The four requests of command 54 differ only in their index, and 00 comes last.
    EXPECT_EQ(Sent(54), (std::vector<std::wstring>{L"01", L"02", L"03", L"00"}));
    EXPECT_TRUE(Shown(L"COMMUNICATION_WITH_DEVICE"));

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    RunMethod(20022);
    EXPECT_EQ(Commands(), reread);
    EXPECT_EQ(Sent(199), std::vector<std::wstring>{L"0200"});
    EXPECT_FALSE(Shown(L"COMMUNICATION_WITH_DEVICE")) << "only the delivery-default reset shows it";
}

TEST_F(DeviceMethods, RestartPrimaryVariableCodeAndWarningSendWhatTheySay)
{
    RunMethod(20021);
    EXPECT_EQ(Commands(), std::vector<int>{42});

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    RunMethod(20033);
    EXPECT_EQ(Commands(), std::vector<int>{50});

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    m_script->Expect(Ok());
    RunMethod(20000);
    // This method only shows its warning; it must not touch the device.
    EXPECT_TRUE(m_device.Requests().empty());
    EXPECT_TRUE(Shown(L"remove_from_auto_befor_send"));
}

TEST_F(DeviceMethods, TheClockIsSetFromTheDialogAndReadBack)
{
    m_script->Expect(ClockAnswer(L"OK"));
    RunMethod(20023);
    EXPECT_EQ(MenusShown(), std::vector<LONG>{1005021});
    // Command 15 is read before the dialog, 89 sets the clock and 90 reads it back.
    EXPECT_EQ(Commands(), (std::vector<int>{15, 89, 90}));
    ASSERT_EQ(Sent(89).size(), 1u);
    // The dialog's date (the 2nd, from the DTM's 1.1.2000) with time_set 1.
    EXPECT_EQ(Sent(89)[0].substr(0, 8), L"01020164");
    EXPECT_EQ(m_image.Field("current_date"), FromHex(L"020164"));
    EXPECT_NE(Value(kTimeSet).find(L"0"), std::wstring::npos) << Value(kTimeSet);
}

TEST_F(DeviceMethods, ACancelOfTheClockDialogSetsNothingEvenWithADateAndTimeEntered)
{
    // The answer carries a date and time just as in the OK case, so only the button chosen can
    // keep command 89 from being sent.
    m_script->Expect(ClockAnswer(L"Cancel"));
    RunMethod(20023);
    EXPECT_EQ(Commands(), std::vector<int>{15});
    EXPECT_NE(m_image.Field("current_date"), FromHex(L"020164"));
}

TEST_F(DeviceMethods, AClockAnswerWithoutDateAndTimeSendsNothing)
{
    // OK is pressed but no values are entered. The second answer closes the message that reports
    // this.
    m_script->Expect(Menu(L"OK")).Expect(Ok());
    RunMethod(20023);
    EXPECT_EQ(Commands(), std::vector<int>{15});
    EXPECT_TRUE(Shown(L"meth_set_real_time_clock_no_date_time"));
}

TEST_F(DeviceMethods, TheClockOfAWriteProtectedDeviceIsNotSet)
{
    // The value read with command 15 ends the run, so the clock dialog is not opened and the one
    // Ok answers a message.
    m_image.SetField("write_protect", {1});
    m_script->Expect(Ok());
    RunMethod(20023);
    EXPECT_EQ(Commands(), std::vector<int>{15});
    EXPECT_TRUE(MenusShown().empty());
}
