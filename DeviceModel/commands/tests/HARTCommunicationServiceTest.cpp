/*
 * Drives the HART communication service against a simulated device and checks the commands sent,
 * the values and up-to-date flags in the data set, and the records left in the user interface,
 * frame, container and log. A test first scripts the device's answers, then triggers the service
 * through a parameter read or write, a checked or raw command, or a communication request, and
 * finally looks at the recorders. The recorders add up over a whole test, so later steps either
 * clear them or count on top of earlier ones. Tables of cases that need a fresh start build a
 * bench of their own per row. Expectations about ownership and binding hold for the simulated
 * access object and are left out when the line runs over the test frame.
 */
#include "DeviceModel/commands/CommunicationOptimizer.h"

#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmframework/foundation/LogSecret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>

using namespace hart_test;
using simhart::SimAnswer;

namespace {

// These documents arrive at the user interface under id 1. Tests mostly look at the last one,
// because the communicating state has to be withdrawn on success and on failure alike.
const std::wstring kCommunicating = L"<DTMInfo isCommunicating='1' />";
const std::wstring kNotCommunicating = L"<DTMInfo isCommunicating='0' />";

// The framework builds a new fixture object for each test, so bench, device script and recorders
// start fresh there, but not between the steps or loop passes inside one test.
class HARTCommunicationServiceTest : public ::testing::Test {
protected:
    CHARTCommunicationService& Service() { return *m_bench.m_service; }
    simhart::CSimulatedHartDevice& Device() { return m_bench.m_device; }

    // Takes the checked path. A refusal by the device comes back in the returned status, while a
    // failed exchange is thrown, so tests of the latter wrap the call in ErrorCode or a try block.
    CDataExchangeStatus Execute(int command, int transaction = 0)
    {
        CCommandIdentifier identifier(command, transaction);
        return Service().ExecuteCommand(identifier);
    }
    // The error code of a failing call, 0 when it did not fail.
    template <typename Call> int ErrorCode(Call call)
    {
        // Other exception types are not caught here and fail the test. An expected 0 therefore
        // means that the call returned normally or threw an error whose own code is 0.
        try {
            call();
        } catch (const CBaseException& error) {
            return error.GetErrorCode();
        }
        return 0;
    }
    float PV() { return m_bench.Value(kPV)->GetFloat(); }
    int Count(const std::vector<int>& commands, int command)
    {
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }
    // Compares whole texts, so a frame error with additional words does not count as a match.
    bool FrameGot(const std::wstring& text)
    {
        const auto& errors = m_bench.m_frame.m_errors;
        return std::find(errors.begin(), errors.end(), text) != errors.end();
    }

    HARTTestBench m_bench;
};

TEST_F(HARTCommunicationServiceTest, AReadPutsTheReplyIntoTheActiveDataSet)
{
    // 41A00000 is the big-endian IEEE 754 single for 20.0: exponent 0x83 gives 2^4, the fraction
    // gives 1.25. The reply has response code 0 and device status 0x40, which must turn up in the
    // device status parameter below.
    Device().SetAnswer(1, 0, SimAnswer::Hex(L"41A00000", 0, 0x40));
    Service().ReadParameter(kPV);

    EXPECT_EQ(Device().Commands(), (std::vector<int>{14, 1})) << "the unit parameter is read first";
    EXPECT_FLOAT_EQ(PV(), 20.0f);
    EXPECT_EQ(m_bench.Value(kUnit)->GetUInt8(), 7);
    EXPECT_EQ(m_bench.Value(kDeviceStatus)->GetUInt8(), 0x40);
    EXPECT_TRUE(m_bench.Parameter(kPV)->IsValueUpToDate());
    if (!HartLine::kOverTestFrame) { // the simulated access object counts its ownership
        // The read makes two exchanges, commands 14 and 1, and each obtains and releases the
        // ownership for itself. Unequal counts would mean that the channel stayed held.
        EXPECT_EQ(Device().OwnershipObtained(), 2u);
        EXPECT_EQ(Device().OwnershipReleased(), 2u);
        for (const auto& request : Device().Requests()) {
            EXPECT_TRUE(request.owned) << "every exchange runs under the ownership";
        }
    }

    // The state is announced around each exchange and not once around the whole read, so two
    // commands give two pairs.
    EXPECT_EQ(m_bench.m_ui.Texts(1),
              (std::vector<std::wstring>{kCommunicating, kNotCommunicating, kCommunicating, kNotCommunicating}));
    // The texts under id 100 are searched without regard to their order, and further entries are
    // allowed.
    const auto read = m_bench.m_ui.Texts(100);
    EXPECT_NE(std::find(read.begin(), read.end(), L"21"), read.end());
    EXPECT_NE(std::find(read.begin(), read.end(), L"20"), read.end());
    const auto reports = m_bench.m_ui.Texts(551);
    // Must stop the test on a mismatch, because the next check indexes the second report. Reports
    // stand in the order of the exchanges: first command 14, then command 1.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], L"<ResponseCodeInfo commandNumber=\"1\" commandTransaction=\"0\" responseCode=\"0\" "
                          L"responseCodeType=\"0\" responseCodeDescription=\"No command-specific errors\" "
                          L"responseCodeHelp=\"\"/>");
    EXPECT_TRUE(m_bench.m_container.m_messages.empty());
    EXPECT_TRUE(m_bench.m_frame.m_errors.empty());
}

TEST_F(HARTCommunicationServiceTest, BusyAnswersAreRepeatedUpToElevenTimes)
{
    // A row gives the number of busy answers, the exchanges expected, the final code and whether
    // the limit was exceeded. One attempt plus eleven repetitions makes twelve exchanges: 11 busy
    // answers still succeed on the twelfth, 12 leave code 32, and 1000 stop at the same point.
    struct Case {
        unsigned busy;
        int exchanges;
        BYTE finalCode;
        bool exceeded;
    } cases[] = {{1, 2, 0, false}, {11, 12, 0, false}, {12, 12, 32, true}, {1000, 12, 32, true}};
    for (const Case& c : cases) {
        // Clock, log and reports are counted per row, so no row may see what an earlier one left.
        HARTTestBench bench;
        bench.m_device.AnswerBusy(c.busy, 1);
        const auto start = bench.m_clock->Now();
        CCommandIdentifier identifier(1, 0);
        const CDataExchangeStatus status = bench.m_service->ExecuteCommand(identifier);

        EXPECT_EQ(Count(bench.m_device.Commands(), 1), c.exchanges) << c.busy;
        EXPECT_EQ(status.m_code, c.finalCode) << c.busy;
        // Each repetition costs 200 on the bench clock, and nothing is waited after the last
        // exchange: twelve exchanges take 11 * 200 = 2200.
        EXPECT_EQ(bench.m_clock->Now() - start, 200u * (c.exchanges - 1)) << c.busy;
        // One record is written per repetition, so the exceeded rows give eleven and not twelve.
        EXPECT_EQ(bench.m_logger.Count(
                      L"HART Command 1, Transaction 0 failed because the device is busy. Retry to communicate."),
                  c.exchanges - 1)
            << c.busy;
        const bool exceededMessage =
            std::find(bench.m_frame.m_errors.begin(), bench.m_frame.m_errors.end(),
                      L"Command 1, transaction 0: the device stays busy.") != bench.m_frame.m_errors.end();
        EXPECT_EQ(exceededMessage, c.exceeded) << c.busy;
        // The success record appears once however many repetitions were needed, and stays out when
        // the device is still busy at the end.
        EXPECT_EQ(bench.m_logger.Count(L"HART Command 1, Transaction 0: Retry of communication successful."),
                  c.exceeded ? 0 : 1)
            << c.busy;
        if (!c.exceeded) {
            EXPECT_FLOAT_EQ(bench.Value(kPV)->GetFloat(), 20.0f) << c.busy;
        }
        EXPECT_EQ(bench.m_ui.Texts(551).size(), 1u) << "one report, of the last exchange";
        EXPECT_EQ(bench.m_ui.Texts(1).back(), kNotCommunicating);
    }
}

TEST_F(HARTCommunicationServiceTest, AWriteAfterBusyRetriesCountsAsSuccessful)
{
    m_bench.Value(kDamping)->SetFloat(0.5f);
    // Two busy answers and then the accepted one make three exchanges of command 34. Judged by the
    // first status, the write would look failed.
    Device().AnswerBusy(2, 34);
    Service().WriteParameter(kDamping, false);
    EXPECT_EQ(Count(Device().Commands(), 34), 3);
    EXPECT_TRUE(m_bench.m_frame.m_modifiedInDevice) << "the final status of the retried write is success";
}

TEST_F(HARTCommunicationServiceTest, MoreStatusAvailableReadsCommand48)
{
    // The last row keeps command 48 from triggering itself: its own reply also reports more
    // status, and following that up would send 48 again and again.
    struct Case {
        int command;
        bool readAdditional;
        std::vector<int> commands;
    } cases[] = {
        {1, true, {1, 48}},
        {1, false, {1}},
        {48, true, {48}},
    };
    for (const Case& c : cases) {
        HARTTestBench bench;
        bench.m_device.SetMoreStatusAvailable(true);
        bench.m_service->SetReadAdditionalStatus(c.readAdditional);
        CCommandIdentifier identifier(c.command, 0);
        bench.m_service->ExecuteCommand(identifier);
        EXPECT_EQ(bench.m_device.Commands(), c.commands) << c.command << c.readAdditional;
        // Both rows that end with command 48 must also have its reply taken apart, whether 48 was
        // asked for directly or added by the service.
        if (c.commands.back() == 48) {
            EXPECT_EQ(bench.Value(kStatusA)->GetUInt8(), 0x80);
            EXPECT_EQ(bench.Value(kStatusB)->GetUInt8(), 0x01);
        }
    }
}

TEST_F(HARTCommunicationServiceTest, AdditionalStatusRepliesOfAnyLengthAreTakenAsFarAsTheyReach)
{
    // The command has two one-byte reply items. A reply fills as many of them as it has bytes for,
    // and surplus bytes are ignored.
    struct Case {
        const wchar_t* reply;
        BYTE statusA;
        BYTE statusB;
        bool statusBTaken;
    } cases[] = {
        {L"8001", 0x80, 0x01, true},     // as long as the items
        {L"80", 0x80, 0x55, false},      // a device with fewer status bytes
        {L"", 0x55, 0x55, false},        // none at all
        {L"8001EEEE", 0x80, 0x01, true}, // a device with more status bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.reply).utf8());
        // The checked and the raw path must treat these replies alike, so each reply runs through
        // both.
        for (bool raw : {false, true}) {
            SCOPED_TRACE(raw ? "raw" : "checked");
            HARTTestBench bench;
            // 0x55 occurs in none of the replies, so a value still at 0x55 was not written.
            bench.Value(kStatusA)->SetUInt8(0x55);
            bench.Value(kStatusB)->SetUInt8(0x55);
            // Starting from not up to date lets the later check tell a value that the reply
            // brought from one it left out.
            bench.Parameter(kStatusB)->SetValueUpToDate(false);
            // GetOptimizer returns a more general type; marking and querying pending parameters
            // needs the concrete one.
            auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(bench.m_service->GetOptimizer());
            ASSERT_NE(optimizer, nullptr);
            // Both parameters are marked as awaited from command 48, to see that the marks go even
            // when the reply is too short to bring the values.
            optimizer->AddPending(kStatusA);
            optimizer->AddPending(kStatusB);
            bench.m_device.SetAnswer(48, 0, SimAnswer::Hex(c.reply));

            CCommandIdentifier identifier(48, 0);
            CDataExchangeStatus status;
            if (raw) {
                EXPECT_NO_THROW(bench.m_service->ExecuteRawCommand(identifier, status));
            } else {
                EXPECT_NO_THROW(status = bench.m_service->ExecuteCommand(identifier));
            }
            EXPECT_EQ(status.m_code, 0);
            EXPECT_EQ(bench.Value(kStatusA)->GetUInt8(), c.statusA);
            EXPECT_EQ(bench.Value(kStatusB)->GetUInt8(), c.statusB);
            EXPECT_EQ(bench.Parameter(kStatusB)->IsValueUpToDate(), c.statusBTaken)
                << "a value the reply does not carry keeps its state";
            EXPECT_FALSE(optimizer->IsPending(kStatusA));
            EXPECT_FALSE(optimizer->IsPending(kStatusB)) << "no later reply brings what this one left out";
            // Command 48 is exempt from the length record, unlike command 15 in
            // RepliesOfOtherLengths.
            EXPECT_EQ(bench.m_logger.Count(L"Retrieved data length does not equal the expected data length:"), 0);
            EXPECT_TRUE(bench.m_frame.m_errors.empty());
            EXPECT_EQ(bench.m_device.Commands(), (std::vector<int>{48}));
        }
    }
}

TEST_F(HARTCommunicationServiceTest, AShortAdditionalStatusAfterMoreStatusAvailableKeepsTheLineInStep)
{
    Device().SetMoreStatusAvailable(true);
    // One status byte instead of two, sent while the service is still in the middle of reading a
    // parameter and its unit.
    Device().SetAnswer(48, 0, SimAnswer::Hex(L"80"));
    Service().ReadParameter(kPV);

    // Command 48 slips in between the unit read and the value read. If its short reply disturbed
    // the exchange, the following command 1 would fail or yield a wrong value.
    EXPECT_EQ(Device().Commands(), (std::vector<int>{14, 48, 1}));
    EXPECT_EQ(m_bench.Value(kStatusA)->GetUInt8(), 0x80);
    EXPECT_EQ(m_bench.Value(kUnit)->GetUInt8(), 7);
    EXPECT_FLOAT_EQ(PV(), 20.0f);
    EXPECT_TRUE(m_bench.m_frame.m_errors.empty());
    EXPECT_TRUE(m_bench.m_ui.Texts(550).empty());
}

TEST_F(HARTCommunicationServiceTest, TheResponseCodeIsReportedEvenWhenTheAdditionalStatusReadFails)
{
    // The device refuses the command and asks for command 48, which then fails.
    Device().SetAnswer(15, 0, SimAnswer::Hex(L"", 16, 0x10));
    // Spoils one answer, that of command 48, so the refusal of command 15 itself arrives intact.
    Device().AnswerForOtherCommand(1, 48);
    // The failure of command 48 must not come out of this call. The returned status still belongs
    // to command 15.
    const CDataExchangeStatus status = Execute(15);

    EXPECT_EQ(status.m_code, 16);
    EXPECT_EQ(Device().Commands(), (std::vector<int>{15, 48}));
    const auto reports = m_bench.m_ui.Texts(551);
    ASSERT_EQ(reports.size(), 1u) << "only the refused command has a status to report";
    EXPECT_NE(reports[0].find(L"commandNumber=\"15\""), std::wstring::npos);
    EXPECT_NE(reports[0].find(L"responseCode=\"16\""), std::wstring::npos);
    ASSERT_EQ(m_bench.m_container.m_messages.size(), 1u);
    EXPECT_NE(m_bench.m_container.m_messages[0].find(L"Access restricted"), std::wstring::npos);
    EXPECT_TRUE(FrameGot(L"Communication with the device failed.")) << "the failed read is still told";
}

TEST_F(HARTCommunicationServiceTest, ShortReplyAndAnswerForAnotherCommandFailAndTheSecondAborts)
{
    // One byte short, for one reply to command 1, so the unit read that precedes it is not
    // affected.
    Device().ChangeReplyLength(-1, 1, 1);
    // The error object is kept, where ErrorCode would do for the number, because its message is
    // checked too.
    CBaseException first;
    try {
        Service().ReadParameter(kPV);
    } catch (const CBaseException& error) {
        first = error;
    }
    ASSERT_TRUE(first.IsSet());
    EXPECT_EQ(first.GetErrorCode(), 512);
    EXPECT_EQ(first.GetMessage(),
              _bstr_t(L"Length of data received from device does not match the expected data length"));
    EXPECT_FALSE(m_bench.Parameter(kPV)->IsValueUpToDate());
    EXPECT_TRUE(FrameGot(L"Communication with the device failed."));
    EXPECT_TRUE(FrameGot(L"Reading Primary variable failed."));
    // A single failure leaves the line connected; the second one in a row below brings the abort.
    EXPECT_EQ(m_bench.m_line.Aborts(), 0u);
    EXPECT_EQ(m_bench.m_ui.Texts(1).back(), kNotCommunicating);

    // The same frame text is expected again after the second failure, so the first one must be out
    // of the way for that check to prove anything.
    m_bench.m_frame.m_errors.clear();
    auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(Service().GetOptimizer());
    ASSERT_NE(optimizer, nullptr);
    // Puts something into the optimizer, so that its being emptied on the abort can be seen.
    optimizer->AddPending(kStatusA);
    Device().AnswerForOtherCommand(1, 1);
    // An answer for another command gives 555 on its own. As the second failure in a row it aborts
    // the connection, and the caller gets 588 instead.
    EXPECT_EQ(ErrorCode([&] { Execute(1); }), 588);
    EXPECT_FALSE(optimizer->IsPending(kStatusA)) << "the abort path empties the optimizer";
    EXPECT_EQ(m_bench.m_line.Aborts(), 1u);
    EXPECT_TRUE(m_bench.m_line.LastAbortFlag());
    EXPECT_EQ(m_bench.m_ui.Texts(1).back(), kNotCommunicating) << "the abort path cleans up too";
    EXPECT_TRUE(FrameGot(L"Communication with the device failed."));
    EXPECT_FALSE(m_bench.Parameter(kPV)->IsValueUpToDate());
    EXPECT_FALSE(Device().IsOwned());
}

TEST_F(HARTCommunicationServiceTest, ASuccessBetweenTwoFailuresKeepsTheConnection)
{
    // Failure, success, failure: the success sets the count back, so the timeout is again a first
    // failure and keeps its own code 568. The timeout after it follows directly and becomes 588.
    Device().AnswerForOtherCommand(1, 15);
    EXPECT_EQ(ErrorCode([&] { Execute(15); }), 555);
    Execute(15);
    Device().TimeOut(1, 15);
    EXPECT_EQ(ErrorCode([&] { Execute(15); }), 568);
    EXPECT_EQ(m_bench.m_line.Aborts(), 0u);
    Device().TimeOut(1, 15);
    EXPECT_EQ(ErrorCode([&] { Execute(15); }), 588) << "two failures in a row";
}

TEST_F(HARTCommunicationServiceTest, FailuresOfTheExchangeAndTheirCodes)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // get the device of the row's own bench.
        void (*arrange)(simhart::CSimulatedHartDevice&);
        int code;
    } cases[] = {
        {"no answer in time", [](simhart::CSimulatedHartDevice& d) { d.TimeOut(1); }, 568},
        {"answer for another command", [](simhart::CSimulatedHartDevice& d) { d.AnswerForOtherCommand(1); }, 555},
        {"short reply", [](simhart::CSimulatedHartDevice& d) { d.ChangeReplyLength(-2); }, 512},
        {"empty reply", [](simhart::CSimulatedHartDevice& d) { d.SetAnswer(15, 0, SimAnswer::Hex(L"")); }, 512},
        {"channel held by another owner", [](simhart::CSimulatedHartDevice& d) { d.HoldOwnership(true); }, 512},
        {"no provider", [](simhart::CSimulatedHartDevice& d) { d.SetBound(false); }, 528},
    };
    for (const auto& c : cases) {
        // The held channel has to be told by its name, because it shares code 512 with the short
        // and the empty reply. The missing provider is the one row with 528.
        const bool accessObjectCase = c.code == 528 || std::string(c.name) == "channel held by another owner";
        if (HartLine::kOverTestFrame && accessObjectCase) {
            continue; // ownership and binding belong to the simulated access object
        }
        HARTTestBench bench;
        c.arrange(bench.m_device);
        CCommandIdentifier identifier(15, 0);
        int code = 0;
        try {
            bench.m_service->ExecuteCommand(identifier);
        } catch (const CBaseException& error) {
            code = error.GetErrorCode();
        }
        // Each row is a first failure on a new bench, so the cause's own code is expected and not
        // the 588 of an abort.
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_FALSE(bench.Parameter(kUpperRange)->IsValueUpToDate()) << c.name;
        EXPECT_EQ(bench.m_ui.Texts(1).back(), kNotCommunicating) << c.name;
        // Whatever went wrong, the ownership must be given back, or the next exchange would find
        // the channel held.
        EXPECT_FALSE(bench.m_device.IsOwned()) << c.name;
    }
}

TEST_F(HARTCommunicationServiceTest, AFailedExchangeRunsTheRulesAsARefreshNotAsAUsersChange)
{
    struct Case {
        const char* name;
        void (*arrange)(simhart::CSimulatedHartDevice&);
    } cases[] = {
        {"no answer in time", [](simhart::CSimulatedHartDevice& d) { d.TimeOut(1); }},
        {"answer for another command", [](simhart::CSimulatedHartDevice& d) { d.AnswerForOtherCommand(1); }},
        {"short reply", [](simhart::CSimulatedHartDevice& d) { d.ChangeReplyLength(-2); }},
        {"refused with a response code",
         [](simhart::CSimulatedHartDevice& d) { d.SetAnswer(15, 0, SimAnswer::Hex(L"0190", 5)); }},
    };
    for (const auto& c : cases) {
        HARTTestBench bench;
        // The updater counts its runs in two places, so that a run as a user's change cannot hide
        // among the refreshes.
        int asUsersChange = 0;
        int asRefresh = 0;
        bench.Parameter(kDamping)->AddUpdater(new model_test::ScriptedUpdater(0, 0, &asUsersChange, &asRefresh));
        c.arrange(bench.m_device);
        CCommandIdentifier identifier(15, 0);
        // The refused row returns a status and the other three throw. Both ways out are accepted,
        // since the checks concern the rules that ran.
        try {
            bench.m_service->ExecuteCommand(identifier);
        } catch (const CBaseException&) {
            // The failure itself is shown by the test above.
        }
        EXPECT_FALSE(bench.Parameter(kUpperRange)->IsValueUpToDate()) << c.name;
        EXPECT_EQ(asUsersChange, 0) << c.name;
        // At least one run is asked for, as the number of refreshes is not part of the rule; the
        // number of runs as a user's change must be exactly zero.
        EXPECT_GE(asRefresh, 1) << c.name;
    }
}

TEST_F(HARTCommunicationServiceTest, HeldChannelTimesOutAfterTenSeconds)
{
    if (HartLine::kOverTestFrame) {
        GTEST_SKIP() << "the channel owner is the simulated access object";
    }
    Device().HoldOwnership(true);
    // Taken before the call, so the difference covers the whole wait for the channel. It is read
    // from the bench clock, which allows an exact comparison with 10000.
    const auto start = m_bench.m_clock->Now();
    CBaseException caught;
    try {
        Execute(15);
    } catch (const CBaseException& error) {
        caught = error;
    }
    EXPECT_EQ(caught.GetMessage(), _bstr_t(L"Timeout on Device Access object occured."));
    EXPECT_EQ(m_bench.m_clock->Now() - start, 10000u);
    // The ownership comes before the exchange, so no request may have reached the device.
    EXPECT_TRUE(Device().Requests().empty());
}

TEST_F(HARTCommunicationServiceTest, ExtendedCommandGoesOutAsCommand31AndItsEchoIsChecked)
{
    // A command 0 of the device whose answer must not reach the extended command's reply value.
    Device().SetAnswer(0, 0, SimAnswer::Hex(L"DEAD"));
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "checked");
        CCommandIdentifier identifier(1280, 0);
        CDataExchangeStatus status;
        _bstr_t rawReply;
        // Captures by reference and reads the loop's mode, so both halves of the test send along
        // the same path and the raw reply stays available for checking.
        auto send = [&] {
            if (raw) {
                rawReply = Service().ExecuteRawCommand(identifier, status);
            } else {
                Service().ExecuteCommand(identifier);
            }
        };
        // The single request expected below is counted per pass, so those of the previous pass
        // have to go.
        Device().ClearRequests();
        m_bench.Value(kExtIn)->SetUInt8(0x11);
        send();
        const auto requests = Device().Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].commandByte, 31);
        // 1280 is 0x0500. A number that does not fit the command byte travels as two bytes at the
        // head of the data of command 31, followed by the item 0x11.
        EXPECT_EQ(requests[0].requestHex, L"050011");
        EXPECT_EQ(m_bench.Value(kExtOut)->GetUInt16(), 0x0ABC);
        if (raw) {
            EXPECT_EQ(rawReply, _bstr_t(L"0ABC")) << "the reply data without the echoed number";
        }

        // Replaces the 0x0ABC just received, so that a wrongly accepted reply would show as a
        // changed value.
        m_bench.Value(kExtOut)->SetUInt16(1);
        // The echoed number is the only sign of which extended command a reply belongs to, since
        // the command byte is 31 for them all.
        Device().EchoOtherExtendedCommand();
        if (raw) {
            EXPECT_THROW(send(), CBaseException);
        } else {
            EXPECT_EQ(ErrorCode(send), 555);
            EXPECT_FALSE(m_bench.Parameter(kExtOut)->IsValueUpToDate());
        }
        EXPECT_EQ(m_bench.Value(kExtOut)->GetUInt16(), 1) << "a reply for another command is not taken apart";
    }
}

// A frame may hand the reply bytes over in lower-case hexadecimal.
class LowerCaseReplies : public simhart::CSimulatedHartDevice {
public:
    // The base class does the exchange and records the request as usual. Only the letters of the
    // returned text are lowered; status and request pass through unchanged.
    _bstr_t DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request) override
    {
        std::wstring reply = CSimulatedHartDevice::DataExchange(command, status, request).wstr();
        for (wchar_t& c : reply) {
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
        return _bstr_t(reply);
    }
};

TEST_F(HARTCommunicationServiceTest, TheExtendedEchoIsComparedWhateverTheCaseOfItsDigits)
{
    // Command 0x0ABC: its echo has letters among its digits.
    CHARTCommand* command = m_bench.NewCommand(0x0ABC);
    command->AddReplyItem(kExtOut, 0, 0, -1, 0);
    m_bench.Add(command);
    LowerCaseReplies device;
    device.SetAnswer(0x0ABC, 0, SimAnswer::Hex(L"BEEF"));
    // Takes the bench's frame, user interface and container, but puts this test's device in place
    // of the simulated one, so the service talks to the lower-case replies.
    CHartBaseLibraryInterfaces bundle(&m_bench.m_frame, &m_bench.m_ui, _bstr_t(L"./"), nullptr, &m_bench.m_container,
                                      nullptr, &m_bench.m_frame, nullptr, &device);
    Service().SetBaseLibraryInterfaces(&bundle);
    // The device echoes 0abc where the request had 0ABC. Compared as plain text these would differ
    // and the call would fail.
    EXPECT_EQ(ErrorCode([&] { Execute(0x0ABC); }), 0);
    ASSERT_EQ(device.Requests().size(), 1u);
    EXPECT_EQ(device.Requests()[0].requestHex, L"0ABC");
    EXPECT_EQ(m_bench.Value(kExtOut)->GetUInt16(), 0xBEEF);
    // Bundle and device are locals, while the service belongs to the bench and lives on, so it
    // gets the bench's bundle back before they go out of scope.
    Service().SetBaseLibraryInterfaces(&m_bench.m_bundle);
}

TEST_F(HARTCommunicationServiceTest, TheDeviceStatusIsWrittenWithinItsParameter)
{
    // The status object lies in storage whose padding is not zero, so that bytes read beyond the
    // status byte would show up in a wider parameter.
    for (LONG type : {10, 11, 13}) {
        // The type passed to the bench varies the width of the device status parameter, while the
        // status from the device stays a single byte.
        HARTTestBench bench(type);
        bench.m_device.SetAnswer(15, 0, SimAnswer::Hex(L"0190", 0, 0x40));
        // The buffer needs the alignment of the status type, because an object is constructed in
        // it by placement new.
        alignas(CDataExchangeStatus) unsigned char storage[sizeof(CDataExchangeStatus)];
        std::memset(storage, 0xFF, sizeof(storage));
        auto* status = new (storage) CDataExchangeStatus;
        CCommandIdentifier identifier(15, 0);
        bench.m_service->ExecuteRawCommand(identifier, *status);
        CValueWrapper* value = bench.Value(kDeviceStatus);
        // Only GetSize bytes are copied, so the rest must start at zero, and the value may be no
        // wider than a DWORD. The comparison counts on little-endian order, where the status byte
        // comes first.
        DWORD written = 0;
        std::memcpy(&written, value->GetData(), value->GetSize());
        EXPECT_EQ(written, 0x40u) << type;
        // An object made by placement new is not destroyed on its own; the buffer beneath it needs
        // no release.
        status->~CDataExchangeStatus();

        // A different status from before, so that a leftover 0x40 cannot pass for a new write.
        // This round takes the checked path.
        bench.m_device.SetAnswer(15, 0, SimAnswer::Hex(L"0190", 0, 0x20));
        bench.m_service->ExecuteCommand(identifier);
        written = 0;
        std::memcpy(&written, value->GetData(), value->GetSize());
        EXPECT_EQ(written, 0x20u) << type;
    }
}

TEST_F(HARTCommunicationServiceTest, AWriteReReadsItsDependents)
{
    // Gives the dependent a unit, which a plain ReadParameter would fetch first, as the first test
    // shows with command 14. The command list below has no 14 in it.
    m_bench.Parameter(kUpperRange)->SetUnitParameter(m_bench.Parameter(kUnit));
    m_bench.Value(kDamping)->SetFloat(0.5f);
    Service().WriteParameter(kDamping, true);
    EXPECT_EQ(Device().Commands(), (std::vector<int>{34, 15})) << "no unit read while dependents are re-read";
    // 0.5 as a big-endian IEEE 754 single is 3F000000: exponent 126 and an empty fraction.
    EXPECT_EQ(Device().Requests()[0].requestHex, L"3F000000");
    // The re-read brings 0x0190, which is 400.
    EXPECT_EQ(m_bench.Value(kUpperRange)->GetUInt16(), 400);
    EXPECT_TRUE(m_bench.m_frame.m_modifiedInDevice);

    Device().ClearRequests();
    Service().WriteParameter(kDamping, false);
    EXPECT_EQ(Device().Commands(), (std::vector<int>{34}));

    Device().ClearRequests();
    // The request carries no choice about dependents, and the outcome must equal WriteParameter
    // with true.
    const CommunicationRequest request(CommunicationRequest::Write, kDamping, _bstr_t(L"Damping"));
    Service().HandleCommunicationRequest(&request);
    EXPECT_EQ(Device().Commands(), (std::vector<int>{34, 15})) << "a write request re-reads dependents";
}

TEST_F(HARTCommunicationServiceTest, AWriteWithAnIndexParameterSetsTheIndexFirst)
{
    m_bench.Value(kIndexedUnit)->SetUInt8(7);
    Service().WriteParameter(kIndexedUnit, false);
    ASSERT_EQ(Device().Requests().size(), 1u);
    // The index 02 goes ahead of the value 07. The test set only the value, so the index was
    // filled in by the write and also remains in the data set, as the next check shows.
    EXPECT_EQ(Device().Requests()[0].requestHex, L"0207");
    EXPECT_EQ(m_bench.Value(kUnitIndex)->GetUInt8(), 2);
}

TEST_F(HARTCommunicationServiceTest, AFailedActionFailsTheReadOrWrite)
{
    // A failing action before the command keeps it from being sent, hence the empty lists. After
    // the command the exchange has already happened, yet the read or write must still fail.
    struct Case {
        const char* name;
        int parameter;
        bool write;
        void (*set)(CPrimitiveParameter*, LONG);
        std::vector<int> sent;
    } cases[] = {
        {"pre-read", kUpperRange, false, [](CPrimitiveParameter* p, LONG m) { p->SetPreReadAction(m); }, {}},
        {"post-read", kUpperRange, false, [](CPrimitiveParameter* p, LONG m) { p->SetPostReadAction(m); }, {15}},
        {"pre-write", kDamping, true, [](CPrimitiveParameter* p, LONG m) { p->SetPreWriteAction(m); }, {}},
        {"post-write", kDamping, true, [](CPrimitiveParameter* p, LONG m) { p->SetPostWriteAction(m); }, {34}},
    };
    for (const auto& c : cases) {
        HARTTestBench bench;
        ScriptedOperations operations;
        // Marks action 7 as failing; the same number is then installed at the one hook that the
        // row names.
        operations.m_failing.insert(7);
        bench.m_service->SetOperations(&operations);
        c.set(bench.Parameter(c.parameter), 7);

        CBaseException caught;
        try {
            if (c.write) {
                bench.m_service->WriteParameter(c.parameter, false);
            } else {
                bench.m_service->ReadParameter(c.parameter);
            }
        } catch (const CBaseException& error) {
            caught = error;
        }
        EXPECT_TRUE(caught.IsSet()) << c.name;
        EXPECT_EQ(caught.GetErrorText(), _bstr_t(L"Error executing action")) << c.name;
        EXPECT_EQ(bench.m_device.Commands(), c.sent) << c.name;
        EXPECT_EQ(operations.m_calls, (std::vector<int>{7})) << c.name;
        EXPECT_EQ(bench.m_logger.Count(L"Error executing action"), 1) << c.name;
        // The user is told once, although the error passes from the action through the read or
        // write to the caller.
        EXPECT_EQ(bench.m_frame.m_errors.size(), 1u) << c.name;
    }
}

TEST_F(HARTCommunicationServiceTest, ActionsThatSucceedRunAroundTheCommand)
{
    ScriptedOperations operations;
    Service().SetOperations(&operations);
    m_bench.Parameter(kUpperRange)->SetPreReadAction(3);
    m_bench.Parameter(kUpperRange)->SetPostReadAction(4);
    Service().ReadParameter(kUpperRange);
    EXPECT_EQ(operations.m_calls, (std::vector<int>{3, 4}));
    EXPECT_EQ(Device().Commands(), (std::vector<int>{15}));

    operations.m_calls.clear();
    // The hooks stay set on the parameter; the running method alone keeps them from being called.
    operations.m_running = true;
    Service().ReadParameter(kUpperRange);
    EXPECT_TRUE(operations.m_calls.empty()) << "actions are skipped while a device method runs";
}

TEST_F(HARTCommunicationServiceTest, ResponseCodesAreReportedByType)
{
    struct Case {
        int command;
        BYTE code;
        bool valueTaken;
        bool userMessage;
    } cases[] = {
        {1, 8, true, false},    // a warning of a read command is success
        {48, 8, false, false},  // not for command 48
        {15, 16, false, true},  // access restricted: type 4 gets a user message
        {15, 5, false, true},   // type 3
        {15, 99, false, false}, // undefined code: only a warning record
    };
    for (const Case& c : cases) {
        HARTTestBench bench;
        // Picks the parameter that the command's reply fills, and below it data of the matching
        // length, so that the response code alone decides whether the value is taken.
        const int valueId = c.command == 1 ? kPV : c.command == 48 ? kStatusA : kUpperRange;
        const wchar_t* data = c.command == 1 ? L"41A00000" : c.command == 48 ? L"8001" : L"0190";
        bench.m_device.SetAnswer(c.command, 0, SimAnswer::Hex(data, c.code));
        CCommandIdentifier identifier(c.command, 0);
        const CDataExchangeStatus status = bench.m_service->ExecuteCommand(identifier);
        // Refusals and warnings alike are returned and not thrown, with the device's code
        // unchanged.
        EXPECT_EQ(status.m_code, c.code);
        EXPECT_EQ(bench.Parameter(valueId)->IsValueUpToDate(), c.valueTaken) << c.command << "/" << int(c.code);
        EXPECT_EQ(bench.m_container.m_messages.size(), c.userMessage ? 1u : 0u) << int(c.code);
        const auto reports = bench.m_ui.Texts(551);
        if (c.code == 99) {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(bench.m_logger.Count(L"Unknown response code received"), 1);
        } else {
            ASSERT_EQ(reports.size(), 1u);
            // The closing quote is part of the search text, so code 5 cannot match a longer number
            // that begins with 5.
            EXPECT_NE(reports[0].find(L"responseCode=\"" + std::to_wstring(c.code) + L"\""), std::wstring::npos);
        }
        if (c.userMessage) {
            const std::wstring& message = bench.m_container.m_messages[0];
            EXPECT_NE(message.find(L"messageType=\"messageStop\""), std::wstring::npos);
            EXPECT_NE(message.find(L"title=\"Response code\""), std::wstring::npos);
            EXPECT_NE(message.find(L"Command: "), std::wstring::npos) << message;
        }
    }
}

TEST_F(HARTCommunicationServiceTest, SuppressedReportsStillAnnounceCommunicationErrors)
{
    // The same number 2 would be a response code by default. With the flag cleared it is a
    // communication error, which is announced under id 550 and not 551.
    simhart::SimAnswer answer = SimAnswer::Hex(L"0190", 2);
    answer.isResponseCode = false;
    Device().SetAnswer(15, 0, answer);
    Service().SuppressResponseCodeReports(true);
    Execute(15);
    EXPECT_EQ(m_bench.m_ui.Texts(550), (std::vector<std::wstring>{L"2"}));
    EXPECT_TRUE(m_bench.m_ui.Texts(551).empty());

    Service().SuppressResponseCodeReports(false);
    Device().SetAnswer(15, 0, SimAnswer::Hex(L"0190", 16));
    Execute(15);
    // The suppressed call left nothing under 551, so this single report belongs to the second
    // call.
    EXPECT_TRUE(m_bench.m_ui.Texts(551).size() == 1u);
}

TEST_F(HARTCommunicationServiceTest, WithoutControlsTheResponseCodeReportIsLeftOutButTheUserIsStillTold)
{
    m_bench.m_ui.m_hasControls = false;
    Device().SetAnswer(15, 0, SimAnswer::Hex(L"0190", 16));
    Execute(15);
    EXPECT_TRUE(m_bench.m_ui.Texts(551).empty());
    ASSERT_EQ(m_bench.m_container.m_messages.size(), 1u) << "the response code's message still goes to the user";
    EXPECT_NE(m_bench.m_container.m_messages[0].find(L"title=\"Response code\""), std::wstring::npos);

    // The scripted refusal stays in force, so the same command now shows that the missing controls
    // alone held the report back.
    m_bench.m_ui.m_hasControls = true;
    Execute(15);
    ASSERT_EQ(m_bench.m_ui.Texts(551).size(), 1u);
    EXPECT_NE(m_bench.m_ui.Texts(551)[0].find(L"responseCode=\"16\""), std::wstring::npos);
}

TEST_F(HARTCommunicationServiceTest, RepliesOfOtherLengths)
{
    // The reply keeps its regular bytes 0190 and gets two more at the end, for one exchange of
    // command 15.
    Device().ChangeReplyLength(2, 1, 15);
    Execute(15);
    EXPECT_EQ(m_bench.Value(kUpperRange)->GetUInt16(), 400) << "a longer reply is taken apart";
    EXPECT_EQ(m_bench.m_logger.Count(L"Retrieved data length does not equal the expected data length:"), 1);

    Device().SetAnswer(130, 0, SimAnswer::Hex(L"000102"));
    Execute(130);
    // The log adds up over the test, so an unchanged 1 means that command 130 added no record of
    // its own.
    EXPECT_EQ(m_bench.m_logger.Count(L"Retrieved data length does not equal the expected data length:"), 1)
        << "command 130 is not checked";
    // The item takes the leading bytes 0001 of 000102, which gives 1.
    EXPECT_EQ(m_bench.Value(kUpperRange)->GetUInt16(), 1);
}

TEST_F(HARTCommunicationServiceTest, CommandRequestsByIdentifierDocument)
{
    const CommunicationRequest request(CommunicationRequest::Command,
                                       _bstr_t(L"<CommandIdentifier commandNumber='48' commandTransaction='0'/>"),
                                       _bstr_t(L"caller"));
    Service().HandleCommunicationRequest(&request);
    EXPECT_EQ(Device().Commands(), (std::vector<int>{48}));

    const CommunicationRequest noCommand(CommunicationRequest::Command, _bstr_t(L"<Other/>"), _bstr_t(L"caller"));
    EXPECT_ANY_THROW(Service().HandleCommunicationRequest(&noCommand));
    EXPECT_EQ(Device().Commands(), (std::vector<int>{48})) << "nothing is sent for a document that names no command";
}

TEST_F(HARTCommunicationServiceTest, WithoutAccessObjectNothingIsExchanged)
{
    // Built from the bench's parts, but SetBaseLibraryInterfaces is not called, so this service
    // has no access object to exchange through.
    CHARTCommunicationService service(&m_bench.m_container, &m_bench.m_frame, &m_bench.m_parameters, &m_bench.m_common,
                                      &m_bench.m_ui);
    CCommandIdentifier identifier(15, 0);
    const CDataExchangeStatus status = service.ExecuteCommand(identifier);
    // The call neither throws nor reports an error code: the status reads like a reply without
    // errors, so callers cannot tell from it that nothing was sent.
    EXPECT_EQ(status.m_deviceStatus, 0);
    EXPECT_EQ(status.m_isResponseCode, 1);
    EXPECT_EQ(status.m_code, 0);
    EXPECT_TRUE(Device().Requests().empty());
}

TEST_F(HARTCommunicationServiceTest, ADisconnectedDeviceIsReconnected)
{
    Device().SetConnected(false); // over the test frame the line starts unconnected anyway
    Execute(15);
    // The connection is made on demand before the first exchange. The total still being 1 after
    // the second command shows that an open line is reused.
    EXPECT_EQ(m_bench.m_line.Connects(), 1u);
    Execute(15);
    EXPECT_EQ(m_bench.m_line.Connects(), 1u);
}

TEST_F(HARTCommunicationServiceTest, AnAssemblyErrorWithdrawsTheCommunicatingState)
{
    CHARTCommand* command = m_bench.NewCommand(160);
    // The item refers to parameter 999, which makes putting the request together fail before
    // anything goes to the device.
    command->AddRequestItem(999, 0, 0, -1, 0);
    m_bench.Add(command);
    EXPECT_ANY_THROW(Execute(160));
    EXPECT_EQ(m_bench.m_ui.Texts(1).back(), kNotCommunicating);
    EXPECT_TRUE(Device().Requests().empty());
}

TEST_F(HARTCommunicationServiceTest, RawDataOfSecretParametersIsMaskedInTraces)
{
    m_bench.Value(kPin)->SetUInt16(0x1234);
    Service().WriteParameter(kPin, false);
    ASSERT_EQ(Device().Requests().size(), 1u);
    // Masking concerns the traces alone; the device has to receive the real digits.
    EXPECT_EQ(Device().Requests()[0].requestHex, L"1234");
    EXPECT_EQ(m_bench.m_logger.Details(L"Raw Data Sent to the device"), (std::vector<std::wstring>{kSecretMaskText}));
    // Searches all records, so the value may not slip through under a heading other than the one
    // checked above.
    EXPECT_FALSE(m_bench.m_logger.AnyContains(L"1234"));
}

TEST_F(HARTCommunicationServiceTest, RepliesCarryingSecretParametersAreMaskedInTraces)
{
    CHARTCommand* command = m_bench.NewCommand(141);
    command->AddReplyItem(kPin, 0, 0, -1, 0);
    m_bench.Add(command);
    Device().SetAnswer(141, 0, SimAnswer::Hex(L"1234"));
    Device().ChangeReplyLength(1, 1, 141); // a longer reply, so that the length record is written too
    Execute(141);
    EXPECT_EQ(m_bench.Value(kPin)->GetUInt16(), 0x1234);
    EXPECT_EQ(m_bench.m_logger.Details(L"Raw data received from device"), (std::vector<std::wstring>{kSecretMaskText}));
    // Besides the raw reply, the value taken out of it is traced under the parameter's name and
    // needs the mask as well.
    EXPECT_EQ(m_bench.m_logger.Details(L"Parameter namePin"), (std::vector<std::wstring>{kSecretMaskText}));
    ASSERT_EQ(m_bench.m_logger.Count(L"Retrieved data length does not equal the expected data length:"), 1);
    EXPECT_FALSE(m_bench.m_logger.AnyContains(L"1234"));
    // 4660 is 0x1234 in decimal, the form in which a decoded value could show up in a trace.
    EXPECT_FALSE(m_bench.m_logger.AnyContains(L"4660"));
}

TEST_F(HARTCommunicationServiceTest, RawCommandsExchangeWithoutChecks)
{
    CCommandIdentifier identifier(15, 0);
    CDataExchangeStatus status;
    // The checked path would repeat a busy answer. The raw path hands back an empty reply and code
    // 32, and leaves repeating to the caller.
    Device().AnswerBusy(1, 15);
    EXPECT_EQ(Service().ExecuteRawCommand(identifier, status), _bstr_t(L""));
    EXPECT_EQ(status.m_code, 32);
    EXPECT_EQ(Count(Device().Commands(), 15), 1) << "no busy repetition";
    // The single busy answer is used up, so this second call gets the regular reply.
    EXPECT_EQ(Service().ExecuteRawCommand(identifier, status), _bstr_t(L"0190"));
    EXPECT_EQ(m_bench.Value(kUpperRange)->GetUInt16(), 400);

    Device().TimeOut(1, 15);
    CBaseException caught;
    try {
        Service().ExecuteRawCommand(identifier, status);
    } catch (const CBaseException& error) {
        caught = error;
    }
    // The raw path reports a timeout with texts of its own, both in the exception and to the
    // frame, but still withdraws the communicating state.
    EXPECT_EQ(caught.GetErrorText(), _bstr_t(L"Error during communication with synchronizer!"));
    EXPECT_TRUE(FrameGot(L"Device communication error."));
    EXPECT_EQ(m_bench.m_ui.Texts(1).back(), kNotCommunicating);
}

TEST_F(HARTCommunicationServiceTest, CommandNumbersBeyondSixteenBitsAreRefusedBeforeSending)
{
    // Cut to sixteen bits, 0x10500 would become 0x0500, the existing command 1280, and -1 would
    // become 0xFFFF. Either could reach the device as a different command than the one asked for.
    for (int number : {0x10500, -1}) {
        SCOPED_TRACE(number);
        // The same items as command 1280, so that only the number can stop the request.
        CHARTCommand* command = m_bench.NewCommand(number);
        command->AddRequestItem(kExtIn, 0, 0, -1, 0);
        command->AddReplyItem(kExtOut, 0, 0, -1, 0);
        m_bench.Add(command);
        // A value other than a reply would bring, so the check at the end shows that neither path
        // touched it.
        m_bench.Value(kExtOut)->SetUInt16(1);
        CCommandIdentifier identifier(number, 0);
        EXPECT_THROW(Service().ExecuteCommand(identifier), CBaseException);
        CDataExchangeStatus status;
        EXPECT_THROW(Service().ExecuteRawCommand(identifier, status), CBaseException);
        EXPECT_TRUE(Device().Requests().empty());
        EXPECT_EQ(m_bench.Value(kExtOut)->GetUInt16(), 1);
        EXPECT_EQ(m_bench.m_ui.Texts(1).back(), kNotCommunicating);
    }
}

} // namespace
