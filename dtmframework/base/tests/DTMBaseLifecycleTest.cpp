// The start and end of the DTM base: the order of the initialisation steps, a failing step that
// leaves nothing started, the counts and warnings of the termination, the registration of the
// satellite server from the allowed folders and the lookup of the channels.
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/fdt/tests/NotImplementedDtm.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Registry.h"
#include "tools/testframe/FrameInstallation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace Testing;
using testframe::CFrameInstallation;
using testframe::InstallOptions;

namespace {

// What the doubles saw, in order.
struct StepLog {
    // Entries start with "ui", "channels" or "notify" and are appended when a double is called, so
    // comparing the whole vector checks the order of the calls as well as their content.
    std::vector<std::wstring> steps;
    // Names the step that is to fail, "ui" or "channels"; an empty string lets both doubles work
    // normally.
    std::wstring throwIn;
    int uiTerminated = 0;
};

// Stands in for the UI manager of the base. It writes into a log owned by the test, which
// therefore has to outlive the manager.
class RecordingUIManager : public CUIManager {
public:
    RecordingUIManager(StepLog& log, std::function<std::wstring()> snapshot) : log_(log), snapshot_(std::move(snapshot))
    {
    }
    void Initialize(IContainerServices*, IDTMNotification*, CPersistenceManager*) override
    {
        // The step is logged before the throw, so a failing start still shows up in the expected
        // steps.
        log_.steps.push_back(L"ui " + snapshot_());
        // A plain std::runtime_error is neither a _com_error nor a CBaseException, so this drives
        // the general handling, which the notificationThread case expects to be logged as "C++
        // Exception".
        if (log_.throwIn == L"ui")
            throw std::runtime_error("CWorkerQueue: Thread creation failed!");
    }
    void Terminate() override { ++log_.uiTerminated; }
    void NotifyAll(LONG code, const _bstr_t& text) override
    {
        log_.steps.push_back(L"notify " + std::to_wstring(code) + L" " + text.wstr());
    }

private:
    StepLog& log_;
    std::function<std::wstring()> snapshot_;
};

// Gives the base its recording UI manager. The manager reaches back into this factory for its
// snapshot, so the factory has to live at least as long as the managers it made.
class RecordingFactory : public IDTMBaseFactory {
public:
    explicit RecordingFactory(StepLog& log) : log_(log) {}
    std::unique_ptr<CUIManager> CreateUIManager() override
    {
        // The lambda captures the factory and not the function itself, so snapshot is read when
        // the UI manager is initialised and may be assigned after the factory was built. Without a
        // snapshot the logged step is just "ui ".
        return std::make_unique<RecordingUIManager>(log_, [this] { return snapshot ? snapshot() : std::wstring(); });
    }
    std::unique_ptr<IMessageDecoupler> CreateMessageDecoupler(IDecoupledMessages*) override { return nullptr; }
    std::function<std::wstring()> snapshot;

private:
    StepLog& log_;
};

// The test's own channel collection, which tells when it is released.
class Collection : public platform::ComObject<IChannelCollection> {
public:
    // The destructor writes through this pointer, so the flag has to outlive the last reference to
    // the collection.
    explicit Collection(bool* released) : released_(released) {}
    ~Collection() override { *released_ = true; }
    HRESULT Item(VARIANT, IFdtChannel** item) override
    {
        *item = nullptr;
        return E_INVALIDARG;
    }

private:
    bool* released_;
};

// A device DTM whose channel collection comes from the satellite server (real) or from the test.
class LifecycleDtm : public TestDtm {
public:
    LifecycleDtm(IDTMBaseFactory& factory, StepLog& log) : TestDtm(factory), log_(log) {}
    // Logs the call and then either hands out the test's own collection or goes on to the real
    // implementation of CDTMBase.
    CComPtr<IChannelCollection> OnCreateChannelCollection() override
    {
        log_.steps.push_back(L"channels " + (snapshot ? snapshot() : std::wstring()));
        // The "channels" failure is not thrown here. The real implementation is called while no
        // satellite server is registered, and its own object creation then fails, so the test sees
        // the genuine error path.
        if (log_.throwIn == L"channels" || useSatellite)
            return CDTMBase::OnCreateChannelCollection();
        CComPtr<IChannelCollection> collection;
        // The address of the flag goes to the constructor of Collection, which lets a test see
        // when the last reference was given up.
        platform::CreateComObject<Collection>(&collection, &collectionReleased);
        return collection;
    }
    bool useSatellite = false;
    bool collectionReleased = false;
    std::function<std::wstring()> snapshot;

private:
    StepLog& log_;
};

// Which of the later steps had run when a double was called.
std::wstring Snapshot(CDTMBase& dtm)
{
    // The doubles can be asked before a base exists or after one was dropped, and a null base must
    // not be dereferenced below.
    CDTMBaseImpl* impl = dtm.GetImpl();
    if (!impl)
        return L"[no base]";
    // Each digit is a probe of the moment of the call: whether the function document is loaded,
    // whether an extender is chosen and whether a channel dictionary can be created. "[functions
    // 1, extender 0, dictionary 1]" means that the extender is still to come. The dictionary
    // created for the probe is a temporary and is released again at once.
    return std::wstring(L"[functions ") + (impl->GetFunctionManager().GetDocument() ? L"1" : L"0") + L", extender " +
           (impl->GetVersionExtender() ? L"1" : L"0") + L", dictionary " +
           (CDTMBaseImpl::CreateChannelDictionary() ? L"1" : L"0") + L"]";
}

std::vector<LogRecord> Level(const CCapturingLogger& logger, LogLevel level)
{
    std::vector<LogRecord> records;
    for (const LogRecord& record : logger.Records())
        if (record.level == level)
            records.push_back(record);
    return records;
}

// Compares the whole message, so a record that merely contains the text is not counted.
std::size_t Count(const CCapturingLogger& logger, const std::wstring& message)
{
    std::size_t count = 0;
    for (const LogRecord& record : logger.Records())
        count += record.message == message ? 1 : 0;
    return count;
}

// Reads in binary mode so that a library is copied byte for byte. A file that cannot be opened
// gives an empty string and no error.
std::string FileContent(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

const wchar_t* const kImbalance = L"Imbalance between Initialize and Terminate detected!";
const wchar_t* const kSystemTagImbalance = L"Imbalance between GetDTMForSystemTag and ReleaseDTMForSystemTag detected!";

// Shared set-up of the lifecycle tests: COM, a registry without the satellite server, recording
// doubles and, on request, an installation on disk. A test calls Install first if it needs a
// module, then MakeDtm, then Initialize.
class DTMBaseLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The satellite server is found only through an installation's registry.
        setenv(platform::kRegistryFileVariable, "/nonexistent/lifecycle-registry", 1);
        // The count belongs to the process and not to one base, so the tests compare with this
        // starting value.
        initialCount = CDTMBaseImpl::GetInitializationCount();
    }
    // The order matters: the DTM goes while the module it was given is still loaded, the library
    // is unloaded before its installation is given up, and COM is closed last because the objects
    // released before depend on it.
    void TearDown() override
    {
        dtm.reset();
        if (module)
            FreeLibrary(module);
        installation.reset();
        CoFreeUnusedLibraries();
        unsetenv(platform::kRegistryFileVariable);
        CoUninitialize();
    }

    // An installation whose DTM folder holds a library that stands for the DTM (the module
    // handle the base gets) and, as asked, the satellite server or a stand-in of it.
    void Install(bool registered, const std::filesystem::path& satellite)
    {
        InstallOptions options;
        options.outsideClasses = registered;
        // Without the default files, what lies beside the DTM is exactly what is listed here, so a
        // test decides whether a satellite server can be found.
        options.defaultFiles = false;
        options.besideDtm = {CFrameInstallation::EventsProxyLibrary()};
        // The satellite server is copied as it is; a stand-in takes its file name.
        if (satellite == CFrameInstallation::SatelliteLibrary())
            options.besideDtm.push_back(satellite);
        else if (!satellite.empty())
            options.files[L"libCORVANTSatellite_01.so"] = FileContent(satellite);
        installation = std::make_unique<CFrameInstallation>(options);
        const std::filesystem::path stand =
            installation->DtmFolder() / CFrameInstallation::EventsProxyLibrary().filename();
        // The copy inside the installation is loaded, not the original library. The module's path
        // then leads to the DTM folder, which is where the registration looks for the satellite
        // server.
        module = LoadLibraryW(platform::FromSystemPath(stand.string()).c_str());
        ASSERT_NE(module, nullptr);
    }
    // The snapshots are set after construction because they look into the DTM. The factory gets
    // the same function, so "channels" and "ui" steps report the same three probes.
    void MakeDtm()
    {
        dtm = std::make_unique<LifecycleDtm>(factory, log);
        dtm->snapshot = [this] { return Snapshot(*dtm); };
        factory.snapshot = dtm->snapshot;
    }

    ScopedCapturingLogger logger;
    StepLog log;
    // Initialised from log, so log has to stay declared before it.
    RecordingFactory factory{log};
    std::unique_ptr<LifecycleDtm> dtm;
    std::unique_ptr<CFrameInstallation> installation;
    HMODULE module = nullptr;
    LONG initialCount = 0;
};

// Reads the order from the two snapshots. At "channels" the dictionary is already 1, so the
// registration came first; functions turns from 0 to 1 between "channels" and "ui", so the
// functions start in between; the extender is 0 in both and set afterwards, so it comes last.
TEST_F(DTMBaseLifecycleTest, InitializeRegistersTheSatelliteThenCreatesTheChannelsThenStartsTheCollaborators)
{
    Install(false, CFrameInstallation::SatelliteLibrary());
    MakeDtm();
    ASSERT_TRUE(dtm->Initialize(module));
    EXPECT_EQ(log.steps, (std::vector<std::wstring>{L"channels [functions 0, extender 0, dictionary 1]",
                                                    L"ui [functions 1, extender 0, dictionary 1]"}));
    EXPECT_EQ(dtm->GetImpl()->GetFdtVersion(), 0) << "the FDT 1.2 extender is selected last";
    ASSERT_NE(dtm->GetImpl()->GetVersionExtender(), nullptr);
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), initialCount + 1);
    // The online state observer is registered: a change into Configured reaches the controls.
    dtm->GetImpl()->SetState(DtmStateConfigured, true, _bstr_t(L""));
    EXPECT_EQ(log.steps.back(), L"notify 1 <DTMInfo state='Configured' />");
    dtm->Terminate();
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), initialCount);
    EXPECT_EQ(Count(logger, kImbalance), 0u);
}

// One row for each step that can fail, with the trace the doubles must have left by then.
struct FailingStepCase {
    const char* name;
    const wchar_t* throwIn;          // the double that fails, or empty
    bool module;                     // a DTM module without the satellite server beside it
    std::vector<std::wstring> steps; // what the doubles saw
    const wchar_t* error;            // the message of the logged failure
};

// GoogleTest finds this overload by argument lookup and prints the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const FailingStepCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailingStepTest : public DTMBaseLifecycleTest, public ::testing::WithParamInterface<FailingStepCase> {};

// Whichever step fails, Initialize has to return false, drop the base and leave the process-wide
// count alone, so that a following Terminate has nothing to undo and does not warn.
TEST_P(FailingStepTest, InitializeFailsWithNothingStartedAndTheCountUnchanged)
{
    const FailingStepCase& c = GetParam();
    // Without an installation the module stays null, which skips the registration and lets the
    // start get as far as the channels.
    if (c.module)
        Install(false, {});
    MakeDtm();
    log.throwIn = c.throwIn;
    EXPECT_FALSE(dtm->Initialize(module));
    EXPECT_EQ(dtm->GetImpl(), nullptr) << "no half-initialised base is kept";
    EXPECT_EQ(log.steps, c.steps);
    EXPECT_EQ(log.uiTerminated, 0) << "the notification thread never ran";
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), initialCount);
    // The other two cases never create the test's collection: one fails before the channels are
    // asked for, the other takes the real implementation.
    if (std::wstring(c.throwIn) == L"ui") {
        EXPECT_TRUE(dtm->collectionReleased) << "the channel collection is given back";
    }
    const std::vector<LogRecord> errors = Level(logger, LOG_LEVEL_ERROR);
    ASSERT_FALSE(errors.empty());
    // The last error is compared, because a failing step may log details of its own before
    // Initialize reports the failure.
    EXPECT_EQ(errors.back().message, c.error);
    // Nothing is left to end: no imbalance either.
    dtm->Terminate();
    EXPECT_EQ(Count(logger, kImbalance), 0u);
}

// The cases fail progressively later. The first has a module but no satellite server and stops
// before any double is called; the second reaches the channels with dictionary 0; the third gets
// past the functions, as "functions 1" shows, and breaks in the UI manager.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, FailingStepTest,
    ::testing::Values(FailingStepCase{"satelliteNotRegistrable", L"", true, {}, L"Failed to create a COM object"},
                      FailingStepCase{"channelDictionaryMissing",
                                      L"channels",
                                      false,
                                      {L"channels [functions 0, extender 0, dictionary 0]"},
                                      L"Failed to create a COM object"},
                      FailingStepCase{"notificationThread",
                                      L"ui",
                                      false,
                                      {L"channels [functions 0, extender 0, dictionary 0]",
                                       L"ui [functions 1, extender 0, dictionary 0]"},
                                      L"C++ Exception"}),
    [](const ::testing::TestParamInfo<FailingStepCase>& info) { return std::string(info.param.name); });

// A frame with a topology that hands out one DTM per system tag.
class OtherDtm : public NotImplementedDtm<platform::ComObject<IDtm>> {
public:
};

// Implements the container and the topology in one object, so a base that is given the container
// can also reach the topology calls.
class TopologyFrame : public platform::ComObject<IFdtContainer, IFdtTopology> {
public:
    HRESULT SaveRequest(BSTR, VARIANT_BOOL*) override { return S_OK; }
    HRESULT GetXMLSchemaPath(BSTR, BSTR* path) override
    {
        *path = SysAllocString(L"");
        return S_OK;
    }
    HRESULT LockDataSet(BSTR, VARIANT_BOOL*) override { return S_OK; }
    HRESULT UnlockDataSet(BSTR, VARIANT_BOOL*) override { return S_OK; }
    HRESULT GetDtmForSystemTag(BSTR, IDtm** dtm) override
    {
        // The tag is ignored and each call makes a new DTM, whose reference passes to the caller.
        platform::CreateComObject<OtherDtm>(dtm);
        return S_OK;
    }
    HRESULT GetChildNodes(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateChild(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT DeleteChild(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseDtmForSystemTag(BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return S_OK;
    }
};

class Channel : public platform::ComObject<IFdtChannel> {
public:
    HRESULT GetChannelPath(BSTR* path) override
    {
        *path = SysAllocString(L"Channel1");
        return S_OK;
    }
    HRESULT GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

// Keeps the new state of each change and drops the previous one and the text; an empty list
// therefore proves that no change was reported.
class StateLog : public IStateObserver {
public:
    void OnStateChanged(DtmState, DtmState current, const _bstr_t&) override { states.push_back(current); }
    std::vector<DtmState> states;
};

// A started base whose frame has a topology.
class DTMBaseWithFrameTest : public DTMBaseLifecycleTest {
protected:
    // Starts with a null module, so no satellite server is needed, and sets the frame afterwards.
    // The returned reference belongs to the DTM.
    CDTMBaseImpl& StartWithFrame()
    {
        MakeDtm();
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(dtm->Initialize(nullptr));
        platform::CreateComObject<TopologyFrame>(&frame);
        dtm->GetImpl()->SetContainer(frame);
        return *dtm->GetImpl();
    }
    CComPtr<IFdtContainer> frame;
};

TEST_F(DTMBaseWithFrameTest, TerminateEndsTheObserversTheFrameAndTheChannelsAndGivesTheCountBack)
{
    CDTMBaseImpl& impl = StartWithFrame();
    StateLog observer;
    // A second observer beside the base's own one, to show that Terminate drops foreign
    // registrations too.
    impl.GetStateMachine().GetStateTracker()->RegisterTrigger(DtmStateConfigured, &observer);
    ASSERT_NE(impl.GetChannelCollection(), nullptr);
    // Clears the traces of the start, so the first record and any step found below stem from
    // Terminate or from what follows it.
    logger.Clear();
    log.steps.clear();

    impl.Terminate();
    const std::vector<LogRecord> records = logger.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].level, LOG_LEVEL_LIBRARY_TRACE);
    EXPECT_EQ(records[0].source, L"PT-101");
    // rfind with position 0 tests for a prefix; the rest of the location after the colon is left
    // open, so moving code in that source does not break the test.
    EXPECT_EQ(records[0].location.rfind(L"CDTMBaseImpl::Terminate (DTMBaseImpl:", 0), 0u) << records[0].location;
    EXPECT_TRUE(Level(logger, LOG_LEVEL_WARNING).empty());
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), initialCount);
    EXPECT_TRUE(dtm->collectionReleased);
    EXPECT_EQ(impl.GetChannelCollection(), nullptr);
    EXPECT_EQ(impl.GetFdtContainer(), nullptr) << "the frame is no longer reachable";
    // Neither the online state observer nor any other observer hears of a later change.
    impl.SetState(DtmStateConfigured, true, _bstr_t(L""));
    EXPECT_TRUE(observer.states.empty());
    EXPECT_TRUE(log.steps.empty());
    // With the collection gone the lookup fails with a _com_error for the null pointer, not with
    // the CBaseException 582 of an unknown name.
    try {
        impl.FindChannelByName(_bstr_t(L"Channel1"));
        ADD_FAILURE() << "no channel collection";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    // A second Terminate of the same base is an imbalance and gives nothing back.
    impl.Terminate();
    EXPECT_EQ(Count(logger, kImbalance), 1u);
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), initialCount);
}

TEST_F(DTMBaseLifecycleTest, OnlyTheLastBaseReleasesTheSchemaCacheAndTheLanguageTexts)
{
    // The counts below are absolute, 2, then 1, then 0, and the shared caches go only at 0. A base
    // left running by an earlier test would spoil both, hence the stop here.
    ASSERT_EQ(initialCount, 0) << "every other test ends its bases";
    // Fills the schema cache, and the text below fills the language support; without content their
    // release could not be observed.
    GetXMLLoader()->AddSchemasFromFolder(_bstr_t(CFrameInstallation::DataFolder().wstring() + L"/schemas"), false);
    ASSERT_NE(GetXMLLoader()->GetSchemaCache(), nullptr);
    GetLanguageSupport().AddText(_bstr_t(L"LIFECYCLE_TEXT"), _bstr_t(L"kept"));
    MakeDtm();
    StepLog otherLog;
    RecordingFactory otherFactory(otherLog);
    LifecycleDtm other(otherFactory, otherLog);
    ASSERT_TRUE(dtm->Initialize(nullptr));
    ASSERT_TRUE(other.Initialize(nullptr));
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), 2);

    // The count falls from 2 to 1, so the other base still needs the shared schemas and texts, and
    // both must survive.
    dtm->Terminate();
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), 1);
    EXPECT_NE(GetXMLLoader()->GetSchemaCache(), nullptr);
    EXPECT_TRUE(GetLanguageSupport().HasText(_bstr_t(L"LIFECYCLE_TEXT")));

    // The count falls from 1 to 0, and this last Terminate clears what the bases shared.
    other.Terminate();
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), 0);
    EXPECT_EQ(GetXMLLoader()->GetSchemaCache(), nullptr);
    EXPECT_FALSE(GetLanguageSupport().HasText(_bstr_t(L"LIFECYCLE_TEXT")));
    EXPECT_EQ(Count(logger, kImbalance), 0u);
}

TEST_F(DTMBaseLifecycleTest, TerminateWithoutInitializeWarnsAndTakesNoOtherBasesCount)
{
    MakeDtm();
    ASSERT_TRUE(dtm->Initialize(nullptr)); // another base of the process
    // Constructed but never initialised, so its Terminate has no count of its own to give back.
    // The running base keeps the count at initialCount + 1, where a wrong decrement would show.
    CDTMBaseImpl never(factory);
    never.Terminate();
    const std::vector<LogRecord> warnings = Level(logger, LOG_LEVEL_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, kImbalance);
    EXPECT_EQ(warnings[0].details, L"");
    EXPECT_EQ(warnings[0].location.rfind(L"CDTMBaseImpl::Terminate (", 0), 0u) << warnings[0].location;
    EXPECT_EQ(CDTMBaseImpl::GetInitializationCount(), initialCount + 1);
}

// The number of obtained DTMs is kept for the process, so a base that obtained none still warns
// when it ends while another has one outstanding.
TEST_F(DTMBaseWithFrameTest, ADtmObtainedBySystemTagAndNotGivenBackIsReportedAtEveryTerminate)
{
    CDTMBaseImpl& impl = StartWithFrame();
    CComPtr<IDtm> obtained;
    impl.GetDTMForSystemTag(obtained, _bstr_t(L"child-1"));
    ASSERT_NE(obtained, nullptr);
    ASSERT_EQ(CDTMBaseImpl::GetObtainedDTMCount(), 1);

    StepLog otherLog;
    RecordingFactory otherFactory(otherLog);
    LifecycleDtm other(otherFactory, otherLog);
    ASSERT_TRUE(other.Initialize(nullptr));
    other.Terminate();
    EXPECT_EQ(Count(logger, kSystemTagImbalance), 1u);
    EXPECT_EQ(CDTMBaseImpl::GetObtainedDTMCount(), 1) << "the count is only read";

    // Brings the number of obtained DTMs back to 0, so the Terminate below adds no warning and the
    // total stays at the one from the other base.
    EXPECT_TRUE(impl.ReleaseDTMForSystemTag(_bstr_t(L"child-1")));
    dtm->Terminate();
    EXPECT_EQ(Count(logger, kSystemTagImbalance), 1u);
    EXPECT_EQ(Count(logger, kImbalance), 0u);
}

// The satellite server's registration.

TEST_F(DTMBaseLifecycleTest, ARegisteredSatelliteIsNotRegisteredAgain)
{
    Install(true, CFrameInstallation::SatelliteLibrary());
    CDTMBaseImpl impl(factory);
    // Drops records written before the call under test, so the empty log checked below speaks for
    // SelfRegistration alone.
    logger.Clear();
    EXPECT_NO_THROW(impl.SelfRegistration(module));
    EXPECT_TRUE(logger.Records().empty());
    EXPECT_NE(CDTMBaseImpl::CreateChannelDictionary(), nullptr);
}

TEST_F(DTMBaseLifecycleTest, ASatelliteBesideTheDtmIsRegisteredFromThereAndTheChannelsAreFound)
{
    Install(false, CFrameInstallation::SatelliteLibrary());
    // Makes sure that the dictionary is not available beforehand; otherwise the test could pass
    // without any registration.
    ASSERT_EQ(CDTMBaseImpl::CreateChannelDictionary(), nullptr);
    MakeDtm();
    // Takes the real channel collection, which depends on the satellite server registered during
    // Initialize.
    dtm->useSatellite = true;
    ASSERT_TRUE(dtm->Initialize(module));
    EXPECT_TRUE(Level(logger, LOG_LEVEL_ERROR).empty());
    CDTMBaseImpl& impl = *dtm->GetImpl();
    ASSERT_NE(impl.GetChannelCollection(), nullptr);

    CComPtr<IFdtChannel> channel;
    platform::CreateComObject<Channel>(&channel);
    impl.AddChannel(_bstr_t(L"Channel1"), channel);
    // Compares the raw pointers: the very object that was added has to come back, not merely one
    // with the same path.
    EXPECT_EQ(impl.FindChannelByName(_bstr_t(L"Channel1")).p, channel.p);
    try {
        impl.FindChannelByName(_bstr_t(L"Channel2"));
        ADD_FAILURE() << "no such channel";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 582);
        EXPECT_EQ(error.GetMessage(), _bstr_t(L""));
    }
    try {
        // A default _bstr_t holds a null string; it has to end in the same error 582 as an unknown
        // name and not in a crash.
        impl.FindChannelByName(_bstr_t());
        ADD_FAILURE() << "a null name names no channel";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 582);
    }
}

TEST_F(DTMBaseLifecycleTest, ANullModuleSkipsTheRegistration)
{
    CDTMBaseImpl impl(factory);
    EXPECT_NO_THROW(impl.SelfRegistration(nullptr));
    EXPECT_TRUE(logger.Records().empty());
}

struct BrokenSatelliteCase {
    const char* name;
    const char* library;   // the file copied beside the DTM as the satellite server; null: none
    const wchar_t* logged; // the message of the record on the way, or null for none
};

void PrintTo(const BrokenSatelliteCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenSatelliteTest : public DTMBaseLifecycleTest, public ::testing::WithParamInterface<BrokenSatelliteCase> {};

// Whatever is wrong with the satellite server, the caller sees the same CBaseException with code
// 534; the cases differ in whether an error record with details was written on the way.
TEST_P(BrokenSatelliteTest, TheRegistrationFailsWith534)
{
    const BrokenSatelliteCase& c = GetParam();
    // A null library becomes an empty path, for which Install puts no satellite server beside the
    // DTM.
    Install(false, c.library ? std::filesystem::path(c.library) : std::filesystem::path());
    CDTMBaseImpl impl(factory);
    logger.Clear();
    try {
        impl.SelfRegistration(module);
        ADD_FAILURE() << "the registration must fail";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 534);
        EXPECT_EQ(error.GetMessage(), _bstr_t(L""));
    }
    const std::vector<LogRecord> errors = Level(logger, LOG_LEVEL_ERROR);
    // A case without an expected text demands that no error was logged at all, and then ends
    // before the checks of the record.
    if (!c.logged) {
        EXPECT_TRUE(errors.empty());
        return;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].details, c.logged);
    EXPECT_EQ(errors[0].source, L"_tag_not_available");
}

// Plain text in place of a binary, so the file is found under the right name but cannot be loaded.
const std::string kNotALibrary = "not a shared library";

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, BrokenSatelliteTest,
    ::testing::Values(
        BrokenSatelliteCase{"missing", nullptr,
                            L"CORVANTSatellite_01.dll is neither in the platform's library folder nor in the DTM's "
                            L"folder"},
        BrokenSatelliteCase{"registrationFails", ZELK_FAILING_SATELLITE, nullptr},
        BrokenSatelliteCase{"noRegistrationEntry", ZELK_NOENTRY_SATELLITE, nullptr}),
    [](const ::testing::TestParamInfo<BrokenSatelliteCase>& info) { return std::string(info.param.name); });

TEST_F(DTMBaseLifecycleTest, ASatelliteOutsideTheAllowedFoldersIsNeverLoaded)
{
    Install(false, {});
    // The server sits in the current folder and in a folder beside the DTM's, not in it.
    const std::filesystem::path elsewhere = installation->Folder() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // This copy has the right name in the wrong folder; the next one lies in the right folder
    // under the wrong name. Neither may be accepted.
    std::filesystem::copy_file(CFrameInstallation::SatelliteLibrary(), elsewhere / "libCORVANTSatellite_01.so");
    std::filesystem::copy_file(CFrameInstallation::SatelliteLibrary(),
                               installation->DtmFolder() / "libCORVANTSatellite_01.so.bak");
    const std::filesystem::path previous = std::filesystem::current_path();
    // Makes the wrong folder the current one, so a search that also tried the current folder would
    // find the server and the test would notice.
    std::filesystem::current_path(elsewhere);
    CDTMBaseImpl impl(factory);
    EXPECT_THROW(impl.SelfRegistration(module), CBaseException);
    // The current folder belongs to the whole process and lies inside the installation, so it is
    // put back before the fixture gives the installation up. EXPECT_THROW does not leave the test
    // on failure, so this line is still reached.
    std::filesystem::current_path(previous);
    EXPECT_EQ(CDTMBaseImpl::CreateChannelDictionary(), nullptr);
}

TEST_F(DTMBaseLifecycleTest, AFileThatIsNoLibraryFailsTheRegistration)
{
    // Builds the installation by hand because Install copies the content of an existing file,
    // while this case needs content made up on the spot.
    InstallOptions options;
    options.outsideClasses = false;
    options.defaultFiles = false;
    options.besideDtm = {CFrameInstallation::EventsProxyLibrary()};
    options.files[L"libCORVANTSatellite_01.so"] = kNotALibrary;
    installation = std::make_unique<CFrameInstallation>(options);
    const std::filesystem::path stand = installation->DtmFolder() / CFrameInstallation::EventsProxyLibrary().filename();
    module = LoadLibraryW(platform::FromSystemPath(stand.string()).c_str());
    ASSERT_NE(module, nullptr);
    CDTMBaseImpl impl(factory);
    EXPECT_THROW(impl.SelfRegistration(module), CBaseException);
}

} // namespace

namespace {

class NoStatus : public IDTMStatus {
public:
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
};

// Before Initialize the adapter has no device type and must answer with error 528; afterwards it
// must return the same XML as the device type itself writes.
TEST(InternalPersistenceAdapter, HandsTheDeviceTypesXmlToThePersistenceManagerOnceBound)
{
    ScopedCapturingLogger logger;
    CInternalPersistenceAdapter adapter;
    try {
        adapter.GetDeviceTypeXml();
        ADD_FAILURE() << "an unbound adapter has no device type";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 528);
    }
    NoStatus status;
    CDeviceType deviceType(_bstr_t(L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
                                   L"manufacturerId=\"107\" deviceTypeId=\"233\"/>"),
                           &status);
    adapter.Initialize(&status, &deviceType);
    const _bstr_t xml = adapter.GetDeviceTypeXml();
    EXPECT_EQ(xml, deviceType.WriteToXML());
    // Equality alone would also hold for two empty texts, so the id given to the constructor is
    // looked for as well.
    EXPECT_NE(xml.wstr().find(L"deviceTypeId=\"233\""), std::wstring::npos) << xml.wstr();
}

} // namespace
