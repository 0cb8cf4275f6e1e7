// The communication provider and the HART access against the test frame, for every answer mode
// of the frame's channel: connect, exchanges and disconnect give their results and states, and an
// answer that comes late, twice or for an unknown request never reaches the next request.
#include "dtmframework/communication/tests/FrameLink.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include "platform/win32/FilePaths.h"
#include "tools/testframe/HartDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

using comm_test::FrameLink;
using comm_test::Outcome;
using testframe::AnswerMode;
using FrameRequest = testframe::RequestKind;

namespace {

// Drives connects, exchanges, disconnects and aborts through a FrameLink, which runs each request
// on a fresh worker thread while a manual clock decides when a time-out passes. The tables pair an
// answer mode with the expected error code, and the tests then compare the DTM state, the
// connection state and the queue of the response buffer. Late answers are let in with Settle
// before such checks, since they may arrive after the request has returned. The provider tests
// instead leave a request pending and call the provider's answer methods themselves, which lets
// them choose the exact moment and content.
const char* Label(AnswerMode mode)
{
    switch (mode) {
    case AnswerMode::Inline:
        return "inline";
    case AnswerMode::Later:
        return "later";
    case AnswerMode::OtherThread:
        return "other thread";
    case AnswerMode::Never:
        return "never";
    case AnswerMode::Twice:
        return "twice";
    case AnswerMode::UnknownInvokeId:
        return "unknown invoke id";
    case AnswerMode::Refused:
        return "refused";
    case AnswerMode::Failing:
        return "failing";
    case AnswerMode::CommunicationError:
        return "communication error";
    case AnswerMode::Malformed:
        return "malformed";
    }
    return "?";
}

// One set of values serves all modes. The failure code comes back as signed decimal text:
// 0x80040155 is 2147746133 unsigned, and minus 4294967296 that gives the -2147221163 expected for
// Failing.
testframe::AnswerSettings Settings(AnswerMode mode)
{
    testframe::AnswerSettings settings;
    settings.mode = mode;
    settings.delayMs = 20;
    settings.failure = static_cast<HRESULT>(0x80040155u);
    settings.communicationError = L"busy";
    return settings;
}

// In these two modes no answer matches the request, so the clock has to be moved to the deadline.
// The other modes must not ask for that: Step would first block until somebody waits with a
// time-out, which a request that fails at once may not do.
bool WaitsForTimeout(AnswerMode mode)
{
    return mode == AnswerMode::Never || mode == AnswerMode::UnknownInvokeId;
}

// The three replies differ in their bytes, so a reply that reaches the wrong request shows up in
// the result. Command 1 also carries device status 0x40 and command 3 response code 8, which the
// tests look for in the exchange status.
void FillDevice(FrameLink& link)
{
    link.Device().SetAnswer(1, 0, simhart::SimAnswer::Hex(L"41A00000", 0, 0x40));
    link.Device().SetAnswer(2, 0, simhart::SimAnswer::Hex(L"0102"));
    link.Device().SetAnswer(3, 0, simhart::SimAnswer::Hex(L"0A0B0C", 8));
}

// The regular exchanges after a disturbed one: each gets its own reply.
void ExpectCleanExchanges(FrameLink& link, const char* label)
{
    link.Channel().SetAnswerMode(FrameRequest::Transaction, AnswerMode::Later);
    CDataExchangeStatus status;
    const Outcome second = link.Exchange(2, L"", &status);
    EXPECT_EQ(second.code, 0) << label << ": " << platform::ToSystemPath(second.message);
    EXPECT_EQ(second.result, L"0102") << label;
    const Outcome third = link.Exchange(3, L"", &status);
    // Response code 8 does not suppress the data: the bytes are returned and the code is reported
    // in the status.
    EXPECT_EQ(third.result, L"0A0B0C") << label;
    EXPECT_EQ(status.m_code, 8) << label;
    // An empty queue shows that no surplus answer of the disturbed exchange was kept for a later
    // wait.
    EXPECT_EQ(link.m_provider.GetResponseBuffer()->GetQueueSize(), 0u) << label;
}

// A null message skips the text check just as an empty one does; the code is compared in every
// case.
struct ModeCase {
    AnswerMode mode;
    WORD code;
    // What the message must be ("" any); "<response>" for the answer text.
    const wchar_t* message;
};

TEST(HartOverTestFrame, ExchangesInEveryAnswerMode)
{
    // Code 568 reports a wait that ended without a usable answer, and its message tells how: 0 is
    // the time-out. The abort tests further down get 3 with the same code.
    const ModeCase cases[] = {
        {AnswerMode::Inline, 0, L""},
        {AnswerMode::Later, 0, L""},
        {AnswerMode::OtherThread, 0, L""},
        {AnswerMode::Never, 568, L"0"},
        {AnswerMode::Twice, 0, L""},
        {AnswerMode::UnknownInvokeId, 568, L"0"},
        {AnswerMode::Refused, 567, L""},
        {AnswerMode::Failing, 549, L"-2147221163"},
        {AnswerMode::CommunicationError, 563, L"<response>"},
        {AnswerMode::Malformed, 526, nullptr},
    };
    for (const ModeCase& c : cases) {
        FrameLink link;
        FillDevice(link);
        ASSERT_EQ(link.Connect().code, 0) << Label(c.mode);
        // Discards the states of the connect, so that the empty list expected later speaks for the
        // transaction alone.
        link.m_status.TakeStates();
        link.Channel().SetAnswer(FrameRequest::Transaction, Settings(c.mode));

        // The 9s are markers: a failed exchange must leave the caller's status as it was, so 9 has
        // to survive.
        CDataExchangeStatus status(9, 9, 9);
        const Outcome first = link.Exchange(1, L"0A", &status, WaitsForTimeout(c.mode));
        EXPECT_EQ(first.code, c.code) << Label(c.mode) << ": " << platform::ToSystemPath(first.message);
        if (c.message && std::wstring(c.message) == L"<response>") {
            // The message has to contain the frame's answer text, recognised here by the error
            // attribute that Settings asked for.
            EXPECT_NE(first.message.find(L"communicationError=\"busy\""), std::wstring::npos) << Label(c.mode);
        } else if (c.message && *c.message) {
            EXPECT_EQ(first.message, c.message) << Label(c.mode);
        }
        if (c.code == 0) {
            EXPECT_EQ(first.result, L"41A00000") << Label(c.mode);
            EXPECT_EQ(status.m_deviceStatus, 0x40) << Label(c.mode);
            EXPECT_EQ(status.m_isResponseCode, 1) << Label(c.mode);
        } else {
            EXPECT_EQ(status.m_deviceStatus, 9) << Label(c.mode); // not written
        }
        // A double answer arrives now, after its request ended.
        link.Settle();
        // Transactions change no state; the connection stays.
        EXPECT_TRUE(link.m_status.TakeStates().empty()) << Label(c.mode);
        // A failed or timed-out transaction does not cost the connection, which is why the
        // following exchanges run without a new connect.
        EXPECT_EQ(link.m_provider.GetConnectionState(), Connected) << Label(c.mode);
        ExpectCleanExchanges(link, Label(c.mode));

        EXPECT_EQ(link.Disconnect().code, 0) << Label(c.mode);
        EXPECT_EQ(link.m_status.GetState(), DtmStateCommunicationSet) << Label(c.mode);
        EXPECT_EQ(link.m_provider.GetConnectionState(), Disconnected) << Label(c.mode);
    }
}

// The states are compared as a whole sequence, so a missing, additional or reordered transition
// fails the test.
struct ConnectCase {
    AnswerMode mode;
    WORD code;
    ConnectionState connection;
    std::vector<DtmState> states;
};

TEST(HartOverTestFrame, ConnectInEveryAnswerMode)
{
    const std::vector<DtmState> online{DtmStateGoingOnline, DtmStateOnline};
    // A failed connect has to lead back to the state in which the next connect can start.
    const std::vector<DtmState> back{DtmStateGoingOnline, DtmStateCommunicationSet};
    // A connect without a matching answer ends as Disconnected, while one that the frame refuses,
    // fails or answers with an unusable document ends as ConnectionLost. The DTM states are the
    // same for both groups.
    const ConnectCase cases[] = {
        {AnswerMode::Inline, 0, Connected, online},
        {AnswerMode::Later, 0, Connected, online},
        {AnswerMode::OtherThread, 0, Connected, online},
        {AnswerMode::Never, 568, Disconnected, back},
        {AnswerMode::Twice, 0, Connected, online},
        {AnswerMode::UnknownInvokeId, 568, Disconnected, back},
        {AnswerMode::Refused, 567, ConnectionLost, back},
        {AnswerMode::Failing, 549, ConnectionLost, back},
        {AnswerMode::CommunicationError, 563, ConnectionLost, back},
        {AnswerMode::Malformed, 526, ConnectionLost, back},
    };
    for (const ConnectCase& c : cases) {
        FrameLink link;
        FillDevice(link);
        link.Channel().SetAnswer(FrameRequest::Connect, Settings(c.mode));
        const Outcome connect = link.Connect(WaitsForTimeout(c.mode));
        EXPECT_EQ(connect.code, c.code) << Label(c.mode) << ": " << platform::ToSystemPath(connect.message);
        // The second answer of Twice and the one with an unknown id may still be on their way;
        // they must be delivered before the states are read, to prove that they change nothing.
        link.Settle();
        EXPECT_EQ(link.m_status.TakeStates(), c.states) << Label(c.mode);
        EXPECT_EQ(link.m_provider.GetConnectionState(), c.connection) << Label(c.mode);
        EXPECT_EQ(link.m_access.IsConnected(), c.code == 0) << Label(c.mode);

        // Whatever happened, the next connect starts clean and works.
        if (c.code != 0) {
            // The failing mode is still set on the channel and has to be replaced before the
            // retry.
            link.Channel().SetAnswerMode(FrameRequest::Connect, AnswerMode::Later);
            link.Channel().AbortConnection(); // the frame forgets a connection it still holds
            link.Settle();
            EXPECT_EQ(link.Connect().code, 0) << Label(c.mode);
        }
        // Runs for every case: on the first connection where it succeeded, on the second where it
        // did not.
        CDataExchangeStatus status;
        EXPECT_EQ(link.Exchange(2, L"", &status).result, L"0102") << Label(c.mode);
        EXPECT_EQ(link.Disconnect().code, 0) << Label(c.mode);
    }
}

struct DisconnectCase {
    AnswerMode mode;
    WORD code;
    DtmState state;
    ConnectionState connection;
};

TEST(HartOverTestFrame, DisconnectInEveryAnswerMode)
{
    // Unlike a failed connect, a failed disconnect leaves things as they were: the DTM is Online
    // and the provider Connected, whatever the reason. Success leads to CommunicationSet and
    // Disconnected.
    const DisconnectCase cases[] = {
        {AnswerMode::Inline, 0, DtmStateCommunicationSet, Disconnected},
        {AnswerMode::Later, 0, DtmStateCommunicationSet, Disconnected},
        {AnswerMode::OtherThread, 0, DtmStateCommunicationSet, Disconnected},
        {AnswerMode::Never, 568, DtmStateOnline, Connected},
        {AnswerMode::Twice, 0, DtmStateCommunicationSet, Disconnected},
        {AnswerMode::UnknownInvokeId, 568, DtmStateOnline, Connected},
        {AnswerMode::Refused, 567, DtmStateOnline, Connected},
        {AnswerMode::Failing, 549, DtmStateOnline, Connected},
        {AnswerMode::CommunicationError, 563, DtmStateOnline, Connected},
        {AnswerMode::Malformed, 526, DtmStateOnline, Connected},
    };
    for (const DisconnectCase& c : cases) {
        FrameLink link;
        FillDevice(link);
        ASSERT_EQ(link.Connect().code, 0) << Label(c.mode);
        // Set after the connect and for disconnects alone, so that connects and exchanges keep
        // their regular answers.
        link.Channel().SetAnswer(FrameRequest::Disconnect, Settings(c.mode));
        const Outcome disconnect = link.Disconnect(WaitsForTimeout(c.mode));
        EXPECT_EQ(disconnect.code, c.code) << Label(c.mode) << ": " << platform::ToSystemPath(disconnect.message);
        link.Settle();
        EXPECT_EQ(link.m_status.GetState(), c.state) << Label(c.mode);
        EXPECT_EQ(link.m_provider.GetConnectionState(), c.connection) << Label(c.mode);
        // The provider may still count itself connected when the frame has already closed its
        // side. An empty reference in the frame's channel marks that case, and an exchange is not
        // tried there.
        if (c.connection == Connected && !link.Channel().CommunicationReference().empty()) {
            // The connection is still usable where the frame kept it.
            EXPECT_EQ(link.Exchange(2, L"").result, L"0102") << Label(c.mode);
        }
    }
}

TEST(HartOverTestFrame, TheFramesAbortFailsTheWaitingExchangeAtOnce)
{
    FrameLink link;
    FillDevice(link);
    ASSERT_EQ(link.Connect().code, 0);
    link.m_status.TakeStates();
    link.Channel().SetAnswerMode(FrameRequest::Transaction, AnswerMode::Never);
    // Written by the worker and read after join, which is what makes the access without a lock
    // correct.
    Outcome waiting;
    std::thread worker([&] { waiting = link.Exchange(1, L""); });
    // Once the exchange waits, the frame aborts the connection.
    link.m_clock->WaitForTimedWaiters(1);
    link.Channel().AbortConnection();
    worker.join();
    // The clock was not moved, so this cannot be the time-out: the abort itself ended the wait.
    EXPECT_EQ(waiting.code, 568);
    EXPECT_EQ(waiting.message, L"3"); // the failed request was handed to the waiter
    link.Settle();
    // The abort leads straight from Online to CommunicationSet, without the intermediate
    // GoingOffline.
    EXPECT_EQ(link.m_status.TakeStates(), std::vector<DtmState>{DtmStateCommunicationSet});
    EXPECT_EQ(link.m_provider.GetConnectionState(), ConnectionLost);
    // The access object follows the provider's loss of the connection although Disconnect was not
    // called on it.
    EXPECT_FALSE(link.m_access.IsConnected());
    // An exchange without connection is refused before the frame is asked.
    EXPECT_EQ(link.Exchange(2, L"").code, 546);

    // The frame's abort of no connection changes nothing.
    link.Channel().AbortConnection();
    link.Settle();
    EXPECT_TRUE(link.m_status.TakeStates().empty());
}

TEST(HartOverTestFrame, TheDtmsAbortEndsTheConnectionAndNeverFails)
{
    // The flag selects the connection state left behind, ConnectionLost or Disconnected. The DTM
    // state and the call to the frame are the same for both values.
    for (const bool asAbort : {true, false}) {
        FrameLink link;
        ASSERT_EQ(link.Connect().code, 0);
        // Read while the connection is open, to be compared with the reference in the abort
        // document sent later.
        const std::wstring reference = link.m_provider.GetCommunicationReference().wstr();
        link.OnWorker([&] { link.m_access.Abort(asAbort); });
        EXPECT_EQ(link.m_provider.GetConnectionState(), asAbort ? ConnectionLost : Disconnected);
        EXPECT_EQ(link.m_status.GetState(), DtmStateCommunicationSet);
        const auto aborts = link.Frame().Recorder().CallsOf(L"IFdtCommunication::Abort");
        ASSERT_EQ(aborts.size(), 1u);
        EXPECT_NE(aborts[0].arguments[0].find(L"<Abort communicationReference=\"" + reference + L"\"/>"),
                  std::wstring::npos);
        // Without a connection the abort still reaches the frame and fails nothing.
        link.OnWorker([&] { link.m_access.Abort(asAbort); });
        // The recorder counts from the start of the link: one abort from above and one from this
        // call make 2.
        EXPECT_EQ(link.Frame().Recorder().CallsOf(L"IFdtCommunication::Abort").size(), 2u);
    }
    // An access object without a provider must accept the abort too.
    CHartAccessSynchron unbound;
    EXPECT_NO_THROW(unbound.Abort(true));
}

TEST(HartOverTestFrame, UninitializeAbortsTheConnectionAndWakesTheWaiter)
{
    FrameLink link;
    ASSERT_EQ(link.Connect().code, 0);
    link.Channel().SetAnswerMode(FrameRequest::Transaction, AnswerMode::Never);
    Outcome waiting;
    std::thread worker([&] { waiting = link.Exchange(1, L""); });
    link.m_clock->WaitForTimedWaiters(1);
    // Runs on a second worker while the first is still waiting, so Uninitialize must be able to
    // proceed during a wait and end it.
    link.OnWorker([&] { link.m_provider.Uninitialize(); });
    worker.join();
    EXPECT_EQ(waiting.code, 568);
    EXPECT_EQ(waiting.message, L"3");
    // The open connection is given back to the frame with exactly one abort. FrameLink's
    // destructor calls Uninitialize once more, so a repeated call has to be harmless.
    EXPECT_EQ(link.Frame().Recorder().CallsOf(L"IFdtCommunication::Abort").size(), 1u);
    EXPECT_EQ(link.m_status.GetState(), DtmStateCommunicationSet);
    // Requests after the end are refused.
    EXPECT_EQ(link.Exchange(1, L"").code, 528);
    // After Uninitialize both kinds of request give 528, not the 546 of a provider that merely has
    // no connection.
    EXPECT_EQ(link.Connect().code, 528);
}

TEST(HartOverTestFrame, TheParentVersionLowersTheSchemaVersionOfLaterDocuments)
{
    struct Case {
        std::string schemaDefault;
        std::wstring parent; // empty: an FDT 1.2 answer
        SchemaVersion expected;
        bool systemTag;
    };
    auto version = [](LONG a, LONG b, LONG c, LONG d) {
        SchemaVersion v;
        v.Set(a, b, c, d);
        return v;
    };
    const Case cases[] = {
        {"1.21", testframe::ParentVersionDocument(1, 2, 1, 0), version(1, 2, 1, 0), true},
        {"2.0", testframe::ParentVersionDocument(1, 2, 1, 0), version(1, 2, 1, 0), true},
        {"1.20", testframe::ParentVersionDocument(1, 2, 1, 0), version(1, 2, 0, 0), false},
        {"1.21", L"", version(0, 0, 0, 0), false},
        // A parent document that says nothing usable keeps the connection and counts as 0.0.0.0.
        {"1.21", L"<FDT><ParentVersion/></FDT>", version(0, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        testframe::InstallOptions options;
        // The stock schema is read and only its default version replaced, so the rest of the
        // installation stays regular.
        std::ifstream file(testframe::CFrameInstallation::DataFolder() / "schemas" / "FDTHARTCommunicationSchema.xml");
        std::string schema((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string installed = "default=\"1.21\"";
        // Guards the replace below: std::string::replace throws out_of_range when it is given npos
        // as its position.
        ASSERT_NE(schema.find(installed), std::string::npos);
        schema.replace(schema.find(installed), installed.size(), "default=\"" + c.schemaDefault + "\"");
        options.schemas[L"FDTHARTCommunicationSchema.xml"] = schema;
        FrameLink link(options);
        // The link's constructor has already added the schemas to the shared loader. The cache is
        // emptied and the folder added again, so that documents are checked against this case's
        // schema and not one left from an earlier case.
        GetXMLLoader()->ResetSchemaCache();
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(link.Frame().Installation().SchemaPathText().c_str()), false);
        link.Channel().SetParentVersion(c.parent);
        link.m_access.SetConnectParameters(L"PT-101", 3, L"SYS-1", version(1, 2, 1, 0));
        EXPECT_EQ(link.Connect().code, 0) << c.schemaDefault;
        EXPECT_EQ(link.m_access.GetSchemaVersion().Compare(c.expected), 0) << c.schemaDefault;
        // Reconnect starts from the stored version: the system tag follows it.
        link.Disconnect();
        // The first connect is sent before the parent's version is known; the second one shows
        // what was learned from it.
        link.Connect();
        const auto connects = link.Frame().Recorder().CallsOf(L"IFdtCommunication::ConnectRequest");
        ASSERT_EQ(connects.size(), 2u);
        // Argument 3 of the recorded call is the connect document and argument 2 the protocol id.
        // The tag is looked for in the second document, the short address in the first.
        EXPECT_EQ(connects[1].arguments[3].find(L"fdt:systemTag=\"SYS-1\"") != std::wstring::npos, c.systemTag)
            << c.schemaDefault;
        EXPECT_NE(connects[0].arguments[3].find(L"shortAddress=\"3\""), std::wstring::npos);
        EXPECT_EQ(connects[0].arguments[2], CHartAccessSynchron::kHartProtocolId);
    }
    // The loader outlives this test, so the altered schema must not stay in its cache for the
    // tests that follow.
    GetXMLLoader()->ResetSchemaCache();
}

} // namespace

namespace {

// The _bstr_t returned is a temporary: a pointer from its GetBSTR is valid until the end of the
// full expression, long enough for the call it is passed to but not to be stored.
_bstr_t Text(const std::wstring& text)
{
    return _bstr_t(text.c_str());
}

// A connect that the frame accepts but never answers; the test answers through the sinks itself.
void PendingConnect(FrameLink& link, const wchar_t* invokeId)
{
    link.Channel().SetAnswerMode(FrameRequest::Connect, AnswerMode::Never);
    // Goes to the provider directly, past the access object, so that nobody waits for the answer
    // and the test can choose the invoke id.
    link.OnWorker([&] { link.m_provider.ConnectRequest(invokeId, CHartAccessSynchron::kHartProtocolId, L"<FDT/>"); });
    // Forgets the state changes of the request, so that later checks see what the answer or abort
    // caused.
    link.m_status.TakeStates();
}

TEST(ProviderAnswers, AConnectAnswerWithTheEmptyReferenceLosesTheConnection)
{
    FrameLink link;
    PendingConnect(link, L"c1");
    const std::wstring answer =
        L"<FDT><ConnectResponse communicationReference='00000000-0000-0000-0000-000000000000'/></FDT>";
    link.m_provider.OnConnectResponse(Text(L"c1").GetBSTR(), Text(answer).GetBSTR());
    // Must come before TakeStates, which clears the details together with the states.
    const std::vector<std::wstring> details = link.m_status.Details();
    EXPECT_EQ(link.m_status.TakeStates(), std::vector<DtmState>{DtmStateCommunicationSet});
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], answer);
    EXPECT_EQ(link.m_provider.GetConnectionState(), ConnectionLost);
    RequestItem item;
    // The answer is queued for its waiter even though it opened no connection, and it is not
    // emptied as a failed item would be. It is already there, so a time-out of 0 is enough.
    EXPECT_EQ(link.m_provider.WaitForResponse(L"c1", item, 0), WaitResultReceived);
    EXPECT_EQ(item.GetResponse().wstr(), answer);
}

TEST(ProviderAnswers, TheParentVersionComesWithTheSecondConnectEvent)
{
    struct Case {
        const wchar_t* parent;
        std::array<LONG, 4> expected;
    };
    const Case cases[] = {
        {L"<FDT xmlns:dtmInfo='x-schema:DTMInformationSchema.xml'><dtmInfo:FDTVersion major='1' minor='2'/></FDT>",
         {1, 2, 0, 0}},
        {L"<FDT xmlns:dtmInfo='x-schema:DTMInformationSchema.xml'><dtmInfo:FDTVersion major='1' minor='2' "
         L"release='1' build='7'/></FDT>",
         {1, 2, 1, 7}},
        // Without a usable version the answer still opens the connection, as 0.0.0.0.
        {L"<FDT xmlns:dtmInfo='x-schema:DTMInformationSchema.xml'><dtmInfo:FDTVersion major='x' minor='2'/></FDT>",
         {0, 0, 0, 0}},
        {L"<FDT", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FrameLink link;
        PendingConnect(link, L"c1");
        link.m_provider.OnConnectResponse2(
            Text(L"c1").GetBSTR(), Text(c.parent).GetBSTR(),
            Text(L"<FDT><ConnectResponse communicationReference='ref-1'/></FDT>").GetBSTR());
        const SchemaVersion parent = link.m_provider.GetParentFdtVersion();
        // The four parts are compared as one array, so a failure is reported once for the version
        // as a whole.
        EXPECT_EQ((std::array<LONG, 4>{parent.GetMajor(), parent.GetMinor(), parent.GetRelease(), parent.GetBuild()}),
                  c.expected)
            << platform::ToSystemPath(c.parent);
        EXPECT_EQ(link.m_provider.GetConnectionState(), Connected);
        EXPECT_EQ(link.m_provider.GetCommunicationReference().wstr(), L"ref-1");
        EXPECT_EQ(link.m_status.GetState(), DtmStateOnline);
        // A second answer for the same request finds nothing pending and changes nothing.
        link.m_provider.OnConnectResponse(
            Text(L"c1").GetBSTR(), Text(L"<FDT><ConnectResponse communicationReference='ref-2'/></FDT>").GetBSTR());
        EXPECT_EQ(link.m_provider.GetCommunicationReference().wstr(), L"ref-1");
        // So does an abort of another connection, and one that names none.
        link.m_provider.OnAbort(Text(L"ref-2").GetBSTR());
        // A null reference is ignored on an open connection. While a connect is pending it has an
        // effect, as a ProviderAborts test shows.
        link.m_provider.OnAbort(nullptr);
        EXPECT_EQ(link.m_provider.GetConnectionState(), Connected);
    }
}

TEST(ProviderAnswers, AKeptTransactionQueuesEveryAnswerAndOthersAreDropped)
{
    FrameLink link;
    FillDevice(link);
    ASSERT_EQ(link.Connect().code, 0);
    link.Channel().SetAnswerMode(FrameRequest::Transaction, AnswerMode::Twice);
    // The provider is called without the access object, so the test writes the document itself and
    // has to put the current communication reference into it.
    const std::wstring document = L"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml'><DataExchangeRequest "
                                  L"commandNumber='2' communicationReference='" +
                                  link.m_provider.GetCommunicationReference().wstr() + L"'/></FDT>";
    for (const bool keep : {true, false}) {
        const wchar_t* id = keep ? L"kept" : L"once";
        link.OnWorker([&] { link.m_provider.TransactionRequest(id, document.c_str(), keep); });
        // Both answers must have been delivered before the waits, which use a time-out of 0 and
        // would otherwise depend on thread timing.
        link.Settle();
        RequestItem first;
        EXPECT_EQ(link.m_provider.WaitForResponse(id, first, 0), WaitResultReceived);
        RequestItem second;
        // The flag decides the fate of the second answer: with keep it is queued as well, without
        // it the first answer ends the request and the second is dropped.
        EXPECT_EQ(link.m_provider.WaitForResponse(id, second, 0), keep ? WaitResultReceived : WaitResultTimeout);
        EXPECT_NE(first.GetResponse().wstr().find(L"byteArray=\"0102\""), std::wstring::npos);
    }
}

TEST(ProviderAnswers, TracesOfTheExchangeDoNotShowTheBytes)
{
    // Created before the link, so it is still there when the link's destructor runs.
    Testing::ScopedCapturingLogger logger;
    FrameLink link;
    FillDevice(link);
    ASSERT_EQ(link.Connect().code, 0);
    link.Exchange(2, L"C0FFEE");
    // Without this flag the test would pass when no matching record was logged at all, since the
    // checks inside the loop would not run.
    bool traced = false;
    for (const Testing::LogRecord& record : logger.Records()) {
        if (record.message == L"Transaction Request") {
            traced = true;
            EXPECT_EQ(record.details.find(L"C0FFEE"), std::wstring::npos);
            // The attribute stays in the trace with its value masked, so the record still shows
            // that data was sent.
            EXPECT_NE(record.details.find(L"byteArray=\"********\""), std::wstring::npos) << record.details;
        }
    }
    EXPECT_TRUE(traced);
}

} // namespace

namespace {

// A state observer that calls into the frame's thread, where the frame answers inline and then
// asks the provider for its state: the provider holds no lock of its own while observers run.
class FrameCallingObserver : public IStateObserver {
public:
    explicit FrameCallingObserver(FrameLink& link) : m_link(link) {}
    void OnStateChanged(DtmState, DtmState current, const _bstr_t&) override
    {
        // Run returns after the work is done on the frame thread. If the provider held a lock
        // while it reported the state, GetConnectionState on that thread would wait for it and
        // neither side could go on.
        m_link.Frame().Thread().Run([&] {
            m_seen.push_back(std::make_pair(current, m_link.m_provider.GetConnectionState()));
            return S_OK;
        });
    }
    // Held by reference, so the link has to outlive the observer's use.
    FrameLink& m_link;
    std::vector<std::pair<DtmState, ConnectionState>> m_seen;
};

TEST(ProviderAnswers, ObserversOfTheStateMayCallTheFrameWhileAnswersArrive)
{
    FrameLink link;
    FillDevice(link);
    FrameCallingObserver observer(link);
    for (DtmState state : {DtmStateGoingOnline, DtmStateOnline, DtmStateGoingOffline, DtmStateCommunicationSet})
        link.m_status.m_machine.GetStateTracker()->RegisterTrigger(state, &observer);
    // With inline answers the response arrives while the request call is still in progress, the
    // tightest nesting for an observer that calls the frame again.
    link.Channel().SetAnswerMode(FrameRequest::Connect, AnswerMode::Inline);
    link.Channel().SetAnswerMode(FrameRequest::Disconnect, AnswerMode::Inline);
    ASSERT_EQ(link.Connect().code, 0);
    EXPECT_EQ(link.Exchange(2, L"").result, L"0102");
    ASSERT_EQ(link.Disconnect().code, 0);
    // The observer was declared after the link and is destroyed first. Its registrations must go
    // before that, because the link's destructor may still change the state.
    link.m_status.m_machine.GetStateTracker()->RemoveAllTriggers();
    // Each observer saw the state it was told about; the connection state follows it.
    ASSERT_EQ(observer.m_seen.size(), 4u);
    EXPECT_EQ(observer.m_seen[0].first, DtmStateGoingOnline);
    EXPECT_EQ(observer.m_seen[1].first, DtmStateOnline);
    EXPECT_EQ(observer.m_seen[2].first, DtmStateGoingOffline);
    EXPECT_EQ(observer.m_seen[3].first, DtmStateCommunicationSet);
    EXPECT_EQ(link.m_provider.GetConnectionState(), Disconnected);
}

} // namespace

namespace {

// The message does double duty: besides being compared, the text 0 tells the test that the abort
// will not end the wait and the clock has to be moved.
struct AbortMoment {
    const char* name;
    FrameRequest waiting; // the request that waits while the frame aborts
    WORD code;
    const wchar_t* message;
    DtmState state;
    ConnectionState connection;
};

// The frame aborts while a step waits for its answer: a connect it has not answered yet, an
// exchange on the open connection, a disconnect it has already closed on its side.
TEST(HartOverTestFrame, TheFrameAbortsAtAnyMoment)
{
    // Only the exchange is ended by the abort itself, with message 3. The connect and the
    // disconnect run into their time-out with 0 and end as they do when the frame stays silent:
    // back to Disconnected, or still Online and Connected.
    const AbortMoment moments[] = {
        {"connect", FrameRequest::Connect, 568, L"0", DtmStateCommunicationSet, Disconnected},
        {"exchange", FrameRequest::Transaction, 568, L"3", DtmStateCommunicationSet, ConnectionLost},
        {"disconnect", FrameRequest::Disconnect, 568, L"0", DtmStateOnline, Connected},
    };
    for (const AbortMoment& m : moments) {
        FrameLink link;
        FillDevice(link);
        if (m.waiting != FrameRequest::Connect) {
            ASSERT_EQ(link.Connect().code, 0) << m.name;
        }
        // Set after the preparing connect, which needs its regular answer when an exchange or a
        // disconnect is tested.
        link.Channel().SetAnswerMode(m.waiting, AnswerMode::Never);
        Outcome outcome;
        std::thread worker([&] {
            outcome = m.waiting == FrameRequest::Connect       ? link.Connect()
                      : m.waiting == FrameRequest::Transaction ? link.Exchange(1, L"")
                                                               : link.Disconnect();
        });
        // Makes sure that the request is really waiting; an abort that came earlier would test a
        // different moment.
        link.m_clock->WaitForTimedWaiters(1);
        link.Channel().AbortConnection();
        // The abort must have reached the provider before the clock moves, or the time-out could
        // overtake it and the outcome would depend on timing.
        link.Settle();
        // An abort that names no connection of the DTM leaves the wait to its time-out.
        if (std::wstring(m.message) == L"0")
            link.m_clock->AdvanceToNextDeadline();
        worker.join();
        EXPECT_EQ(outcome.code, m.code) << m.name;
        EXPECT_EQ(outcome.message, m.message) << m.name;
        EXPECT_EQ(link.m_status.GetState(), m.state) << m.name;
        EXPECT_EQ(link.m_provider.GetConnectionState(), m.connection) << m.name;
        // The failed item was handed to the waiter and not left behind, where a later wait could
        // pick it up.
        EXPECT_EQ(link.m_provider.GetResponseBuffer()->GetQueueSize(), 0u) << m.name;
    }
}

} // namespace

namespace {

// An observer of Online through which the frame aborts the connection that has just opened.
class AbortingObserver : public IStateObserver {
public:
    // The reference must be the one in the connect answer, since the provider ignores an abort
    // that names another connection.
    AbortingObserver(FrameLink& link, std::wstring reference) : m_link(link), m_reference(std::move(reference)) {}
    void OnStateChanged(DtmState, DtmState, const _bstr_t&) override
    {
        // Re-enters the provider on the thread that is still inside OnConnectResponse, so the
        // abort is handled before that call has finished.
        m_link.m_provider.OnAbort(_bstr_t(m_reference.c_str()).GetBSTR());
    }

private:
    FrameLink& m_link;
    std::wstring m_reference;
};

TEST(ProviderAborts, AnAbortWhileTheConnectAnswerIsAnnouncedEndsTheNewConnection)
{
    FrameLink link;
    PendingConnect(link, L"c1");
    AbortingObserver observer(link, L"ref-1");
    link.m_status.m_machine.GetStateTracker()->RegisterTrigger(DtmStateOnline, &observer);
    link.m_provider.OnConnectResponse(Text(L"c1").GetBSTR(),
                                      Text(L"<FDT><ConnectResponse communicationReference='ref-1'/></FDT>").GetBSTR());
    link.m_status.m_machine.GetStateTracker()->RemoveAllTriggers();
    // The abort moved the DTM from inside the announcement of Online.
    std::vector<DtmState> states = link.m_status.TakeStates();
    // LinkStatus records a state after the state machine returns from it. The nested
    // CommunicationSet is therefore recorded before the Online that surrounds it, and sorting
    // takes this order out of the comparison.
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<DtmState>{DtmStateOnline, DtmStateCommunicationSet}));
    EXPECT_EQ(link.m_status.GetState(), DtmStateCommunicationSet);
    // The outer OnConnectResponse continues after the abort and must not set the connection back
    // to Connected or restore its reference.
    EXPECT_EQ(link.m_provider.GetConnectionState(), ConnectionLost);
    EXPECT_EQ(link.m_provider.GetCommunicationReference().wstr(), L"");
    // A transaction on the aborted connection is refused before the frame is asked.
    EXPECT_EQ(link.Step([&] {
                      link.m_provider.TransactionRequest(L"t1", L"<FDT/>", false);
                      return std::wstring();
                  })
                  .code,
              546);
}

TEST(ProviderAborts, AnAbortWhileTheFrameIsFetchedRefusesTheTransaction)
{
    FrameLink link;
    FillDevice(link);
    ASSERT_EQ(link.Connect().code, 0);
    link.m_status.TakeStates();
    // The number of transactions before the exchange is the base for the check that none was
    // added.
    const std::size_t sent = link.Frame().Recorder().CallsOf(L"IFdtCommunication::TransactionRequest").size();
    // The frame aborts the connection while the exchange asks for the frame's interface.
    link.m_status.m_whileFetching = [&] {
        // Runs on the exchange's worker, inside the fetch. Drain lets the frame thread finish its
        // queued work, so the provider knows of the abort before the fetch returns.
        link.Channel().AbortConnection();
        link.Frame().Thread().Drain();
    };
    const Outcome exchange = link.Exchange(1, L"");
    // Code 546 and not 568: the provider has to look at the connection again after the fetch and
    // refuse, instead of sending and then waiting.
    EXPECT_EQ(exchange.code, 546) << platform::ToSystemPath(exchange.message);
    EXPECT_EQ(link.Frame().Recorder().CallsOf(L"IFdtCommunication::TransactionRequest").size(), sent)
        << "nothing went out on the aborted connection";
    EXPECT_EQ(link.m_status.TakeStates(), std::vector<DtmState>{DtmStateCommunicationSet});
    EXPECT_EQ(link.m_provider.GetConnectionState(), ConnectionLost);
    // The refused transaction leaves no failed item behind.
    EXPECT_EQ(link.m_provider.GetResponseBuffer()->GetQueueSize(), 0u);
}

TEST(ProviderAborts, AnAbortWithoutReferenceFailsTheWaitingConnectAtOnce)
{
    FrameLink link;
    PendingConnect(link, L"c1");
    // A connect that is still pending has no reference to name, so here an abort without one
    // applies to it.
    link.m_provider.OnAbort(nullptr);
    RequestItem item;
    EXPECT_EQ(link.m_provider.WaitForResponse(L"c1", item, 0), WaitResultReceived);
    // The waiter gets a failed item at once and need not wait for its time-out.
    EXPECT_TRUE(item.IsFailed());
    EXPECT_EQ(link.m_status.TakeStates(), std::vector<DtmState>{DtmStateCommunicationSet});
    EXPECT_EQ(link.m_provider.GetConnectionState(), ConnectionLost);
    // A late answer to the aborted connect finds nothing pending and opens nothing.
    link.m_provider.OnConnectResponse(Text(L"c1").GetBSTR(),
                                      Text(L"<FDT><ConnectResponse communicationReference='ref-1'/></FDT>").GetBSTR());
    // Opening the connection now would leave the DTM online for a request that has already been
    // reported as failed.
    EXPECT_EQ(link.m_provider.GetConnectionState(), ConnectionLost);
    EXPECT_EQ(link.m_status.GetState(), DtmStateCommunicationSet);
    // The next connect works.
    link.Channel().SetAnswerMode(FrameRequest::Connect, AnswerMode::Later);
    EXPECT_EQ(link.Connect().code, 0);
    EXPECT_EQ(link.m_provider.GetConnectionState(), Connected);
}

} // namespace

namespace {

TEST(HartAddress, OnlyAPollingAddressIsConnected)
{
    // Both sides of the limit and the largest BYTE: 63 is still connected, 64 and 255 are refused.
    for (const BYTE address : {BYTE{63}, BYTE{64}, BYTE{255}}) {
        FrameLink link;
        link.m_access.SetConnectParameters(L"PT-101", address, L"");
        const Outcome connect = link.Connect();
        const auto requests = link.Frame().Recorder().CallsOf(L"IFdtCommunication::ConnectRequest");
        if (address <= 63) {
            EXPECT_EQ(connect.code, 0) << int(address);
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_NE(requests[0].arguments[3].find(L"shortAddress=\"63\""), std::wstring::npos);
            continue;
        }
        EXPECT_EQ(connect.code, 551) << int(address);
        // The refused address is part of the message; to_wstring promotes the BYTE to int, so 64
        // becomes the text 64 and not a character.
        EXPECT_NE(connect.message.find(std::to_wstring(address)), std::wstring::npos) << int(address);
        EXPECT_TRUE(requests.empty()) << "nothing goes to the frame";
        // The refusal comes early enough that the DTM is still in its starting state and the
        // provider reports Disconnected, not ConnectionLost as after a refusal by the frame.
        EXPECT_EQ(link.m_status.GetState(), DtmStateCommunicationSet);
        EXPECT_EQ(link.m_provider.GetConnectionState(), Disconnected);
    }
}

} // namespace
