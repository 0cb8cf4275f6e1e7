// The core object's answers to the DTM base: the device type with the device model and the DTM
// functions, the communication, the parameter document, the observers, the items and the language.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/HARTCommunication.h"
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/UIService.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/ModulePaths.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/documents/DTMParameterDocument.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/documents/FunctionManagerImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/fdt/ChannelInterfaces.h"
#include "platform/fdt/ControlInterfaces.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

using namespace Testing;

namespace {

// The device type that SetDeviceType hands to InitNew. Its version name is also the first tag of
// the DTM, and the type check test looks for exactly this name to put another in its place.
const wchar_t* const kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"1\"><fdt:VersionInformation name=\"PELTO 3000\" "
    L"vendor=\"Zelk Instruments\" version=\"1.0.0\" date=\"2024-03-01\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\"><fdt:CommunicationTypeEntry "
    L"communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>";

// Request types as PostWorkerRequestBack receives them from the core; the tests compare them with
// the recorded list.
constexpr LONG kPublishTag = 7;
constexpr LONG kPrepareOnline = 10;

// A control that records the notifications it receives.
class RecordingControl : public platform::ComObject<IDtmActiveXControl, IUpdateUI> {
public:
    HRESULT Init(BSTR, BSTR, IDtm*, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT UpdateUI(LONG code, VARIANT text) override
    {
        // UpdateUI and Received share this lock, so a test can poll the list while a notification
        // is being added.
        std::lock_guard lock(mutex_);
        // A record is the code, a colon and the text. A variant that holds no BSTR gives an empty
        // text, so code 1 would be stored as "1:".
        received.push_back(std::to_wstring(code) + L":" +
                           (V_VT(&text) == VT_BSTR ? platform::ToWString(V_BSTR(&text)) : L""));
        return S_OK;
    }
    std::vector<std::wstring> Received()
    {
        // The list is returned as a copy made under the lock; the caller can compare it without
        // holding anything.
        std::lock_guard lock(mutex_);
        return received;
    }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // IDispatch is answered through one fixed base, so that each query for it gives the same
        // pointer; other unknown interfaces get null.
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDtmActiveXControl*>(this) : nullptr;
    }

private:
    std::mutex mutex_;
    std::vector<std::wstring> received;
};

// The core with the worker joints, the help viewer and the function manager of the test.
class TestCore : public CDTMCoreImpl {
public:
    // The constructor body runs after all members exist, so the function manager can be given this
    // object for its callbacks.
    TestCore() { functions.Initialize(this, this, nullptr, this); }

    // The core registers its functions in the manager held here, which lets the tests look them up
    // directly.
    CFunctionManager* GetFunctionManager() override { return &functions; }
    // A flag takes the place of the core's own check. The test of that check calls the
    // CDTMCoreImpl version by its qualified name instead.
    bool Callback_IsDeviceTypeSupported(CDeviceType*) override { return supported; }
    CComPtr<IChannelCollection> OnCreateChannelCollection() override { return nullptr; }
    // Records what the core offers without keeping the channel. A channel without configuration
    // interface, or whose parameter call fails, adds a name but no document, so the two lists
    // match by index only when their sizes are equal.
    void AddChannel(const _bstr_t& name, IUnknown* channel) override
    {
        if (!channel)
            return;
        channels.push_back(name.wstr());
        CComQIPtr<IChannelConfiguration> configuration(channel);
        BSTR parameters = nullptr;
        // With false the _bstr_t takes over the returned string without a copy and frees it later.
        if (configuration && SUCCEEDED(configuration->GetParameterXML(&parameters)))
            channelParameters.push_back(_bstr_t(parameters, false));
    }
    bool StartWorker() override { return workerStarts; }
    // The request is noted and reported as queued but not carried out, so a test sees just what
    // the core asked of its worker.
    bool PostWorkerRequestBack(LONG type) override
    {
        posted.push_back(type);
        return true;
    }
    void SignalParameterChanged() override { ++parameterChanges; }
    // Counts the request and reports success without starting a thread, so the shut-down itself
    // does not run in these tests.
    bool StartShutdownThread() override
    {
        ++shutdowns;
        return true;
    }
    HWND ShowHtmlHelpContext(const _bstr_t& file, LONG context) override
    {
        help.push_back(file.wstr() + L"#" + std::to_wstring(context));
        // The handle is a mark for "a window opened", not a real window. With the initial -1
        // neither the asked context nor context zero gets one, so help fails altogether.
        return context == helpContextWithWindow ? reinterpret_cast<HWND>(1) : nullptr;
    }

    // The life-cycle state the test chooses, else the state machine's.
    DtmState GetState() override { return state ? *state : CDTMCoreImpl::GetState(); }

    // The core keeps ownership, so the pointer is good only as long as the core's model.
    CZelkPeltoDeviceModel* Model() { return m_pDeviceModel.get(); }
    _bstr_t Tag() { return m_tag.GetValue(); }
    void SetModuleFolder(const _bstr_t& folder) { m_moduleFolder = folder; }
    // A reference, since tests both preset the state and read what the core made of it.
    std::atomic<LONG>& IdentityCheckState() { return m_identityCheckState; }
    DWORD MaxQueueItems() const { return m_maxWorkerQueueItems; }
    bool PrintDataSet() const { return m_printDataSet; }
    CSlaveAddressInfo& SlaveAddress() { return m_slaveAddressInfo; }
    CBrandingManager& Branding() { return m_brandingManager; }
    CHartAccessSynchron& HartAccess() { return m_hartAccess; }

    CFunctionManagerImpl functions;
    std::optional<DtmState> state;
    bool supported = true;
    bool workerStarts = true;
    std::vector<LONG> posted;
    int parameterChanges = 0;
    int shutdowns = 0;
    std::vector<std::wstring> help;
    LONG helpContextWithWindow = -1;
    std::vector<std::wstring> channels;
    // The channel parameter document of each channel, in the order of the channels.
    std::vector<_bstr_t> channelParameters;
};

class CoreCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM must be initialized on this thread before the first COM object is created below.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        platform::CreateComObject<FakeContainer>(&containerInterface);
        // A second, borrowed view of the object; containerInterface holds the reference that keeps
        // it alive.
        container = static_cast<FakeContainer*>(containerInterface.p);
        core = std::make_unique<TestCore>();
        // A fatal failure here makes the framework skip the test body, though TearDown still runs.
        ASSERT_TRUE(core->Initialize(nullptr));
    }
    void TearDown() override
    {
        // The core is terminated before it is destroyed, and both it and the container go before
        // COM is closed for the thread.
        core->Terminate();
        core.reset();
        containerInterface = nullptr;
        CoUninitialize();
    }
    // Environment and InitNew with this device's type.
    void SetDeviceType()
    {
        // The answer is separate from the HRESULT: a refused device type also returns S_OK, with
        // the refusal in result.
        VARIANT_BOOL result = VARIANT_FALSE;
        // The order is the one a frame uses: InitNew of the persistence interface, then the
        // environment with the container, then InitNew with the device type. The asserts leave
        // only this helper, so a test that needs the type checks deviceTypeAccepted.
        ASSERT_EQ(core->_InitNew(), S_OK);
        ASSERT_EQ(core->_Environment(_bstr_t(L"system-1"), containerInterface, &result), S_OK);
        ASSERT_EQ(core->_InitNew(_bstr_t(kDeviceType), &result), S_OK);
        deviceTypeAccepted = result == VARIANT_TRUE;
    }
    // Id 1 is the offline data set and id 2 the online one.
    IVirtualMemory* DataSet(LONG id) { return core->Model()->GetParameters()->GetDataSet(id); }
    BYTE PollingAddress(LONG dataSet)
    {
        return DataSet(dataSet)->GetPrimitiveParameter(STANDARD_HART_POLLING_ADDRESS)->GetValueWrapper()->GetUInt8();
    }
    _bstr_t Functions()
    {
        BSTR text = nullptr;
        EXPECT_EQ(
            core->_GetFunctions(
                _bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='engineering'/>"), &text),
            S_OK);
        // The string returned by the core is taken over here and freed with the result.
        return _bstr_t(text, false);
    }
    // Turns an item into text. An item that leaves the variant empty becomes "<empty>", which
    // keeps an unknown name apart from a known item whose value is the empty text, such as a
    // device picture that is not listed.
    _bstr_t Item(const wchar_t* name)
    {
        _variant_t value;
        core->Callback_GetItem(_bstr_t(name), &value);
        return V_VT(&value) == VT_EMPTY ? _bstr_t(L"<empty>") : static_cast<_bstr_t>(value);
    }
    std::vector<LogRecord> Errors()
    {
        // Errors are picked out because the log may hold other levels too; the order of logging is
        // kept, so back() is the latest error.
        std::vector<LogRecord> errors;
        for (const LogRecord& record : logger.Records())
            if (record.level == LOG_LEVEL_ERROR)
                errors.push_back(record);
        return errors;
    }

    // Declared first, so it is constructed before the other members and destroyed after them and
    // can capture through the whole life of the core.
    ScopedCapturingLogger logger;
    CComPtr<IFdtContainer> containerInterface;
    FakeContainer* container = nullptr;
    std::unique_ptr<TestCore> core;
    bool deviceTypeAccepted = false;
};

// The test frame's FDT schemas in the process-wide loader.
void LoadFrameSchemas()
{
    // The static keeps the loading to one attempt per process. A failed attempt is remembered as
    // well, and each later call fails at the assert.
    static const bool loaded = GetXMLLoader()->AddSchemasFromFolder(
        _bstr_t((std::filesystem::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").wstring().c_str()),
        false);
    ASSERT_TRUE(loaded);
}

bool Contains(const _bstr_t& text, const wchar_t* part)
{
    return text.wstr().find(part) != std::wstring::npos;
}

} // namespace

TEST_F(CoreCallbacksTest, AcceptedDeviceTypeSetsUpTheDeviceModelTagAndFunctions)
{
    SetDeviceType();
    ASSERT_TRUE(deviceTypeAccepted);
    // Operations exist only after the model was started, so this tells a started model from one
    // that was merely created.
    ASSERT_NE(core->Model()->GetOperations(), nullptr) << "the device model is started";
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"PELTO 3000"));
    EXPECT_EQ(core->GetTag(), _bstr_t(L"PELTO 3000"));
    // The address starts at 0 in both data sets; the later tests use values such as 5 and 9 to see
    // a change.
    EXPECT_EQ(PollingAddress(1), 0);
    EXPECT_EQ(PollingAddress(2), 0);
    EXPECT_FALSE(DataSet(2)->GetParameter(STANDARD_HART_POLLING_ADDRESS)->IsDeviceParameter());

    const NotificationTargetList targets = DataSet(2)->GetNotificationTargets();
    for (const wchar_t* control :
         {L"ZELK_HART_PELTO_Observe.UICtrl", L"ZELK_HART_PELTO_Diagnosis.UICtrl", L"ZELK_HART_PELTO_Simulation.UICtrl"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), _bstr_t(control)), targets.end()) << control;

    // The getter's type does not offer the HART functions, so the cast also proves that the
    // service in use is the HART one.
    auto* hart = dynamic_cast<IHARTCommunication*>(core->Model()->GetCommunicationService());
    ASSERT_NE(hart, nullptr);
    EXPECT_FALSE(hart->GetReadAdditionalStatus());

    auto* documentation = dynamic_cast<CDocumentationService*>(core->Model()->GetDocumentationService());
    ASSERT_NE(documentation, nullptr);
    // 14 and 16 print the layouts of the online and the offline data set, 15 is a page of its own.
    LONG uiKind = -1;
    ASSERT_TRUE(documentation->GetUIKind(14, uiKind));
    EXPECT_EQ(uiKind, 2);
    EXPECT_EQ(documentation->FindDocumentationModel(14)->GetTitle(), _bstr_t(L"{PRINT_HEADLINE}"));
    ASSERT_TRUE(documentation->GetUIKind(16, uiKind));
    EXPECT_EQ(uiKind, 1);
    EXPECT_EQ(documentation->FindDocumentationModel(16)->GetTitle(), _bstr_t(L"{PRINT_DTM_DATA_SET_HEADLINE}"));
    // Id 15 has a documentation model but no UI kind, and its page consists of the message that
    // printing is not possible.
    EXPECT_FALSE(documentation->GetUIKind(15, uiKind));
    ASSERT_NE(documentation->FindDocumentationModel(15), nullptr);
    EXPECT_EQ(documentation->FindDocumentationModel(15)->GetTitle(), _bstr_t(L"Online UI"));
    EXPECT_EQ(documentation->FindDocumentationModel(15)->FindSection(0)->GetCaption(),
              GetLanguageText(L"CANNOT_PRINT_MESSAGE"));
    EXPECT_EQ(dynamic_cast<CUIServiceBase&>(*core->Model()->GetUIService()).GetValueAgeLimit(), 10u);
}

TEST_F(CoreCallbacksTest, RefusedDeviceTypeSetsNothingUp)
{
    // Set before SetDeviceType, because the core asks for support while it handles InitNew.
    core->supported = false;
    SetDeviceType();
    EXPECT_FALSE(deviceTypeAccepted);
    // No operations, no function 3 and no tag: the setup tested above comes after the check and is
    // skipped as a whole.
    EXPECT_EQ(core->Model()->GetOperations(), nullptr);
    EXPECT_EQ(core->functions.FindFunction(3), nullptr);
    EXPECT_EQ(core->GetTag(), _bstr_t(L""));
}

TEST_F(CoreCallbacksTest, FunctionsDocumentOffersTheControlsDocumentsAndAboutButNeverThePrintLayouts)
{
    // Needed for the validation below, which can judge the document only with the frame's schemas
    // loaded.
    LoadFrameSchemas();
    SetDeviceType();
    const _bstr_t functions = Functions();
    // Passing means something only together with the next check: a validator without schemas could
    // accept any text, so the document with the unknown element has to be refused.
    EXPECT_NO_THROW(GetXMLLoader()->Validate(L"functions", functions, true)) << functions.wstr();
    EXPECT_ANY_THROW(GetXMLLoader()->Validate(
        L"functions", _bstr_t(L"<FDT xmlns=\"x-schema:DTMFunctionsSchema.xml\"><Bogus/></FDT>"), true))
        << "the schema is there to check";
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(functions, false, nullptr);
    ASSERT_NE(document, nullptr) << functions.wstr();
    // A query that gives no node list counts as 0, the same as one without a match. The expected
    // zeros for 14 and 16 are therefore worth something because the same form of query finds
    // function 10.
    auto count = [&](const wchar_t* query) {
        CComPtr<IXMLDOMNodeList> nodes;
        document->selectNodes(_bstr_t(query), &nodes);
        LONG length = 0;
        if (nodes)
            nodes->get_length(&length);
        return length;
    };
    for (int id : {3, 11, 12, 13})
        EXPECT_EQ(count((L"//StandardFunction[@functionId='" + std::to_wstring(id) + L"']").c_str()), 1) << id;
    EXPECT_EQ(count(L"//Function[@functionId='10']"), 1);
    EXPECT_EQ(count(L"//Function[@functionId='14']"), 0);
    EXPECT_EQ(count(L"//Function[@functionId='16']"), 0);
    EXPECT_EQ(count(L"//Document"), 2);
    // Offline the online parameterization cannot be printed.
    EXPECT_EQ(
        CXMLUtilities::GetNodeValue(document, L"//StandardFunction[@functionId='3']/@printableStandardFunction", true),
        _bstr_t(L"0"));
    // The print layouts stay registered for the printing.
    EXPECT_NE(core->functions.FindFunction(14), nullptr);
    // Being absent from the document is not being unregistered: printing still looks these layouts
    // up by id in the function manager.
    EXPECT_NE(core->functions.FindFunction(16), nullptr);
}

TEST_F(CoreCallbacksTest, TheControlsOfTheDeviceAreOfferedWhileTheCommunicationIsSetTheOthersAlways)
{
    SetDeviceType();
    // Enabled offline (Running) and with the communication set; the print layouts are no entries.
    const struct {
        const wchar_t* function;
        const wchar_t* offline;
        const wchar_t* online;
    } functions[] = {
        {L"StandardFunction[@functionId='3']", L"1", L"1"},  {L"StandardFunction[@functionId='11']", L"0", L"1"},
        {L"StandardFunction[@functionId='12']", L"0", L"1"}, {L"StandardFunction[@functionId='13']", L"0", L"1"},
        {L"Function[@functionId='10']", L"1", L"1"},
    };
    // The functions document is asked for again in each state, as the enabled flags are computed
    // when it is built. Running and Configured count as offline, CommunicationSet and Online as
    // online.
    for (const DtmState state : {DtmStateRunning, DtmStateConfigured, DtmStateCommunicationSet, DtmStateOnline}) {
        core->state = state;
        const bool online = state == DtmStateCommunicationSet || state == DtmStateOnline;
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(Functions(), false, nullptr);
        ASSERT_NE(document, nullptr);
        for (const auto& function : functions) {
            // For function 11 this gives //StandardFunction[@functionId='11']/Status/@enabled,
            // which must read 0 in the first two states and 1 in the last two.
            const std::wstring query = std::wstring(L"//") + function.function + L"/Status/@enabled";
            EXPECT_EQ(CXMLUtilities::GetNodeValue(document, _bstr_t(query.c_str()), true).wstr(),
                      online ? function.online : function.offline)
                << function.function << " in state " << state;
        }
    }
}

TEST_F(CoreCallbacksTest, FunctionInvocationOpensTheRegisteredControl)
{
    SetDeviceType();
    VARIANT_BOOL result = VARIANT_FALSE;
    // One call document serves both steps: the frame first asks which control belongs to it and
    // then invokes it.
    const _bstr_t call = core->functions.GetFunctionCall(10, false, 0, 0);
    BSTR progId = nullptr;
    ASSERT_EQ(core->_GetActiveXProgId(call, &progId), S_OK);
    EXPECT_EQ(_bstr_t(progId, false), _bstr_t(L"ZELK_HART_PELTO_About.UICtrl"));
    ASSERT_EQ(core->_InvokeFunctionRequest(_bstr_t(L"invoke-1"), call, &result), S_OK);
    // Starts as true, so that a callback which cleared it would be noticed; the return value alone
    // is false.
    bool handled = true;
    EXPECT_FALSE(core->Callback_ExecuteFunction(10, L"invoke-1", L"", handled));
    EXPECT_TRUE(handled) << "left alone";
}

TEST_F(CoreCallbacksTest, SetCommunicationAnswersFalseWhenTheWorkerDoesNotStart)
{
    SetDeviceType();
    // The state is preset to 1 so that the reset to 0 can be seen. It happens even though the
    // worker does not start and the call fails.
    core->IdentityCheckState() = 1;
    core->workerStarts = false;
    EXPECT_FALSE(core->Callback_SetCommunication());
    EXPECT_EQ(core->IdentityCheckState(), 0);
    EXPECT_TRUE(core->posted.empty());
    EXPECT_FALSE(Errors().empty());

    // The same core is used again, which shows that a failed start does not stand in the way of a
    // later one.
    core->workerStarts = true;
    EXPECT_TRUE(core->Callback_SetCommunication());
    EXPECT_TRUE(core->posted.empty()) << "no online control is open";
}

TEST_F(CoreCallbacksTest, SetCommunicationWithTheOnlineControlOpenQueuesOnePreparation)
{
    SetDeviceType();
    CComPtr<IDtmActiveXControl> control;
    platform::CreateComObject<RecordingControl>(&control);
    // The registered ProgID is what differs from the test before: with the online control known to
    // the UI manager, setting the communication queues exactly one preparation.
    core->GetUIManager()->RegisterControl(_bstr_t(L"ZELK_HART_PELTO_Online.UICtrl"), _bstr_t(L"online-1"), control);
    EXPECT_TRUE(core->Callback_SetCommunication());
    EXPECT_EQ(core->posted, (std::vector<LONG>{kPrepareOnline}));
    // The manager gives up the control before the test's own reference goes out of scope.
    core->GetUIManager()->UnregisterControl(_bstr_t(L"online-1"));
}

TEST_F(CoreCallbacksTest, ReleaseOfTheCommunicationIsHandedToTheShutDown)
{
    SetDeviceType();
    // Starts as false because the callback has to set it: the release is finished later by the
    // shut-down, and the frame must wait for the event.
    bool eventFollows = false;
    EXPECT_TRUE(core->Callback_PrepareToReleaseCommunication(eventFollows));
    EXPECT_TRUE(eventFollows);
    // The test's joint counts the start and runs no thread, so one call means one hand-over.
    EXPECT_EQ(core->shutdowns, 1);
}

TEST_F(CoreCallbacksTest, ParameterDocumentTakesTagAndAddressAndRefusesOtherTagCharacters)
{
    SetDeviceType();
    // Builds a document as a frame would send it, from the template with tag and address filled
    // in. The result tells whether the core found a change, so the same arguments a second time
    // give false.
    auto apply = [&](const wchar_t* tag, LONG address) {
        std::unique_ptr<CDTMParameterDocument> document(CDTMParameterDocument::Create());
        document->LoadTemplate(_bstr_t(CDTMParameterDocumentImpl::Template()));
        document->SetTag(_bstr_t(tag));
        CSlaveAddressInfo bus;
        bus.SetSlaveAddress(address);
        document->SetBusInformation(&bus);
        return core->Callback_SetParameterDocument(document.get());
    };
    EXPECT_TRUE(apply(L"pt-101 a", 5)) << "lower-case letters are packed ASCII here";
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"pt-101 a"));
    // One address from the document reaches the offline and the online data set.
    EXPECT_EQ(PollingAddress(1), 5);
    EXPECT_EQ(PollingAddress(2), 5);
    EXPECT_FALSE(apply(L"pt-101 a", 5)) << "nothing changed";

    // The backtick, the brace and the accented letter lie outside the accepted characters. Each
    // attempt also brings address 7, and finding 5 afterwards shows that a refused tag keeps the
    // address of the same document from being taken.
    for (const wchar_t* refused : {L"PT`101", L"PT{101", L"PT\u00e9"}) {
        EXPECT_THROW(apply(refused, 7), CBaseException) << refused;
        EXPECT_EQ(core->Tag().wstr(), std::wstring(L"pt-101 a"));
        EXPECT_EQ(core->SlaveAddress().GetSlaveAddress(), 5);
        EXPECT_EQ(PollingAddress(2), 5);
    }
}

namespace {

// A DTM variable the frame writes back, in the form of the FDT data types.
std::wstring WrittenVariable(const std::wstring& name, const std::wstring& text)
{
    // Name and text go into the XML as they are, without escaping, so they must hold no
    // apostrophe, ampersand or angle bracket.
    return L"<fdt:DtmVariable name='" + name + L"'><fdt:Value><fdt:Variant><fdt:StringData string='" + text +
           L"'/></fdt:Variant></fdt:Value><fdt:StatusInformation readAccess='1' writeAccess='1'/></fdt:DtmVariable>";
}

} // namespace

// The values of the frame's DTM variables are applied to the configuration, so that the publish
// of the accepted document saves them; a document with one refused value changes nothing.
TEST_F(CoreCallbacksTest, ParameterDocumentVariablesAreAppliedAllOrNone)
{
    SetDeviceType();
    constexpr LONG kDescriptor = 511;
    constexpr LONG kMessage = 510;
    IVirtualMemory* offline = DataSet(1);
    // Reads the value as the data set shows it at that moment, pending edits included; that is why
    // the message reads PENDING until the working copy is reverted.
    auto value = [&](LONG id) { return offline->GetPrimitiveParameter(id)->GetEngineeringValue().wstr(); };
    // Tag and address are filled with the core's current values, so a reported change can come
    // from the variables alone.
    auto apply = [&](const std::wstring& variables) {
        std::unique_ptr<CDTMParameterDocument> document(CDTMParameterDocument::Create());
        document->LoadTemplate(_bstr_t(CDTMParameterDocumentImpl::Template()));
        document->SetTag(core->Tag());
        document->SetBusInformation(&core->SlaveAddress());
        std::wstring text = document->GetXML().wstr();
        // The variables must stand inside the device element. Were its end tag not in the text,
        // insert would throw instead of producing a wrong document.
        text.insert(text.find(L"</DtmDevice>"),
                    L"<ExportedVariables><fdt:DtmVariables>" + variables + L"</fdt:DtmVariables></ExportedVariables>");
        document->LoadTemplate(_bstr_t(text.c_str()));
        return core->Callback_SetParameterDocument(document.get());
    };
    IPersistence* persistence = core->Model()->GetPersistenceService()->GetPersistence();
    // Setting up the device type may have marked the data already; cleared here, the flag shown
    // later comes from the steps after this line.
    persistence->ResetDirty();
    // An edit of the offline control that is not applied yet.
    _bstr_t reason;
    // Kept from before the edit, to compare with what the revert brings back.
    const std::wstring message = value(kMessage);
    // The edit is on another parameter than the variables, so it shows whether applying them also
    // commits or drops what the user has not applied.
    ASSERT_TRUE(offline->GetPrimitiveParameter(kMessage)->SetFromEngineeringValue(L"PENDING", reason));

    EXPECT_TRUE(apply(WrittenVariable(L"descriptor", L"TANK 4"))) << "a written variable is a change";
    EXPECT_EQ(value(kDescriptor), L"TANK 4");
    EXPECT_TRUE(persistence->IsDirty()) << "the next publish saves it";
    EXPECT_FALSE(apply(WrittenVariable(L"descriptor", L"TANK 4"))) << "the same value again changes nothing";

    // A too long long tag refuses the document: the valid descriptor before it is not taken.
    const std::wstring tooLong(33, L'X');
    // The name of 33 characters is one more than the 32 a HART long tag holds. The valid variable
    // stands first on purpose: if values were stored one by one, TANK 5 would be in place when the
    // second is refused.
    EXPECT_THROW(apply(WrittenVariable(L"descriptor", L"TANK 5") + WrittenVariable(L"longTag", tooLong)),
                 CBaseException);
    EXPECT_EQ(value(kDescriptor), L"TANK 4");
    EXPECT_NE(value(501), tooLong);
    // The refused document leaves the pending edit alone too.
    EXPECT_EQ(value(kMessage), L"PENDING");

    // The applied descriptor is in the configuration itself; the pending edit is still only an edit.
    EXPECT_TRUE(offline->GetBufferAdministration()->RevertWorkingCopy());
    // After the revert a value can come only from the configuration, so TANK 4 was written through
    // to it while PENDING was not.
    EXPECT_EQ(value(kDescriptor), L"TANK 4");
    EXPECT_EQ(value(kMessage), message);
}

TEST_F(CoreCallbacksTest, LinkingTheAddressCommitsOnlyTheAddress)
{
    SetDeviceType();
    CPrimitiveParameter* tag = DataSet(1)->GetPrimitiveParameter(STANDARD_HART_TAG);
    // From here on edits go to a working copy beside the committed values, which lets the test
    // tell the two apart.
    DataSet(1)->GetBufferAdministration()->CreateWorkingCopy();
    _bstr_t reason;
    ASSERT_TRUE(tag->SetFromEngineeringValue(_bstr_t(L"EDITED"), reason));
    // This changes the address information alone; the link call in the next line carries it into
    // the data set.
    core->SlaveAddress().SetSlaveAddress(9);
    core->LinkSlaveAddressWithDeviceModel();
    EXPECT_EQ(PollingAddress(1), 9);
    EXPECT_TRUE(DataSet(1)->GetBufferAdministration()->HasChanges()) << "the tag edit is still unapplied";
    // The revert tells two mistakes apart. Had linking committed the whole working copy, the tag
    // would still read EDITED; had it written to the working copy only, the address would fall
    // back from 9.
    EXPECT_TRUE(DataSet(1)->GetBufferAdministration()->RevertWorkingCopy());
    EXPECT_EQ(PollingAddress(1), 9);
    EXPECT_NE(tag->GetEngineeringValue(), _bstr_t(L"EDITED"));
}

TEST_F(CoreCallbacksTest, ATagReadFromTheDeviceIsTheDtmsTagInEitherDataSetAndIsPublishedOnce)
{
    SetDeviceType();
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"PELTO 3000")) << "the device type's name until another comes";
    // The bytes of a tag as the device answers it, taken from an edit that is then dropped: an edit of
    // the offline data set is the DTM's tag only once the edit session commits it.
    CPrimitiveParameter* offlineTag = DataSet(1)->GetPrimitiveParameter(STANDARD_HART_TAG);
    DataSet(1)->GetBufferAdministration()->CreateWorkingCopy();
    _bstr_t reason;
    ASSERT_TRUE(offlineTag->SetFromEngineeringValue(_bstr_t(L"PT-4711"), reason));
    CValueWrapper* edited = offlineTag->GetValueWrapper();
    // With true the buffer is the working copy, and the wrapper's position is the offset of the
    // tag's bytes in it.
    const BYTE* working = DataSet(1)->GetBuffer(true)->GetData() + edited->GetPosition();
    // Copied out at once, because the bytes lie in the working copy that the revert below drops.
    const std::vector<BYTE> deviceBytes(working, working + edited->GetSize());
    // An edit that is neither committed nor read from the device moves no tag and queues nothing.
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"PELTO 3000"));
    EXPECT_TRUE(core->posted.empty());
    // The offline data set is back at its old tag, so the bytes stored next are a real change.
    ASSERT_TRUE(DataSet(1)->GetBufferAdministration()->RevertWorkingCopy());

    // An upload stores the device's answer in the offline data set.
    offlineTag->SetData(deviceBytes.data());
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"PT-4711"));
    // Raw bytes from the device change the DTM's tag and queue one publication of it.
    EXPECT_EQ(core->posted, (std::vector<LONG>{kPublishTag}));
    // The online data set reads the same tag: nothing is published again.
    DataSet(2)->GetPrimitiveParameter(STANDARD_HART_TAG)->SetData(deviceBytes.data());
    // The online data set receives the same bytes, but the DTM has this tag already, so the count
    // stays at one.
    EXPECT_EQ(core->posted.size(), 1u);
    // Tags that arrive as device bytes are published through the worker; the parameter-changed
    // signal is left to written values.
    EXPECT_EQ(core->parameterChanges, 0);

    // A tag written into the online data set is the DTM's tag, and the frame learns of it.
    ASSERT_TRUE(DataSet(2)->GetPrimitiveParameter(STANDARD_HART_TAG)->SetFromEngineeringValue(L"NEW TAG", reason));
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"NEW TAG"));
    // A written tag takes the other way: the frame gets the change signal and no further publish
    // request is queued.
    EXPECT_EQ(core->parameterChanges, 1);
    EXPECT_EQ(core->posted.size(), 1u);
    // One written into the offline data set is not (its edit session takes it).
    ASSERT_TRUE(offlineTag->SetFromEngineeringValue(L"OTHER", reason));
    // The offline edit leaves the tag and both counts as they were, in contrast to the same call
    // on the online data set.
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"NEW TAG"));
    EXPECT_EQ(core->parameterChanges, 1);
    EXPECT_EQ(core->posted.size(), 1u);
}

TEST_F(CoreCallbacksTest, GoingOnlineSetsTheConnectionStateInBothDataSets)
{
    SetDeviceType();
    auto connection = [&](LONG dataSet) {
        CPrimitiveParameter* parameter = DataSet(dataSet)->GetPrimitiveParameter(80015);
        // A missing parameter gives -1 rather than 0, since 0 is the valid state for "not
        // connected".
        return parameter ? static_cast<int>(parameter->GetValueWrapper()->GetUInt8()) : -1;
    };
    ASSERT_GE(connection(1), 0) << "the connection-state parameter of the device";
    // The callback is called directly with the old and the new state, so no real connection is
    // needed.
    core->OnStateChanged(DtmStateCommunicationSet, DtmStateOnline, L"");
    EXPECT_EQ(connection(1), 1);
    EXPECT_EQ(connection(2), 1);
    core->OnStateChanged(DtmStateOnline, DtmStateConfigured, L"");
    // Leaving the online state clears the value in both data sets, not just in the one that talks
    // to the device.
    EXPECT_EQ(connection(1), 0);
    EXPECT_EQ(connection(2), 0);
}

TEST_F(CoreCallbacksTest, ItemsAnswerTheirValuesAndUnknownNamesStayEmpty)
{
    SetDeviceType();
    // The category is looked up as a language text, so the key has to be filled before the item is
    // asked for.
    GetLanguageSupport().AddText(L"ID_CATEGORY_OF_DEVICE", L"Pressure");
    EXPECT_EQ(Item(L"DeviceCategory"), _bstr_t(L"Pressure"));
    EXPECT_EQ(Item(L"Manufacturer"), _bstr_t(L"Zelk Instruments"));
    EXPECT_EQ(Item(L"OfflineUIIcons"), _bstr_t(L"<UILayoutDescription><NavigationArea/></UILayoutDescription>"));
    EXPECT_EQ(Item(L"NoSuchItem"), _bstr_t(L"<empty>"));
    EXPECT_EQ(Item(L"deviceCategory"), _bstr_t(L"<empty>")) << "names are compared exactly";

    // Read without the Item helper, which would turn the number into text and hide the type of the
    // variant.
    _variant_t interval;
    core->Callback_GetItem(_bstr_t(L"CyclicTimeInterval"), &interval);
    EXPECT_EQ(V_VT(&interval), VT_UINT);
    EXPECT_EQ(interval.uintVal, 10000u);
    core->Callback_GetItem(_bstr_t(L"CyclicDashboardTimeInterval"), &interval);
    EXPECT_EQ(interval.uintVal, 5000u);

    // Identified: no check; mismatch: a check, and the state starts over.
    const struct {
        LONG state;
        const wchar_t* answer;
        LONG after;
    } cases[] = {{1, L"0", 1}, {0, L"1", 0}, {2, L"1", 0}};
    for (const auto& c : cases) {
        core->IdentityCheckState() = c.state;
        EXPECT_EQ(Item(L"IsIdentityCheckNeeded"), _bstr_t(c.answer)) << c.state;
        EXPECT_EQ(core->IdentityCheckState(), c.after) << c.state;
    }
    // Setting the communication is what makes the core ask for a consistency upload.
    core->Callback_SetCommunication();
    EXPECT_EQ(Item(L"IsConsistencyUploadNeeded"), _bstr_t(L"1"));
}

// A device type whose name the branding file gives as a text key: the frame knows it by the
// translated name that GetInformation hands out, and the DTM supports it by that name.
TEST_F(CoreCallbacksTest, TheDeviceTypeCheckComparesTheNamesThatTheDtmHandsOut)
{
    // The DTM's own branding file is read and one name in it replaced, so everything else in it
    // stays realistic.
    std::wifstream in(std::filesystem::path(ZELK_DTM_FILES) / "XML" / "DTMInfo.xml");
    std::wstring branding((std::istreambuf_iterator<wchar_t>(in)), std::istreambuf_iterator<wchar_t>());
    const std::wstring name = L"<fdt:VersionInformation name=\"PELTO\"";
    // Without this check a changed file would make replace throw on a position that does not
    // exist.
    ASSERT_NE(branding.find(name), std::wstring::npos);
    branding.replace(branding.find(name), name.size(), L"<fdt:VersionInformation name=\"{PELTO_TYPE_NAME}\"");
    // The process id keeps test processes that run at the same time from using one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zelk-branding-" + std::to_string(::getpid()) + ".xml");
    {
        // The inner block closes the stream, so the text is completely written before the branding
        // manager reads it.
        std::wofstream out(file);
        out << branding;
    }
    // The key in braces now stands for PELTO 3000, the name the frame is given.
    GetLanguageSupport().AddText(L"PELTO_TYPE_NAME", L"PELTO 3000");
    const bool loaded = core->Branding().Initialize(_bstr_t(file.wstring().c_str()));
    // Removed before the assert, so that a failed load leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded);

    auto supported = [&](const wchar_t* versionName) {
        std::wstring xml = kDeviceType;
        // Ten is the length of "PELTO 3000"; only the version name of the offered type changes
        // between the calls.
        xml.replace(xml.find(L"PELTO 3000"), 10, versionName);
        CDeviceType offered(_bstr_t(xml.c_str()), nullptr);
        // The qualified call reaches the core's own check, past the override of the test that
        // merely returns a flag.
        return core->CDTMCoreImpl::Callback_IsDeviceTypeSupported(&offered);
    };
    EXPECT_TRUE(supported(L"PELTO 3000"));
    EXPECT_FALSE(supported(L"{PELTO_TYPE_NAME}")) << "the key is not what the frame was given";
    EXPECT_FALSE(supported(L"PELTO 4000"));
}

TEST_F(CoreCallbacksTest, BrandingItemsAnswerFromTheBrandingFile)
{
    const std::filesystem::path file = std::filesystem::path(ZELK_DTM_FILES) / "XML" / "DTMInfo.xml";
    // Loaded before the device type is set, so that the branding is there when the core accepts
    // the type.
    ASSERT_TRUE(core->Branding().Initialize(_bstr_t(file.wstring().c_str())));
    SetDeviceType();
    ASSERT_TRUE(deviceTypeAccepted);

    const std::wstring logo = Item(L"CompanyLogoPath").wstr();
    EXPECT_NE(logo.find(L"ZelkLogo.png"), std::wstring::npos) << logo;
    EXPECT_EQ(Item(L"CompanyHomePageURL"), _bstr_t(L"https://www.zelk.example/pelto"));
    EXPECT_EQ(Item(L"DTMVersion"), _bstr_t(L"1.0.0.0"));
    // The frame's device type "PELTO 3000" has no picture entry of its own.
    EXPECT_EQ(Item(L"DeviceImagePath"), _bstr_t(L""));
    EXPECT_EQ(core->Branding().GetDefaultDeviceTypeName(), _bstr_t(L"PELTO 3000"));
    // Addresses are compared: the UI service must refer to the core's own manager, not to a copy
    // that would miss a later load.
    EXPECT_EQ(dynamic_cast<CUIServiceBase&>(*core->Model()->GetUIService()).GetBrandingManager(), &core->Branding());
}

TEST_F(CoreCallbacksTest, ItemsSetTheirValuesAndRefuseBadValuesAndUnknownNames)
{
    SetDeviceType();
    EXPECT_TRUE(core->Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(L"35")));
    EXPECT_EQ(core->MaxQueueItems(), 35u);
    // One text for each way to fail: empty, negative, not starting with a digit, and larger than
    // the 4294967295 an unsigned 32-bit number can hold. Each throws and leaves the 35 in place.
    for (const wchar_t* bad : {L"", L"-3", L"x12", L"99999999999"}) {
        EXPECT_ANY_THROW(core->Callback_SetItem(_bstr_t(L"MaxNumberOfWorkerQueueItems"), _variant_t(bad))) << bad;
        EXPECT_EQ(core->MaxQueueItems(), 35u) << bad;
    }

    auto* documentation = dynamic_cast<CDocumentationService*>(core->Model()->GetDocumentationService());
    ASSERT_NE(documentation, nullptr);
    // The documentation service takes the request; function 14 is no printable function, so it is
    // only logged.
    logger.Clear();
    // True means that the request was passed on; that it could not be printed appears in the log
    // alone.
    EXPECT_TRUE(core->Callback_SetItem(_bstr_t(L"PrintRequest"), _variant_t(L"14")));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back().message, L"Error requesting printing.");
    EXPECT_TRUE(core->Callback_SetItem(_bstr_t(L"PrintRequestDataSet"), _variant_t(L"")));
    // The data-set request needs no value: the empty text sets the flag.
    EXPECT_TRUE(core->PrintDataSet());

    // Written as try and catch because the error code is checked as well; without the failure line
    // a call that does not throw would pass unnoticed.
    try {
        core->Callback_SetItem(_bstr_t(L"NoSuchItem"), _variant_t(L"1"));
        ADD_FAILURE() << "an unknown item is refused";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 524);
    }

    // The item exists this time, so the code differs from the one for an unknown name.
    try {
        core->Callback_SetItem(_bstr_t(L"XML_IMPORT"), _variant_t(L"/nonexistent/device-data.xml"));
        ADD_FAILURE() << "a missing file is refused";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 526);
    }
}

TEST_F(CoreCallbacksTest, ShowHelpOpensOnlyWithPrivateDialogsAndFallsBackToContextZero)
{
    SetDeviceType();
    core->SetModuleFolder(L"/opt/dtm/");
    // The help file is itself a language text, so each language can name its own.
    GetLanguageSupport().AddText(L"DTM_ONLINE_HELP", L"Help\\Pelto.chm");
    _variant_t context(static_cast<SHORT>(42));

    // When the frame forbids private dialogs the item still counts as handled, but the viewer is
    // not called.
    core->CanOpenPrivateDialog(false);
    EXPECT_TRUE(core->Callback_SetItem(_bstr_t(L"ShowHelp"), context));
    EXPECT_TRUE(core->help.empty());

    core->CanOpenPrivateDialog(true);
    // Only context zero gets a window now: the call with 42 finds none, the second with 0 does,
    // which makes two records and a true answer.
    core->helpContextWithWindow = 0;
    EXPECT_TRUE(core->Callback_SetItem(_bstr_t(L"ShowHelp"), context));
    ASSERT_EQ(core->help.size(), 2u);
    EXPECT_TRUE(Contains(_bstr_t(core->help[0].c_str()), L"Pelto.chm#42"));
    EXPECT_TRUE(Contains(_bstr_t(core->help[1].c_str()), L"Pelto.chm#0"));

    // Neither 42 nor 0 gets a window, so the fallback fails too and the item answers false.
    core->helpContextWithWindow = -1;
    EXPECT_FALSE(core->Callback_SetItem(_bstr_t(L"ShowHelp"), context));
}

namespace {

// A language file beside a library folder of the test.
class LanguageFile {
public:
    explicit LanguageFile(std::initializer_list<const wchar_t*> lcids)
    {
        // The folder name depends on the process alone, so just one such object may exist at a
        // time; the destructor of one would remove the files of the other.
        folder = std::filesystem::temp_directory_path() / ("zelk-core-language-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "NLS");
        // The stream is local to the constructor and closes at its end, so the file is complete
        // once the object exists.
        std::wofstream out(folder / "NLS" / "Language.xml");
        out << L"<languages>";
        for (const wchar_t* lcid : lcids)
            out << L"<language lcid=\"" << lcid << L"\"/>";
        out << L"</languages>";
    }
    ~LanguageFile() { std::filesystem::remove_all(folder); }
    _bstr_t Path() const { return _bstr_t((folder / "NLS" / "Language.xml").wstring().c_str()); }

    std::filesystem::path folder;
};

} // namespace

TEST_F(CoreCallbacksTest, FindLanguageTakesTheLcidItsPrimaryLanguageOrEnglish)
{
    // The primary language is the low ten bits of the LCID: 2055 - 2048 = 7. So 2055 is taken when
    // listed, else 7, and English (9) with found false when neither is there.
    const struct {
        std::initializer_list<const wchar_t*> listed;
        const wchar_t* answer;
        bool found;
    } cases[] = {{{L"2055", L"7", L"9"}, L"2055", true}, {{L"7", L"9"}, L"7", true}, {{L"9"}, L"9", false}};
    for (const auto& c : cases) {
        LanguageFile file(c.listed);
        // Set to the opposite of what is expected, so that a call which leaves the flag untouched
        // fails the test.
        bool found = !c.found;
        EXPECT_EQ(core->FindLanguage(file.Path(), L"2055", found), _bstr_t(c.answer));
        EXPECT_EQ(found, c.found);
    }
    LanguageFile file({L"9"});
    bool found = true;
    // Placed unchanged between the quotes of a query this text would match any entry. It is no
    // decimal number, so it finds nothing and English is the answer.
    EXPECT_EQ(core->FindLanguage(file.Path(), L"9' or '1'='1", found), _bstr_t(L"9"));
    EXPECT_FALSE(found) << "only a decimal LCID is looked for";
    found = true;
    // When the file is missing English is returned but the flag keeps its old value, so a caller
    // has to preset it.
    EXPECT_EQ(core->FindLanguage(L"/nonexistent/Language.xml", L"1031", found), _bstr_t(L"9"));
    EXPECT_TRUE(found) << "left as it was";
}

namespace {

// The language file of the DTM beside the code of the test, with English and German texts.
class InstalledLanguageFile {
public:
    InstalledLanguageFile()
    {
        // The module directory ends with a backslash and uses Windows separators; it is converted
        // before the standard library can work with it.
        folder = std::filesystem::path(platform::ToSystemPath(GetModuleDirectory().wstr())) / "NLS";
        std::filesystem::create_directories(folder);
        std::wofstream out(folder / "Language.xml");
        out << L"<texts><languages><language lcid=\"9\" code=\"en\"/><language lcid=\"1031\" code=\"de\"/>"
               L"</languages><text key=\"GREETING\"><locale code=\"en\">Hello</locale><locale code=\"de\">Hallo"
               L"</locale></text></texts>";
    }
    // Removes the NLS folder with all it holds, so the test's library folder must keep nothing
    // else there.
    ~InstalledLanguageFile() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

// Serves the thread's apartment until the condition holds or five seconds passed.
template <class Condition> bool PumpUntil(Condition condition, int rounds = 250)
{
    // Nothing sets this event. It only gives the wait something to wait for, while COM delivers
    // calls to the apartment until the 20 ms are over.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool met = condition();
    for (int i = 0; i < rounds && !met; ++i) {
        DWORD index = 0;
        CoWaitForMultipleHandles(0, 20, 1, &never, &index);
        met = condition();
    }
    CloseHandle(never);
    return met;
}

} // namespace

TEST_F(CoreCallbacksTest, LanguageChangeReachesEveryRegisteredControlOnce)
{
    // Created before the language is changed, since the core reads its texts from this file.
    InstalledLanguageFile file;
    SetDeviceType();
    RecordingControl* controls[2] = {};
    CComPtr<IDtmActiveXControl> references[2];
    for (int i = 0; i < 2; ++i) {
        platform::CreateComObject<RecordingControl>(&references[i]);
        controls[i] = static_cast<RecordingControl*>(references[i].p);
        // The two controls have different ProgIDs and ids, so the manager treats them as two
        // separate receivers.
        core->GetUIManager()->RegisterControl(
            _bstr_t(i == 0 ? L"ZELK_HART_PELTO_Online.UICtrl" : L"PELTOOffline.UICtrl"),
            _bstr_t(i == 0 ? L"c-1" : L"c-2"), references[i]);
    }
    // The form in which the recording control stores a notification: code 1, a colon and the XML
    // text.
    const std::wstring changed = L"1:<DTMInfo languageChanged='1'/>";

    try {
        core->Callback_SetLanguage(_bstr_t(L"1031"));
    } catch (const CBaseException& error) {
        // The code, message and folder are reported because a language file that was not found
        // would otherwise be hard to recognise.
        FAIL() << error.GetErrorCode() << " " << error.GetMessage().wstr() << " " << file.folder;
    }
    EXPECT_EQ(GetLanguageSupport().GetLanguageId(), _bstr_t(L"1031"));
    EXPECT_EQ(GetLanguageText(L"GREETING"), _bstr_t(L"Hallo"));
    // Notifications can arrive after the call has returned, so the apartment is served until each
    // control has one.
    for (RecordingControl* control : controls)
        EXPECT_TRUE(PumpUntil([&] { return control->Received().size() == 1; }));

    // The language that is current already sends nothing.
    core->Callback_SetLanguage(_bstr_t(L"1031"));
    // The condition is never met, so this serves calls for 15 rounds of 20 ms, about 300 ms; a
    // notification sent by mistake would have arrived by then.
    PumpUntil([] { return false; }, 15);
    for (RecordingControl* control : controls)
        EXPECT_EQ(control->Received(), (std::vector<std::wstring>{changed}));

    // Neither the LCID nor its primary language is listed: English is taken, and the call fails.
    try {
        // The primary language of 2055 is 7. The file lists 1031, which has the same primary
        // language, but not 7 itself, so neither lookup succeeds.
        core->Callback_SetLanguage(_bstr_t(L"2055"));
        ADD_FAILURE() << "an unsupported language is refused";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 557);
    }
    // The exception does not undo the switch: texts are English from here on, and the controls are
    // told of it like of any other change.
    EXPECT_EQ(GetLanguageSupport().GetLanguageId(), _bstr_t(L"9"));
    EXPECT_EQ(GetLanguageText(L"GREETING"), _bstr_t(L"Hello"));
    for (RecordingControl* control : controls)
        EXPECT_TRUE(PumpUntil([&] { return control->Received().size() == 2; }));

    // 1033 is English by its primary language, which is current already.
    core->Callback_SetLanguage(_bstr_t(L"1033"));
    // The low ten bits of 1033 are 9, the current language, so the list must still hold two
    // entries after the wait.
    PumpUntil([] { return false; }, 15);
    for (RecordingControl* control : controls)
        EXPECT_EQ(control->Received(), (std::vector<std::wstring>{changed, changed}));
    // Both controls leave the manager before the references of the test are released.
    core->GetUIManager()->UnregisterControl(_bstr_t(L"c-1"));
    core->GetUIManager()->UnregisterControl(_bstr_t(L"c-2"));
}

TEST_F(CoreCallbacksTest, CommittingTheOfflineEditsTakesTheTagAndMarksTheDataSet)
{
    SetDeviceType();
    // The result tells whether there were edits to drop, not whether the call went wrong.
    EXPECT_FALSE(core->RevertEditBuffer(1)) << "nothing to drop";
    core->CommitEditBuffer(1);
    // A commit without edits must not mark the data set as changed.
    EXPECT_EQ(core->GetDataSetState(), 0) << "no edits: nothing but the commit";

    _bstr_t reason;
    ASSERT_TRUE(DataSet(1)->GetPrimitiveParameter(STANDARD_HART_TAG)->SetFromEngineeringValue(L"EDITED", reason));
    core->CommitEditBuffer(1);
    // The commit of the edit session is the point at which an offline tag becomes the DTM's tag;
    // the edit alone left it as it was.
    EXPECT_EQ(core->Tag().wstr(), std::wstring(L"EDITED"));
    EXPECT_EQ(core->GetDataSetState(), 1);
    EXPECT_FALSE(DataSet(1)->GetBufferAdministration()->HasChanges());

    ASSERT_TRUE(DataSet(1)->GetPrimitiveParameter(STANDARD_HART_TAG)->SetFromEngineeringValue(L"DROPPED", reason));
    // Drops back to the last committed tag, EDITED, and not to the name the device type brought.
    EXPECT_TRUE(core->RevertEditBuffer(1));
    EXPECT_EQ(DataSet(1)->GetPrimitiveParameter(STANDARD_HART_TAG)->GetEngineeringValue(), _bstr_t(L"EDITED"));
}

TEST_F(CoreCallbacksTest, ProcessChannelsAreOfferedForTheStatusAndPrimaryValue)
{
    SetDeviceType();
    // The status bytes of command 48 and the primary variable of command 1, each read by its
    // command and written by none.
    const struct {
        const wchar_t* name;
        const wchar_t* readCommand;
    } expected[] = {
        {L"device_specific_status_0", L"48"},
        {L"device_specific_status_1", L"48"},
        {L"device_specific_status_2", L"48"},
        {L"device_specific_status_3", L"48"},
        {L"device_specific_status_4", L"48"},
        {L"device_specific_status_5", L"48"},
        {L"extended_fld_device_status", L"48"},
        {L"operating_mode_code", L"48"},
        {L"standardized_status_0", L"48"},
        {L"standardized_status_1", L"48"},
        {L"pv_unit", L"1"},
        {L"pv_value", L"1"},
    };
    // Both sizes are asserted before the loop, as a missing channel or document would otherwise
    // shift the entries or lead past the end.
    ASSERT_EQ(core->channels.size(), std::size(expected));
    ASSERT_EQ(core->channelParameters.size(), std::size(expected));
    // Entries are compared by index, so the order in which the core adds its channels is part of
    // what is expected.
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        // The channel is known by the variable's name with "_Id" added, for example pv_value_Id.
        EXPECT_EQ(core->channels[i], std::wstring(expected[i].name) + L"_Id");
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(core->channelParameters[i], false, &g_NullNamespaceManager);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//ReadCommand/@commandNumber", true).wstr(),
                  expected[i].readCommand);
        EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//WriteCommand/@commandNumber", false).wstr(), L"");
    }
}
