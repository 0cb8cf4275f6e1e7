// The loop test with its abort methods, device-variable and status-bit simulation through the
// test frame.
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

using namespace methods_test;

namespace {

// Ids of methods in the method table. RunMethod looks up the name there and starts the method by
// it, so an id without a row ends the run at its first check.
constexpr LONG kLoopTest = 20001;
constexpr LONG kLeaveFixedCurrentMode = 20003;
constexpr LONG kSimulateDv = 20024;
constexpr LONG kEndDvSimulation = 20025;
constexpr LONG kSimulateMode = 20028;
constexpr LONG kSimulateStatusBit = 20029;
// Parameter ids, not methods: an answer carries the typed text under this number, as in Enter(531,
// "30").
constexpr LONG kLoopCurrent = 531;
constexpr LONG kSimulatedValue = 557;

using simhart::FromHex;
using simhart::ToHex;

} // namespace

TEST_F(DeviceMethods, TheLoopTestFixesFourAndTwentyMilliampsAndReturnsTheLoopToNormalAtTheEnd)
{
    const std::vector<BYTE> measured = m_image.Field("loop_current");
    // The index counts through "4 mA;20 mA;Other;End": 0 and 1 fix a current, 3 ends the test. A
    // fixed current has one more page to confirm before the list comes again.
    m_script->Expect(Select(0)).Expect(Ok()).Expect(Select(1)).Expect(Ok()).Expect(Select(3)).Expect(
        Ok().Before([](const MethodPageView& view) {
            EXPECT_NE(view.text.find(L"loop_may_be_returned_to_auto"), std::wstring::npos) << view.text;
        }));
    RunMethod(kLoopTest);
    EXPECT_EQ(Confirmations().size(), 1u) << "the loop warning before the start";
    // Command 40 carries the current as a big-endian IEEE float: 40800000 is 4.0 and 41A00000 is
    // 20.0. The zero at the end leaves the fixed mode, which is why the measured current is back
    // below.
    EXPECT_EQ(Sent(40), (std::vector<std::wstring>{L"40800000", L"41A00000", L"00000000"}));
    EXPECT_EQ(m_image.Field("loop_current"), measured);
    EXPECT_EQ(m_image.Field("loop_current_fixed"), FromHex(L"00"));
    EXPECT_TRUE(Shown(L"fld_dev_otpt_fixed"));
    EXPECT_TRUE(Shown(L"return_fld_dev_to_orig_otpt")) << "the delay before the current returns";
}

TEST_F(DeviceMethods, ATypedCurrentBeyondTheLimitsIsShownTheCurrentStaysFixedAndIsReturnedAtTheEnd)
{
    const std::vector<BYTE> measured = m_image.Field("loop_current");
    // 30 mA answers code 3 (23 mA fixed), 1 mA code 4 (3.6 mA fixed): shown, the test goes on.
    m_script->Expect(Select(2))
        .Expect(Enter(kLoopCurrent, L"30"))
        .Expect(Ok())
        .Expect(Select(2))
        .Expect(Enter(kLoopCurrent, L"1"))
        .Expect(Ok())
        .Expect(Select(3))
        .Expect(Ok());
    RunMethod(kLoopTest);
    // One request each for 30 mA and 1 mA, then the one that leaves the fixed current. A limit
    // code that ended the test would give fewer.
    ASSERT_EQ(Sent(40).size(), 3u);
    EXPECT_EQ(Sent(40).back(), L"00000000") << "leave_fixed_current_mode ran although no answer was code 0";
    EXPECT_EQ(m_image.Field("loop_current"), measured);
    EXPECT_EQ(m_image.Field("loop_current_fixed"), FromHex(L"00"));
}

TEST_F(DeviceMethods, AnotherCodeEndsTheLoopTestWithItsFirstAbortMethodAndTheCurrentIsNotFixed)
{
    const std::vector<BYTE> measured = m_image.Field("loop_current");
    // Code 9 is neither of the limit codes 3 and 4 that let the test go on, so the first request
    // already aborts. The device has refused it, so there is no fixed current to take back and the
    // measured one stays.
    m_image.InjectResponse(40, 9);
    m_script->Expect(Select(0)).Expect(Ok()).Expect(Ok().Before([](const MethodPageView& view) {
        EXPECT_NE(view.text.find(L"loop_may_be_returned_to_auto"), std::wstring::npos) << view.text;
    }));
    RunMethod(kLoopTest);
    EXPECT_EQ(Sent(40).size(), 1u) << "return_to_normal sends nothing";
    EXPECT_TRUE(Shown(L"abort_last_error"));
    EXPECT_EQ(m_image.Field("loop_current"), measured);
}

TEST_F(DeviceMethods, LeavingTheFixedCurrentGivesUpAfterItsBoundAndSaysSo)
{
    // The answer has to stay 9 for longer than the method tries. Five requests are refused with a
    // page to confirm after each, and the sixth page says that the method gave up.
    m_image.InjectResponse(40, 9, 0, 100);
    for (int i = 0; i < 5; ++i)
        m_script->Expect(Ok());
    m_script->Expect(Ok().Before([](const MethodPageView& view) {
        EXPECT_NE(view.text.find(L"leave_fixed_current_mode_failed"), std::wstring::npos) << view.text;
    }));
    RunMethod(kLeaveFixedCurrentMode);
    EXPECT_EQ(Sent(40).size(), 5u);
}

TEST_F(DeviceMethods, SimulationModeTogglesOnBitZeroOfTheStandardizedStatus)
{
    struct Case {
        BYTE status;
        std::wstring sent;
    };
    // Only bit 0 counts: 0x03 has it set and switches the simulation off with 00, while 0x02 has
    // it clear and switches it on with 01, though both have bit 1 set.
    for (const Case& c : std::vector<Case>{{0x00, L"01"}, {0x01, L"00"}, {0x03, L"00"}, {0x02, L"01"}}) {
        // Each run gets its own script, so that expected and recorded pages belong to that run
        // alone. The assignment destroys the script before it, and the control is given a plain
        // pointer, so the control must be set to the new script before the method starts.
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        m_image.SetField("simulate_mode", {0});
        m_image.SetField("standardized_status_1", {c.status});
        // The method decides from the value the DTM read last.
        EditRaw(481, c.status);
        RunMethod(kSimulateMode);
        ASSERT_EQ(Sent(526).size(), 1u) << int(c.status);
        // Two bytes, four hexadecimal digits, stand before the mode in the request, so the text
        // from position 4 is the mode alone.
        EXPECT_EQ(Sent(526)[0].substr(4), c.sent) << int(c.status);
        EXPECT_EQ(Sent(48).size(), 1u);
    }
}

TEST_F(DeviceMethods, AStatusBitIsSimulatedOnlyWhileSimulationIsActive)
{
    m_image.SetField("standardized_status_1", {0});
    m_script->Expect(Ok().Before([](const MethodPageView& view) {
        EXPECT_NE(view.text.find(L"SimulationNotActive"), std::wstring::npos) << view.text;
    }));
    RunMethod(kSimulateStatusBit);
    EXPECT_TRUE(Sent(527).empty());

    // Only the simulated transmitter is changed here, not the DTM's data set as in the toggle
    // test. The run below gets past the check all the same, so the method has to read the status
    // from the device itself.
    m_image.SetField("standardized_status_1", {1});
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    m_script->Expect(Menu(L"OK", {{98, L"5"}, {558, L"1"}}));
    RunMethod(kSimulateStatusBit);
    EXPECT_EQ(MenusShown(), std::vector<LONG>{1005108});
    ASSERT_EQ(Sent(527).size(), 1u);
    // The bit index comes first and its value second: 5 and 1 typed on the page give 0501.
    EXPECT_EQ(Sent(527)[0].substr(4), L"0501");
    EXPECT_EQ(m_image.Field("simulate_bit_index"), FromHex(L"05"));
}

TEST_F(DeviceMethods, EachDeviceVariableIsSimulatedAndTheSimulationsAreEnded)
{
    // The place in the option list and the device variable's index differ, so both are given:
    // option 3, temperature, is variable 0 and must send 0001, not 0301.
    struct Case {
        int option;
        int index;
        LONG menu;
    };
    // Pressure, level, volume, temperature: index 1, 2, 3, 0.
    for (const Case& c : std::vector<Case>{{0, 1, 1005104}, {1, 2, 1005106}, {2, 3, 1005105}, {3, 0, 1005107}}) {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        m_script->Expect(Select(c.option)).Expect(Menu(L"OK", {{kSimulatedValue, L"7.5"}}));
        RunMethod(kSimulateDv);
        EXPECT_EQ(MenusShown(), std::vector<LONG>{c.menu});
        const std::string dv = "dv" + std::to_string(c.index);
        ASSERT_EQ(Sent(79).size(), 1u) << c.index;
        // The first byte is the device variable and the second is 01 to start its simulation;
        // ending it sends 00 there.
        EXPECT_EQ(Sent(79)[0].substr(0, 4), L"0" + std::to_wstring(c.index) + L"01") << Sent(79)[0];
        EXPECT_EQ(m_image.Field(dv + ".simulated"), FromHex(L"01"));
        EXPECT_EQ(m_image.Field(dv + ".value"), FromHex(L"40F00000")) << c.index;
        EXPECT_EQ(Sent(54).size(), 4u);
        EXPECT_EQ(m_image.Field(dv + ".simread"), FromHex(L"80"));
    }
    // No run of the loop ended its simulation, so all four are active together now. The end method
    // below has to find each of them.
    EXPECT_EQ(m_image.Field("standardized_status_1")[0] & 0x01, 1);

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    m_script->Expect(Menu(L"End"));
    RunMethod(kEndDvSimulation);
    EXPECT_EQ(MenusShown(), std::vector<LONG>{1005109});
    EXPECT_EQ(Sent(79).size(), 4u);
    // Four readings look for simulated variables, as the last run below shows, which finds none
    // and sends just these. The other four come with the ending of the simulations.
    EXPECT_EQ(Sent(54).size(), 8u);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(m_image.Field("dv" + std::to_string(v) + ".simulated"), FromHex(L"00")) << v;
    }
    EXPECT_EQ(m_image.Field("standardized_status_1")[0] & 0x01, 0);

    // Nothing simulated any more: a message, and the flags of the last run end nothing again.
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    m_script->Expect(Ok());
    RunMethod(kEndDvSimulation);
    EXPECT_TRUE(Sent(79).empty());
    EXPECT_EQ(Sent(54).size(), 4u);
    EXPECT_TRUE(Shown(L"meth_end_dv_simulation_1"));
}

// The upload leaves the online data set with an edit buffer beside its values; a method's
// assignments and the values typed on its pages land there, and its commands carry them, not what
// the upload read.
class DeviceMethodsAfterAnUpload : public DeviceMethods {
protected:
    void SetUp() override
    {
        // The transfer locks the data set through the persistence manager, so the manager must be
        // initialized and handed to the core before the upload is requested.
        m_persistence.Initialize(&m_core, &m_core, &m_core, nullptr, nullptr);
        m_persistence.ResetDirty();
        m_core.m_pTransferPersistence = &m_persistence;
        VARIANT_BOOL accepted = VARIANT_FALSE;
        ASSERT_EQ(m_core.UploadRequest(_bstr_t(L"up-1"), _bstr_t(L""), &accepted), S_OK);
        ASSERT_EQ(accepted, VARIANT_TRUE);
        // The check for uploadFinished below does not wait, so the unlock is awaited first. The
        // worker must be idle too before a test starts its method.
        ASSERT_TRUE(m_log.WaitFor(L"unlock"));
        ASSERT_EQ(m_log.With(L"uploadFinished"), std::vector<std::wstring>{L"uploadFinished up-1 1"});
        ASSERT_TRUE(WorkerIdle());
    }
};

TEST_F(DeviceMethodsAfterAnUpload, TheSimulationSendsWhatItsPageAndItsStepsSet)
{
    // The data set's current device variable is still the volume, number 3. A method that sent
    // what the upload read would simulate variable 3 instead of the pressure, variable 1.
    ASSERT_EQ(Value(538), L"3") << "the upload read the volume last";
    const std::vector<BYTE> volumeUnit = m_image.Field("dv3.unit");
    const std::vector<BYTE> volume = m_image.Field("dv3.value");

    m_script->Expect(Select(0)).Expect(Menu(L"OK", {{kSimulatedValue, L"7.5"}}));
    RunMethod(kSimulateDv);
    ASSERT_EQ(Sent(79).size(), 1u);
    // Taken apart: 01 the variable, 01 simulate, 07 the unit bar, 40F00000 the value 7.5, C0 the
    // status.
    EXPECT_EQ(Sent(79)[0], L"01010740F00000C0") << "the pressure simulated with 7.5 bar, its status good";
    EXPECT_EQ(Sent(54), (std::vector<std::wstring>{L"00", L"01", L"02", L"03"}));
    EXPECT_EQ(m_image.Field("dv1.value"), FromHex(L"40F00000"));
    EXPECT_EQ(m_image.Field("dv3.simulated"), FromHex(L"00")) << "the volume is not simulated";
    EXPECT_EQ(m_image.Field("dv3.value"), volume);
    EXPECT_EQ(m_image.Field("dv3.unit"), volumeUnit);
    // The readings end with variable 3, so its own unit must stand here again and not the 07 sent
    // for the pressure.
    EXPECT_EQ(Value(162), std::to_wstring(volumeUnit.at(0))) << "the volume keeps its unit";
}

TEST_F(DeviceMethodsAfterAnUpload, TheLoopTestFixesTheTypedCurrent)
{
    m_script->Expect(Select(2)).Expect(Enter(kLoopCurrent, L"7.5")).Expect(Ok()).Expect(Select(3)).Expect(Ok());
    RunMethod(kLoopTest);
    EXPECT_EQ(Sent(40), (std::vector<std::wstring>{L"40F00000", L"00000000"}));
}

TEST_F(DeviceMethods, SimulatingAVariableOfAWriteProtectedDeviceEndsBeforeAnyPage)
{
    m_image.SetField("write_protect", {1});
    m_script->Expect(Ok().Before([](const MethodPageView& view) {
        EXPECT_NE(view.text.find(L"meth_check_write_protect_mode_1"), std::wstring::npos) << view.text;
    }));
    RunMethod(kSimulateDv);
    // The whole list is compared: the one command 15 is all that is sent, so neither a reading of
    // the variables nor a simulation follows.
    EXPECT_EQ(Commands(), std::vector<int>{15});
}

TEST_F(DeviceMethods, EndingSimulationsEndsOnlyThoseItFindsInThisRun)
{
    // The page is left with OK and no value typed, since this test is about which simulations end,
    // not about what they send.
    auto simulate = [this](int option) {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        m_script->Expect(Select(option)).Expect(Menu(L"OK"));
        RunMethod(kSimulateDv);
    };
    auto end = [this] {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        m_script->Expect(Menu(L"End"));
        RunMethod(kEndDvSimulation);
    };
    simulate(0); // pressure, index 1
    simulate(2); // volume, index 3
    end();
    // RunMethod clears the recorded requests first, so this counts the ending run alone: one
    // request each for variables 1 and 3.
    EXPECT_EQ(Sent(79).size(), 2u);
    simulate(1); // level, index 2
    end();
    // Flags kept from the first ending would give three requests here, for variables 1, 2 and 3.
    // The single one is 0200: variable 2, simulation off.
    ASSERT_EQ(Sent(79).size(), 1u) << "the simulations ended before are not ended again";
    EXPECT_EQ(Sent(79)[0].substr(0, 4), L"0200");
}
