// The events of the DTM base to the frame application, its scan response, audit trail, explorer
// requests and user dialog, against a frame container that offers or lacks each interface and
// records every call in order.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/base/tests/RecordingFrame.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace Testing;

namespace {

// Handed to the DTM in Environment; it comes back as the first argument of the frame calls that
// identify the DTM.
constexpr const wchar_t* kSystemTag = L"system-1";
constexpr const wchar_t* kTag = L"PT-101"; // the test DTM's tag, the source of every record
// E_FAIL, 0x80004005, as a signed 32-bit decimal number, the form in which a failed call's HRESULT
// appears in a record's details.
constexpr const wchar_t* kEFail = L"-2147467259";

// The FDT schemas of the test frame, against which the audit-trail documents are validated.
void LoadFdtSchemas()
{
    // Without the variable the path is taken relative to the working directory.
    const char* data = std::getenv("ZELK_TEST_DATA");
    const std::wstring folder = data ? std::wstring(data, data + std::strlen(data)) : std::wstring(L".");
    // False when another suite of the binary added them first.
    GetXMLLoader()->AddSchemasFromFolder(_bstr_t(folder + L"/../../../../tools/testframe/schemas"), false);
    ASSERT_TRUE(GetXMLLoader()->GetSchemaCache());
}

// Sets up one DTM with a fake factory, a recording frame and a capturing logger for each test. The
// DTM is initialized but does not know the frame until the test calls Environment, so a test can
// first make the frame refuse an interface, or leave the call out to see the DTM without a
// container.
class DTMBaseEventsTest : public ::testing::Test {
protected:
    // COM is initialized before the schemas are loaded and before any object is created, and the
    // DTM must have passed Initialize and _InitNew before a test can hand it the frame.
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        LoadFdtSchemas();
        frame = new RecordingFrame();
        dtm = std::make_unique<TestDtm>(factory);
        ASSERT_TRUE(dtm->Initialize(nullptr, nullptr));
        ASSERT_EQ(dtm->_InitNew(), S_OK);
    }
    // The reverse of SetUp: the DTM is terminated and destroyed first, then the test's reference
    // to the frame is released, and COM is closed only when both are done.
    void TearDown() override
    {
        dtm->Terminate();
        dtm.reset();
        frame = nullptr;
        CoUninitialize();
    }
    // Hands the frame to the DTM, then clears the calls and records that this caused, so that a
    // test counts only what it raises itself. Refusals are set before this call, failing answers
    // after it. It returns void because the ASSERT macros need that.
    void Environment()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(dtm->_Environment(_bstr_t(kSystemTag), frame, &result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        frame->calls.clear();
        logger.Clear();
    }
    std::vector<LogRecord> Records() { return logger.Records(); }
    // The one record the test expects, checked for the DTM's tag as its source.
    LogRecord OnlyRecord()
    {
        const std::vector<LogRecord> records = logger.Records();
        // EXPECT is used because ASSERT cannot leave a function that returns a value; the check
        // for an empty list below then keeps front() from being called on it.
        EXPECT_EQ(records.size(), 1u);
        if (records.empty())
            return {};
        EXPECT_EQ(records.front().source, kTag);
        return records.front();
    }
    CDTMBaseImpl& Impl() { return *dtm->GetImpl(); }

    // Members are destroyed in reverse order, so the logger and the factory, declared before the
    // DTM, outlive it even when a test ends early.
    ScopedCapturingLogger logger;
    FakeFactory factory;
    CComPtr<RecordingFrame> frame;
    std::unique_ptr<TestDtm> dtm;
};

// One event of IDtmEvents: how the DTM raises it, what the frame receives, and the frame method
// that fails in the second half of the test.
struct EventCase {
    const char* name;
    std::function<void(IDTMNotification&)> raise;
    // The expected beginning of the record's location. The next field is both the key for the
    // frame's prepared answer and the start of the error message, and the last one is the exact
    // call text the frame must record.
    const wchar_t* operation;
    const wchar_t* frameMethod;
    const wchar_t* received;
};

class EventTest : public DTMBaseEventsTest, public ::testing::WithParamInterface<EventCase> {};

// Raises the same event twice. The first time the frame accepts it, and exactly one call and no
// record may result. The second time the frame method answers E_FAIL, and the DTM must still make
// the call once, swallow the failure and write one error record.
TEST_P(EventTest, ReachesTheFrameAndAFailedCallWritesItsRecord)
{
    Environment();
    const EventCase& event = GetParam();
    // Raised through the DTM base, which hands it on to its implementation object.
    event.raise(*dtm);
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{event.received}));
    EXPECT_TRUE(Records().empty());

    // Cleared so that the size check below counts the second call alone.
    frame->calls.clear();
    frame->answers[event.frameMethod] = E_FAIL;
    EXPECT_NO_THROW(event.raise(*dtm));
    EXPECT_EQ(frame->calls.size(), 1u);
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.level, LOG_LEVEL_ERROR);
    EXPECT_EQ(record.message, std::wstring(event.frameMethod) + L" failed!");
    EXPECT_EQ(record.details, kEFail);
    // Finding the text at position 0 makes this a prefix test: for the Error case the location
    // must start with "CDTMBaseImpl::SignalError (DTMBaseImpl:", and whatever follows the colon is
    // left open.
    EXPECT_EQ(record.location.rfind(std::wstring(event.operation) + L" (DTMBaseImpl:", 0), 0u) << record.location;
}

// The flags are recorded as VARIANT_BOOL numbers, so true shows as -1 and false as 0:
// SignalFunctionFinished(L"invoke-7", true) is received as "(invoke-7,-1)". Uploads and downloads
// appear here only as failed ones, because a successful transfer also sends a SaveRequest and
// would break the check for a single call.
INSTANTIATE_TEST_SUITE_P(
    Events, EventTest,
    ::testing::Values(
        EventCase{"ParameterChanged", [](IDTMNotification& n) { n.SignalParameterChanged(); },
                  L"CDTMBaseImpl::SignalParameterChanged", L"OnParameterChanged", L"OnParameterChanged(system-1,)"},
        EventCase{"FunctionChanged", [](IDTMNotification& n) { n.SignalFunctionChanged(); },
                  L"CDTMBaseImpl::SignalFunctionChanged", L"OnFunctionChanged", L"OnFunctionChanged(system-1)"},
        EventCase{"FunctionFinished", [](IDTMNotification& n) { n.SignalFunctionFinished(L"invoke-7", true); },
                  L"CDTMBaseImpl::SignalFunctionFinished", L"OnInvokedFunctionFinished",
                  L"OnInvokedFunctionFinished(invoke-7,-1)"},
        EventCase{"ApplicationClosed", [](IDTMNotification& n) { n.SingalApplicationClosed(L"invoke-8"); },
                  L"CDTMBaseImpl::SingalApplicationClosed", L"OnApplicationClosed", L"OnApplicationClosed(invoke-8)"},
        EventCase{"PreparedToRelease", [](IDTMNotification& n) { n.SignalPreparedToRelease(); },
                  L"CDTMBaseImpl::SignalPreparedToRelease", L"OnPreparedToRelease", L"OnPreparedToRelease(system-1)"},
        EventCase{"Error", [](IDTMNotification& n) { n.SignalError(L"Device busy"); }, L"CDTMBaseImpl::SignalError",
                  L"OnErrorMessage", L"OnErrorMessage(system-1,Device busy)"},
        EventCase{"Online", [](IDTMNotification& n) { n.SignalOnlineStateChanged(true); },
                  L"CDTMBaseImpl::SignalOnlineStateChanged", L"OnOnlineStateChanged",
                  L"OnOnlineStateChanged(system-1,-1)"},
        EventCase{"Offline", [](IDTMNotification& n) { n.SignalOnlineStateChanged(false); },
                  L"CDTMBaseImpl::SignalOnlineStateChanged", L"OnOnlineStateChanged",
                  L"OnOnlineStateChanged(system-1,0)"},
        EventCase{"PreparedToReleaseCommunication",
                  [](IDTMNotification& n) { n.SignalPreparedToReleaseCommunication(); },
                  L"CDTMBaseImpl::SignalPreparedToReleaseCommunication", L"OnPreparedToReleaseCommunication",
                  L"OnPreparedToReleaseCommunication(system-1)"},
        EventCase{"Progress", [](IDTMNotification& n) { n.SignalProgress(L"Upload", 42, true); },
                  L"CDTMBaseImpl::SignalProgress", L"OnProgress", L"OnProgress(system-1,Upload,42,-1)"},
        EventCase{"ProgressHidden", [](IDTMNotification& n) { n.SignalProgress(L"Upload", 100, false); },
                  L"CDTMBaseImpl::SignalProgress", L"OnProgress", L"OnProgress(system-1,Upload,100,0)"},
        EventCase{"FailedUpload", [](IDTMNotification& n) { n.SignalUploadFinished(L"up-1", false); },
                  L"CDTMBaseImpl::SignalUploadFinished", L"OnUploadFinished", L"OnUploadFinished(up-1,0)"},
        EventCase{"FailedDownload", [](IDTMNotification& n) { n.SignalDownloadFinished(L"down-1", false); },
                  L"CDTMBaseImpl::SignalDownloadFinished", L"OnDownloadFinished", L"OnDownloadFinished(down-1,0)"}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// Raises the events with IDtmEvents refused. A missing interface is no error, so neither a call
// nor a record may appear. The save request does not depend on that interface and must still reach
// the frame.
TEST_F(DTMBaseEventsTest, AFrameWithoutTheEventInterfaceGetsNothingAndSavingStillWorks)
{
    frame->Refuse(IID_IDtmEvents);
    Environment();
    CDTMBase& base = *dtm;
    base.SignalParameterChanged();
    base.SignalFunctionChanged();
    base.SignalFunctionFinished(L"i", true);
    base.SingalApplicationClosed(L"i");
    base.SignalPreparedToRelease();
    base.SignalError(L"text");
    base.SignalOnlineStateChanged(true);
    base.SignalPreparedToReleaseCommunication();
    base.SignalProgress(L"t", 1, true);
    base.SignalUploadFinished(L"i", false);
    base.SignalDownloadFinished(L"i", false);
    base.SignalPrint(3, false);
    EXPECT_TRUE(frame->calls.empty());
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(base.SignalSaveRequest());
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{L"SaveRequest(system-1)"}));
}

// Environment is left out on purpose, so the DTM has no container. The signals that answer a bool
// must answer false, and none may write a record.
TEST_F(DTMBaseEventsTest, BeforeTheFrameGaveItsContainerEventsAreDroppedSilently)
{
    // Removes whatever SetUp logged, since Environment does not do it here.
    logger.Clear();
    EXPECT_FALSE(dtm->SignalSaveRequest());
    dtm->SignalProgress(L"t", 1, true);
    dtm->SignalError(L"text");
    EXPECT_FALSE(dtm->SignalAuditTrailTransaction(true));
    dtm->SignalExplorerRequest1(L"a", L"b");
    EXPECT_TRUE(frame->calls.empty());
    EXPECT_TRUE(Records().empty());
}

// Covers three outcomes: accepted, answered with success but not accepted, and failed. Only the
// last has an HRESULT to report, so the details of the refusal are empty and the message differs.
TEST_F(DTMBaseEventsTest, SaveRequestAnswersWhetherTheFrameAccepted)
{
    Environment();
    EXPECT_TRUE(dtm->SignalSaveRequest());
    EXPECT_TRUE(Records().empty());

    frame->acceptSave = VARIANT_FALSE;
    EXPECT_FALSE(dtm->SignalSaveRequest());
    LogRecord record = OnlyRecord();
    EXPECT_EQ(record.message, L"SaveRequest was not accepted!");
    EXPECT_EQ(record.details, L"");
    EXPECT_EQ(record.level, LOG_LEVEL_ERROR);

    // The record of the refusal has to go, because OnlyRecord expects exactly one.
    logger.Clear();
    frame->acceptSave = VARIANT_TRUE;
    frame->answers[L"SaveRequest"] = E_FAIL;
    EXPECT_FALSE(dtm->SignalSaveRequest());
    record = OnlyRecord();
    EXPECT_EQ(record.message, L"SaveRequest failed!");
    EXPECT_EQ(record.details, kEFail);
    // The calls are not cleared between the steps, so this confirms that each of the three
    // requests reached the frame, the refused and the failed one included.
    EXPECT_EQ(frame->calls.size(), 3u);
}

// A refusal with E_UNEXPECTED is not treated like a missing interface. Where the other refusals
// leave the log empty, this one must give one "COM exception" record, still without an exception
// for the caller.
TEST_F(DTMBaseEventsTest, AQueryFailureOtherThanNoInterfaceEndsInTheLadder)
{
    frame->Refuse(IID_IDtmEvents, E_UNEXPECTED);
    Environment();
    EXPECT_NO_THROW(dtm->SignalProgress(L"t", 5, true));
    EXPECT_EQ(OnlyRecord().message, L"COM exception");
    EXPECT_TRUE(frame->calls.empty());
}

// A successful transfer does three things: it clears the modified flag, moves the data set state
// to all data loaded, and publishes the data set. Only then is the event sent. The test runs the
// same checks for upload and download.
TEST_F(DTMBaseEventsTest, ASuccessfulTransferMarksTheDataLoadedAndPublishesBeforeItsEvent)
{
    Environment();
    // The data set can be written only with a device type, and publishing would throw without one.
    SetTestDeviceType(Impl());
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        // Both values are put back to the opposite of the expected result in each pass; otherwise
        // the second pass would find them already right and prove nothing.
        Impl().SetIsModifiedInDevice(true);
        Impl().SetDataSetState(1);
        ASSERT_TRUE(Impl().GetPersistenceManager()->LockDataSet());
        // Locking and the two setters may leave calls and notifications behind, so both lists are
        // emptied just before the signal.
        frame->calls.clear();
        factory.uiManager->notifications.clear();
        if (upload)
            dtm->SignalUploadFinished(L"order-1", true);
        else
            dtm->SignalDownloadFinished(L"order-1", true);
        EXPECT_FALSE(Impl().GetIsModifiedInDevice());
        EXPECT_EQ(Impl().GetDataSetState(), 3);
        // The comparison includes the order: the modified flag is announced before the data set
        // state.
        EXPECT_EQ(factory.uiManager->notifications,
                  (std::vector<std::wstring>{L"1:<DTMInfo modifiedInDevice='0' />",
                                             L"1:<DTMInfo dataSetState='allDataLoaded' />"}));
        // The SaveRequest must come first, so that the frame has been asked to save before it
        // hears that the transfer is finished.
        EXPECT_EQ(frame->calls,
                  (std::vector<std::wstring>{L"SaveRequest(system-1)", upload ? L"OnUploadFinished(order-1,-1)"
                                                                              : L"OnDownloadFinished(order-1,-1)"}));
        // Releases the lock so that the next pass can take it again.
        Impl().GetPersistenceManager()->UnlockDataSet();
    }
}

// The counterpart of the successful transfer: flag and state keep the values set here, the user
// interface hears nothing and no SaveRequest goes out. The event with 0 for false is the only
// call.
TEST_F(DTMBaseEventsTest, AFailedTransferChangesNothingAndOnlySendsItsEvent)
{
    Environment();
    Impl().SetIsModifiedInDevice(true);
    Impl().SetDataSetState(1);
    factory.uiManager->notifications.clear();
    dtm->SignalUploadFinished(L"order-2", false);
    EXPECT_TRUE(Impl().GetIsModifiedInDevice());
    EXPECT_EQ(Impl().GetDataSetState(), 1);
    EXPECT_TRUE(factory.uiManager->notifications.empty());
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{L"OnUploadFinished(order-2,0)"}));
}

// The update and the save must not depend on IDtmEvents. With that interface refused, the state
// still becomes 3 and the SaveRequest is sent; only the event itself is missing.
TEST_F(DTMBaseEventsTest, ASuccessfulTransferWithoutTheEventInterfaceStillUpdatesAndPublishes)
{
    frame->Refuse(IID_IDtmEvents);
    Environment();
    SetTestDeviceType(Impl());
    ASSERT_TRUE(Impl().GetPersistenceManager()->LockDataSet());
    frame->calls.clear();
    dtm->SignalDownloadFinished(L"order-3", true);
    EXPECT_EQ(Impl().GetDataSetState(), 3);
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{L"SaveRequest(system-1)"}));
    Impl().GetPersistenceManager()->UnlockDataSet();
}

// Unlike a failed event call, which is logged and swallowed, an error while publishing is passed
// on to the caller. It ends the signal before the event, so the frame is never told that the
// upload succeeded.
TEST_F(DTMBaseEventsTest, AFailingPublishReachesTheCallerAndNoEventIsSent)
{
    Environment(); // no device type: the data set cannot be written
    ASSERT_TRUE(Impl().GetPersistenceManager()->LockDataSet());
    frame->calls.clear();
    EXPECT_THROW(dtm->SignalUploadFinished(L"order-4", true), CBaseException);
    EXPECT_TRUE(frame->calls.empty());
    Impl().GetPersistenceManager()->UnlockDataSet();
}

TEST_F(DTMBaseEventsTest, PrintSendsTheFunctionCallOfTheFunctionOrNothingWhenItIsNotPrintable)
{
    Environment();
    CFunctionManager& functions = Impl().GetFunctionManager();
    // The two functions differ in the last argument: 3 may be printed, 5 may not.
    functions.AddFunction(3, L"", 2, true);
    functions.AddFunction(5, L"", 2, false);

    dtm->SignalPrint(3, true);
    ASSERT_EQ(frame->calls.size(), 1u);
    const std::wstring& call = frame->calls.front();
    // The document is checked by fragments, because only the function id, the operation phase and
    // the absence of an ApplicationId element matter here.
    EXPECT_EQ(call.rfind(L"OnPrint(system-1,", 0), 0u) << call;
    EXPECT_NE(call.find(L"func:functionId=\"3\""), std::wstring::npos) << call;
    EXPECT_NE(call.find(L"ops:operationPhase=\"notSupported\""), std::wstring::npos) << call;
    EXPECT_EQ(call.find(L"<appId:ApplicationId"), std::wstring::npos) << call;
    EXPECT_TRUE(Records().empty());

    frame->calls.clear();
    // With the check on, a function that is not printable is stopped before the frame is called
    // and gives an error record.
    dtm->SignalPrint(5, true);
    EXPECT_TRUE(frame->calls.empty());
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.level, LOG_LEVEL_ERROR);
    // The expected text is taken from an exception with the number 530, so the test does not
    // depend on the wording of the message.
    EXPECT_EQ(record.message, CBaseException(L"", 530, L"").GetErrorText().wstr());

    logger.Clear();
    frame->answers[L"OnPrint"] = E_FAIL;
    dtm->SignalPrint(5, false); // unchecked, the document is sent
    EXPECT_EQ(frame->calls.size(), 1u);
    EXPECT_EQ(OnlyRecord().message, L"OnPrint failed!");
}

const wchar_t* const kScanDocument = L"<TopologyScan xmlns=\"x-schema:DTMTopologyScanSchema.xml\"/>";
// Compared character for character with what the frame receives, so the tabs and the space before
// the closing bracket count as well.
const wchar_t* const kEmptyScan =
    L"<?xml version='1.0'?>\t\t\t\t\t\t\t\t<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml' "
    L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L">\t\t\t\t\t\t\t\t</TopologyScan>";

struct ScanCase {
    const char* name;
    const wchar_t* response;
    bool scanEvents; // the frame offers IDtmScanEvents
    // The cases use 0 for an FDT 1.2 frame and 1 for an FDT 1.2.1 frame. An empty list in the next
    // field means that the frame must receive nothing.
    LONG fdtVersion;
    std::vector<std::wstring> received;
};

class ScanResponseTest : public DTMBaseEventsTest, public ::testing::WithParamInterface<ScanCase> {};

// The form of the response picks the interface. A TopologyScan document in the FDT namespace goes
// to IDtmEvents even when IDtmScanEvents is offered, and anything else goes to IDtmScanEvents. If
// that interface is missing, an FDT 1.2 frame gets an empty scan through IDtmEvents and an FDT
// 1.2.1 frame gets nothing.
TEST_P(ScanResponseTest, GoesToTheInterfaceOfItsForm)
{
    const ScanCase& scan = GetParam();
    if (!scan.scanEvents)
        frame->Refuse(IID_IDtmScanEvents);
    Environment();
    Impl().SetFdtVersion(scan.fdtVersion);
    logger.Clear();
    dtm->SignalScanResponse(L"scan-1", scan.response);
    EXPECT_EQ(frame->calls, scan.received);
    EXPECT_TRUE(Records().empty()) << "the form decision logs nothing";
}

// The text "<broken" is not well-formed XML. It must be passed on unchanged to IDtmScanEvents, and
// failing to parse it while choosing the interface must not leave a record.
INSTANTIATE_TEST_SUITE_P(
    Forms, ScanResponseTest,
    ::testing::Values(
        ScanCase{"Fdt12FormBesideScanEvents",
                 kScanDocument,
                 true,
                 0,
                 {std::wstring(L"IDtmEvents::OnScanResponse(scan-1,") + kScanDocument + L")"}},
        ScanCase{"NotXmlToScanEvents", L"<broken", true, 0, {L"IDtmScanEvents::OnScanResponse(scan-1,<broken)"}},
        ScanCase{"OtherNamespaceToScanEvents",
                 L"<Scan xmlns=\"urn:other\"/>",
                 true,
                 1,
                 {L"IDtmScanEvents::OnScanResponse(scan-1,<Scan xmlns=\"urn:other\"/>)"}},
        ScanCase{"Fdt12FrameWithoutScanEventsGetsTheEmptyScan",
                 L"<broken",
                 false,
                 0,
                 {std::wstring(L"IDtmEvents::OnScanResponse(scan-1,") + kEmptyScan + L")"}},
        ScanCase{"Fdt121FrameWithoutScanEventsGetsNothing", L"<broken", false, 1, {}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// Both interfaces have a method of the same name, so the prepared answers carry the interface
// name. The first response takes the IDtmEvents path and the second the IDtmScanEvents path, and
// the record must read the same for both.
TEST_F(DTMBaseEventsTest, AFailedScanResponseWritesItsRecordOnEitherInterface)
{
    Environment();
    frame->answers[L"IDtmEvents::OnScanResponse"] = E_FAIL;
    frame->answers[L"IDtmScanEvents::OnScanResponse"] = E_FAIL;
    for (const wchar_t* response : {kScanDocument, L"<broken"}) {
        logger.Clear();
        dtm->SignalScanResponse(L"scan-2", response);
        const LogRecord record = OnlyRecord();
        EXPECT_EQ(record.message, L"OnScanResponse failed!");
        EXPECT_EQ(record.details, kEFail);
    }
}

struct TransactionCase {
    const char* name;
    bool start;
    HRESULT answer;
    // Stays VARIANT_TRUE in the cases with E_FAIL, so their false result can come only from the
    // failed call.
    VARIANT_BOOL accepted;
    bool result;
    const wchar_t* details; // of the one record, or null for none
};

class AuditTrailTransactionTest : public DTMBaseEventsTest, public ::testing::WithParamInterface<TransactionCase> {};

// The start flag selects the frame method, and the DTM answers true only when the call succeeds
// and the frame also accepts. A refusal and a failure share the message and differ in the details.
TEST_P(AuditTrailTransactionTest, AnswersTrueOnlyWhenTheFrameAccepted)
{
    const TransactionCase& transaction = GetParam();
    Environment();
    const wchar_t* method = transaction.start ? L"OnStartTransaction" : L"OnEndTransaction";
    frame->answers[method] = transaction.answer;
    frame->acceptTransaction = transaction.accepted;
    EXPECT_EQ(dtm->SignalAuditTrailTransaction(transaction.start), transaction.result);
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{std::wstring(method) + L"(system-1)"}));
    if (!transaction.details) {
        EXPECT_TRUE(Records().empty());
        return;
    }
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.message, std::wstring(method) + L" failed!");
    EXPECT_EQ(record.details, transaction.details);
}

// A refused transaction has the details "0", the decimal value of S_OK, because the call itself
// succeeded; a failed one has the number of E_FAIL.
INSTANTIATE_TEST_SUITE_P(Answers, AuditTrailTransactionTest,
                         ::testing::Values(TransactionCase{"StartAccepted", true, S_OK, VARIANT_TRUE, true, nullptr},
                                           TransactionCase{"EndAccepted", false, S_OK, VARIANT_TRUE, true, nullptr},
                                           TransactionCase{"StartRefused", true, S_OK, VARIANT_FALSE, false, L"0"},
                                           TransactionCase{"EndRefused", false, S_OK, VARIANT_FALSE, false, L"0"},
                                           TransactionCase{"StartFailed", true, E_FAIL, VARIANT_TRUE, false, kEFail},
                                           TransactionCase{"EndFailed", false, E_FAIL, VARIANT_TRUE, false, kEFail}),
                         [](const ::testing::TestParamInfo<TransactionCase>& info) {
                             return std::string(info.param.name);
                         });

// Without the audit trail interface the transaction answers false and the event is dropped, both
// without a record, just as for the other optional interfaces.
TEST_F(DTMBaseEventsTest, AuditTrailWithoutItsInterfaceAnswersFalseAndSendsNothing)
{
    frame->Refuse(IID_IDtmAuditTrailEvents);
    Environment();
    EXPECT_FALSE(dtm->SignalAuditTrailTransaction(true));
    dtm->SignalAuditTrailEvent(L"<AuditTrail/>");
    EXPECT_TRUE(frame->calls.empty());
    EXPECT_TRUE(Records().empty());
}

// The first document is cut off and fails validation, so it is logged with the text of error 526
// and never sent. The second is valid and is sent once. The frame's E_FAIL leaves no record,
// unlike the failures of the other events.
TEST_F(DTMBaseEventsTest, AnAuditTrailEventIsValidatedFirstAndItsAnswerIgnored)
{
    Environment();
    dtm->SignalAuditTrailEvent(L"<AuditTrail");
    EXPECT_TRUE(frame->calls.empty());
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.message, CBaseException(L"", 526, L"").GetErrorText().wstr());
    EXPECT_NE(record.details.find(L"CDTMBaseImpl::SignalAuditTrailEvent"), std::wstring::npos) << record.details;

    logger.Clear();
    frame->answers[L"OnAuditTrailEvent"] = E_FAIL;
    dtm->SignalAuditTrailEvent(L"<AuditTrail entry=\"1\"/>");
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{L"OnAuditTrailEvent(system-1,<AuditTrail entry=\"1\"/>)"}));
    EXPECT_TRUE(Records().empty());
}

struct ExplorerCase {
    const char* name;
    // A pointer to the interface's member function, so one test body can run each request; the
    // call through it goes to the DTM's own implementation.
    void (IDTMNotification::*request)(const _bstr_t&, const _bstr_t&);
    const wchar_t* method;
};

class ExplorerRequestTest : public DTMBaseEventsTest, public ::testing::WithParamInterface<ExplorerCase> {};

// Sends one request that succeeds and one that fails. In both cases the explorer view must be
// notified with the second argument of the request, and the failure is not logged.
TEST_P(ExplorerRequestTest, GoesToItsMethodAndTellsTheExplorerViewEvenWhenTheCallFails)
{
    Environment();
    const ExplorerCase& explorer = GetParam();
    IDTMNotification& notification = *dtm;
    (notification.*explorer.request)(L"first", L"second");
    frame->answers[explorer.method] = E_FAIL;
    (notification.*explorer.request)(L"one", L"two");
    const std::wstring method = explorer.method;
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{method + L"(first,second)", method + L"(one,two)"}));
    EXPECT_EQ(factory.uiManager->controlNotifications,
              (std::vector<std::wstring>{L"RavelleUI.ExplorerView:3:second", L"RavelleUI.ExplorerView:3:two"}));
    EXPECT_TRUE(Records().empty());
}

// Pairs each signal with the frame method of the same number, so a mix-up between the requests
// shows in the recorded calls.
INSTANTIATE_TEST_SUITE_P(
    Requests, ExplorerRequestTest,
    ::testing::Values(ExplorerCase{"First", &IDTMNotification::SignalExplorerRequest1, L"ExplorerRequest1"},
                      ExplorerCase{"Fourth", &IDTMNotification::SignalExplorerRequest4, L"ExplorerRequest4"},
                      ExplorerCase{"Third", &IDTMNotification::SignalExplorerRequest3, L"ExplorerRequest3"}),
    [](const ::testing::TestParamInfo<ExplorerCase>& info) { return std::string(info.param.name); });

// A missing explorer interface differs from a failing call: here the explorer view is not notified
// either, and nothing is logged.
TEST_F(DTMBaseEventsTest, AnExplorerRequestWithoutTheExplorerIsDroppedWithItsNotification)
{
    frame->Refuse(IID_IExplorerContainer);
    Environment();
    dtm->SignalExplorerRequest4(L"a", L"b");
    EXPECT_TRUE(frame->calls.empty());
    EXPECT_TRUE(factory.uiManager->controlNotifications.empty());
    EXPECT_TRUE(Records().empty());
}

// The frame's answer is returned unchanged. When the call fails, the answer must be emptied and
// one record written, as a warning and without the HRESULT in its details.
TEST_F(DTMBaseEventsTest, UserDialogReturnsTheFramesAnswerOrWarns)
{
    Environment();
    frame->dialogAnswer = L"<FDT resultMessage=\"buttonOk\"/>";
    _bstr_t answer;
    dtm->UserDialog(answer, L"<UserMessage/>");
    EXPECT_EQ(answer.wstr(), L"<FDT resultMessage=\"buttonOk\"/>");
    EXPECT_EQ(frame->calls, (std::vector<std::wstring>{L"UserDialog(system-1,<UserMessage/>)"}));
    EXPECT_TRUE(Records().empty());

    frame->answers[L"UserDialog"] = E_FAIL;
    // The variable still holds the first answer, so the empty text afterwards proves that the
    // failed call resets it.
    dtm->UserDialog(answer, L"<UserMessage/>");
    EXPECT_EQ(answer.wstr(), L"");
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.level, LOG_LEVEL_WARNING);
    EXPECT_EQ(record.message, L"UserDialog failed!");
    EXPECT_EQ(record.details, L"");
}

TEST_F(DTMBaseEventsTest, UserDialogWithoutTheDialogServiceWarns)
{
    frame->Refuse(IID_IFdtDialog);
    Environment();
    // Starts with a text, so that the test notices if the missing service leaves the caller's old
    // value in place.
    _bstr_t answer(L"stale");
    dtm->UserDialog(answer, L"<UserMessage/>");
    EXPECT_EQ(answer.wstr(), L"");
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.level, LOG_LEVEL_WARNING);
    EXPECT_EQ(record.message, L"UserDialog failed!");
}

// The version extender can forbid a dialog depending on the DTM's state. The frame must then not
// be called at all, the answer stays empty, and the record is an error rather than the warning of
// a failed dialog.
TEST_F(DTMBaseEventsTest, UserDialogRefusedByTheFramesVersionDoesNotCallTheFrame)
{
    Environment();
    Impl().SetFdtVersion(1);
    // A state in which an FDT 1.2.1 frame takes no dialog.
    std::shared_ptr<CFdtVersionExtenderBase> extender = Impl().GetVersionExtender();
    // Only a starting value; the assertion after the loop ends the test if no state was found to
    // replace it.
    DtmState refused = DtmStateUp;
    // Puts the DTM into one state after another and stops at the first that refuses the dialog, so
    // the DTM is still in that state when the dialog is requested.
    for (LONG state = 0; state < DtmStateCount; ++state) {
        Impl().SetState(static_cast<DtmState>(state), true, L"");
        if (!extender->IsConditionAllowed(FdtConditionDialog)) {
            refused = static_cast<DtmState>(state);
            break;
        }
    }
    ASSERT_FALSE(extender->IsConditionAllowed(FdtConditionDialog)) << "no state refuses the dialog";
    // Drops anything the state changes may have logged, so that only the record of the refused
    // dialog is counted.
    logger.Clear();
    _bstr_t answer;
    dtm->UserDialog(answer, L"<UserMessage/>");
    EXPECT_EQ(answer.wstr(), L"");
    EXPECT_TRUE(frame->calls.empty());
    const LogRecord record = OnlyRecord();
    EXPECT_EQ(record.level, LOG_LEVEL_ERROR);
    // The details name the refused interface and the state at that moment, so the expected text is
    // built from the state the loop found.
    EXPECT_EQ(record.details, L"IFdtDialog [State:" + CDTMStateMachine::GetStateName(refused).wstr() + L"]");
}

} // namespace
