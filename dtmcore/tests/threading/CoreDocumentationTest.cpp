// The frame's documentation request against the core: the caller's thread hands the function call
// to the worker and waits until the worker has built the answer or the request ended without one.
// Every failure answers the failure document, never an earlier answer, and never hangs.
#include "DeviceModel/uidescription/DocumentationService.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "dtmframework/documents/FunctionManagerImpl.h"
#include "tools/testframe/FrameThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using core_test::CoreFixture;

// The core with functions of its own: 3 printable, 11 not.
class DocumentingCore : public core_test::TestCore {
public:
    using TestCore::TestCore;
    // This is the same object the fixture passes to SetUpDeviceModel, so the core and the device
    // model look functions up in one list.
    CFunctionManager* GetFunctionManager() override { return &m_functions; }
    // Sets the inherited flag that turns the next printout into the data set.
    // TheDataSetIsPrintedOnceAfterItsRequest sees it cleared again once that printout has been
    // answered.
    void RequestDataSetPrint() { m_printDataSet = true; }
    // The handler's question for the state fails.
    DtmState GetState() override
    {
        // The flag is atomic because the test's thread sets it while the worker may be the one
        // asking for the state.
        if (m_failState)
            throw CBaseException(FRAMEWORK_LOCATION(L"DocumentingCore::GetState"), 512, _bstr_t(L"No state"));
        return TestCore::GetState();
    }
    bool DataSetPrintPending() const { return m_printDataSet; }

    CFunctionManagerImpl m_functions;
    std::atomic<bool> m_failState{false};
};

// Builds the XML text that _GetDocumentation parses; for 3 the call element carries
// func:functionId='3'. An id without a registered function is still well-formed XML, so 77 gets
// past the parsing and fails at the lookup.
std::wstring FunctionCall(LONG id)
{
    return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
           L"<FDTFunctionCall func:functionId='" +
           std::to_wstring(id) + L"'/></FDT>";
}

// The test's thread plays the frame and the core runs its own worker. The gate holds that worker
// inside a request, so that a test can act while something is still queued.
class CoreDocumentationTest : public ::testing::Test {
protected:
    CoreDocumentationTest()
    {
        core_test::AddCoreTexts();
        GetLanguageSupport().AddText(L"PRINTING_FAILED_TITLE", L"Printing failed");
        GetLanguageSupport().AddText(L"PRINTING_FAILED_VAR_CAPTION", L"Nothing to print");
        m_image.InstallOn(m_device);
        // The device model has to exist before the documentation service can be fetched from it
        // further down, so this call comes before the registrations.
        m_core.SetUpDeviceModel(m_ui, m_persistence, m_channels, CDeviceModelBase::kMenuBuildingUIService, L"/nowhere/",
                                &m_core.m_functions);
        m_core.m_functions.Initialize(nullptr, nullptr, nullptr, nullptr);
        m_core.m_functions.AddFunction(3, L"Online parameterization", 0, true);
        m_core.m_functions.AddFunction(11, L"Observe", 0, false);
        // The documentation of the DTM's data set, as the device-model set-up registers it.
        m_core.m_functions.AddActiveXFunction(16, L"", L"ZELK_HART_PELTO_PRINT_DATA_SET", 2, false);
        GetLanguageSupport().AddText(L"PRINT_DTM_DATA_SET_HEADLINE", L"Data set of the DTM");
        // The first argument ties the entry to function 16 registered above, and the headline
        // placeholder is replaced by the text added just before. That text is what the tests
        // search for to recognise a data set printout.
        EXPECT_TRUE(dynamic_cast<CDocumentationService&>(*m_core.Model().GetDocumentationService())
                        .AddUserInterfaceDocumentation(16, 1, L"{PRINT_DTM_DATA_SET_HEADLINE}",
                                                       L"{PRINT_DTM_DATA_SET_DEFAULT_SECTION}"));
        // Tests start offline; those that need the transmitter's values switch to online through
        // OnlineWithTheDevicesPrintout.
        m_core.m_state = DtmStateConfigured;
        // Runs when a function is reported finished, and blocks for the id "gate" alone. The
        // lambda holds its own copy of the shared future, so it does not depend on the fixture's
        // member staying alive.
        m_core.m_onFunctionFinished = [gate = m_gate](const std::wstring& id) {
            if (id == L"gate")
                gate.wait();
        };
    }
    ~CoreDocumentationTest() override
    {
        // The gate opens first: a worker still waiting in it could not come to its end, and
        // stopping it would wait on a thread that cannot finish.
        Open();
        m_core.StopWorker();
    }
    void Open()
    {
        // A promise accepts its value once and throws on a second set_value. The flag lets a test
        // open the gate itself and the destructor call Open again.
        if (!m_opened) {
            m_opened = true;
            m_release.set_value();
        }
    }
    std::wstring Documentation(LONG functionId)
    {
        BSTR documentation = nullptr;
        // S_OK is expected even where the printing fails, since a failure is told by the text of
        // the document. The check is not a fatal one because those cannot be used in a function
        // that returns a value.
        EXPECT_EQ(m_core._GetDocumentation(_bstr_t(FunctionCall(functionId).c_str()), &documentation), S_OK);
        // With false the wrapper takes over the returned string instead of copying it, and frees
        // it at the end of the statement.
        return _bstr_t(documentation, false).wstr();
    }
    // Online, with the documentation of the device's print layout as the device-model set-up
    // registers it.
    void OnlineWithTheDevicesPrintout()
    {
        m_core.m_functions.AddActiveXFunction(14, L"", L"ZELK_HART_PELTO_PRINT", 0, false);
        GetLanguageSupport().AddText(L"PRINT_HEADLINE", L"Data of the device");
        ASSERT_TRUE(dynamic_cast<CDocumentationService&>(*m_core.Model().GetDocumentationService())
                        .AddUserInterfaceDocumentation(14, 2, L"{PRINT_HEADLINE}", L"{PRINT_DEFAULT_SECTION}"));
        // The state changes last, after the print layout is registered, so no printout can run
        // online without it.
        m_core.m_state = DtmStateOnline;
    }
    static bool IsFailureDocument(const std::wstring& text)
    {
        // Both texts are required, so a document that contains just the title or just the caption
        // does not count as the failure document.
        return text.find(L"Printing failed") != std::wstring::npos &&
               text.find(L"Nothing to print") != std::wstring::npos;
    }

    Testing::ScopedCapturingLogger m_logger;
    core_test::EventLog m_log;
    core_test::LoggingUIManager m_ui{m_log};
    core_test::LoggingPersistenceManager m_persistence{m_log};
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    // Members are built in the order of their declaration. The core takes the log and the device
    // in its constructor, so it must stay below them, and it is destroyed before them.
    DocumentingCore m_core{m_log, m_device};
    std::promise<void> m_release;
    // Built from the promise above, which must therefore be declared first. It is shared so that
    // the callback can hold a copy.
    std::shared_future<void> m_gate = m_release.get_future().share();
    bool m_opened = false;
};

TEST_F(CoreDocumentationTest, OfflineTheOnlineParameterizationPrintsNothing)
{
    // An empty text is a valid answer of its own here: nothing to print offline, as opposed to the
    // failure document.
    EXPECT_EQ(Documentation(3), L"");
    EXPECT_TRUE(m_core.IsWorkerRunning()) << "the request started the worker";
}

TEST_F(CoreDocumentationTest, TheDataSetIsPrintedOnceAfterItsRequest)
{
    m_core.RequestDataSetPrint();
    const std::wstring dataSet = Documentation(3);
    EXPECT_NE(dataSet.find(L"Data set of the DTM"), std::wstring::npos) << dataSet;

    EXPECT_FALSE(IsFailureDocument(dataSet)) << dataSet;
    EXPECT_FALSE(m_core.DataSetPrintPending());
    // The flag is used up by the first printout, so the same function call falls back to the
    // offline result, which is empty.
    EXPECT_EQ(Documentation(3), L"") << "the next request prints as before, not the earlier answer";
}

TEST_F(CoreDocumentationTest, EveryFailureAnswersTheFailureDocument)
{
    // A successful answer comes first, so that a core which kept it would hand it out in one of
    // the failures below and be noticed.
    m_core.RequestDataSetPrint();
    ASSERT_FALSE(Documentation(3).empty());

    EXPECT_TRUE(IsFailureDocument(Documentation(11))) << "not printable";
    EXPECT_TRUE(IsFailureDocument(Documentation(77))) << "no such function";
    BSTR documentation = nullptr;
    // Called without the helper, because the text is meant to break the XML parsing itself.
    EXPECT_EQ(m_core._GetDocumentation(_bstr_t(L"<not a function call"), &documentation), S_OK);
    EXPECT_TRUE(IsFailureDocument(_bstr_t(documentation, false).wstr()));

    m_core.m_stateAllows = false;
    EXPECT_TRUE(IsFailureDocument(Documentation(3))) << "refused in this state";
    m_core.m_stateAllows = true;

    // The worker does not take the request: answered at once.
    m_core.StopWorker();
    m_core.m_stopWorkerAfterStart = true;
    EXPECT_TRUE(IsFailureDocument(Documentation(3)));
    m_core.m_stopWorkerAfterStart = false;

    const auto records = m_logger.Records();
    // One record is expected from each of the five failures above: not printable, unknown
    // function, broken XML, refused by the state, and a worker that does not take the request.
    EXPECT_GE(std::count_if(records.begin(), records.end(),
                            [](const Testing::LogRecord& record) {
                                return record.location.find(L"CDTMCoreImpl::_GetDocumentation") != std::wstring::npos;
                            }),
              5);
}

TEST_F(CoreDocumentationTest, AFailedHandlerAnswersTheFailureDocumentNotTheEarlierAnswer)
{
    m_core.RequestDataSetPrint();
    const std::wstring earlier = Documentation(3);
    ASSERT_FALSE(earlier.empty());

    // Documentation returns after the answer is there, so the flag covers exactly this one request
    // and is reset before anything else runs.
    m_core.m_failState = true;
    const std::wstring failed = Documentation(3);
    m_core.m_failState = false;
    EXPECT_TRUE(IsFailureDocument(failed)) << failed;
    EXPECT_NE(failed, earlier);
    const auto records = m_logger.Records();
    // The record's location shows that the exception was caught in the worker's handler and did
    // not come from an earlier check on the caller's thread.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Testing::LogRecord& record) {
        return record.location.find(L"CDTMCoreImpl::HandlePrintRequest") != std::wstring::npos;
    }));
}

TEST_F(CoreDocumentationTest, ARequestDroppedFromTheQueueEndsTheWait)
{
    ASSERT_TRUE(m_core.StartWorker());
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
    // Posting alone does not show that the worker has taken the request. Once this event is logged
    // the worker sits in the gate, and whatever follows stays queued.
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
    // The call blocks until it is answered, so it needs a thread of its own while this one empties
    // the queue.
    auto answer = std::async(std::launch::async, [this] { return Documentation(3); });
    // The request waits in the queue behind the held one; it is dropped as a shut-down drops it.
    for (int i = 0; i < 2000 && m_core.QueuedCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above polls for at most 2000 times 5 ms, about 10 seconds; this check tells a
    // request that arrived from a loop that ran out.
    ASSERT_EQ(m_core.QueuedCount(), 1);
    EXPECT_EQ(m_core.RemoveQueued(CFlushPredicate()), 1);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the wait ended";
    EXPECT_TRUE(IsFailureDocument(answer.get()));
}

TEST_F(CoreDocumentationTest, TheDevicesDataAreReadForPrintingOnlyFromTheExpectedDevice)
{
    OnlineWithTheDevicesPrintout();
    // Another device type answers the identity check: the printout shows what the DTM holds.
    m_image.SetField("device_type", {0x6B, 0x01});
    // Forgets earlier exchanges, so that the list of commands below belongs to this printout
    // alone.
    m_device.ClearRequests();
    const std::wstring held = Documentation(3);
    EXPECT_NE(held.find(L"Data of the device"), std::wstring::npos) << held;
    EXPECT_EQ(m_core.IdentityCheckState(), 2);
    // The braces make a list with the single element 0, not an empty list: command 0 was sent and
    // no read followed it.
    EXPECT_EQ(m_device.Commands(), std::vector<int>{0}) << "the identity check alone";

    // The expected device, checked again: its values are read before they are printed.
    m_image.SetField("device_type", {0x6B, 0xE9});
    // State 2 from the mismatch would otherwise stand. With 0 the next printout checks the
    // identity anew and ends in state 1.
    m_core.SetIdentityCheckState(0);
    m_device.ClearRequests();
    const std::wstring read = Documentation(3);
    EXPECT_NE(read.find(L"Data of the device"), std::wstring::npos) << read;
    EXPECT_EQ(m_core.IdentityCheckState(), 1);
    const std::vector<int> commands = m_device.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), 0);
    EXPECT_GT(commands.size(), 10u) << "the consistency upload and the screens' reads follow";
}

TEST_F(CoreDocumentationTest, ASecondRequestWhileTheFirstWaitsGetsItsOwnAnswerAndTheFirstKeepsItsOwn)
{
    OnlineWithTheDevicesPrintout();
    // The device answers the identity check of the first printout only when the test says so.
    std::promise<void> asked;
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> first{true};
    // The exchange yields true for the first command 0 and false afterwards, so asked is set once
    // and later identity checks are answered without waiting. The wait blocks the thread that
    // talks to the device.
    m_device.SetResponder([&](int command, const std::vector<BYTE>& request, int& transaction) {
        if (command == 0 && first.exchange(false)) {
            asked.set_value();
            answered.wait();
        }
        return m_image.Answer(command, request, transaction);
    });
    testframe::CFrameThread frame;
    std::promise<std::wstring> outer;
    std::promise<std::wstring> nested;
    frame.Post([&] { outer.set_value(Documentation(3)); });
    // From here on the first request is in the worker's hands and no longer in the queue, which is
    // why a count of 1 below can mean the second one.
    ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // A second print click while the frame's thread waits: its call comes out of that wait.
    m_core.RequestDataSetPrint();
    // Posted to the same frame thread, which is still inside the first call. It can run only if
    // that call's wait goes on serving posted work; otherwise the queue below would stay empty.
    frame.Post([&] { nested.set_value(Documentation(3)); });
    for (int i = 0; i < 2000 && m_core.QueuedCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_core.QueuedCount(), 1) << "the second request waits behind the first";
    answer.set_value();
    std::future<std::wstring> outerAnswer = outer.get_future();
    std::future<std::wstring> nestedAnswer = nested.get_future();
    // The nested call runs on top of the outer one's wait, so it has to return before the outer
    // call can.
    ASSERT_EQ(nestedAnswer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(outerAnswer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const std::wstring device = outerAnswer.get();
    const std::wstring dataSet = nestedAnswer.get();
    // Each answer is searched for its own headline and for the other's, so swapped or mixed
    // documents would show.
    EXPECT_NE(device.find(L"Data of the device"), std::wstring::npos) << device;
    EXPECT_EQ(device.find(L"Data set of the DTM"), std::wstring::npos) << device;
    EXPECT_NE(dataSet.find(L"Data set of the DTM"), std::wstring::npos) << dataSet;
    EXPECT_EQ(dataSet.find(L"Data of the device"), std::wstring::npos) << dataSet;
    // Puts the image back in charge of the answers, because the responder above refers to
    // variables that end with this test.
    m_image.InstallOn(m_device);
}

} // namespace
