// Every interface that a DTM, its channel collection and its channels hand out, called from an
// apartment other than the DTM's: each is a proxy of the DTM's apartment, and every call runs on the
// DTM's own thread, as COM runs the calls into an apartment-threaded object.
#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Variant.h"
#include "platform/fdt/FdtInterfaces.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// The threads on which each method of the doubles ran.
class CCallLog {
public:
    // Runs on whatever thread COM delivers the call to, and that thread's id is the evidence the
    // test checks. A second call on the same thread changes nothing, because the ids are kept in a
    // set.
    void Add(const char* method)
    {
        // A call that bypassed its proxy would arrive on the caller's thread while the test's
        // thread may be recording too, so the map needs the lock even though a passing run records
        // on one thread.
        std::lock_guard<std::mutex> lock(m_lock);
        m_threads[method].insert(GetCurrentThreadId());
    }
    // Returns a copy made under the lock, so the test can walk the result without holding it.
    std::map<std::string, std::set<DWORD>> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_threads;
    }

private:
    // Mutable so that the const method Threads can lock it.
    mutable std::mutex m_lock;
    // Method name to thread ids. Two ids under one name mean that the method ran on two threads.
    std::map<std::string, std::set<DWORD>> m_threads;
};

// Defines an override that logs its own name and returns S_OK without writing its out parameters.
// RECORDED(GetItem, (BSTR, VARIANT*)) logs "GetItem"; the inner parentheses keep the commas of the
// parameter list from splitting the macro's arguments. The class using it needs a member named
// log. Overloads of one name would share a key, so those that must be told apart are written out
// by hand.
#define RECORDED(Method, Parameters)                                                                                   \
    HRESULT Method Parameters override                                                                                 \
    {                                                                                                                  \
        log->Add(#Method);                                                                                             \
        return S_OK;                                                                                                   \
    }

// Stands for a channel that also offers communication, so one object answers for seven interfaces.
// It reports nothing but the fact and the thread of a call.
class CChannelDouble
    : public platform::ComObject<IFdtChannel, IChannelConfiguration, IFdtChannelSubTopology, IFdtChannelSubTopology2,
                                 IFdtFunctionBlockData, IFdtChannelScan, IFdtCommunication> {
public:
    // Keeps a plain pointer, so the log has to outlive the double, including any reference that a
    // proxy still holds on it.
    explicit CChannelDouble(CCallLog* calls) : log(calls) {}

    RECORDED(GetChannelPath, (BSTR*))
    RECORDED(GetChannelParameters, (BSTR, BSTR, BSTR*))
    RECORDED(SetChannelParameters, (BSTR, BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(SetParameterXML, (BSTR))
    RECORDED(GetParameterXML, (BSTR*))
    RECORDED(IsChannelProtected, (VARIANT_BOOL*))
    RECORDED(GetChannelType, (ULONG*))
    RECORDED(GetChannelId, (BSTR*))
    RECORDED(SetChannelId, (BSTR))
    RECORDED(GetChannelTag, (BSTR*))
    RECORDED(SetChannelTag, (BSTR))
    RECORDED(GetSupportedProtocolsXML, (BSTR*))
    RECORDED(AddSupportedProtocol, (BSTR, BSTR))
    RECORDED(NotImplementedA, ())
    RECORDED(NotImplementedB, ())
    RECORDED(ScanRequest, (BSTR, VARIANT_BOOL*))
    RECORDED(ValidateAddChild, (BSTR, VARIANT_BOOL*))
    RECORDED(ValidateRemoveChild, (BSTR, VARIANT_BOOL*))
    RECORDED(OnAddChild, (BSTR))
    RECORDED(OnRemoveChild, (BSTR))
    RECORDED(SetChildrenAdresses, (BSTR, BSTR*))
    RECORDED(HasFailSafeData, (BSTR, VARIANT_BOOL*))
    RECORDED(GetFailSafeData, (BSTR, BSTR*))
    HRESULT ScanRequest(BSTR, BSTR, VARIANT_BOOL*) override
    {
        // The sub-topology interface has a ScanRequest with one text fewer. The prefix gives this
        // overload its own key; otherwise a call to either one would hide that the other was never
        // reached.
        log->Add("IFdtChannelScan::ScanRequest");
        return S_OK;
    }
    HRESULT CancelAction(BSTR, VARIANT_BOOL*) override
    {
        // The DTM double writes "CancelAction" into the same log for IDtmOnlineParameter, so the
        // channel's method needs a distinct name.
        log->Add("IFdtChannelScan::CancelAction");
        return S_OK;
    }
    RECORDED(Abort, (BSTR))
    HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR, BSTR, BSTR, VARIANT_BOOL*) override
    {
        log->Add("ConnectRequest");
        return S_OK;
    }
    RECORDED(DisconnectRequest, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(TransactionRequest, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(GetSupportedProtocols, (BSTR*))
    RECORDED(SequenceBegin, (BSTR, VARIANT_BOOL*))
    RECORDED(SequenceStart, (BSTR, VARIANT_BOOL*))
    RECORDED(SequenceEnd, (BSTR, VARIANT_BOOL*))

    CCallLog* log;
};

// Holds a single channel and hands it out whatever index is asked for, so no lookup can fail in
// the test.
class CCollectionDouble : public platform::ComObject<IChannelCollection> {
public:
    CCollectionDouble(CCallLog* calls, IFdtChannel* channel) : log(calls), m_channel(channel) {}
    HRESULT Item(VARIANT, IFdtChannel** item) override
    {
        log->Add("Item");
        // CopyTo adds the reference that the caller has to release. When the call came through a
        // proxy, COM marshals this pointer, and the caller receives a proxy of the channel.
        return m_channel.CopyTo(item);
    }

    CCallLog* log;

private:
    // Keeps the channel alive as long as the collection.
    CComPtr<IFdtChannel> m_channel;
};

// One object carries twelve interfaces, and each of them brings its own IUnknown base. A
// conversion to IUnknown is therefore ambiguous, which is why the test first casts to IDtm.
class CDtmDouble
    : public platform::ComObject<IDtm, IDtmActiveXInformation, IDTMBaseServices, IDtmInformation, IDtmParameter,
                                 IFdtEvents, IPersistStreamInit, IDtmChannel, IDtmOnlineParameter, IDtmDocumentation,
                                 IFdtCommunicationEvents, IDtmInformation2> {
public:
    CDtmDouble(CCallLog* calls, IChannelCollection* channels) : log(calls), m_channels(channels) {}

    RECORDED(Environment, (BSTR, IFdtContainer*, VARIANT_BOOL*))
    RECORDED(InitNew, (BSTR, VARIANT_BOOL*))
    RECORDED(Config, (BSTR, VARIANT_BOOL*))
    RECORDED(SetCommunication, (IFdtCommunication*, VARIANT_BOOL*))
    RECORDED(PrepareToRelease, (VARIANT_BOOL*))
    RECORDED(PrepareToReleaseCommunication, (VARIANT_BOOL*))
    RECORDED(ReleaseCommunication, (VARIANT_BOOL*))
    RECORDED(PrepareToDelete, (VARIANT_BOOL*))
    RECORDED(SetLanguage, (LONG, VARIANT_BOOL*))
    RECORDED(GetFunctions, (BSTR, BSTR*))
    RECORDED(InvokeFunctionRequest, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(PrivateDialogEnabled, (VARIANT_BOOL, VARIANT_BOOL*))
    RECORDED(GetActiveXGuid, (BSTR, BSTR*))
    RECORDED(GetActiveXProgId, (BSTR, BSTR*))
    RECORDED(CloseRequest, (BSTR))
    RECORDED(GetLanguageText, (BSTR, BSTR*))
    RECORDED(LockDataSet, (VARIANT_BOOL*))
    RECORDED(UnlockDataSet, (VARIANT_BOOL*))
    RECORDED(GetVersionInfo, (BSTR*))
    RECORDED(GetDTMInfo, (BSTR*))
    RECORDED(GetItem, (BSTR, VARIANT*))
    RECORDED(SetItem, (BSTR, VARIANT, VARIANT_BOOL*))
    RECORDED(RegisterActiveXControl, (BSTR, BSTR, IDtmActiveXControl*, VARIANT_BOOL, VARIANT_BOOL*))
    RECORDED(UnregisterActiveXControl, (BSTR, VARIANT_BOOL, VARIANT_BOOL*))
    RECORDED(GetInformation, (BSTR*))
    RECORDED(GetDeviceIdentificationInformation, (BSTR, BSTR, BSTR*))
    RECORDED(GetParameters, (BSTR, BSTR*))
    RECORDED(SetParameters, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(OnChildParameterChanged, (BSTR))
    RECORDED(OnParameterChanged, (BSTR, BSTR))
    RECORDED(OnLockDataSet, (BSTR, BSTR))
    RECORDED(OnUnlockDataSet, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(GetClassID, (CLSID*))
    RECORDED(IsDirty, ())
    RECORDED(Load, (IStream*))
    RECORDED(Save, (IStream*, BOOL))
    RECORDED(GetSizeMax, (ULARGE_INTEGER*))
    HRESULT InitNew() override
    {
        // IDtm has an InitNew with parameters, which the macro logs as "InitNew". This overload
        // without parameters needs its own key to show that both were called.
        log->Add("IPersistStreamInit::InitNew");
        return S_OK;
    }
    HRESULT GetChannels(IChannelCollection** channels) override
    {
        log->Add("GetChannels");
        // Hands out a counted reference, which reaches a caller in another apartment as a proxy of
        // the collection.
        return m_channels.CopyTo(channels);
    }
    RECORDED(CancelAction, (BSTR, VARIANT_BOOL*))
    RECORDED(DownloadRequest, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(UploadRequest, (BSTR, BSTR, VARIANT_BOOL*))
    RECORDED(GetDocumentation, (BSTR, BSTR*))
    RECORDED(OnAbort, (BSTR))
    RECORDED(OnConnectResponse, (BSTR, BSTR))
    RECORDED(OnDisconnectResponse, (BSTR, BSTR))
    RECORDED(OnTransactionResponse, (BSTR, BSTR))

    CCallLog* log;

protected:
    // Answers for IPersist, which is a base of IPersistStreamInit but is not named in the
    // ComObject list. The cast picks the right subobject before the pointer becomes void*; its
    // vtable begins with the IPersist slots, so it can serve as either interface. Any other IID
    // gets null.
    void* FindBaseInterface(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IPersist))
            return static_cast<IPersistStreamInit*>(this);
        return nullptr;
    }

private:
    CComPtr<IChannelCollection> m_channels;
};

#undef RECORDED

// Queries the proxy for the interface; the answer must not be the object's own pointer.
template <class I> CComPtr<I> Query(IUnknown* proxy, IUnknown* object)
{
    // A failed query leaves this null. The expectations then report it, and the empty result makes
    // the caller skip that interface's methods. EXPECT is needed because the ASSERT macros only
    // work in functions that return void.
    CComPtr<I> through;
    EXPECT_EQ(proxy->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&through)), S_OK);
    CComPtr<I> own;
    // Goes to the object directly, past the proxy, just to learn the address to compare with.
    // QueryInterface is not logged, so this does not disturb the thread record.
    object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&own));
    EXPECT_TRUE(through && through.p != own.p) << "the object itself was handed out";
    return through;
}

// Calls every method of every interface of the DTM and of its first channel through proxy.
void CallEveryInterface(IDtm* proxy, IUnknown* dtm, IUnknown* channelObject)
{
    // One text serves for every BSTR input, since the doubles ignore their arguments.
    _bstr_t text(L"<FDT/>");
    BSTR out = nullptr;
    VARIANT_BOOL flag = VARIANT_FALSE;
    // Resetting the pointer matters because the same variable is reused: if a later call left it
    // unwritten, the next release would free the old string twice. SysFreeString accepts null,
    // which is the usual case here because the doubles return no texts.
    auto freeOut = [&] {
        SysFreeString(out);
        out = nullptr;
    };

    // The results of these calls are not checked. Whether a call arrived, and on which thread, is
    // read from the log at the end.
    proxy->Environment(text, nullptr, &flag);
    proxy->InitNew(text, &flag);
    proxy->Config(text, &flag);
    proxy->SetCommunication(nullptr, &flag);
    proxy->PrepareToRelease(&flag);
    proxy->PrepareToReleaseCommunication(&flag);
    proxy->ReleaseCommunication(&flag);
    proxy->PrepareToDelete(&flag);
    proxy->SetLanguage(1033, &flag);
    proxy->GetFunctions(text, &out);
    freeOut();
    proxy->InvokeFunctionRequest(text, text, &flag);
    proxy->PrivateDialogEnabled(VARIANT_TRUE, &flag);

    if (CComPtr<IDtmActiveXInformation> information = Query<IDtmActiveXInformation>(proxy, dtm)) {
        information->GetActiveXGuid(text, &out);
        freeOut();
        information->GetActiveXProgId(text, &out);
        freeOut();
    }
    if (CComPtr<IDTMBaseServices> services = Query<IDTMBaseServices>(proxy, dtm)) {
        services->CloseRequest(text);
        services->GetLanguageText(text, &out);
        freeOut();
        services->LockDataSet(&flag);
        services->UnlockDataSet(&flag);
        services->GetVersionInfo(&out);
        freeOut();
        services->GetDTMInfo(&out);
        freeOut();
        _variant_t value;
        services->GetItem(text, &value);
        // Passes a VARIANT by value, so the proxy has to carry its type and content across and not
        // just a pointer.
        services->SetItem(text, _variant_t(1L), &flag);
        services->RegisterActiveXControl(text, text, nullptr, VARIANT_FALSE, &flag);
        services->UnregisterActiveXControl(text, VARIANT_TRUE, &flag);
    }
    if (CComPtr<IDtmInformation> information = Query<IDtmInformation>(proxy, dtm)) {
        information->GetInformation(&out);
        freeOut();
    }
    if (CComPtr<IDtmInformation2> information = Query<IDtmInformation2>(proxy, dtm)) {
        information->GetDeviceIdentificationInformation(text, text, &out);
        freeOut();
    }
    if (CComPtr<IDtmParameter> parameters = Query<IDtmParameter>(proxy, dtm)) {
        parameters->GetParameters(text, &out);
        freeOut();
        parameters->SetParameters(text, text, &flag);
    }
    if (CComPtr<IFdtEvents> events = Query<IFdtEvents>(proxy, dtm)) {
        events->OnChildParameterChanged(text);
        events->OnParameterChanged(text, text);
        events->OnLockDataSet(text, text);
        events->OnUnlockDataSet(text, text, &flag);
    }
    if (CComPtr<IPersistStreamInit> persist = Query<IPersistStreamInit>(proxy, dtm)) {
        CLSID classId{};
        persist->GetClassID(&classId);
        persist->IsDirty();
        CComPtr<IStream> stream;
        // A real stream makes Load and Save carry a live interface pointer into the DTM's
        // apartment, where other calls here pass null. With a null handle the stream allocates its
        // own memory, and TRUE frees that memory on the last release.
        CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        persist->Load(stream);
        persist->Save(stream, TRUE);
        ULARGE_INTEGER size{};
        persist->GetSizeMax(&size);
        // The overload without parameters, logged as "IPersistStreamInit::InitNew" and not as the
        // "InitNew" called through IDtm above.
        persist->InitNew();
    }
    if (CComPtr<IDtmOnlineParameter> online = Query<IDtmOnlineParameter>(proxy, dtm)) {
        online->CancelAction(text, &flag);
        online->DownloadRequest(text, text, &flag);
        online->UploadRequest(text, text, &flag);
    }
    if (CComPtr<IDtmDocumentation> documentation = Query<IDtmDocumentation>(proxy, dtm)) {
        documentation->GetDocumentation(text, &out);
        freeOut();
    }
    if (CComPtr<IFdtCommunicationEvents> events = Query<IFdtCommunicationEvents>(proxy, dtm)) {
        events->OnAbort(text);
        events->OnConnectResponse(text, text);
        events->OnDisconnectResponse(text, text);
        events->OnTransactionResponse(text, text);
    }

    CComPtr<IDtmChannel> channels = Query<IDtmChannel>(proxy, dtm);
    // ASSERT returns from this function only. The caller's thread still leaves its apartment and
    // reports that it is done, and the names not reached show up as missing in the final
    // comparison.
    ASSERT_TRUE(channels);
    CComPtr<IChannelCollection> collection;
    ASSERT_EQ(channels->GetChannels(&collection), S_OK);
    ASSERT_TRUE(collection);
    CComPtr<IFdtChannel> channel;
    // The key is arbitrary, as the collection double ignores it. What counts is that a VARIANT
    // goes in and an interface pointer comes back through the proxy.
    ASSERT_EQ(collection->Item(_variant_t(L"Channel1"), &channel), S_OK);
    ASSERT_TRUE(channel);
    CComPtr<IFdtChannel> own;
    // The channel arrived as an out parameter and not through Query, so its address is compared
    // with the object's own here.
    channelObject->QueryInterface(IID_IFdtChannel, reinterpret_cast<void**>(&own));
    EXPECT_NE(channel.p, own.p) << "the channel itself was handed out";
    channel->GetChannelPath(&out);
    freeOut();
    channel->GetChannelParameters(text, text, &out);
    freeOut();
    channel->SetChannelParameters(text, text, text, &flag);
    // From here on the queries start at the channel's proxy, which shows that interfaces reached
    // from a marshalled out parameter are proxies as well.
    if (CComPtr<IChannelConfiguration> configuration = Query<IChannelConfiguration>(channel, channelObject)) {
        ULONG type = 0;
        configuration->SetParameterXML(text);
        configuration->GetParameterXML(&out);
        freeOut();
        configuration->IsChannelProtected(&flag);
        configuration->GetChannelType(&type);
        configuration->GetChannelId(&out);
        freeOut();
        configuration->SetChannelId(text);
        configuration->GetChannelTag(&out);
        freeOut();
        configuration->SetChannelTag(text);
        configuration->GetSupportedProtocolsXML(&out);
        freeOut();
        configuration->AddSupportedProtocol(text, text);
        configuration->NotImplementedA();
        configuration->NotImplementedB();
    }
    if (CComPtr<IFdtChannelSubTopology> topology = Query<IFdtChannelSubTopology>(channel, channelObject)) {
        topology->ScanRequest(text, &flag);
        topology->ValidateAddChild(text, &flag);
        topology->ValidateRemoveChild(text, &flag);
        topology->OnAddChild(text);
        topology->OnRemoveChild(text);
    }
    if (CComPtr<IFdtChannelSubTopology2> topology = Query<IFdtChannelSubTopology2>(channel, channelObject)) {
        topology->SetChildrenAdresses(text, &out);
        freeOut();
    }
    if (CComPtr<IFdtFunctionBlockData> data = Query<IFdtFunctionBlockData>(channel, channelObject)) {
        data->HasFailSafeData(text, &flag);
        data->GetFailSafeData(text, &out);
        freeOut();
    }
    if (CComPtr<IFdtChannelScan> scan = Query<IFdtChannelScan>(channel, channelObject)) {
        // With two texts this is the overload logged as "IFdtChannelScan::ScanRequest"; the call
        // through the sub-topology interface above passes one text and is logged as "ScanRequest".
        scan->ScanRequest(text, text, &flag);
        scan->CancelAction(text, &flag);
    }
    if (CComPtr<IFdtCommunication> communication = Query<IFdtCommunication>(channel, channelObject)) {
        communication->Abort(text);
        // The events pointer is null, so this call shows that the request is forwarded but does
        // not exercise marshalling of the callback interface.
        communication->ConnectRequest(nullptr, text, text, text, &flag);
        communication->DisconnectRequest(text, text, &flag);
        communication->TransactionRequest(text, text, &flag);
        communication->GetSupportedProtocols(&out);
        freeOut();
        communication->SequenceBegin(text, &flag);
        communication->SequenceStart(text, &flag);
        communication->SequenceEnd(text, &flag);
    }
}

// Every method of the doubles, by the name it records.
const std::set<std::string> kEveryMethod = {
    // IDtm
    "Environment", "InitNew", "Config", "SetCommunication", "PrepareToRelease", "PrepareToReleaseCommunication",
    "ReleaseCommunication", "PrepareToDelete", "SetLanguage", "GetFunctions", "InvokeFunctionRequest",
    "PrivateDialogEnabled",
    // IDtmActiveXInformation, IDTMBaseServices
    "GetActiveXGuid", "GetActiveXProgId", "CloseRequest", "GetLanguageText", "LockDataSet", "UnlockDataSet",
    "GetVersionInfo", "GetDTMInfo", "GetItem", "SetItem", "RegisterActiveXControl", "UnregisterActiveXControl",
    // IDtmInformation, IDtmInformation2, IDtmParameter, IFdtEvents
    "GetInformation", "GetDeviceIdentificationInformation", "GetParameters", "SetParameters", "OnChildParameterChanged",
    "OnParameterChanged", "OnLockDataSet", "OnUnlockDataSet",
    // IPersistStreamInit
    "GetClassID", "IsDirty", "Load", "Save", "GetSizeMax", "IPersistStreamInit::InitNew",
    // IDtmChannel, IDtmOnlineParameter, IDtmDocumentation, IFdtCommunicationEvents
    "GetChannels", "CancelAction", "DownloadRequest", "UploadRequest", "GetDocumentation", "OnAbort",
    "OnConnectResponse", "OnDisconnectResponse", "OnTransactionResponse",
    // IChannelCollection, IFdtChannel, IChannelConfiguration
    "Item", "GetChannelPath", "GetChannelParameters", "SetChannelParameters", "SetParameterXML", "GetParameterXML",
    "IsChannelProtected", "GetChannelType", "GetChannelId", "SetChannelId", "GetChannelTag", "SetChannelTag",
    "GetSupportedProtocolsXML", "AddSupportedProtocol", "NotImplementedA", "NotImplementedB",
    // IFdtChannelSubTopology, IFdtChannelSubTopology2, IFdtFunctionBlockData, IFdtChannelScan
    "ScanRequest", "ValidateAddChild", "ValidateRemoveChild", "OnAddChild", "OnRemoveChild", "SetChildrenAdresses",
    "HasFailSafeData", "GetFailSafeData", "IFdtChannelScan::ScanRequest", "IFdtChannelScan::CancelAction",
    // IFdtCommunication of the channel
    "Abort", "ConnectRequest", "DisconnectRequest", "TransactionRequest", "GetSupportedProtocols", "SequenceBegin",
    "SequenceStart", "SequenceEnd"};

// The parameter is the COINIT flag with which the calling thread enters COM. The DTM's own thread
// is apartment-threaded in both runs.
class DtmInterfaceProxiesTest : public ::testing::TestWithParam<DWORD> {};

// The test's thread is the DTM's apartment; it serves its queue while the caller's thread runs.
TEST_P(DtmInterfaceProxiesTest, EveryInterfaceOfTheDtmAndItsChannelsRunsOnTheDtmsThread)
{
    // Insists on S_OK because S_FALSE would mean that COM was already initialized on this thread.
    // The second parameter's run therefore depends on the first one having reached its
    // CoUninitialize.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Declared outside the block so that it outlives the doubles, which hold a plain pointer to
    // it. The block itself ends the COM references before CoUninitialize.
    CCallLog log;
    {
        CComPtr<CChannelDouble> channel = new CChannelDouble(&log);
        CComPtr<CCollectionDouble> collection = new CCollectionDouble(&log, channel);
        CComPtr<CDtmDouble> dtm = new CDtmDouble(&log, collection);
        CComPtr<IGlobalInterfaceTable> table;
        ASSERT_EQ(platform::CreateStdGlobalInterfaceTable(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
                  S_OK);
        DWORD cookie = 0;
        // Registering on this thread ties the object to this apartment. The cookie is a plain
        // number that another thread can exchange for a pointer valid in its own apartment.
        ASSERT_EQ(table->RegisterInterfaceInGlobal(static_cast<IDtm*>(dtm.p), IID_IDtm, &cookie), S_OK);

        std::atomic<bool> done{false};
        std::thread caller([&] {
            // Even with the apartment-threaded flag this thread gets an apartment of its own, not
            // the DTM's, so a proxy is needed in both runs.
            CoInitializeEx(nullptr, GetParam());
            {
                // The inner block releases the proxy while COM is still initialized on this
                // thread.
                CComPtr<IDtm> proxy;
                EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDtm, reinterpret_cast<void**>(&proxy)), S_OK);
                EXPECT_NE(proxy.p, static_cast<IDtm*>(dtm.p));
                if (proxy)
                    CallEveryInterface(proxy, static_cast<IDtm*>(dtm.p), static_cast<IFdtChannel*>(channel.p));
            }
            CoUninitialize();
            // Set after CoUninitialize, because giving up proxies can still call into the DTM's
            // apartment, and this flag ends the loop that serves those calls.
            done = true;
        });
        // Serves the DTM's apartment until the caller is done. With a sleep of at least 1 ms per
        // pass, 30000 passes allow the caller at least 30 seconds.
        for (int i = 0; i < 30000 && !done.load(); ++i) {
            MSG msg;
            // COM delivers calls into a single-threaded apartment as window messages on its
            // thread. Without this dispatching, the caller's first call through the proxy would
            // wait without an answer.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            // Keeps the loop from using a full processor; a call that arrives during the sleep
            // waits until the next pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        caller.join();
        // The table holds its own reference to the DTM, so releasing the local pointers alone
        // would not destroy the object.
        table->RevokeInterfaceFromGlobal(cookie);
        // The references the proxies held are given back through this thread's queue.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    CoUninitialize();

    const std::map<std::string, std::set<DWORD>> threads = log.Threads();
    std::set<std::string> called;
    for (const auto& [method, ranOn] : threads) {
        called.insert(method);
        // Compares the whole set and not mere membership. If the DTM's thread were 100 and one
        // call slipped through on 200, the set {100, 200} would fail although 100 is in it.
        EXPECT_EQ(ranOn, std::set<DWORD>{GetCurrentThreadId()}) << method << " ran on another thread";
    }
    // Equality catches both directions: a listed method that was never reached, such as
    // "GetDocumentation" after a failed query, and a logged name that the list lacks. A method
    // added to the doubles and called here must be added to the list too.
    EXPECT_EQ(called, kEveryMethod);
}

// A single-threaded and a multithreaded caller reach the DTM's apartment under different threading
// rules, so the whole sequence runs once for each.
INSTANTIATE_TEST_SUITE_P(FromBothKindsOfApartment, DtmInterfaceProxiesTest,
                         ::testing::Values(static_cast<DWORD>(COINIT_APARTMENTTHREADED),
                                           static_cast<DWORD>(COINIT_MULTITHREADED)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             // Names the runs after the caller's apartment; by default the suite
                             // would number them. Such names may hold only letters, digits and
                             // underscores.
                             return info.param == COINIT_MULTITHREADED ? std::string("MultiThreaded")
                                                                       : std::string("SingleThreaded");
                         });

} // namespace
