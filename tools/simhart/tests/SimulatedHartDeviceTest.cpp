/*
 * Checks the simulated device alone, through the access interface a DTM would use: a test fills
 * the table or arms a fault, exchanges hexadecimal text, and compares reply, status and recorded
 * request. Refusals by the device arrive as response codes in the status, while time-out, mismatch
 * and a missing provider arrive as CBaseException with an error code. Waiting runs on a manual
 * clock, so time-outs are measured exactly and cost no real time. Armed faults are used up by the
 * exchanges they apply to, so the order of calls within a test is part of what it checks.
 */
#include "tools/simhart/SimulatedHartDevice.h"

#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using simhart::CSimulatedHartDevice;
using simhart::SimAnswer;

namespace {

class SimulatedHartDeviceTest : public ::testing::Test {
protected:
    // Sleeping moves the manual clock forward instead of blocking. Without it the clock would
    // stand still and the elapsed times checked below could not come about.
    SimulatedHartDeviceTest() : m_useClock(m_clock) { m_clock->SetSleepAdvancesClock(true); }

    _bstr_t Exchange(BYTE command, const wchar_t* request, CDataExchangeStatus& status)
    {
        return m_device.DataExchange(command, status, _bstr_t(request));
    }

    // Turns the exception of a failed exchange into its error code; 0 means that nothing was
    // thrown. A refusal such as "not implemented" also gives 0, because it is reported in the
    // status, which is discarded here. The message is only written when an exception was caught.
    WORD ErrorCodeOf(BYTE command, const wchar_t* request, _bstr_t* message = nullptr)
    {
        CDataExchangeStatus status;
        try {
            Exchange(command, request, status);
        } catch (const CBaseException& error) {
            if (message) {
                *message = error.GetMessage();
            }
            return error.GetErrorCode();
        }
        return 0;
    }

    // Must stay declared before m_useClock: members are initialised in this order, and m_useClock
    // is built from this pointer.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClockForTesting m_useClock;
    CSimulatedHartDevice m_device;
};

TEST_F(SimulatedHartDeviceTest, AnswersFromItsTableAndRecordsTheRequest)
{
    m_device.SetAnswer(1, 0, SimAnswer::Hex(L"0C41A00000", 0, 0x40));
    CDataExchangeStatus status;
    EXPECT_EQ(Exchange(1, L"", status), _bstr_t(L"0C41A00000"));
    EXPECT_EQ(status.m_code, 0);
    EXPECT_EQ(status.m_isResponseCode, 1);
    EXPECT_EQ(status.m_deviceStatus, 0x40);

    const auto requests = m_device.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].commandByte, 1);
    EXPECT_EQ(requests[0].command, 1);
    EXPECT_EQ(requests[0].transaction, 0);
    EXPECT_EQ(requests[0].requestHex, L"");
}

TEST_F(SimulatedHartDeviceTest, ChoosesTheTransactionByItsRequestPattern)
{
    // Transactions 0 and 1 answer only their exact request data. The third entry has no pattern
    // and takes what is left, here 0a0b and the request without data. It must not win over a
    // pattern that matches, whatever the order of the entries.
    m_device.SetAnswer(9, 0, SimAnswer::Hex(L"AA"), std::wstring(L"00"));
    m_device.SetAnswer(9, 1, SimAnswer::Hex(L"BB"), std::wstring(L"0102"));
    m_device.SetAnswer(9, 2, SimAnswer::Hex(L"CC"));
    struct Case {
        const wchar_t* request;
        const wchar_t* reply;
        int transaction;
    } cases[] = {{L"00", L"AA", 0}, {L"0102", L"BB", 1}, {L"0a0b", L"CC", 2}, {L"", L"CC", 2}};
    for (const Case& c : cases) {
        CDataExchangeStatus status;
        EXPECT_EQ(Exchange(9, c.request, status), _bstr_t(c.reply)) << c.request;
        EXPECT_EQ(m_device.Requests().back().transaction, c.transaction) << c.request;
    }
}

TEST_F(SimulatedHartDeviceTest, UnknownCommandIsNotImplemented)
{
    CDataExchangeStatus status;
    EXPECT_EQ(Exchange(77, L"", status), _bstr_t(L""));
    // An unknown command is a regular reply with code 64 and no data, not an exception, and it is
    // recorded all the same with transaction -1.
    EXPECT_EQ(status.m_code, CSimulatedHartDevice::kCommandNotImplemented);
    EXPECT_EQ(m_device.Requests().back().transaction, -1);
}

TEST_F(SimulatedHartDeviceTest, AnswersBusyTheGivenNumberOfTimesForTheGivenCommand)
{
    m_device.SetAnswer(3, 0, SimAnswer::Hex(L"01"));
    m_device.SetAnswer(1, 0, SimAnswer::Hex(L"02"));
    m_device.AnswerBusy(2, 3);
    CDataExchangeStatus status;
    // Sent while the fault for command 3 is armed: it must neither be answered busy nor use up one
    // of the two counts, which the loop below then needs in full.
    Exchange(1, L"", status);
    EXPECT_EQ(status.m_code, 0) << "another command is not affected";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Exchange(3, L"", status), _bstr_t(L""));
        EXPECT_EQ(status.m_code, CSimulatedHartDevice::kBusy);
    }
    // The third exchange shows that the count ends by itself and that a busy answer leaves the
    // table entry intact.
    EXPECT_EQ(Exchange(3, L"", status), _bstr_t(L"01"));
    EXPECT_EQ(status.m_code, 0);
}

TEST_F(SimulatedHartDeviceTest, TimeOutTakesTheExchangeTimeOnTheClockAndFailsWith568)
{
    m_device.SetAnswer(1, 0, SimAnswer::Hex(L"02"));
    // A value other than the default of 10000 ms, so that the time measured below proves that the
    // setting is used.
    m_device.SetExchangeTimeout(3000);
    m_device.TimeOut(1);
    const auto before = m_clock->Now();
    _bstr_t message;
    EXPECT_EQ(ErrorCodeOf(1, L"", &message), 568);
    EXPECT_EQ(message, _bstr_t(L"0"));
    // The clock moves only by sleeping, so the difference is exactly the one exchange time of 3000
    // ms.
    EXPECT_EQ(m_clock->Now() - before, 3000u);
    EXPECT_EQ(ErrorCodeOf(1, L""), 0) << "only the next exchange times out";
}

TEST_F(SimulatedHartDeviceTest, AnswerForAnotherCommandIsReportedAsMismatch)
{
    m_device.SetAnswer(1, 0, SimAnswer::Hex(L"02"));
    // Command 1 has an answer in the table, so error 555 can only come from the other command byte
    // in the reply.
    m_device.AnswerForOtherCommand(1);
    _bstr_t message;
    EXPECT_EQ(ErrorCodeOf(1, L"", &message), 555);
    EXPECT_EQ(message, _bstr_t(L"Mismatch of request and response command number."));
}

TEST_F(SimulatedHartDeviceTest, ShortAndLongReplies)
{
    m_device.SetAnswer(2, 0, SimAnswer::Hex(L"01020304"));
    CDataExchangeStatus status;
    // The count defaults to 1, so each change affects one reply: -1 cuts 04 off, +2 appends EEEE,
    // and the third exchange returns the four bytes of the table again. The table entry itself is
    // never altered.
    m_device.ChangeReplyLength(-1);
    EXPECT_EQ(Exchange(2, L"", status), _bstr_t(L"010203"));
    m_device.ChangeReplyLength(2);
    EXPECT_EQ(Exchange(2, L"", status), _bstr_t(L"01020304EEEE"));
    EXPECT_EQ(Exchange(2, L"", status), _bstr_t(L"01020304"));
}

TEST_F(SimulatedHartDeviceTest, MoreStatusAvailableStaysUntilCommand48IsRead)
{
    m_device.SetAnswer(1, 0, SimAnswer::Hex(L"00"));
    m_device.SetAnswer(48, 0, SimAnswer::Hex(L"0000"));
    m_device.SetMoreStatusAvailable(true);
    CDataExchangeStatus status;
    Exchange(1, L"", status);
    EXPECT_EQ(status.m_deviceStatus & 0x10, 0x10);
    // Reading 48 clears the bit only for the replies after it. A DTM that looks at the bit in the
    // reply of 48 itself would still see it set.
    Exchange(48, L"", status);
    EXPECT_EQ(status.m_deviceStatus & 0x10, 0x10) << "the reply of 48 still carries the bit";
    Exchange(1, L"", status);
    EXPECT_EQ(status.m_deviceStatus & 0x10, 0);
}

TEST_F(SimulatedHartDeviceTest, ExtendedCommandIsExecutedByItsNumberAndEchoed)
{
    // Filed under the extended number 1280 = 0x0500. The request 050011 is split into the number
    // 0500 and the data 11, and the pattern is compared with the data alone. The reply gets the
    // number back in front: 0500 and 7F.
    m_device.SetAnswer(1280, 0, SimAnswer::Hex(L"7F"), std::wstring(L"11"));
    CDataExchangeStatus status;
    EXPECT_EQ(Exchange(31, L"050011", status), _bstr_t(L"05007F"));
    EXPECT_EQ(m_device.Requests().back().command, 1280);
    EXPECT_EQ(m_device.Requests().back().commandByte, 31);

    // The command byte is still 31, so the access object reports no mismatch and the wrong number
    // 0501 reaches the caller as ordinary data. Comparing it is left to the caller.
    m_device.EchoOtherExtendedCommand();
    EXPECT_EQ(Exchange(31, L"050011", status), _bstr_t(L"05017F"));

    EXPECT_EQ(Exchange(31, L"", status), _bstr_t(L""));
    EXPECT_EQ(status.m_code, 5) << "command 31 without its number has too few data bytes";
}

TEST_F(SimulatedHartDeviceTest, OwnershipIsExclusiveAndAHeldChannelTimesOutOnTheClock)
{
    EXPECT_TRUE(m_device.ObtainOwnership(10000));
    EXPECT_TRUE(m_device.IsOwned());
    const auto before = m_clock->Now();
    // Failure is a return value, not an exception, and comes only after the whole waiting time of
    // 500 ms.
    EXPECT_FALSE(m_device.ObtainOwnership(500)) << "a second owner waits and fails";
    EXPECT_EQ(m_clock->Now() - before, 500u);
    m_device.ReleaseOwnership();
    EXPECT_FALSE(m_device.IsOwned());

    m_device.HoldOwnership(true);
    EXPECT_FALSE(m_device.ObtainOwnership(10000));
    // The starting time was taken before the first failed attempt, so both waits add up: 500 +
    // 10000 = 10500 ms.
    EXPECT_EQ(m_clock->Now() - before, 10500u);
    // Failed attempts are not counted, so the number obtained matches the number released.
    EXPECT_EQ(m_device.OwnershipObtained(), 1u);
    EXPECT_EQ(m_device.OwnershipReleased(), 1u);
}

TEST_F(SimulatedHartDeviceTest, RecordsWhetherTheSenderOwnedTheChannel)
{
    m_device.SetAnswer(0, 0, SimAnswer::Hex(L""));
    CDataExchangeStatus status;
    Exchange(0, L"", status);
    // Ownership is not required for an exchange, only recorded with it. The two requests differ in
    // nothing else.
    m_device.ObtainOwnership(100);
    Exchange(0, L"", status);
    const auto requests = m_device.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].owned);
    EXPECT_TRUE(requests[1].owned);
}

TEST_F(SimulatedHartDeviceTest, WithoutProviderEveryCallButAbortFailsWith528)
{
    m_device.SetBound(false);
    // Works like ErrorCodeOf for calls other than an exchange. The explicit int lets the error
    // code and the plain 0 share one return type.
    auto code = [](auto call) -> int {
        try {
            call();
        } catch (const CBaseException& error) {
            return error.GetErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(code([&] { m_device.ObtainOwnership(1); }), 528);
    EXPECT_EQ(code([&] { m_device.ReleaseOwnership(); }), 528);
    EXPECT_EQ(code([&] { m_device.IsConnected(); }), 528);
    EXPECT_EQ(code([&] { m_device.Reconnect(); }), 528);
    // The table is empty, and with a provider command 1 would be answered as not implemented
    // without an exception. Error 528 therefore shows that the binding is checked first.
    EXPECT_EQ(ErrorCodeOf(1, L""), 528);
    EXPECT_EQ(code([&] { m_device.Abort(true); }), 0);
    // Without a provider Abort does nothing: it does not throw, and the call is not counted
    // either.
    EXPECT_EQ(m_device.AbortCount(), 0u);
}

TEST_F(SimulatedHartDeviceTest, AbortDisconnectsAndReconnectConnects)
{
    EXPECT_TRUE(m_device.IsConnected());
    m_device.Abort(true);
    EXPECT_FALSE(m_device.IsConnected());
    EXPECT_TRUE(m_device.LastAbortFlag());
    m_device.Reconnect();
    EXPECT_TRUE(m_device.IsConnected());
    EXPECT_EQ(m_device.AbortCount(), 1u);
    EXPECT_EQ(m_device.ReconnectCount(), 1u);
}

TEST(SimulatedHartDeviceHex, ConvertsBothWaysAndRefusesBadText)
{
    EXPECT_EQ(simhart::ToHex({0x00, 0x0A, 0xFF}), L"000AFF");
    // Lower case is accepted on the way in, while ToHex writes upper case, so text that went both
    // ways can differ from the original in case.
    EXPECT_EQ(simhart::FromHex(L"0aFf"), (std::vector<BYTE>{0x0A, 0xFF}));
    EXPECT_THROW(simhart::FromHex(L"ABC"), std::invalid_argument);
    EXPECT_THROW(simhart::FromHex(L"0G"), std::invalid_argument);
}

TEST(SimulatedHartDevicePackedAscii, UnpacksFourCharactersPerThreeBytesWithoutTrailingBlanks)
{
    struct Case {
        const wchar_t* hex;
        // Example for 50138B: its 24 bits split into 010100, 000001, 001110 and 001011, that is
        // 20, 1, 14 and 11, the letters T, A, N and K. 820820 gives four times 100000, the blank,
        // which is why the first row loses its last group and the second row becomes empty.
        const wchar_t* text;
    } const cases[] = {
        {L"50138B83380C15614C820820", L"TANK 3 LEVEL"},
        {L"820820820820", L""},
        {L"50138B", L"TANK"},
        {L"50138B8338", L"TANK"}, // an incomplete last group is ignored
        {L"", L""},
    };
    // Must iterate by reference: the case number in the message is the distance of c from the
    // start of the array, which a copy would not have.
    for (const Case& c : cases)
        EXPECT_EQ(simhart::UnpackAscii(simhart::FromHex(c.hex)), c.text) << "case " << (&c - cases);
}

} // namespace
