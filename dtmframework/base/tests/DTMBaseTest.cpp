// The DTM base driven as a frame drives it, with a device-specific DTM whose decisions the test
// sets: the life cycle, refusals, persistence, parameter documents, information calls, the catch
// ladder and the release.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using namespace Testing;

namespace {

// Plays the frame against a complete DTM base: calls go in through the underscore methods, and the
// answers are read from the out values, the fake container's record of events and the captured
// log. The fixture wraps the life cycle in small helpers, in the order persistence InitNew,
// Environment, InitNew with a device type, Config, and most tests start from the state they need.
// The device-specific side is a TestDtm whose flags and thrower decide how its callbacks behave.
// The last part releases DTMs directly and through a decoupler window, and checks the reference
// counts and the refusals afterwards.
const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";
// The bus category is the same GUID as kHart. The identification cases search for it in this text
// and put their own protocol in its place, so the two constants must stay equal.
const wchar_t* const kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"33\" deviceTypeId=\"9\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"1\"><fdt:VersionInformation name=\"ZELK PELTO\" "
    L"vendor=\"Zelk\" version=\"1.0.0\" date=\"2024-03-01\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\"><fdt:CommunicationTypeEntry "
    L"communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>";
// This role may change parameters. It shows up as user level 2 after Config.
const wchar_t* const kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";
// This role is enough for Config but not for SetParameters, which is refused before a lock is
// requested.
const wchar_t* const kObserver =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"observer\"/></FDT>";
const wchar_t* const kParameters = L"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\"><DtmDevice/></FDT>";
// The name PELTO differs from the ZELK PELTO of the device type, so finding it in an answer shows
// that the answer was built from this template. The list of device types is empty and left to the
// FillDeviceTypes callback.
const wchar_t* const kInformationTemplate =
    L"<FDT xmlns=\"x-schema:DTMInformationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmInfo>"
    L"<fdt:VersionInformation name=\"PELTO\" vendor=\"Zelk\" version=\"1.0.0\" date=\"2024-03-01\"/>"
    L"<FDTVersion major=\"0\" minor=\"0\"/><DtmDeviceTypes/></DtmInfo></FDT>";

std::wstring DataFolder()
{
    // Unset means the working directory. The bytes are widened one by one, which is right for
    // ASCII paths only.
    const char* data = std::getenv("ZELK_TEST_DATA");
    return data ? std::wstring(data, data + std::strlen(data)) : std::wstring(L".");
}

// The frame's schema folder of the tests: it holds an entry for the HART protocol.
std::wstring SchemaFolder()
{
    return DataFolder() + L"/schemas";
}

// The FDT schemas of the test frame, which validate the documents.
void LoadFdtSchemas()
{
    // The static makes the load happen once per process, at the first SetUp. Later calls reuse the
    // result.
    static const bool loaded =
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(DataFolder() + L"/../../../../tools/testframe/schemas"), false);
    // Another suite of the binary may have added them first.
    ASSERT_TRUE(loaded || GetXMLLoader()->GetSchemaCache());
}

// Keeps only the sequence of the new states, which is enough to compare a whole path through the
// life cycle.
class StateLog : public IStateObserver {
public:
    void OnStateChanged(DtmState, DtmState current, const _bstr_t&) override { states.push_back(current); }
    std::vector<DtmState> states;
};

class DTMBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        platform::CreateComObject<FakeContainer>(&containerInterface);
        container = static_cast<FakeContainer*>(containerInterface.p);
        // The path must be set before the Environment call, during which the DTM gets to know the
        // container.
        container->schemaPath = SchemaFolder();
        LoadFdtSchemas();
        // The DTM is built on the factory of the fixture, so a test can reach the fakes it works
        // with, such as the UI manager, through that factory.
        dtm = std::make_unique<TestDtm>(factory);
        dtm->informationTemplate = kInformationTemplate;
        ASSERT_TRUE(dtm->Initialize(nullptr, nullptr));
        dtm->GetStateMachine()->GetStateTracker();
    }
    void TearDown() override
    {
        // Terminate and reset let go of the container before the fixture's own reference goes, and
        // COM is closed last.
        dtm->Terminate();
        dtm.reset();
        containerInterface = nullptr;
        CoUninitialize();
    }

    VARIANT_BOOL Environment()
    {
        // These helpers expect S_OK even for a refusal, because IDtm calls report it in the flag.
        // The flag is returned, so the test decides which answer is right.
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->_Environment(_bstr_t(L"system-1"), containerInterface, &result), S_OK);
        return result;
    }
    VARIANT_BOOL InitNew(const wchar_t* deviceType = kDeviceType)
    {
        // A different text can be passed to provoke a refusal. The default is the device type the
        // DTM accepts.
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->_InitNew(_bstr_t(deviceType), &result), S_OK);
        return result;
    }
    VARIANT_BOOL Config(const wchar_t* user = kMaintenance)
    {
        // The user document decides the role. The call may be repeated after a refusal, as the
        // state is then still Running.
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(dtm->_Config(_bstr_t(user), &result), S_OK);
        return result;
    }
    void ReachConfigured(const wchar_t* user = kMaintenance)
    {
        // The order is fixed by the state machine: each call is allowed only in the state that the
        // one before has reached. An ASSERT that fails here ends this helper and not the test.
        ASSERT_EQ(dtm->_InitNew(), S_OK);
        ASSERT_EQ(Environment(), VARIANT_TRUE);
        ASSERT_EQ(InitNew(), VARIANT_TRUE);
        ASSERT_EQ(Config(user), VARIANT_TRUE);
        ASSERT_EQ(dtm->GetState(), DtmStateConfigured);
    }
    std::vector<LogRecord> Errors()
    {
        // Filters by level and keeps the order of logging, so size() counts the errors since the
        // last Clear and back() is the newest.
        std::vector<LogRecord> errors;
        for (const LogRecord& record : logger.Records())
            if (record.level == LOG_LEVEL_ERROR)
                errors.push_back(record);
        return errors;
    }
    std::size_t Records(const std::wstring& message)
    {
        std::size_t count = 0;
        // Counts exact matches at any level, which lets a test check information and warning texts
        // too.
        for (const LogRecord& record : logger.Records())
            count += record.message == message ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order, so the logger and the factory outlive the DTM that
    // uses them.
    ScopedCapturingLogger logger;
    FakeFactory factory;
    CComPtr<IFdtContainer> containerInterface;
    FakeContainer* container = nullptr;
    std::unique_ptr<TestDtm> dtm;
};

TEST_F(DTMBaseTest, ANewDtmReachesConfiguredAndObserversSeeEveryState)
{
    StateLog log;
    // The observer is registered for one state at a time, so the log can contain only the four
    // states named here.
    dtm->GetStateMachine()->GetStateTracker()->RegisterTrigger(DtmStateNewCreated, &log);
    dtm->GetStateMachine()->GetStateTracker()->RegisterTrigger(DtmStateNewEnabled, &log);
    dtm->GetStateMachine()->GetStateTracker()->RegisterTrigger(DtmStateRunning, &log);
    dtm->GetStateMachine()->GetStateTracker()->RegisterTrigger(DtmStateConfigured, &log);
    ReachConfigured();
    EXPECT_EQ(log.states,
              (std::vector<DtmState>{DtmStateNewCreated, DtmStateNewEnabled, DtmStateRunning, DtmStateConfigured}));
    EXPECT_EQ(dtm->GetSystemTag().wstr(), L"system-1");
    EXPECT_TRUE(dtm->GetDeviceType()->HasProtocol(kHart));
    // The language reaches the device-specific callback once on the whole way, although no frame
    // call sets it explicitly.
    EXPECT_EQ(dtm->languages, std::vector<std::wstring>{L"1033"});
    // InitNew publishes into the manager's stream without a save request.
    EXPECT_GT(dtm->GetPersistenceManager()->GetSize(), 0u);
    EXPECT_EQ(container->Count(L"SaveRequest"), 0u);
    for (const LogRecord& record : logger.Records()) {
        if (record.location.find(L"DTMBase") != std::wstring::npos) {
            // The source of a record is the device's tag. The check is limited to records located
            // in DTMBase code.
            EXPECT_EQ(record.source, L"PT-101") << record.location;
        }
    }
    EXPECT_TRUE(Errors().empty());
}

// Refused user information grants no role: Config answers false, the frame learns why, and the
// DTM stays Running so that the frame can give it a correct document.
TEST_F(DTMBaseTest, RefusedUserInformationFailsConfigWithTheErrorAndAllowsAnother)
{
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    ASSERT_EQ(Environment(), VARIANT_TRUE);
    ASSERT_EQ(InitNew(), VARIANT_TRUE);
    // Three ways to be wrong: a foreign namespace with a high role, a text that is not closed, and
    // a document with the administrator flag but no user level. None of them may leave a trace of
    // the role it asked for.
    const wchar_t* const refused[] = {
        L"<FDT xmlns=\"urn:other\"><UserInformation userLevel=\"planningEngineer\" administrator=\"1\"/></FDT>",
        L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\">",
        L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation administrator=\"1\"/></FDT>",
    };
    std::size_t events = 0;
    for (const wchar_t* text : refused) {
        EXPECT_EQ(Config(text), VARIANT_FALSE) << text;
        EXPECT_EQ(dtm->GetState(), DtmStateRunning) << text;
        EXPECT_EQ(dtm->GetUserInfo()->GetUserLevel(), 0) << text;
        const std::vector<std::wstring> errors = container->Errors();
        // The counter is raised inside the comparison: after the first document one event is
        // expected, after the second two, after the third three. Each refusal tells the frame
        // exactly once.
        ASSERT_EQ(errors.size(), ++events) << text;
        EXPECT_EQ(errors.back(), L"Invalid XML format") << text;
    }
    EXPECT_EQ(Errors().size(), std::size(refused));
    EXPECT_EQ(Config(kMaintenance), VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateConfigured);
    EXPECT_EQ(dtm->GetUserInfo()->GetUserLevel(), 2);
    // The accepted document adds no event, so the count stays at three.
    EXPECT_EQ(container->Errors().size(), events);
}

TEST_F(DTMBaseTest, ASavedDtmIsRestoredFromItsStream)
{
    ReachConfigured();
    VARIANT value;
    VariantInit(&value);
    // A value of the test's own, put directly into the repository, makes it possible to recognise
    // the data again after loading.
    value.vt = VT_I4;
    value.lVal = 4711;
    dtm->GetPersistenceManager()->GetRepository().SetItem(L"Configuration", value);
    dtm->GetPersistenceManager()->SetDirty();
    dtm->GetPersistenceManager()->Publish(false, true);
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(dtm->_Save(stream, TRUE), S_OK);
    ULARGE_INTEGER size{};
    ASSERT_EQ(dtm->_GetSizeMax(&size), S_OK);
    EXPECT_GT(size.QuadPart, 0u);
    // S_FALSE means clean: saving has cleared the mark that SetDirty set above.
    EXPECT_EQ(dtm->_IsDirty(), S_FALSE);

    FakeFactory restoredFactory;
    TestDtm restored(restoredFactory);
    ASSERT_TRUE(restored.Initialize(nullptr, nullptr));
    LARGE_INTEGER start{};
    // Saving leaves the stream position behind the written data. Without going back to the start,
    // Load would find nothing to read.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(restored._Load(stream), S_OK);
    EXPECT_EQ(restored.GetState(), DtmStateExistingCreated);
    const VARIANT restoredValue = restored.GetPersistenceManager()->GetRepository().GetItem(L"Configuration");
    EXPECT_EQ(restoredValue.vt, VT_I4);
    EXPECT_EQ(restoredValue.lVal, 4711);
    EXPECT_TRUE(restored.GetDeviceType()->HasProtocol(kHart));
    EXPECT_EQ(dtm->calls, restored.calls); // the stored device type was offered and set
    VARIANT_BOOL result = VARIANT_FALSE;
    // A restored DTM has its device type from the stream. Environment therefore leads straight to
    // Running, and no InitNew with a device type is needed.
    ASSERT_EQ(restored._Environment(_bstr_t(L"system-2"), containerInterface, &result), S_OK);
    EXPECT_EQ(restored.GetState(), DtmStateRunning);
    ASSERT_EQ(restored._Config(_bstr_t(kMaintenance), &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(restored.GetState(), DtmStateConfigured);
    // TearDown knows only the fixture's DTM, so this one is ended here, before the objects it uses
    // go away.
    restored.Terminate();
}

TEST_F(DTMBaseTest, AStreamThatDoesNotReadLeavesTheStateUp)
{
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // The 8 counts bytes, which on Windows is the four characters of the text.
    stream->Write(L"junk", 8, nullptr);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(dtm->_Load(stream), E_FAIL);
    // A failed load does not move the state machine. Only the error record shows that it was
    // tried.
    EXPECT_EQ(dtm->GetState(), DtmStateUp);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(dtm->_Load(nullptr), E_POINTER);
}

// Every handler refused in state NewCreated answers its refusal with one record of error 525.
TEST_F(DTMBaseTest, RefusedCallsAnswerTheirRefusalWithOneRecord)
{
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    // One refused call: expected is its HRESULT, trigger the name the state machine puts into the
    // details, and answersFlag says whether the VARIANT_BOOL is written.
    struct Case {
        const char* name;
        std::function<HRESULT(VARIANT_BOOL*)> call;
        HRESULT expected;
        const wchar_t* trigger;
        bool answersFlag = true;
    };
    // Shared by the two calls that return a text. It is freed and set to null again in the loop,
    // so a later case does not look at an old text.
    BSTR text = nullptr;
    CComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    // Two conventions meet here. The persistence calls answer E_FAIL, while the IDtm calls answer
    // S_OK and put the refusal into the flag or an empty text. GetParameters and SetParameters
    // share one trigger name.
    const std::vector<Case> cases = {
        {"InitNew", [&](VARIANT_BOOL* r) { return dtm->_InitNew(_bstr_t(kDeviceType), r); }, S_OK, L"IDtm::InitNew"},
        {"Config", [&](VARIANT_BOOL* r) { return dtm->_Config(_bstr_t(kMaintenance), r); }, S_OK, L"IDtm::Config"},
        {"SetCommunication", [&](VARIANT_BOOL* r) { return dtm->_SetCommunication(nullptr, r); }, S_OK,
         L"IDtm::SetCommunication"},
        {"PrepareToReleaseCommunication", [&](VARIANT_BOOL* r) { return dtm->_PrepareToReleaseCommunication(r); }, S_OK,
         L"IDtm::PrepareToReleaseCommunication"},
        {"ReleaseCommunication", [&](VARIANT_BOOL* r) { return dtm->_ReleaseCommunication(r); }, S_OK,
         L"IDtm::ReleaseCommunication"},
        {"PrepareToDelete", [&](VARIANT_BOOL* r) { return dtm->_PrepareToDelete(r); }, S_OK, L"IDtm::PreparedToDelete"},
        {"PrepareToRelease", [&](VARIANT_BOOL* r) { return dtm->_PrepareToRelease(r); }, S_OK,
         L"IDtm::PrepareToRelease"},
        {"SetParameters", [&](VARIANT_BOOL* r) { return dtm->_SetParameters(nullptr, _bstr_t(kParameters), r); }, S_OK,
         L"IDtmParameter"},
        {"PersistInitNew", [&](VARIANT_BOOL*) { return dtm->_InitNew(); }, E_FAIL, L"IPersistXXX::InitNew", false},
        {"Save", [&](VARIANT_BOOL*) { return dtm->_Save(stream, TRUE); }, E_FAIL, L"IPersistXXX::Save", false},
        {"Load", [&](VARIANT_BOOL*) { return dtm->_Load(stream); }, E_FAIL, L"IPersistXXX::Load", false},
        {"GetParameters", [&](VARIANT_BOOL*) { return dtm->_GetParameters(nullptr, &text); }, S_OK, L"IDtmParameter",
         false},
        {"GetInformation", [&](VARIANT_BOOL*) { return dtm->_GetInformation(&text); }, S_OK, L"IDtmInformation", false},
    };
    for (const Case& c : cases) {
        logger.Clear();
        // Starts as true, so the false checked below must have been written by the call.
        VARIANT_BOOL result = VARIANT_TRUE;
        EXPECT_EQ(c.call(&result), c.expected) << c.name;
        if (c.answersFlag) {
            EXPECT_EQ(result, VARIANT_FALSE) << c.name;
        }
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].message, L"Operation rejected by the state machine") << c.name;
        EXPECT_EQ(errors[0].details, std::wstring(c.trigger) + L" [State:NewCreated]") << c.name;
        EXPECT_EQ(errors[0].source, L"PT-101");
        if (text) {
            EXPECT_EQ(SysStringLen(text), 0u) << c.name;
            SysFreeString(text);
            text = nullptr;
        }
        // A refusal must leave the state as it was. The next case also relies on still being in
        // NewCreated.
        EXPECT_EQ(dtm->GetState(), DtmStateNewCreated) << c.name;
    }
}

TEST_F(DTMBaseTest, NullOutPointersAnswerEPointerAndChangeNothing)
{
    // The DTM is still in state Up, where Config and others have no environment to work with. Even
    // so the answer is E_POINTER.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> cases = {
        {"Environment", [&] { return dtm->_Environment(nullptr, containerInterface, nullptr); }},
        {"InitNew", [&] { return dtm->_InitNew(_bstr_t(kDeviceType), nullptr); }},
        {"Config", [&] { return dtm->_Config(nullptr, nullptr); }},
        {"SetCommunication", [&] { return dtm->_SetCommunication(nullptr, nullptr); }},
        {"PrepareToReleaseCommunication", [&] { return dtm->_PrepareToReleaseCommunication(nullptr); }},
        {"ReleaseCommunication", [&] { return dtm->_ReleaseCommunication(nullptr); }},
        {"PrepareToDelete", [&] { return dtm->_PrepareToDelete(nullptr); }},
        {"PrepareToRelease", [&] { return dtm->_PrepareToRelease(nullptr); }},
        {"GetClassID", [&] { return dtm->_GetClassID(nullptr); }},
        {"GetSizeMax", [&] { return dtm->_GetSizeMax(nullptr); }},
        {"Save", [&] { return dtm->_Save(nullptr, TRUE); }},
        {"GetParameters", [&] { return dtm->_GetParameters(nullptr, nullptr); }},
        {"SetParameters", [&] { return dtm->_SetParameters(nullptr, nullptr, nullptr); }},
        {"OnUnlockDataSet", [&] { return dtm->_OnUnlockDataSet(nullptr, nullptr, nullptr); }},
        {"GetInformation", [&] { return dtm->_GetInformation(nullptr); }},
        {"GetDeviceIdentificationInformation",
         [&] { return dtm->_GetDeviceIdentificationInformation(nullptr, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : cases) {
        EXPECT_EQ(call(), E_POINTER) << name;
        EXPECT_EQ(dtm->GetState(), DtmStateUp) << name;
    }
    // No error was logged, so the pointer is checked before anything that would record a refusal.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DTMBaseTest, RefusalTextsOfEveryCallInEveryState)
{
    // The implementation object is enough for this test. It needs no Initialize, since only its
    // state machine is asked.
    CDTMBaseImpl impl(factory);
    for (LONG state = 0; state < DtmStateCount; ++state) {
        // Forced, because going through the states by number is not a path the transition table
        // has to allow.
        impl.GetStateMachine().SetState(static_cast<DtmState>(state), true, L"");
        for (LONG trigger = 0; trigger < DtmTriggerCount; ++trigger) {
            const auto call = static_cast<DtmTrigger>(trigger);
            // The expected result is read from the state machine's own table. What is tested is
            // that VerifyCondition obeys it and words the refusal correctly.
            const bool allowed = CDTMStateMachine::IsTriggerAllowedIn(call, static_cast<DtmState>(state));
            try {
                impl.VerifyCondition(call);
                // Reached only when VerifyCondition did not throw. The catch below covers the
                // opposite case, so both directions are compared.
                EXPECT_TRUE(allowed);
            } catch (const CBaseException& error) {
                EXPECT_FALSE(allowed);
                EXPECT_EQ(error.GetErrorCode(), 525);
                EXPECT_EQ(error.GetMessage().wstr(), CDTMStateMachine::GetTriggerName(trigger).wstr() + L" [State:" +
                                                         CDTMStateMachine::GetStateName(state).wstr() + L"]");
            }
        }
    }
}

TEST_F(DTMBaseTest, ARefusedDeviceTypeSendsOneErrorAndASecondInitNewMayFollow)
{
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    ASSERT_EQ(Environment(), VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateNewEnabled);
    // Makes the device-specific callback decline the document, which itself reads without error.
    dtm->supported = false;
    EXPECT_EQ(InitNew(), VARIANT_FALSE);
    // The frame and the log get different texts: the frame a short message, the log another one
    // with the complete device type as its details.
    EXPECT_EQ(container->Errors(), std::vector<std::wstring>{L"Device type not supported"});
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, L"Device type was not accepted!");
    EXPECT_EQ(errors[0].details, kDeviceType);
    // The state stays NewEnabled, and that is what permits the second InitNew below.
    EXPECT_EQ(dtm->GetState(), DtmStateNewEnabled);
    dtm->supported = true;
    EXPECT_EQ(InitNew(), VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateRunning);
}

TEST_F(DTMBaseTest, ADeviceTypeThatDoesNotReadFails)
{
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    ASSERT_EQ(Environment(), VARIANT_TRUE);
    // Well-formed XML, but without a device type in it. The state again stays where a correct
    // document can follow.
    EXPECT_EQ(InitNew(L"<nothing/>"), VARIANT_FALSE);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(dtm->GetState(), DtmStateNewEnabled);
}

// The references held on a COM object.
ULONG References(IUnknown* object)
{
    // AddRef is undone at once, and Release returns the count after that, which is the number of
    // references held by others and the caller. It is exact only while no other thread uses the
    // object.
    object->AddRef();
    return object->Release();
}

// The frame's communication: answers everything, so that only its references are watched.
class QuietChannel : public platform::ComObject<IFdtCommunication> {
public:
    HRESULT Abort(BSTR) override { return S_OK; }
    HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR, BSTR, BSTR, VARIANT_BOOL* result) override
    {
        // Connecting is declined, so no connection and no callback can change the reference counts
        // that the tests compare.
        return Refuse(result);
    }
    HRESULT DisconnectRequest(BSTR, BSTR, VARIANT_BOOL* result) override { return Refuse(result); }
    HRESULT TransactionRequest(BSTR, BSTR, VARIANT_BOOL* result) override { return Refuse(result); }
    HRESULT GetSupportedProtocols(BSTR* protocols) override
    {
        *protocols = SysAllocString(L"<FDT/>");
        // The text is allocated for the caller, who has to free it.
        return S_OK;
    }
    HRESULT SequenceBegin(BSTR, VARIANT_BOOL* result) override { return Refuse(result); }
    HRESULT SequenceStart(BSTR, VARIANT_BOOL* result) override { return Refuse(result); }
    HRESULT SequenceEnd(BSTR, VARIANT_BOOL* result) override { return Refuse(result); }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // IFdtCommunication is reached as the object's IDispatch too. A null answer means that the
        // identifier is unknown here.
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IFdtCommunication*>(this) : nullptr;
    }

private:
    static HRESULT Refuse(VARIANT_BOOL* result)
    {
        *result = VARIANT_FALSE;
        // Declining is not a COM error: the call succeeds and the flag says no.
        return S_OK;
    }
};

// A frame that hands over no channel leaves the DTM where it was: nothing could reach the device.
TEST_F(DTMBaseTest, SetCommunicationWithoutAChannelIsRefusedInTheConfiguredState)
{
    ReachConfigured();
    logger.Clear();
    // Reaching Configured has already called device-specific code. Emptying the list leaves only
    // what SetCommunication causes.
    dtm->calls.clear();
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(dtm->_SetCommunication(nullptr, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(dtm->GetState(), DtmStateConfigured);
    EXPECT_EQ(dtm->GetFdtCommunication().p, nullptr);
    EXPECT_EQ(std::count(dtm->calls.begin(), dtm->calls.end(), std::wstring(L"SetCommunication")), 0)
        << "the device-specific code is not asked";
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, L"Invalid Communication Pointer");

    // A channel handed over afterwards is taken as usual.
    CComPtr<IFdtCommunication> communication;
    platform::CreateComObject<QuietChannel>(&communication);
    // The earlier refusal left the state at Configured, so the call is allowed again and leads to
    // CommunicationSet.
    EXPECT_EQ(dtm->_SetCommunication(communication, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateCommunicationSet);
}

TEST_F(DTMBaseTest, CommunicationIsSetDroppedAndReleased)
{
    ReachConfigured();
    CComPtr<IFdtCommunication> communication;
    platform::CreateComObject<QuietChannel>(&communication);
    // The number of references before the DTM sees the channel. Each refusal below must bring the
    // count back to it, otherwise the DTM would keep a channel the frame believes to be free.
    const ULONG own = References(communication);
    // The device-specific code now answers no. The next block lets it throw instead, and both must
    // end in the same way.
    dtm->setCommunication = false;
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(dtm->_SetCommunication(communication, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(dtm->GetState(), DtmStateConfigured);
    // A refused communication is not kept.
    EXPECT_EQ(dtm->GetFdtCommunication().p, nullptr);
    EXPECT_EQ(References(communication), own);

    dtm->setCommunication = true;
    dtm->throwIn = L"SetCommunication";
    // The exception does not leave the COM call. It becomes the answer false with S_OK, and the
    // channel is given back.
    dtm->thrower = [] { throw std::runtime_error("no channel"); };
    EXPECT_EQ(dtm->_SetCommunication(communication, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(dtm->GetState(), DtmStateConfigured);
    EXPECT_EQ(dtm->GetFdtCommunication().p, nullptr);
    EXPECT_EQ(References(communication), own);

    // Clearing the thrower is enough. The name in throwIn may stay, as there is nothing left to
    // throw.
    dtm->thrower = nullptr;
    EXPECT_EQ(dtm->_SetCommunication(communication, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateCommunicationSet);
    EXPECT_EQ(dtm->GetFdtCommunication().p, communication.p);
    EXPECT_GT(References(communication), own) << "the DTM holds the frame's communication";

    // The device-specific code keeps the event back: the call still answers true, but the frame is
    // not told that the communication may go. The second call without the flag sends the notice
    // once.
    dtm->keepReleaseEvent = true;
    EXPECT_EQ(dtm->_PrepareToReleaseCommunication(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(container->Count(L"OnPreparedToReleaseCommunication"), 0u);
    dtm->keepReleaseEvent = false;
    EXPECT_EQ(dtm->_PrepareToReleaseCommunication(&result), S_OK);
    EXPECT_EQ(container->Count(L"OnPreparedToReleaseCommunication"), 1u);
    // A busy DTM refuses to prepare, and the reason goes to the log.
    dtm->SetBusy(true);
    EXPECT_EQ(dtm->_PrepareToReleaseCommunication(&result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(Errors().back().message, L"DTM is busy");
    dtm->SetBusy(false);
    EXPECT_EQ(dtm->GetFdtCommunication().p, communication.p) << "preparing releases nothing";

    // Releasing leads one step back, from CommunicationSet to Configured, so that a new channel
    // could be set.
    EXPECT_EQ(dtm->_ReleaseCommunication(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateConfigured);
    // The release gives the frame's communication back.
    EXPECT_EQ(dtm->GetFdtCommunication().p, nullptr);
    EXPECT_EQ(References(communication), own);
}

TEST_F(DTMBaseTest, PrepareToDeleteWaitsForTheControlsToClose)
{
    ReachConfigured();
    // The fake reports open controls. The refusal leaves the state at Configured, so the frame can
    // ask again after closing them.
    factory.uiManager->hasControls = true;
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(dtm->_PrepareToDelete(&result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(Errors().back().message, L"DTM has open view(s)");
    EXPECT_EQ(dtm->GetState(), DtmStateConfigured);
    factory.uiManager->hasControls = false;
    EXPECT_EQ(dtm->_PrepareToDelete(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(dtm->GetState(), DtmStateDestroyed);
}

TEST_F(DTMBaseTest, PersistenceCallsAnswerInEveryState)
{
    CLSID classId{};
    // A value other than zero proves that the call overwrites the whole identifier with GUID_NULL.
    classId.Data1 = 7;
    EXPECT_EQ(dtm->_GetClassID(&classId), S_OK);
    EXPECT_TRUE(IsEqualGUID(classId, GUID_NULL));
    EXPECT_EQ(dtm->_IsDirty(), S_OK); // a new data set holds unsaved changes
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    EXPECT_EQ(dtm->_InitNew(), E_FAIL); // NewCreated allows neither persistence call
}

// Parameter documents ------------------------------------------------------------------------

TEST_F(DTMBaseTest, GetParametersAnswersTheWholeDocument)
{
    ReachConfigured();
    BSTR text = nullptr;
    // The path has no influence: this call and the one below with a null path give the same
    // document.
    ASSERT_EQ(dtm->_GetParameters(_bstr_t(L"any/path"), &text), S_OK);
    const std::wstring document = platform::ToWString(text);
    SysFreeString(text);
    EXPECT_NE(document.find(L"x-schema:DTMParameterSchema.xml"), std::wstring::npos);
    ASSERT_EQ(dtm->_GetParameters(nullptr, &text), S_OK);
    EXPECT_EQ(platform::ToWString(text), document);
    SysFreeString(text);
    EXPECT_TRUE(Errors().empty());
    // The log must also contain the record of the returned document, wherever it stands among the
    // others.
    bool returned = false;
    for (const LogRecord& record : logger.Records())
        returned = returned || record.message == L"Returned parameter document";
    EXPECT_TRUE(returned);
}

// One document with the conditions it meets and the complete reaction: the answer, the messages to
// the frame, whether the data set counts as changed, and how often the lock was requested.
struct SetParametersCase {
    const char* name;
    // The user document for Config, which decides whether the role may write at all.
    const wchar_t* user;
    const wchar_t* document;
    bool grantLock;
    // What the device-specific code answers after applying the document. False means that nothing
    // was changed, not that the document was refused, so the call still answers true.
    bool accept;
    VARIANT_BOOL expected;
    // The messages the frame receives, in order. A refused document gives two, the reason and then
    // the general text.
    std::vector<std::wstring> events;
    // True when the data set becomes validModified and the controls are told about it.
    bool published;
    // Shows how far the call came: 0 means that it was refused before the lock was requested.
    std::size_t lockRequests;
};

void PrintTo(const SetParametersCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetParametersTest : public DTMBaseTest, public ::testing::WithParamInterface<SetParametersCase> {};

TEST_P(SetParametersTest, AnswersAndReports)
{
    const SetParametersCase& c = GetParam();
    ReachConfigured(c.user);
    factory.uiManager->notifications.clear(); // the state texts of the way to Configured
    container->grantLock = c.grantLock;
    dtm->acceptParameters = c.accept;
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(dtm->_SetParameters(nullptr, _bstr_t(c.document), &result), S_OK);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(container->Errors(), c.events);
    // Up to two messages go to the frame, but the log gets a single error record for the whole
    // call.
    EXPECT_EQ(Errors().size(), c.events.empty() ? 0u : 1u);
    EXPECT_EQ(container->Count(L"LockDataSet"), c.lockRequests);
    // The unsaved data set keeps the lock until the frame has saved it; then it is given back.
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(dtm->_Save(stream, TRUE), S_OK);
    // A granted lock is given back as often as it was requested. A refused one was not held, so
    // there must be no unlock for it.
    EXPECT_EQ(container->Count(L"UnlockDataSet"), c.grantLock ? c.lockRequests : 0u);
    EXPECT_FALSE(dtm->GetPersistenceManager()->HasLock());
    // 1 is validModified. Saving returns the lock but does not set this state back.
    EXPECT_EQ(dtm->GetDataSetState(), c.published ? 1 : 0);
    EXPECT_EQ(factory.uiManager->notifications.size(), c.published ? 1u : 0u);
    if (c.published) {
        EXPECT_EQ(factory.uiManager->notifications[0], L"1:<DTMInfo dataSetState='validModified' />");
    }
}

// The frame's document with a DTM variable, in the form of the FDT data types.
const wchar_t* const kExportedVariables =
    L"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmDevice>"
    L"<ExportedVariables><fdt:DtmVariables name=\"DTM Variables\"><fdt:DtmVariable name=\"descriptor\">"
    L"<fdt:Value><fdt:Variant dataType=\"packedAscii\" byteLength=\"12\"><fdt:StringData string=\"TANK 4\"/>"
    L"</fdt:Variant></fdt:Value><fdt:StatusInformation readAccess=\"1\" writeAccess=\"1\"><fdt:EnumeratorEntry "
    L"index=\"0\" name=\"\"/></fdt:StatusInformation></fdt:DtmVariable></fdt:DtmVariables></ExportedVariables>"
    L"</DtmDevice></FDT>";

// Declares an entity whose content lies outside the document. The case expects the format error
// without a lock request, so the refusal comes before the data set is involved.
const wchar_t* const kExternalEntity = L"<!DOCTYPE FDT [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
                                       L"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" tag=\"&secret;\"/>";

// The rows show the order of the checks. The observer is stopped by the role with 0 lock requests,
// and the external entity also before the lock. The foreign namespace is noticed only after one
// request. When the lock is refused the answer is false, yet neither a message to the frame nor an
// error record appears.
INSTANTIATE_TEST_SUITE_P(
    Documents, SetParametersTest,
    ::testing::Values(
        SetParametersCase{"accepted", kMaintenance, kParameters, true, true, VARIANT_TRUE, {}, true, 1},
        // Applied without changing anything: applied all the same, but nothing to publish.
        SetParametersCase{"unchanged", kMaintenance, kParameters, true, false, VARIANT_TRUE, {}, false, 1},
        SetParametersCase{"exportedVariables", kMaintenance, kExportedVariables, true, true, VARIANT_TRUE, {}, true, 1},
        SetParametersCase{"observer",
                          kObserver,
                          kParameters,
                          true,
                          true,
                          VARIANT_FALSE,
                          {L"Permission not granted due to user level", L"The parameter document was not accepted"},
                          false,
                          0},
        SetParametersCase{"otherNamespace",
                          kMaintenance,
                          L"<FDT xmlns=\"x-schema:Other.xml\"/>",
                          true,
                          true,
                          VARIANT_FALSE,
                          {L"Invalid XML format", L"The parameter document was not accepted"},
                          false,
                          1},
        SetParametersCase{"externalEntity",
                          kMaintenance,
                          kExternalEntity,
                          true,
                          true,
                          VARIANT_FALSE,
                          {L"Invalid XML format", L"The parameter document was not accepted"},
                          false,
                          0},
        SetParametersCase{"lockRefused", kMaintenance, kParameters, false, true, VARIANT_FALSE, {}, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The catch ladder ---------------------------------------------------------------------------

class TestAdapterException : public IBaseExceptionAdapter {
public:
    // The code appears in the logged message as ErrorCode=777, and the text of GetMessage becomes
    // the details. The text of GetErrorText is expected in neither of them.
    WORD GetErrorCode() const override { return 777; }
    std::wstring GetErrorText() const override { return L"adapter text"; }
    std::wstring GetLocation() const override { return L"Adapter (Module:1)"; }
    std::wstring GetMessage() const override { return L"adapter message"; }
};

TEST_F(DTMBaseTest, ACallbackThrowingEachKindEndsInTheLadder)
{
    // message and details are what the log must show for the thrown object. ownLocation tells
    // whether the exception brings its own place or gets that of the handler that caught it.
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::wstring message;
        std::wstring details;
        bool ownLocation;
    };
    // One row for each kind of exception, ending with a plain int, which no typed handler for the
    // others accepts. For the framework exception the message is the text of code 531, and its own
    // text "why" becomes the details.
    const std::vector<Case> cases = {
        {"framework", [] { throw CBaseException(L"Device (X:1)", 531, L"why"); }, L"Not supported", L"why", true},
        {"com", [] { _com_issue_error(E_OUTOFMEMORY); }, L"COM exception", L"", false},
        {"text", [] { throw _bstr_t(L"plain text"); }, L"plain text", L"", false},
        {"standard", [] { throw std::runtime_error("standard text"); }, L"C++ Exception", L"standard text", false},
        {"adapter", [] { throw TestAdapterException(); }, L"IBaseExceptionAdapter Exception, ErrorCode=777",
         L"adapter message", true},
        {"other", [] { throw 42; }, L"Unhandled Exception", L"", false},
    };
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    ASSERT_EQ(Environment(), VARIANT_TRUE);
    // InitNew asks this callback, so each exception starts in device-specific code and has to be
    // caught by the base.
    dtm->throwIn = L"IsDeviceTypeSupported";
    for (const Case& c : cases) {
        logger.Clear();
        dtm->thrower = c.thrower;
        EXPECT_EQ(InitNew(), VARIANT_FALSE) << c.name;
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].message, c.message) << c.name;
        // The details of a COM error are a report that contains more than the test can fix
        // exactly, so only its heading is searched for.
        if (std::string(c.name) != "com") {
            EXPECT_EQ(errors[0].details, c.details) << c.name;
        } else {
            EXPECT_NE(errors[0].details.find(L"Report:"), std::wstring::npos);
        }
        // An exception with its own location keeps it. For the others the handler writes the place
        // of the base, which starts with an empty method name before the bracket.
        if (c.ownLocation)
            EXPECT_EQ(errors[0].location.find(L"DTMBase"), std::wstring::npos) << c.name;
        else
            EXPECT_EQ(errors[0].location.rfind(L" (DTMBase:", 0), 0u) << c.name;
        // Needed by the loop as well: only while the state stays NewEnabled is the InitNew of the
        // next row allowed.
        EXPECT_EQ(dtm->GetState(), DtmStateNewEnabled) << c.name;
    }
}

// Information calls --------------------------------------------------------------------------

TEST_F(DTMBaseTest, GetInformationAnswersTheDocumentOrNothing)
{
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(dtm->_GetInformation(&text), S_OK);
    // SysStringLen gives 0 for a null BSTR too, so this accepts both forms of an empty answer.
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);

    ASSERT_EQ(Environment(), VARIANT_TRUE);
    logger.Clear();
    ASSERT_EQ(dtm->_GetInformation(&text), S_OK);
    const std::wstring built = platform::ToWString(text);
    SysFreeString(text);
    EXPECT_NE(built.find(L"name=\"PELTO\""), std::wstring::npos) << built;
    EXPECT_TRUE(Errors().empty());
    // The device types are filled in by the device-specific callback, and that is the last one
    // called for this document.
    EXPECT_EQ(dtm->calls.back(), L"FillDeviceTypes");
    EXPECT_EQ(Records(L"Returned information XML"), 1u);

    // A whole document of the device-specific DTM is answered as it is.
    dtm->information = built;
    // Emptied so that the check below can show that no callback ran once the device-specific DTM
    // had supplied a whole document.
    dtm->calls.clear();
    ASSERT_EQ(dtm->_GetInformation(&text), S_OK);
    EXPECT_EQ(platform::ToWString(text), built);
    SysFreeString(text);
    EXPECT_TRUE(dtm->calls.empty());

    // One that neither validates nor filters is still answered, and the failure logged.
    dtm->information = L"<DtmInfo";
    // The text is not closed and cannot be read as XML. The caller gets it unchanged, and only the
    // log shows the failure.
    ASSERT_EQ(dtm->_GetInformation(&text), S_OK);
    EXPECT_EQ(platform::ToWString(text), L"<DtmInfo");
    SysFreeString(text);
    EXPECT_FALSE(Errors().empty());
}

// One request for identification: the protocol is put into the device type and is also asked for,
// so the two agree in each row. events lists the messages to the frame.
struct IdentificationCase {
    const char* name;
    std::wstring protocol;
    // The answer of the device-specific code to the question whether it supports the device type.
    bool supported;
    std::wstring schemaPath; // empty: the test's schema folder
    // Empty when the request is refused. A missing protocol schema alone does not empty it.
    std::wstring answer;
    std::vector<std::wstring> events;
};

void PrintTo(const IdentificationCase& c, std::ostream* os)
{
    *os << c.name;
}

class IdentificationTest : public DTMBaseTest, public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(IdentificationTest, AnswersAndReports)
{
    const IdentificationCase& c = GetParam();
    // Must happen before Environment, which hands the container to the DTM.
    if (!c.schemaPath.empty())
        container->schemaPath = c.schemaPath;
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    ASSERT_EQ(Environment(), VARIANT_TRUE);
    dtm->supported = c.supported;
    // A GUID in this form has 36 characters. Replacing it makes the device type declare the very
    // protocol that is asked for. Otherwise each foreign protocol would be refused as not
    // belonging to the device type.
    const std::wstring type = std::wstring(kDeviceType).replace(std::wstring(kDeviceType).find(kHart), 36, c.protocol);
    BSTR text = nullptr;
    ASSERT_EQ(dtm->_GetDeviceIdentificationInformation(_bstr_t(type), _bstr_t(c.protocol), &text), S_OK);
    EXPECT_EQ(platform::ToWString(text), c.answer);
    SysFreeString(text);
    EXPECT_EQ(container->Errors(), c.events);
    // The problems in these rows are told to the frame as messages and do not count as errors in
    // the log.
    EXPECT_TRUE(Errors().empty());
}

// A missing schema is only reported, and the identification is still answered. This also happens
// to the HART GUID in small letters, so the schema lookup tells the cases apart. The last two
// protocols are not GUIDs: they are refused although the device type names the same text.
INSTANTIATE_TEST_SUITE_P(
    Protocols, IdentificationTest,
    ::testing::Values(IdentificationCase{"known", kHart, true, L"", L"<FDT identification=\"1\"/>", {}},
                      IdentificationCase{"otherCase",
                                         L"036d1498-387b-11d4-86e1-00e0987270b9",
                                         true,
                                         L"",
                                         L"<FDT identification=\"1\"/>",
                                         {L"Protocol specific schema not found"}},
                      IdentificationCase{"noSchema",
                                         L"036D1499-387B-11D4-86E1-00E0987270B9",
                                         true,
                                         L"",
                                         L"<FDT identification=\"1\"/>",
                                         {L"Protocol specific schema not found"}},
                      IdentificationCase{"unsupported", kHart, false, L"", L"", {L"Device type not supported"}},
                      IdentificationCase{
                          "notAGuid", L"..\\..\\..\\etc\\passwd", true, L"", L"", {L"Protocol is not supported"}},
                      IdentificationCase{"upwards", L"../schemas", true, L"", L"", {L"Protocol is not supported"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DTMBaseTest, AnotherProtocolOfTheDeviceTypeIsRefused)
{
    ASSERT_EQ(dtm->_InitNew(), S_OK);
    ASSERT_EQ(Environment(), VARIANT_TRUE);
    BSTR text = nullptr;
    // The identifier differs from the declared one in a single digit, 1499 instead of 1498. The
    // device type has only the HART entry, so the request is refused with an empty text.
    ASSERT_EQ(dtm->_GetDeviceIdentificationInformation(_bstr_t(kDeviceType),
                                                       _bstr_t(L"036D1499-387B-11D4-86E1-00E0987270B9"), &text),
              S_OK);
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);
    EXPECT_EQ(container->Errors(), std::vector<std::wstring>{L"Protocol is not supported"});
}

// Frame events -------------------------------------------------------------------------------

TEST_F(DTMBaseTest, TheFramesLockKeepsPublishingThatNeedsTheLockOut)
{
    ReachConfigured();
    CPersistenceManager& persistence = *dtm->GetPersistenceManager();
    // The DTM holds the lock itself at first. The frame's notice that the data set is locked then
    // takes it away, without an unlock call by the test.
    ASSERT_TRUE(persistence.LockDataSet());
    EXPECT_TRUE(persistence.HasLock());
    EXPECT_EQ(dtm->_OnLockDataSet(nullptr, nullptr), S_OK);
    EXPECT_FALSE(persistence.HasLock());
    persistence.SetDirty();
    // With changes pending but no lock, publishing stops with a log record, and the frame is not
    // asked to save.
    persistence.Publish(true, false);
    EXPECT_EQ(Records(L"Publish was called without having a lock!"), 1u);
    EXPECT_EQ(container->Count(L"SaveRequest"), 0u);
    VARIANT_BOOL result = VARIANT_TRUE;
    // The answer is false, yet the DTM holds the lock again afterwards.
    EXPECT_EQ(dtm->_OnUnlockDataSet(nullptr, nullptr, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_TRUE(persistence.HasLock());
    // Gives back the lock taken up again by the line above, so that TearDown starts without one.
    persistence.UnlockDataSet();
}

// Release ------------------------------------------------------------------------------------

// After a released DTM every call answers its refusal; nothing reaches the implementation.
void ExpectEveryCallRefused(TestDtm& dtm, CCapturingLogger& logger, IFdtContainer* container)
{
    CComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    BSTR text = nullptr;
    VARIANT_BOOL result = VARIANT_TRUE;
    // Each entry makes one call and compares the complete refusal: E_FAIL for most persistence
    // calls, S_FALSE for IsDirty, and S_OK with a false flag or an empty text for the rest.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"PersistInitNew", [&] { return dtm._InitNew() == E_FAIL; }},
        {"Load", [&] { return dtm._Load(stream) == E_FAIL; }},
        {"Save", [&] { return dtm._Save(stream, TRUE) == E_FAIL; }},
        {"GetSizeMax",
         [&] {
             ULARGE_INTEGER size{};
             return dtm._GetSizeMax(&size) == E_FAIL;
         }},
        {"IsDirty", [&] { return dtm._IsDirty() == S_FALSE; }},
        {"Environment",
         [&] { return dtm._Environment(nullptr, container, &result) == S_OK && result == VARIANT_FALSE; }},
        {"InitNew", [&] { return dtm._InitNew(_bstr_t(kDeviceType), &result) == S_OK && result == VARIANT_FALSE; }},
        {"Config", [&] { return dtm._Config(nullptr, &result) == S_OK && result == VARIANT_FALSE; }},
        {"SetParameters",
         [&] { return dtm._SetParameters(nullptr, _bstr_t(kParameters), &result) == S_OK && result == VARIANT_FALSE; }},
        {"GetInformation",
         [&] {
             const bool ok = dtm._GetInformation(&text) == S_OK && SysStringLen(text) == 0;
             SysFreeString(text);
             return ok;
         }},
        {"OnLockDataSet", [&] { return dtm._OnLockDataSet(nullptr, nullptr) == S_OK; }},
    };
    for (const auto& [name, call] : calls) {
        // Cleared before each call, so the count below belongs to this call alone.
        logger.Clear();
        EXPECT_TRUE(call()) << name;
        std::size_t errors = 0;
        for (const LogRecord& record : logger.Records())
            errors += record.level == LOG_LEVEL_ERROR ? 1 : 0;
        // Exactly one record: a refusal must be visible in the log, but must not be reported twice
        // on its way out.
        EXPECT_EQ(errors, 1u) << name;
    }
    // After the release the DTM no longer has an implementation to ask and answers Zombie.
    EXPECT_EQ(dtm.GetState(), DtmStateZombie);
}

TEST_F(DTMBaseTest, DirectReleaseAnnouncesAtOncePublishesAndRefusesLaterCalls)
{
    // A second DTM beside the one of the fixture. Both use the same factory, while only this one
    // is given an environment.
    TestDtm direct(factory);
    ASSERT_TRUE(direct.Initialize(nullptr, nullptr)); // no outer object: strategy 0
    EXPECT_EQ(direct.GetReleaseStrategy(), CDTMBase::ReleaseDirectly);
    ASSERT_EQ(direct._InitNew(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(direct._Environment(_bstr_t(L"system-3"), containerInterface, &result), S_OK);
    ASSERT_EQ(direct._InitNew(_bstr_t(kDeviceType), &result), S_OK);
    ASSERT_EQ(direct._Config(_bstr_t(kMaintenance), &result), S_OK);
    // Without an outer object everything happens inside this call: the UI manager is ended, the
    // data is published and the frame is told.
    ASSERT_EQ(direct._PrepareToRelease(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(factory.uiManager->terminated, 1);
    // Published from Configured under the data-set lock: the frame is asked to save.
    EXPECT_EQ(container->Count(L"LockDataSet"), 1u);
    // At least one, as the test does not fix how many save requests the publishing makes. The
    // announcement below must come exactly once, since the frame may drop the DTM after it.
    EXPECT_GE(container->Count(L"SaveRequest"), 1u);
    EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 1u);
    EXPECT_EQ(container->lastSystemTag, L"system-3");
    ExpectEveryCallRefused(direct, logger, containerInterface);
    direct.Terminate();
    direct.Terminate(); // the second one finds nothing to do
    // Nothing is left to release, so the answer is true even after Terminate.
    ASSERT_EQ(direct._PrepareToRelease(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
}

TEST_F(DTMBaseTest, DecoupledReleaseAnnouncesFromTheDecouplerWindow)
{
    FakeFactory decoupledFactory;
    TestDtm decoupled(decoupledFactory);
    CComPtr<IFdtContainer> identity; // any COM identity serves as the outer object
    platform::CreateComObject<FakeContainer>(&identity);
    CComPtr<IUnknown> outer = identity.p;
    // The baseline for the life of the outer object. Initialize must not raise it, because a
    // lasting reference from the inner object to its owner would keep both alive for ever.
    const ULONG references = References(outer);
    ASSERT_TRUE(decoupled.Initialize(nullptr, outer));
    EXPECT_EQ(decoupled.GetReleaseStrategy(), CDTMBase::ReleaseDecoupled);
    EXPECT_EQ(References(outer), references) << "the identity is counted only during the release";
    ASSERT_NE(decoupledFactory.decoupler, nullptr);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(decoupled._InitNew(), S_OK);
    ASSERT_EQ(decoupled._Environment(_bstr_t(L"system-4"), containerInterface, &result), S_OK);
    ASSERT_EQ(decoupled.GetState(), DtmStateNewEnabled);
    // A close request through the decoupler is freed when the window never gets it.
    decoupledFactory.decoupler->refuse = true;
    EXPECT_FALSE(decoupled.GetImpl()->CloseActiveXRequest(_bstr_t(L"invoke-0"), true));
    decoupledFactory.decoupler->refuse = false;
    // Accepted means only that the request is queued. The frame sees it when the window is pumped.
    EXPECT_TRUE(decoupled.GetImpl()->CloseActiveXRequest(_bstr_t(L"invoke-1"), true));
    ASSERT_EQ(decoupled._PrepareToRelease(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // Nothing published from NewEnabled, and nothing announced before the window runs.
    EXPECT_EQ(container->Count(L"LockDataSet"), 0u);
    EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 0u);
    // Between the answer and the announcement the frame may already release its references. This
    // additional one keeps the object alive until the window has finished.
    EXPECT_EQ(References(outer), references + 1) << "the object outlives the frame's release";
    // Works off what was queued: first the close request invoke-1, then the end of the release.
    // The refused invoke-0 does not appear.
    decoupledFactory.decoupler->Pump();
    EXPECT_EQ(container->Count(L"Close:invoke-1"), 1u);
    EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 1u);
    // The implementation is gone and the additional reference is given back, so the calls below
    // meet a DTM that can only refuse.
    EXPECT_EQ(decoupled.GetImpl(), nullptr);
    EXPECT_EQ(References(outer), references);
    ExpectEveryCallRefused(decoupled, logger, containerInterface);
}

TEST_F(DTMBaseTest, DecoupledReleaseWhoseCloseCannotBePostedEndsAndAnnouncesLater)
{
    FakeFactory decoupledFactory;
    TestDtm decoupled(decoupledFactory);
    CComPtr<IFdtContainer> identity;
    platform::CreateComObject<FakeContainer>(&identity);
    CComPtr<IUnknown> outer = identity.p;
    const ULONG references = References(outer);
    ASSERT_TRUE(decoupled.Initialize(nullptr, outer));
    VARIANT_BOOL result = VARIANT_TRUE;
    ASSERT_EQ(decoupled._InitNew(), S_OK);
    ASSERT_EQ(decoupled._Environment(_bstr_t(L"system-5"), containerInterface, &result), S_OK);
    // Now the decoupler takes no message at all, so the release cannot be finished from its
    // window.
    decoupledFactory.decoupler->refuse = true;
    logger.Clear();
    ASSERT_EQ(decoupled._PrepareToRelease(&result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE) << "the failure is reported";
    bool logged = false;
    for (const LogRecord& record : logger.Records())
        logged |= record.level == LOG_LEVEL_ERROR && record.details == L"::PostMessage";
    EXPECT_TRUE(logged);
    EXPECT_EQ(decoupled.GetImpl(), nullptr) << "the release ended without the window";
    // The reference taken for the release must be returned on this path too, or the object would
    // not be freed.
    EXPECT_EQ(References(outer), references);
    EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 0u) << "never inside PrepareToRelease";
    // The announcement waits in the message queue of the thread. Running it here stands for the
    // frame returning to its message loop after the call.
    Threading::PumpMessages();
    EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 1u);
    EXPECT_EQ(container->lastSystemTag, L"system-5");
}

// Container services and version -----------------------------------------------------------

TEST_F(DTMBaseTest, ContainerServicesBeforeEnvironmentAnswerFalse)
{
    // Initialize has run, but no Environment, so there is no container to pass the requests on to.
    CDTMBaseImpl& impl = *dtm->GetImpl();
    EXPECT_FALSE(impl.LockDataSet());
    // The newest record is compared, so this line has to follow the call directly.
    EXPECT_EQ(logger.Records().back().message, L"Cannot lock DTM dataset");
    EXPECT_FALSE(impl.UnlockDataSet());
    EXPECT_FALSE(impl.OpenActiveXRequest(L"<call/>"));
    EXPECT_FALSE(impl.CloseActiveXRequest(L"id", false));
    CComPtr<IDtm> other;
    impl.GetDTMForSystemTag(other, L"child");
    // The out pointer stays null when no frame can look up the tag. A caller has to test it before
    // use.
    EXPECT_EQ(other, nullptr);
    EXPECT_FALSE(impl.ReleaseDTMForSystemTag(L"child"));
    EXPECT_EQ(logger.Records().back().message, L"ReleaseDTMForSystemTag failed!");
}

TEST_F(DTMBaseTest, TheFrameAnswersLocksClosesAndDialogs)
{
    ReachConfigured();
    CDTMBaseImpl& impl = *dtm->GetImpl();
    EXPECT_TRUE(impl.LockDataSet());
    // The same call now gets a no from the frame, which must come back as false and not as an
    // exception.
    container->grantLock = false;
    EXPECT_FALSE(impl.LockDataSet());
    container->closeAnswer = VARIANT_FALSE;
    EXPECT_FALSE(impl.CloseActiveXRequest(L"id", false));
    EXPECT_EQ(logger.Records().back().message, L"IFdtActiveX::CloseActiveXControlRequest failed!");
    // The details carry the frame's answer as a number: VARIANT_FALSE is 0.
    EXPECT_EQ(logger.Records().back().details, L"0");
    container->dialogAnswer = L"<FDT resultMessage=\"buttonYes\"/>";
    // 6 is IDYES of the Windows message boxes. The name of the button in the answer is translated
    // to that number, and an empty answer below gives 0.
    EXPECT_EQ(impl.ShowUserMessage(L"<UserMessage/>"), 6);
    container->dialogAnswer = L"";
    EXPECT_EQ(impl.ShowUserMessage(L"<UserMessage/>"), 0);
}

TEST_F(DTMBaseTest, AReplacedVersionExtenderLivesWhileItIsUsed)
{
    CDTMBaseImpl& impl = *dtm->GetImpl();
    EXPECT_EQ(impl.GetFdtVersion(), 0);
    // A shared pointer of the caller's own keeps the extender alive while SetFdtVersion puts
    // another one in its place.
    std::shared_ptr<CFdtVersionExtenderBase> inUse = impl.GetVersionExtender();
    impl.SetFdtVersion(1);
    // The version is already 1, so nothing is replaced and the log text appears once for the two
    // calls.
    impl.SetFdtVersion(1);
    EXPECT_EQ(Records(L"Running in Fdt 1.2.1"), 1u);
    EXPECT_EQ(impl.GetFdtVersion(), 1);
    EXPECT_EQ(inUse->GetFdtVersion(), 0); // the replaced one still answers its caller
    // The implementation has let go of the replaced extender, and this is its last owner.
    EXPECT_EQ(inUse.use_count(), 1);
    inUse.reset();
    // An unknown number is not an error: 7 falls back to version 0, with one log record about it.
    impl.SetFdtVersion(7);
    EXPECT_EQ(impl.GetFdtVersion(), 0);
    EXPECT_EQ(Records(L"Unknown Fdt Version, fall back to 1.2"), 1u);
}

TEST_F(DTMBaseTest, StatusChangesReachTheControlsOnce)
{
    CDTMBaseImpl& impl = *dtm->GetImpl();
    // The second call repeats the stored value, so five calls give the four texts below, in the
    // order of the changes.
    impl.SetIsModifiedInDevice(true);
    impl.SetIsModifiedInDevice(true);
    impl.SetIsCommunicating(true);
    impl.SetDataSetState(3);
    impl.CanOpenPrivateDialog(true);
    EXPECT_EQ(factory.uiManager->notifications,
              (std::vector<std::wstring>{L"1:<DTMInfo modifiedInDevice='1' />", L"1:<DTMInfo isCommunicating='1' />",
                                         L"1:<DTMInfo dataSetState='allDataLoaded' />",
                                         L"1:<DTMInfo isPrivateDialogEnabled='1' />"}));
}

TEST_F(DTMBaseTest, ADtmDestroyedWithoutTerminateGivesTheFramesContainerBack)
{
    // AddRef returns the raised count, so subtracting one gives the count before the call. The
    // Release below takes the extra reference back.
    const ULONG before = containerInterface->AddRef() - 1;
    containerInterface->Release();
    {
        // The block ends the life of this DTM without Terminate, so its destructor has to do the
        // clean-up.
        FakeFactory otherFactory;
        TestDtm other(otherFactory);
        ASSERT_TRUE(other.Initialize(nullptr));
        ASSERT_EQ(other._InitNew(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(other._Environment(_bstr_t(L"system-6"), containerInterface, &result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // Proves that the DTM really held the container. Without this the comparison after the
        // block would show nothing.
        EXPECT_GT(containerInterface->AddRef() - 1, before);
        containerInterface->Release();
    }
    EXPECT_EQ(containerInterface->AddRef() - 1, before);
    containerInterface->Release();
}

TEST(DTMBaseWithoutFrame, DefaultsAndTheMissingChannelDictionary)
{
    ScopedCapturingLogger logger;
    FakeFactory factory;
    // The base class itself, without the test's derived DTM. Queries and a release request must
    // already work before Initialize.
    CDTMBase base(factory);
    EXPECT_EQ(base.GetSystemTag().wstr(), L"");
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(base._PrepareToRelease(&result), S_OK); // never initialised
    EXPECT_EQ(result, VARIANT_TRUE);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // COM is ready by now, so the failure comes from creating the dictionary and not from a
    // missing CoInitializeEx.
    EXPECT_FALSE(base.Initialize(nullptr)); // the channel dictionary class is not registered here
    bool reported = false;
    for (const LogRecord& record : logger.Records())
        reported =
            reported || (record.message == L"Failed to create a COM object" && record.details == L"CChannelDictionary");
    EXPECT_TRUE(reported);
    for (const LogRecord& record : logger.Records()) {
        // Records without a source are left out. Those with one must carry the substitute name,
        // because this DTM has no tag.
        if (record.source.size()) {
            EXPECT_EQ(record.source, L"_tag_not_available");
        }
    }
    // Terminate must also cope with an Initialize that stopped half-way, and it runs while COM is
    // still open.
    base.Terminate();
    CoUninitialize();
}

} // namespace
