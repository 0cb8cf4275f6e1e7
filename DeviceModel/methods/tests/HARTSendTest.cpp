// The HART sends of a method against the simulated device: what the masks make of response
// codes, device status and communication errors, the repeats 200 ms apart on the test clock, the
// additional status of command 48, the response-code reports while a method runs, and the texts
// of commands and response codes.
#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "DeviceModel/methods/BuiltInAbortException.h"
#include "DeviceModel/methods/BuiltInSend.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace method_test;
using simhart::SimAnswer;

namespace {

constexpr int kSentCommand = 1;

// Replaces the device's answer to command 1 by a script: a test fills replies, runs a send, and
// then reads the exchange times, the number of requests and the abort that came out of it. The
// masks are handed to the built-ins by pointer, so a change to them acts on the next send.
class HARTSends : public ::testing::Test, public hart_test::HARTTestBench {
protected:
    HARTSends()
    {
        InstallIdentityTexts();
        hart_test::AddTexts();
        // Command 1 answers from the script below, and every exchange's time is kept.
        m_device.RemoveAnswer(kSentCommand, 0);
        // The script is read when a request arrives, so a test can swap replies at any point, even
        // in the middle of a method. An empty optional leaves other commands to the answers set on
        // the device.
        m_device.SetResponder([this](int command, const std::vector<BYTE>&, int& transaction) {
            transaction = 0;
            if (command != kSentCommand)
                return std::optional<SimAnswer>();
            times.push_back(platform::GetClock()->Now());
            // The last reply repeats once the script is used up: with two replies, exchanges 1, 2
            // and 3 get entries 0, 1 and 1. The time is stored first, so the first exchange finds
            // a size of 1 and gets entry 0. replies must hold at least one entry, or the access
            // below would read outside it.
            const std::size_t index = std::min(times.size() - 1, replies.size() - 1);
            return std::optional<SimAnswer>(replies[index]);
        });
        // By default command 48 reports nothing, so an additional status that matters has to be
        // set by the test.
        m_device.SetAnswer(48, 0, SimAnswer::Hex(L"0000", 0, 0));
    }

    // With communicationError set, code is the communication error byte instead of a response
    // code, and the answer carries no data.
    static SimAnswer Reply(BYTE code, BYTE deviceStatus, bool communicationError = false)
    {
        SimAnswer answer = SimAnswer::Hex(L"41A00000", code, deviceStatus);
        answer.isResponseCode = !communicationError;
        if (communicationError)
            answer.data.clear();
        return answer;
    }

    // Counts the requests since the last ClearRequests(), repeats included.
    int Count(int command)
    {
        const std::vector<int> commands = m_device.Commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    // The outcome of one send: the abort code (0 for none) and its message.
    struct Outcome {
        LONG code = 0;
        std::wstring message;
    };
    // Turns the abort exception into a value that can be compared. Other exceptions pass through
    // and fail the test.
    Outcome Send(CHARTBuiltInComBase& send)
    {
        Outcome outcome;
        try {
            send.Execute();
        } catch (const CBuiltInAbortException& abort) {
            outcome.code = abort.GetCode();
            outcome.message = abort.GetMessage().wstr();
        }
        return outcome;
    }

    std::vector<SimAnswer> replies{Reply(0, 0)};
    std::vector<std::uint64_t> times;
    CHARTBuiltInMasks masks;
    CHARTMethodEnvironment environment{&m_bundle, &m_parameters, m_service.get(), &m_common, nullptr};
};

TEST_F(HARTSends, TheMasksDecideWhatAReplyDoes)
{
    enum Setup { Defaults, IgnoreCodes, IgnoreCodesAndStatus, IgnoreAdditional, RetryCode8 };
    struct Case {
        const char* name;
        std::vector<SimAnswer> replies;
        Setup setup;
        bool withStatus;
        BYTE moreStatus; // device status of the command 48 reply
        LONG abortCode;
        int exchanges;
        std::vector<BYTE> status;
        int additionalReads; // command 48 exchanges, the service's own included
    };
    // No case expects 0xEE as a status byte, so finding it afterwards means that the send wrote
    // nothing.
    const std::vector<BYTE> untouched{0xEE, 0xEE, 0xEE};
    // The default abort mask 0x50 is 0x40 plus 0x10: codes 16 and 64 hit it, code 8 does not. In
    // the expected status the first two bytes both hold the response code and the third the device
    // status. Device status 0x10 leads to two exchanges of command 48, one by the service and one
    // by the send; without status bytes the send skips its own. When command 48 brings the abort,
    // the bytes of the first reply are already written. For a communication error the abort mask
    // wins over the retry mask, although both are 0xFF.
    const Case cases[] = {
        {"code 0", {Reply(0, 0)}, Defaults, true, 0, 0, 1, {0, 0, 0}, 0},
        {"code 8 is a warning", {Reply(8, 0)}, Defaults, true, 0, 0, 1, {8, 8, 0}, 0},
        {"code 16 aborts", {Reply(16, 0)}, Defaults, true, 0, 5, 1, untouched, 0},
        {"code 64 aborts", {Reply(64, 0)}, Defaults, true, 0, 5, 1, untouched, 0},
        {"code 16 ignored", {Reply(16, 0)}, IgnoreCodes, true, 0, 0, 1, {16, 16, 0}, 0},
        {"status 0x80 aborts", {Reply(0, 0x80)}, Defaults, true, 0, 5, 1, untouched, 0},
        {"status 0x40 does not", {Reply(0, 0x40)}, Defaults, true, 0, 0, 1, {0, 0, 0x40}, 0},
        {"all ignored", {Reply(16, 0x80)}, IgnoreCodesAndStatus, true, 0, 0, 1, {16, 16, 0x80}, 0},
        {"status 0x10 reads command 48", {Reply(0, 0x10)}, Defaults, true, 0, 0, 1, {0, 0, 0x10}, 2},
        {"command 48 with 0x80 aborts", {Reply(0, 0x10)}, Defaults, true, 0x80, 5, 1, {0, 0, 0x10}, 2},
        {"command 48 with 0x80 ignored", {Reply(0, 0x10)}, IgnoreAdditional, true, 0x80, 0, 1, {0, 0, 0x10}, 2},
        {"no status bytes, no command 48 of the send", {Reply(0, 0x10)}, Defaults, false, 0x80, 0, 1, untouched, 1},
        {"a communication error aborts without repeat", {Reply(0x82, 0, true)}, Defaults, true, 0, 5, 1, untouched, 0},
        {"a repeat that succeeds", {Reply(8, 0), Reply(0, 0)}, RetryCode8, true, 0, 0, 2, {0, 0, 0}, 0},
        {"a retry mask that always matches", {Reply(8, 0)}, RetryCode8, true, 0, 5, 4, untouched, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replies = c.replies;
        // The number of times is also the position in the script, so it has to be cleared together
        // with the new replies.
        times.clear();
        m_device.ClearRequests();
        m_device.SetAnswer(48, 0, SimAnswer::Hex(L"0000", 0, c.moreStatus));
        // The masks object serves all cases; without the reset, what one case ignores would carry
        // over to the next.
        masks.Reset();
        if (c.setup == IgnoreCodes || c.setup == IgnoreCodesAndStatus)
            masks.IgnoreAllResponseCodes();
        if (c.setup == IgnoreCodesAndStatus)
            masks.IgnoreAllDeviceStatus();
        if (c.setup == IgnoreAdditional)
            masks.XmtrIgnoreAllDeviceStatus();
        // Bit 0x08 matches code 8, which the abort mask lets pass, so the repeat is decided by
        // this mask alone.
        if (c.setup == RetryCode8)
            masks.m_responseCodeRetryMask = 0x08;
        std::vector<BYTE> status = untouched;
        CBuiltInSend send(m_online.get(), m_service.get(), nullptr, &masks, CCommandIdentifier(kSentCommand, 0),
                          c.withStatus ? status.data() : nullptr);
        const Outcome outcome = Send(send);
        EXPECT_EQ(outcome.code, c.abortCode);
        // The result is 2 after an abort and 0 otherwise, whatever response code was let through.
        EXPECT_EQ(send.GetResult(), c.abortCode == 0 ? 0 : 2);
        EXPECT_EQ(Count(kSentCommand), c.exchanges);
        // Checking the exact number catches a read that is missing as well as one too many.
        EXPECT_EQ(Count(48), c.additionalReads);
        if (c.withStatus) {
            EXPECT_EQ(status, c.status);
        }
    }
}

TEST_F(HARTSends, ARetryMaskThatAlwaysMatchesGivesFourExchanges200msApart)
{
    replies = {Reply(8, 0)};
    masks.m_responseCodeRetryMask = 0x08;
    CBuiltInSendCommand send(m_online.get(), m_service.get(), nullptr, &masks, CCommandIdentifier(kSentCommand, 0));
    const Outcome outcome = Send(send);
    EXPECT_EQ(outcome.code, 5);
    EXPECT_EQ(outcome.message, L"The number of retries is 3, it is exceeded");
    // One first exchange and three repeats, with the limit at its default of 3.
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 200u);
    // The count ends one above the limit: the fourth matching reply raises it from 3 to 4, and
    // that ends the send.
    EXPECT_EQ(send.GetRetryCount(), 4u);
}

TEST_F(HARTSends, SendCommandReadsTheAdditionalStatusUnlessTheServiceIsToldNot)
{
    replies = {Reply(0, 0x10)};
    CBuiltInSendCommand send(m_online.get(), m_service.get(), nullptr, &masks, CCommandIdentifier(kSentCommand, 0));
    EXPECT_EQ(Send(send).code, 0);
    // One read comes from the service and one from the send itself. Unlike CBuiltInSend, this
    // built-in does its own read although it has no status bytes to fill.
    EXPECT_EQ(Count(48), 2);

    m_device.ClearRequests();
    // The service's switch governs both reads, so the count falls from 2 to 0.
    m_service->SetReadAdditionalStatus(false);
    CBuiltInSendCommand again(m_online.get(), m_service.get(), nullptr, &masks, CCommandIdentifier(kSentCommand, 0));
    EXPECT_EQ(Send(again).code, 0);
    EXPECT_EQ(Count(48), 0);
}

TEST_F(HARTSends, ACommunicationServiceThatIsNotTheHARTOneAbortsWithCode1)
{
    // A null service stands for one that is not HART.
    CBuiltInSendCommand send(m_online.get(), nullptr, nullptr, &masks, CCommandIdentifier(kSentCommand, 0));
    const Outcome outcome = Send(send);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.message, L"Wrong communication protocol selected");
    // The check comes before the exchange, so nothing reaches the device.
    EXPECT_EQ(Count(kSentCommand), 0);
}

TEST_F(HARTSends, WhileAMethodRunsNoResponseCodeIsReportedButCommunicationErrorsAre)
{
    TestMethod* undo = nullptr;
    // Code 16 hits the default abort mask, so both methods ignore response codes to get past their
    // sends.
    TestMethod undoMethod(&environment, 20002, L"undo", [](TestMethod& m) {
        m.Masks().IgnoreAllResponseCodes();
        m.Library().SendCommand(CCommandIdentifier(kSentCommand, 0));
    });
    undo = &undoMethod;
    replies = {Reply(16, 0)};
    bool abortMethodRan = false;
    TestMethod method(&environment, 20001, L"main", [&](TestMethod& m) {
        m.Masks().IgnoreAllResponseCodes();
        BYTE status[3] = {};
        m.Library().Send(CCommandIdentifier(kSentCommand, 0), status);
        // The code did arrive; its missing report is therefore due to the running method and not
        // to a different reply.
        EXPECT_EQ(status[0], 16);
        // An abort method that the method runs leaves the reports off for the rest of the run.
        m.AddAbortMethod(undo);
        m.RunAbortMethods();
        abortMethodRan = true;
        // This send would produce a report if the end of the abort method had switched the reports
        // on again.
        m.Library().Send(CCommandIdentifier(kSentCommand, 0), status);
        replies = {Reply(0x82, 0, true)};
        times.clear();
        // Both masks are 0xFF by default and the abort would end the method here. With both at 0
        // the error 0x82 neither aborts nor repeats, which makes exactly one exchange and so one
        // report.
        m.Masks().m_communicationErrorAbortMask = 0;
        m.Masks().m_communicationErrorRetryMask = 0;
        m.Library().Send(CCommandIdentifier(kSentCommand, 0), status);
        m.RemoveAllAbortMethods();
    });
    // Texts from before the run must not count in the checks below.
    m_ui.Clear();
    method.Execute(_bstr_t(L""), _bstr_t(L"Ctrl"), nullptr);
    EXPECT_TRUE(abortMethodRan);
    // Response codes are reported under 551 and communication errors under 550. Three sends got
    // code 16 and left no text; the single text under 550 also shows that the method's body ran as
    // far as its last send.
    EXPECT_TRUE(m_ui.Texts(551).empty());
    EXPECT_EQ(m_ui.Texts(550).size(), 1u);

    // Outside the method the reports come again.
    replies = {Reply(16, 0)};
    times.clear();
    CCommandIdentifier command(kSentCommand, 0);
    // The same code 16, now sent through the service without a method, gives its one report.
    m_service->ExecuteCommand(command);
    EXPECT_EQ(m_ui.Texts(551).size(), 1u);
}

TEST_F(HARTSends, TheTextsOfACommandAndOfItsResponseCodes)
{
    auto* command = dynamic_cast<CHARTCommand*>(Assembler().GetCommand(34));
    ASSERT_NE(command, nullptr);
    // Adds a code to the command's transaction, so that the lookup below can be tested on a code
    // special to this command.
    dynamic_cast<CHARTTransaction*>(command->FindTransaction(0))
        ->AddResponseCode(new CHARTResponseCode(99, 1, _bstr_t(L"busy"), _bstr_t(L"")));
    // The method has no body and is not executed: the texts can be asked for without a run.
    TestMethod method(&environment, 20001, L"texts", {});
    EXPECT_EQ(method.GetCommandDescription(34, 0).wstr(), L"Command");
    EXPECT_EQ(method.GetCommandDescription(34, 7).wstr(), L"");
    EXPECT_EQ(method.GetCommandDescription(4321, 0).wstr(), L"");
    // Three levels of lookup follow. Code 16 has a text without being added here, code 99 uses the
    // one added above, and code 77 has none and falls back to a text that names the number. An
    // unknown command gives an empty text and not that fallback.
    EXPECT_EQ(method.GetResponseCode(34, 0, 16).wstr(), L"Access restricted");
    EXPECT_EQ(method.GetResponseCode(34, 0, 99).wstr(), L"Device is busy");
    EXPECT_EQ(method.GetResponseCode(34, 0, 77).wstr(), L"Unknown response code 77");
    EXPECT_EQ(method.GetResponseCode(4321, 0, 16).wstr(), L"");

    // This environment is not the HART one, so even command 34, which has texts above, gives empty
    // ones.
    CMethodEnvironment other{&m_bundle, &m_parameters, nullptr, &m_common, nullptr};
    TestMethod elsewhere(&other, 20002, L"texts", {});
    EXPECT_EQ(elsewhere.GetCommandDescription(34, 0).wstr(), L"");
    EXPECT_EQ(elsewhere.GetResponseCode(34, 0, 16).wstr(), L"");
}

TEST(HARTMasks, DefaultsIgnoresAndReset)
{
    CHARTBuiltInMasks masks;
    EXPECT_EQ(masks.m_responseCodeAbortMask, 0x50);
    EXPECT_EQ(masks.m_deviceStatusAbortMask, 0x80);
    EXPECT_EQ(masks.m_additionalStatusAbortMask, 0x80);
    EXPECT_EQ(masks.m_communicationErrorAbortMask, 0xFF);
    EXPECT_EQ(masks.m_communicationErrorRetryMask, 0xFF);
    EXPECT_EQ(masks.m_responseCodeRetryMask, 0);
    EXPECT_EQ(masks.m_retryLimit, 3u);
    masks.IgnoreAllResponseCodes();
    masks.XmtrIgnoreAllResponseCodes();
    masks.IgnoreAllDeviceStatus();
    masks.XmtrIgnoreAllDeviceStatus();
    masks.m_retryLimit = 5;
    // Joined by OR, the masks give 0 only when each of them is 0, so one comparison covers all
    // five, the reserved one included.
    EXPECT_EQ(masks.m_responseCodeAbortMask | masks.m_xmtrResponseCodeAbortMask | masks.m_deviceStatusAbortMask |
                  masks.m_additionalStatusAbortMask | masks.m_reserved3,
              0);
    masks.Reset();
    EXPECT_EQ(masks.m_responseCodeAbortMask, 0x50);
    EXPECT_EQ(masks.m_xmtrResponseCodeAbortMask, 0x50);
    EXPECT_EQ(masks.m_deviceStatusAbortMask, 0x80);
    EXPECT_EQ(masks.m_additionalStatusAbortMask, 0x80);
    EXPECT_EQ(masks.m_reserved3, 0xFF);
    // Reset() restores the masks but keeps the retry limit that was set, here 5 and not the
    // default 3.
    EXPECT_EQ(masks.m_retryLimit, 5u);
}

} // namespace
