// Factory access, PIN change and write protection through the test frame.
#include "dtmcore/DtmSpecific/methods/tests/threading/MethodFrameFixture.h"

#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"

using namespace methods_test;

namespace {

// Runs the factory access, PIN change and write protection methods by number and checks the
// variables, the requests sent, the simulated device and the log. A test first queues the answers
// for the coming pages in the script, then runs the method, which takes them in that order. The
// fixture shares the script, the device image and the logger between the steps of a test, so a
// second run needs a fresh script. Entered codes and PINs are also searched for in the log,
// because they must not turn up there.
constexpr LONG kFactoryAccess = 20005;
constexpr LONG kChangePin = 20019;
constexpr LONG kProtection = 20008;
constexpr LONG kAccessLevel = 80001;
constexpr LONG kCodeVariable = 12345;
constexpr LONG kNewPin = 419;
constexpr LONG kPin = 420;
constexpr LONG kWriteProtect = 471;

// Adds two helpers to the common fixture: one does a complete factory access run, the other
// searches the log for a secret.
class AccessMethods : public DeviceMethods {
protected:
    std::wstring RunFactoryAccess(const std::wstring& code)
    {
        // The answer has to be queued before the method starts, because the code page is answered
        // while RunMethod is still running.
        m_script->Expect(Enter(kCodeVariable, code));
        RunMethod(kFactoryAccess);
        return Value(kAccessLevel);
    }
    // No record of the log holds the text.
    bool Logged(const std::wstring& text) const
    {
        // The four fields are joined before the search, so a text split across two neighbouring
        // fields also counts as logged. "36" at the end of one and "17" at the start of the next
        // would match 3617, which errs on the strict side.
        for (const auto& record : m_logger.Records())
            if ((record.location + record.message + record.details + record.source).find(text) != std::wstring::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(AccessMethods, TheEnteredCodeDecidesTheAccessLevelExactly)
{
    struct Case {
        std::wstring code;
        std::wstring level;
    };
    // 3617 gives level 1 and 5026 level 2, while 3618, one above a valid code, gives 0. This rules
    // out a comparison by range or prefix.
    for (const Case& c : std::vector<Case>{{L"3617", L"1"}, {L"5026", L"2"}, {L"3618", L"0"}, {L"", L"0"}}) {
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        // The control gets a plain pointer to the script, and the assignment above has just
        // replaced the previous one. Both lines therefore belong together and must come before the
        // next run.
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        EXPECT_EQ(RunFactoryAccess(c.code), c.level) << c.code;
        EXPECT_EQ(m_script->EndText(), L"itgihnk_ihidgp_acqnhybm_xqhojh");
    }
    EXPECT_TRUE(m_device.Requests().empty()) << "factory access sends nothing";
    EXPECT_FALSE(Logged(L"3617"));
    EXPECT_FALSE(Logged(L"5026"));
}

TEST_F(AccessMethods, ACancelledCodePageLeavesLevelZeroEvenAfterLevelTwo)
{
    // Level 2 is reached first, so that the 0 at the end proves a reset and not merely an
    // untouched start value.
    ASSERT_EQ(RunFactoryAccess(L"5026"), L"2");
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    m_script->Expect(Cancel());
    RunMethod(kFactoryAccess);
    EXPECT_EQ(Value(kAccessLevel), L"0");
}

TEST_F(AccessMethods, TheAccessCodesComeFromTheSettings)
{
    // The first argument replaces the code for level 1, the second the one for level 2. That is
    // why 2222 yields 2 below, and why 3617 now falls to 0.
    m_core.GetDeviceModel()->GetMethodSettings().SetAccessCodes(L"1111", L"2222");
    EXPECT_EQ(RunFactoryAccess(L"3617"), L"0") << "the delivered code no longer opens";
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    EXPECT_EQ(RunFactoryAccess(L"2222"), L"2");
    EXPECT_FALSE(Logged(L"2222"));
}

TEST_F(AccessMethods, ProtectionIsSwitchedOnWithTheRightPinAndThePinIsClearedAfterwards)
{
    // The device keeps the PIN as character bytes: 31 32 33 34 is "1234", the text entered on the
    // page.
    m_image.SetField("password", simhart::FromHex(L"31323334"));
    m_script->Expect(Enter(kPin, L"1234"));
    RunMethod(kProtection);
    ASSERT_EQ(Sent(161).size(), 1u);
    // The first byte is the wanted state, 01 for on, followed by the four PIN characters as
    // entered.
    EXPECT_EQ(Sent(161)[0], L"0131323334");
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"01"));
    EXPECT_EQ(Sent(15).size(), 1u) << "the state is read back";
    EXPECT_EQ(Value(kPin), L"");
    EXPECT_EQ(Value(kNewPin), L"");
    EXPECT_NE(Value(kWriteProtect).find(L"1"), std::wstring::npos) << Value(kWriteProtect);
    EXPECT_FALSE(Logged(L"1234"));

    // Protection on: the same method switches it off.
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    // The PIN must be entered again, since the first run cleared it.
    m_script->Expect(Enter(kPin, L"1234"));
    RunMethod(kProtection);
    // Still one request after two runs: Sent covers the latest run only, so index 0 is the request
    // that switches protection off.
    ASSERT_EQ(Sent(161).size(), 1u);
    EXPECT_EQ(Sent(161)[0], L"0031323334");
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"00"));
}

TEST_F(AccessMethods, AWrongPinIsReportedTheDeviceStaysAsItWasAndThePinIsCleared)
{
    m_image.SetField("password", simhart::FromHex(L"31323334"));
    // The Ok answers the page that reports the refusal. Without it the script would have no answer
    // for that second page.
    m_script->Expect(Enter(kPin, L"9999")).Expect(Ok());
    RunMethod(kProtection);
    // The request did go out, once: the PIN is judged by the device and not by the method, and a
    // refusal is not followed by another try.
    ASSERT_EQ(Sent(161).size(), 1u);
    EXPECT_EQ(m_image.Field("write_protect"), simhart::FromHex(L"00"));
    EXPECT_EQ(Value(kPin), L"");
    EXPECT_FALSE(Logged(L"9999"));
}

TEST_F(AccessMethods, ARefusedOrCancelledPinEntrySendsNothingAndClearsThePins)
{
    // Nine characters, against four in the other cases, are turned down before command 161 is
    // sent.
    m_script->Expect(Enter(kPin, L"123456789"));
    RunMethod(kProtection);
    EXPECT_TRUE(Sent(161).empty());
    EXPECT_EQ(Value(kPin), L"");

    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    // The current PIN is already entered when the page for the new one is cancelled, so the
    // clearing has to cover a value that was accepted earlier in the run.
    m_script->Expect(Enter(kPin, L"1234")).Expect(Cancel());
    RunMethod(kChangePin);
    EXPECT_TRUE(Sent(162).empty());
    EXPECT_EQ(Value(kPin), L"");
    EXPECT_EQ(Value(kNewPin), L"");
}

TEST_F(AccessMethods, ThePinIsChangedWithBothPinsAsEnteredAndTheEntriesStartEmpty)
{
    m_image.SetField("password", simhart::FromHex(L"31323334"));
    // Leaves an old value in the PIN variable, so the test can tell whether the method empties it
    // before the first page opens.
    Edit(kPin, L"7777");
    m_script
        ->Expect(Enter(kPin, L"1234").Before([this](const MethodPageView&) {
            EXPECT_EQ(Value(kPin), L"") << "no PIN is preset on the page";
        }))
        .Expect(Enter(kNewPin, L"5678"));
    RunMethod(kChangePin);
    ASSERT_EQ(Sent(162).size(), 1u);
    // The new PIN goes first and the current one second, the reverse of the page order: 35363738
    // is "5678", 31323334 is "1234".
    EXPECT_EQ(Sent(162)[0], L"3536373831323334");
    EXPECT_EQ(m_image.Field("password"), simhart::FromHex(L"35363738"));
    EXPECT_EQ(Value(kPin), L"");
    EXPECT_EQ(Value(kNewPin), L"");
    for (const std::wstring& page : m_script->Pages()) {
        EXPECT_EQ(page.find(L"7777"), std::wstring::npos);
    }

    // A wrong current PIN: code 9 is shown, the PIN stays.
    m_script = std::make_unique<CMethodPageScript>(*m_answering);
    m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
    // The device's PIN is "5678" by now, so "0000" does not match and the third answer closes the
    // page with the code.
    m_script->Expect(Enter(kPin, L"0000")).Expect(Enter(kNewPin, L"1111")).Expect(Ok());
    RunMethod(kChangePin);
    EXPECT_EQ(m_image.Field("password"), simhart::FromHex(L"35363738"));
    EXPECT_FALSE(Logged(L"5678"));
}
