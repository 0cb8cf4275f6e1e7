// The online state observer between the state tracker, a frame of FDT 1.2 or FDT 1.2.1 and the
// open controls: which change sends which frame event and which state text.
#include "dtmframework/base/OnlineStateObserver.h"
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Testing;

namespace {

// What the frame received, one text per event.
struct FrameLog {
    std::vector<std::wstring> events;
    std::vector<std::wstring> documents;
    // Returned by both online state events after they are recorded, so a refused event still
    // appears in the log.
    HRESULT answer = S_OK;
};

// A frame's container with the further interfaces Extra.
template <class... Extra> class Frame : public platform::ComObject<IFdtContainer, Extra...> {
public:
    HRESULT SaveRequest(BSTR, VARIANT_BOOL* accepted) override { return Yes(accepted); }
    HRESULT GetXMLSchemaPath(BSTR, BSTR* path) override
    {
        *path = SysAllocString(L"");
        return S_OK;
    }
    HRESULT LockDataSet(BSTR, VARIANT_BOOL* locked) override { return Yes(locked); }
    HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* unlocked) override { return Yes(unlocked); }

private:
    static HRESULT Yes(VARIANT_BOOL* out)
    {
        *out = VARIANT_TRUE;
        return S_OK;
    }
};

// A frame of both FDT versions.
class EventFrame : public Frame<IDtmEvents, IDtmEvents2> {
public:
    // Events that have no part in online state changes succeed without a trace, so the log holds
    // nothing but the two events under test.
    HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
    HRESULT OnErrorMessage(BSTR, BSTR) override { return S_OK; }
    HRESULT OnProgress(BSTR, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
    HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
    HRESULT OnChannelFunctionChanged(BSTR, BSTR) override { return S_OK; }
    HRESULT OnPrint(BSTR, BSTR) override { return S_OK; }
    HRESULT OnNavigation(BSTR, BSTR) override { return S_OK; }
    HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) override
    {
        // VARIANT_TRUE is -1 and VARIANT_FALSE is 0. Any other value, such as a plain 1, is
        // written as ":?" and fails the comparison instead of passing for true.
        log.events.push_back(L"OnOnlineStateChanged:" + platform::ToWString(systemTag) +
                             (online == VARIANT_TRUE    ? L":true"
                              : online == VARIANT_FALSE ? L":false"
                                                        : L":?"));
        return log.answer;
    }
    HRESULT OnPreparedToRelease(BSTR) override { return S_OK; }
    HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }
    HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnScanResponse(BSTR, BSTR) override { return S_OK; }
    // The document as "previous->current", with "+error" when it carries a communication error.
    HRESULT OnStateChanged(BSTR systemTag, BSTR transition) override
    {
        const _bstr_t document(platform::ToWString(transition));
        log.documents.push_back(document.wstr());
        CComPtr<IXMLDOMDocument2> parsed = GetXMLLoader()->LoadFromString(document, false, &g_NullNamespaceManager);
        // A side without a state name stays empty: the move from DtmStateRunning to DtmStateOnline
        // is expected as ":->online".
        std::wstring text = L"OnStateChanged:" + platform::ToWString(systemTag) + L":" +
                            CXMLUtilities::GetNodeValue(parsed, L"//PreviousState/@fdt:dtmStateMachine", true).wstr() +
                            L"->" +
                            CXMLUtilities::GetNodeValue(parsed, L"//CurrentState/@fdt:dtmStateMachine", true).wstr();
        // Stays null when nothing matches. The path accepts the error only as a direct child of
        // DtmStateTransition, so an element placed elsewhere in the document adds no "+error".
        CComPtr<IXMLDOMNode> error;
        parsed->selectSingleNode(_bstr_t(L"//DtmStateTransition/fdt:CommunicationError").GetBSTR(), &error);
        if (error)
            text += L"+error";
        log.events.push_back(text);
        return log.answer;
    }

    FrameLog log;
};

// A frame that offers neither event interface.
using BareFrame = Frame<>;

class Status : public IDTMStatus {
public:
    // The two tags differ so that the tests can tell them apart: PT-101 is expected as the source
    // of log records, system-1 as the first argument of frame events.
    _bstr_t GetTag() override { return _bstr_t(L"PT-101"); }
    _bstr_t GetSystemTag() override { return _bstr_t(L"system-1"); }
    LONG GetFdtVersion() override { return version; }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
    // Selects the event the frame is expected to get: 0 leads to OnOnlineStateChanged, 1 to
    // OnStateChanged.
    LONG version = 0;
};

class Services : public IContainerServices {
public:
    CComPtr<IFdtContainer> GetFdtContainer() override { return container; }
    LONG ShowUserMessage(const _bstr_t&) override { return 0; }
    CComPtr<IFdtContainer> container;
};

// The change text of a communication error. The transition document is expected to repeat it with
// the value abort and the tag PT-101.
_bstr_t ErrorText()
{
    return CreateCommunicationErrorXml(1, _bstr_t(L"PT-101"), _bstr_t(L""), _bstr_t(L""),
                                       _bstr_t(L"x-schema:DTMCommunicationErrorSchema"));
}

class OnlineStateObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CreateComObject<EventFrame>(&frameInterface);
        // Holds no reference of its own. It stays valid because frameInterface keeps the object
        // alive, even when a test puts another container into services.
        frame = static_cast<EventFrame*>(frameInterface.p);
        services.container = frameInterface;
    }
    // Registers the observer at a tracker that last saw previous and moves it to current.
    void Change(DtmState previous, DtmState current, const _bstr_t& text = _bstr_t(L""))
    {
        // Must come before the assignment below, which destroys the former tracker while the
        // observer may still be registered there. On the first call nothing has been initialized
        // yet, so Terminate has to accept that too.
        observer.Terminate();
        tracker = std::make_unique<CStateTracker>(previous);
        // The observer gets plain addresses, so the tracker and the doubles must live until
        // Terminate.
        observer.Initialize(tracker.get(), &services, &status, &ui);
        // Since the tracker starts at previous, this single call produces just the one transition
        // under test, with text travelling along as its possible error document.
        tracker->Notify(current, text);
    }
    // Runs before the members are destroyed. A test may have terminated the observer already, so a
    // second Terminate must do no harm.
    void TearDown() override { observer.Terminate(); }
    // Picks the captured records of one level in their order, so that checks for errors are not
    // disturbed by records of other levels.
    std::vector<LogRecord> Level(LogLevel level)
    {
        std::vector<LogRecord> records;
        for (const LogRecord& record : logger.Records())
            if (record.level == level)
                records.push_back(record);
        return records;
    }

    ScopedCapturingLogger logger;
    CComPtr<IFdtContainer> frameInterface;
    EventFrame* frame = nullptr;
    Status status;
    Services services;
    FakeUIManager ui;
    std::unique_ptr<CStateTracker> tracker;
    // Declared last and therefore destroyed first, while the tracker, the doubles and the logger
    // still exist.
    COnlineStateObserver observer;
};

// One row of the transition table: the version, the two states and the error flag are the input,
// the two lists the exact expected output. An empty list means that nothing may arrive.
struct ChangeCase {
    const char* name;
    LONG version;
    DtmState previous;
    DtmState current;
    bool withError;
    std::vector<std::wstring> frameEvents;
    std::vector<std::wstring> controlTexts;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnlineStateChangeTest : public OnlineStateObserverTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(OnlineStateChangeTest, SendsTheFrameEventAndTheStateText)
{
    const ChangeCase& c = GetParam();
    // Set before Change, because that call both initializes the observer and sends the
    // notification.
    status.version = c.version;
    Change(c.previous, c.current, c.withError ? ErrorText() : _bstr_t(L""));
    EXPECT_EQ(frame->log.events, c.frameEvents);
    EXPECT_EQ(ui.notifications, c.controlTexts);
    EXPECT_TRUE(Level(LOG_LEVEL_ERROR).empty());
}

const std::wstring kOnline = L"1:<DTMInfo state='Online' />";
const std::wstring kCommunicationSet = L"1:<DTMInfo state='CommunicationSet' />";
const std::wstring kGoingOnline = L"1:<DTMInfo state='GoingOnline' />";
const std::wstring kGoingOffline = L"1:<DTMInfo state='GoingOffline' />";
const std::wstring kConfigured = L"1:<DTMInfo state='Configured' />";
// Expected in place of kCommunicationSet when the change to DtmStateCommunicationSet brings an
// error text. The same text on a change to DtmStateOnline still gives kOnline.
const std::wstring kAborted = L"1:<DTMInfo state='Aborted' />";

// With version 0 the frame hears only when its online flag flips: true on GoingOnline to Online,
// false on reaching CommunicationSet from Online or GoingOffline. Going back online from
// GoingOffline sends nothing, as the last flag sent is still true, and neither does an error while
// going online, as true was never sent. With version 1 those steps are sent as transitions too,
// but setting the communication is not. A change to DtmStateZombie reaches neither the frame nor
// the controls.
INSTANTIATE_TEST_SUITE_P(
    Observer, OnlineStateChangeTest,
    ::testing::Values(
        ChangeCase{
            "fdt12_setCommunication", 0, DtmStateConfigured, DtmStateCommunicationSet, false, {}, {kCommunicationSet}},
        ChangeCase{
            "fdt12_releaseCommunication", 0, DtmStateCommunicationSet, DtmStateConfigured, false, {}, {kConfigured}},
        ChangeCase{"fdt12_runningToConfigured", 0, DtmStateRunning, DtmStateConfigured, false, {}, {kConfigured}},
        ChangeCase{
            "fdt12_startGoingOnline", 0, DtmStateCommunicationSet, DtmStateGoingOnline, false, {}, {kGoingOnline}},
        ChangeCase{"fdt12_online",
                   0,
                   DtmStateGoingOnline,
                   DtmStateOnline,
                   false,
                   {L"OnOnlineStateChanged:system-1:true"},
                   {kOnline}},
        ChangeCase{"fdt12_startGoingOffline", 0, DtmStateOnline, DtmStateGoingOffline, false, {}, {kGoingOffline}},
        ChangeCase{"fdt12_offline",
                   0,
                   DtmStateGoingOffline,
                   DtmStateCommunicationSet,
                   false,
                   {L"OnOnlineStateChanged:system-1:false"},
                   {kCommunicationSet}},
        ChangeCase{"fdt12_backOnline", 0, DtmStateGoingOffline, DtmStateOnline, false, {}, {kOnline}},
        ChangeCase{"fdt12_errorWhileOnline",
                   0,
                   DtmStateOnline,
                   DtmStateCommunicationSet,
                   true,
                   {L"OnOnlineStateChanged:system-1:false"},
                   {kAborted}},
        ChangeCase{
            "fdt12_errorWhileGoingOnline", 0, DtmStateGoingOnline, DtmStateCommunicationSet, true, {}, {kAborted}},
        ChangeCase{"fdt12_plainGoingOnlineToCommunicationSet",
                   0,
                   DtmStateGoingOnline,
                   DtmStateCommunicationSet,
                   false,
                   {},
                   {kCommunicationSet}},
        ChangeCase{
            "fdt121_setCommunication", 1, DtmStateConfigured, DtmStateCommunicationSet, false, {}, {kCommunicationSet}},
        ChangeCase{"fdt121_startGoingOnline",
                   1,
                   DtmStateCommunicationSet,
                   DtmStateGoingOnline,
                   false,
                   {L"OnStateChanged:system-1:communicationSet->goingOnline"},
                   {kGoingOnline}},
        ChangeCase{"fdt121_online",
                   1,
                   DtmStateGoingOnline,
                   DtmStateOnline,
                   false,
                   {L"OnStateChanged:system-1:goingOnline->online"},
                   {kOnline}},
        ChangeCase{"fdt121_backOnline",
                   1,
                   DtmStateGoingOffline,
                   DtmStateOnline,
                   false,
                   {L"OnStateChanged:system-1:goingOffline->online"},
                   {kOnline}},
        ChangeCase{"fdt121_errorWhileOnline",
                   1,
                   DtmStateOnline,
                   DtmStateCommunicationSet,
                   true,
                   {L"OnStateChanged:system-1:online->communicationSet+error"},
                   {kAborted}},
        ChangeCase{"fdt121_errorTextIntoOnline",
                   1,
                   DtmStateGoingOnline,
                   DtmStateOnline,
                   true,
                   {L"OnStateChanged:system-1:goingOnline->online+error"},
                   {kOnline}},
        ChangeCase{"fdt121_forcedFromRunning",
                   1,
                   DtmStateRunning,
                   DtmStateOnline,
                   false,
                   {L"OnStateChanged:system-1:->online"},
                   {kOnline}},
        ChangeCase{"unwatchedState", 1, DtmStateOnline, DtmStateZombie, false, {}, {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(OnlineStateObserverTest, TheTransitionDocumentCarriesACopyOfTheCommunicationError)
{
    // Called without Change, so building the document must not depend on an initialized observer.
    // The comparison is by exact text: attribute order, quotes and missing white space all count.
    const std::wstring document =
        observer.MakeTransitionDocument(DtmStateOnline, DtmStateCommunicationSet, ErrorText()).wstr();
    EXPECT_EQ(document, L"<FDT xmlns=\"x-schema:DTMStateSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                        L"<DtmStateTransition><PreviousState fdt:dtmStateMachine=\"online\"/>"
                        L"<CurrentState fdt:dtmStateMachine=\"communicationSet\"/>"
                        L"<fdt:CommunicationError communicationError=\"abort\" tag=\"PT-101\"/>"
                        L"</DtmStateTransition></FDT>");
}

TEST_F(OnlineStateObserverTest, AFrameWithoutTheEventInterfaceGetsNoEventAndNothingIsLogged)
{
    // This container implements neither event interface, so a query for one fails. That counts as
    // a normal frame: the state text goes out and no error is logged.
    CComPtr<IFdtContainer> bare;
    platform::CreateComObject<BareFrame>(&bare);
    services.container = bare;
    for (LONG version : {0, 1}) {
        status.version = version;
        // The fake is shared by both rounds, so without this the second round would find two
        // texts.
        ui.notifications.clear();
        Change(DtmStateGoingOnline, DtmStateOnline);
        EXPECT_EQ(ui.notifications, std::vector<std::wstring>{kOnline}) << version;
    }
    services.container = nullptr; // no frame at all
    Change(DtmStateOnline, DtmStateCommunicationSet);
    // The logger is not cleared in this test, so the check covers both versions as well as the
    // change without a container.
    EXPECT_TRUE(Level(LOG_LEVEL_ERROR).empty());
}

TEST_F(OnlineStateObserverTest, ARefusedEventIsLoggedWithItsResultAndTheControlsStillHearOfTheChange)
{
    frame->log.answer = E_FAIL;
    // The blank and the bracket end the method name: without them the prefix UseIDtmEvents would
    // also match a location in UseIDtmEvents2.
    const struct {
        LONG version;
        const wchar_t* method;
    } cases[] = {{0, L"COnlineStateObserver::UseIDtmEvents ("}, {1, L"COnlineStateObserver::UseIDtmEvents2 ("}};
    for (const auto& c : cases) {
        logger.Clear();
        ui.notifications.clear();
        status.version = c.version;
        Change(DtmStateGoingOnline, DtmStateOnline);
        const std::vector<LogRecord> errors = Level(LOG_LEVEL_ERROR);
        ASSERT_EQ(errors.size(), 1u) << c.version;
        EXPECT_EQ(errors[0].message, L"Failed!");
        // E_FAIL, 0x80004005, written as a signed decimal number.
        EXPECT_EQ(errors[0].details, L"-2147467259");
        EXPECT_EQ(errors[0].source, L"PT-101");
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(errors[0].location.rfind(c.method, 0), 0u) << errors[0].location;
        EXPECT_NE(errors[0].location.find(L"OnlineStateObserver:"), std::wstring::npos) << errors[0].location;
        EXPECT_EQ(ui.notifications, std::vector<std::wstring>{kOnline});
    }
}

TEST_F(OnlineStateObserverTest, AnUnreadableChangeTextIsLoggedAndTheDocumentGoesWithoutTheError)
{
    status.version = 1;
    // The inner element is never closed, so the text cannot be parsed. The controls are still
    // expected to show Aborted, while the frame's document, which needs a readable error element,
    // goes out without one.
    Change(DtmStateOnline, DtmStateCommunicationSet, _bstr_t(L"<FDT><unclosed></FDT>"));
    EXPECT_EQ(frame->log.events, std::vector<std::wstring>{L"OnStateChanged:system-1:online->communicationSet"});
    EXPECT_EQ(ui.notifications, std::vector<std::wstring>{kAborted});
    const std::vector<LogRecord> errors = Level(LOG_LEVEL_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].source, L"PT-101");
    // A well-formed text without an error element: no record, no error element.
    logger.Clear();
    // The frame's log still holds the event of the first change, hence the look at its last entry
    // only.
    Change(DtmStateOnline, DtmStateCommunicationSet, _bstr_t(L"<FDT/>"));
    EXPECT_EQ(frame->log.events.back(), L"OnStateChanged:system-1:online->communicationSet");
    EXPECT_TRUE(Level(LOG_LEVEL_ERROR).empty());
}

TEST_F(OnlineStateObserverTest, AfterTerminateNoChangeReachesTheObserver)
{
    Change(DtmStateGoingOnline, DtmStateOnline);
    ASSERT_EQ(ui.notifications.size(), 1u);
    observer.Terminate();
    // The tracker lives on and keeps changing state. Were the observer still registered, these two
    // changes would raise the state texts from 1 to 3 and the frame events from 1 to 2.
    tracker->Notify(DtmStateCommunicationSet, _bstr_t(L""));
    tracker->Notify(DtmStateConfigured, _bstr_t(L""));
    EXPECT_EQ(ui.notifications.size(), 1u);
    EXPECT_EQ(frame->log.events.size(), 1u);
}

} // namespace
