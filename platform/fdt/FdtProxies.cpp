/*
 * Lets COM objects of the FDT layer be called from an apartment other than their own, with one
 * proxy class per interface. A proxy method captures its arguments in a lambda, and Call runs that
 * lambda on the real object and brings back its HRESULT. Interface pointers need more: one that is
 * passed in is wrapped with In, and one that is handed out goes through Out, so that the receiving
 * apartment can call it. RegisterFdtProxies pairs the interfaces with their proxies, and a static
 * initialiser runs it at load time, before a pointer has to cross.
 */
#include "platform/fdt/FdtProxies.h"

#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/FdtInterfaces.h"

using platform::CApartmentProxy;

// A method whose arguments carry no interface pointer.
#define FORWARD(Method, Parameters, Arguments)                                                                         \
    HRESULT Method Parameters override                                                                                 \
    {                                                                                                                  \
        return Call([&](auto* target) { return target->Method Arguments; });                                           \
    }

namespace {

// Has no methods of its own: what IDispatch needs comes from the base template, which the proxies
// below build on as well. The inherited constructors let the registration create a proxy from the
// class name alone, so a new proxy needs that line too.
struct CDispatchProxy : CApartmentProxy<IDispatch> {
    using CApartmentProxy::CApartmentProxy;
};

struct CFdtContainerProxy : CApartmentProxy<IFdtContainer> {
    using CApartmentProxy::CApartmentProxy;
    // Expands to an override SaveRequest(BSTR tag, VARIANT_BOOL* accepted) whose body returns Call
    // of a lambda that does target->SaveRequest(tag, accepted). The parameter list and the
    // argument list stand in parentheses so that their commas do not split them into further macro
    // arguments; both must name the same parameters in the same order.
    FORWARD(SaveRequest, (BSTR tag, VARIANT_BOOL* accepted), (tag, accepted))
    FORWARD(GetXMLSchemaPath, (BSTR tag, BSTR* path), (tag, path))
    FORWARD(LockDataSet, (BSTR tag, VARIANT_BOOL* locked), (tag, locked))
    FORWARD(UnlockDataSet, (BSTR tag, VARIANT_BOOL* unlocked), (tag, unlocked))
};

// The lambdas capture by reference, and out arguments point into the caller's memory. That holds
// because Call returns the HRESULT of the target's method and so cannot return before the method
// has run. It also means that a DTM raising an event waits until the frame's handler is done.
struct CDtmEventsProxy : CApartmentProxy<IDtmEvents> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnParameterChanged, (BSTR tag, BSTR parameters), (tag, parameters))
    FORWARD(OnErrorMessage, (BSTR tag, BSTR message), (tag, message))
    FORWARD(OnProgress, (BSTR tag, BSTR title, LONG percentage, VARIANT_BOOL show), (tag, title, percentage, show))
    FORWARD(OnUploadFinished, (BSTR invokeId, VARIANT_BOOL success), (invokeId, success))
    FORWARD(OnDownloadFinished, (BSTR invokeId, VARIANT_BOOL success), (invokeId, success))
    FORWARD(OnApplicationClosed, (BSTR invokeId), (invokeId))
    FORWARD(OnFunctionChanged, (BSTR tag), (tag))
    FORWARD(OnChannelFunctionChanged, (BSTR tag, BSTR channelPath), (tag, channelPath))
    FORWARD(OnPrint, (BSTR tag, BSTR functionCall), (tag, functionCall))
    FORWARD(OnNavigation, (BSTR tag, BSTR navigation), (tag, navigation))
    FORWARD(OnOnlineStateChanged, (BSTR tag, VARIANT_BOOL online), (tag, online))
    FORWARD(OnPreparedToRelease, (BSTR tag), (tag))
    FORWARD(OnPreparedToReleaseCommunication, (BSTR tag), (tag))
    FORWARD(OnInvokedFunctionFinished, (BSTR invokeId, VARIANT_BOOL success), (invokeId, success))
    FORWARD(OnScanResponse, (BSTR invokeId, BSTR response), (invokeId, response))
};

// CDtmEventsProxy derives from IDtmEvents alone, so the second events interface of the same frame
// object needs its own proxy and its own registration.
struct CDtmEvents2Proxy : CApartmentProxy<IDtmEvents2> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnStateChanged, (BSTR tag, BSTR transition), (tag, transition))
};

// The answer is returned by the call itself, so the calling thread stays in Call until the target
// has finished with the dialog.
struct CFdtDialogProxy : CApartmentProxy<IFdtDialog> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(UserDialog, (BSTR tag, BSTR dialog, BSTR* answer), (tag, dialog, answer))
};

struct CFdtActiveXProxy : CApartmentProxy<IFdtActiveX> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OpenActiveXControlRequest, (BSTR tag, BSTR functionCall, VARIANT_BOOL* result), (tag, functionCall, result))
    FORWARD(CloseActiveXControlRequest, (BSTR invokeId, VARIANT_BOOL* result), (invokeId, result))
};

struct CFdtTopologyProxy : CApartmentProxy<IFdtTopology> {
    using CApartmentProxy::CApartmentProxy;
    // Written out because FORWARD would give the caller the DTM pointer just as the target stored
    // it, which is meant for the target's apartment.
    HRESULT GetDtmForSystemTag(BSTR tag, IDtm** dtm) override
    {
        // Call is an argument of Out, so the target has filled *dtm before Out starts. Out takes
        // the address and not the value, so it sees the filled pointer and can put one for the
        // caller's apartment in its place.
        return Out(Call([&](IFdtTopology* target) { return target->GetDtmForSystemTag(tag, dtm); }), dtm);
    }
    FORWARD(GetChildNodes, (BSTR tag, BSTR channelPath, BSTR* nodes), (tag, channelPath, nodes))
    FORWARD(CreateChild, (BSTR description, BSTR channelPath, BSTR* answer), (description, channelPath, answer))
    FORWARD(DeleteChild, (BSTR child, BSTR channelPath, VARIANT_BOOL* result), (child, channelPath, result))
    FORWARD(ReleaseDtmForSystemTag, (BSTR tag, VARIANT_BOOL* result), (tag, result))
};

struct CDtmAuditTrailEventsProxy : CApartmentProxy<IDtmAuditTrailEvents> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnStartTransaction, (BSTR tag, VARIANT_BOOL* accepted), (tag, accepted))
    FORWARD(OnAuditTrailEvent, (BSTR tag, BSTR event), (tag, event))
    FORWARD(OnEndTransaction, (BSTR tag, VARIANT_BOOL* accepted), (tag, accepted))
};

struct CDtmScanEventsProxy : CApartmentProxy<IDtmScanEvents> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnScanResponse, (BSTR invokeId, BSTR response), (invokeId, response))
};

// The four requests have the same signature, so the compiler could not notice a mix-up by type.
// FORWARD uses one name for both the override and the call, which keeps ExplorerRequest3 from
// ending in ExplorerRequest2.
struct CExplorerContainerProxy : CApartmentProxy<IExplorerContainer> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(ExplorerRequest1, (BSTR first, BSTR second), (first, second))
    FORWARD(ExplorerRequest2, (BSTR first, BSTR second), (first, second))
    FORWARD(ExplorerRequest3, (BSTR first, BSTR second), (first, second))
    FORWARD(ExplorerRequest4, (BSTR first, BSTR second), (first, second))
};

// Requests go to the frame through this class, and the answers come back through
// CFdtCommunicationEventsProxy, with the two directions joined in ConnectRequest.
struct CFdtCommunicationProxy : CApartmentProxy<IFdtCommunication> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(Abort, (BSTR document), (document))
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                           VARIANT_BOOL* result) override
    {
        // The frame calls the callback back from its own apartment.
        CComPtr<IFdtCommunicationEvents> wrapped = In(callback);
        // wrapped is a local reference that lasts until Call returns. The connect answer may come
        // later than that, so a target that keeps the callback holds a reference of its own, as
        // COM requires.
        return Call([&](IFdtCommunication* target) {
            return target->ConnectRequest(wrapped, invokeId, protocolId, document, result);
        });
    }
    // These requests carry no callback: their answers go to the one given to ConnectRequest, which
    // was wrapped there. Plain forwarding is therefore enough.
    FORWARD(DisconnectRequest, (BSTR invokeId, BSTR document, VARIANT_BOOL* result), (invokeId, document, result))
    FORWARD(TransactionRequest, (BSTR invokeId, BSTR document, VARIANT_BOOL* result), (invokeId, document, result))
    FORWARD(GetSupportedProtocols, (BSTR * protocols), (protocols))
    FORWARD(SequenceBegin, (BSTR document, VARIANT_BOOL* result), (document, result))
    FORWARD(SequenceStart, (BSTR document, VARIANT_BOOL* result), (document, result))
    FORWARD(SequenceEnd, (BSTR document, VARIANT_BOOL* result), (document, result))
};

// Serves the way back: when the frame answers on the callback wrapped by ConnectRequest, these
// methods carry the answer into the DTM's apartment. The invoke id passes unchanged, since the DTM
// matches the answer to its request by it.
struct CFdtCommunicationEventsProxy : CApartmentProxy<IFdtCommunicationEvents> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnAbort, (BSTR reference), (reference))
    FORWARD(OnConnectResponse, (BSTR invokeId, BSTR response), (invokeId, response))
    FORWARD(OnDisconnectResponse, (BSTR invokeId, BSTR response), (invokeId, response))
    FORWARD(OnTransactionResponse, (BSTR invokeId, BSTR response), (invokeId, response))
};

// The version 2 answer is a separate interface of the callback object, so a frame that queries the
// wrapped callback for it needs this proxy besides the first one.
struct CFdtCommunicationEvents2Proxy : CApartmentProxy<IFdtCommunicationEvents2> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnConnectResponse2, (BSTR invokeId, BSTR parentVersion, BSTR response), (invokeId, parentVersion, response))
};

struct CDtmProxy : CApartmentProxy<IDtm> {
    using CApartmentProxy::CApartmentProxy;
    HRESULT Environment(BSTR tag, IFdtContainer* container, VARIANT_BOOL* result) override
    {
        // The DTM calls the container, for example SaveRequest or LockDataSet, from its own
        // apartment, so it gets a wrapped pointer. Those calls then run through CFdtContainerProxy
        // in the opposite direction to this one.
        CComPtr<IFdtContainer> wrapped = In(container);
        return Call([&](IDtm* target) { return target->Environment(tag, wrapped, result); });
    }
    FORWARD(InitNew, (BSTR deviceType, VARIANT_BOOL* result), (deviceType, result))
    FORWARD(Config, (BSTR userInformation, VARIANT_BOOL* result), (userInformation, result))
    HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override
    {
        // Same treatment as the container: the DTM sends its requests from its own apartment, and
        // they travel back through CFdtCommunicationProxy.
        CComPtr<IFdtCommunication> wrapped = In(communication);
        return Call([&](IDtm* target) { return target->SetCommunication(wrapped, result); });
    }
    FORWARD(PrepareToRelease, (VARIANT_BOOL * result), (result))
    FORWARD(PrepareToReleaseCommunication, (VARIANT_BOOL * result), (result))
    FORWARD(ReleaseCommunication, (VARIANT_BOOL * result), (result))
    FORWARD(PrepareToDelete, (VARIANT_BOOL * result), (result))
    FORWARD(SetLanguage, (LONG language, VARIANT_BOOL* result), (language, result))
    FORWARD(GetFunctions, (BSTR state, BSTR* functions), (state, functions))
    FORWARD(InvokeFunctionRequest, (BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result),
            (invokeId, functionCall, result))
    FORWARD(PrivateDialogEnabled, (VARIANT_BOOL enabled, VARIANT_BOOL* result), (enabled, result))
};

struct CDtmActiveXInformationProxy : CApartmentProxy<IDtmActiveXInformation> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetActiveXGuid, (BSTR functionCall, BSTR* classId), (functionCall, classId))
    FORWARD(GetActiveXProgId, (BSTR functionCall, BSTR* progId), (functionCall, progId))
};

struct CDtmInformationProxy : CApartmentProxy<IDtmInformation> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetInformation, (BSTR * information), (information))
};

struct CDtmInformation2Proxy : CApartmentProxy<IDtmInformation2> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetDeviceIdentificationInformation, (BSTR deviceType, BSTR protocolId, BSTR* information),
            (deviceType, protocolId, information))
};

struct CDtmParameterProxy : CApartmentProxy<IDtmParameter> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetParameters, (BSTR parameterPath, BSTR* parameters), (parameterPath, parameters))
    FORWARD(SetParameters, (BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result),
            (parameterPath, parameters, result))
};

// First link of a chain: the collection handed out here is itself called through
// CChannelCollectionProxy, whose Item in turn hands out channels called through CFdtChannelProxy.
struct CDtmChannelProxy : CApartmentProxy<IDtmChannel> {
    using CApartmentProxy::CApartmentProxy;
    HRESULT GetChannels(IChannelCollection** channels) override
    {
        // The target fills *channels first; Out then turns the pointer into one that the caller's
        // apartment can use.
        return Out(Call([&](IDtmChannel* target) { return target->GetChannels(channels); }), channels);
    }
};

// The transfer requests pass texts and a flag only, so nothing needs wrapping; their end is
// reported by the DTM through the IDtmEvents interface, with the same invoke id.
struct CDtmOnlineParameterProxy : CApartmentProxy<IDtmOnlineParameter> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(CancelAction, (BSTR invokeId, VARIANT_BOOL* result), (invokeId, result))
    FORWARD(DownloadRequest, (BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result),
            (invokeId, parameterPath, result))
    FORWARD(UploadRequest, (BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result), (invokeId, parameterPath, result))
};

struct CDtmDocumentationProxy : CApartmentProxy<IDtmDocumentation> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetDocumentation, (BSTR functionCall, BSTR* documentation), (functionCall, documentation))
};

struct CFdtEventsProxy : CApartmentProxy<IFdtEvents> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(OnChildParameterChanged, (BSTR systemTag), (systemTag))
    FORWARD(OnParameterChanged, (BSTR systemTag, BSTR parameters), (systemTag, parameters))
    FORWARD(OnLockDataSet, (BSTR systemTag, BSTR invokeId), (systemTag, invokeId))
    FORWARD(OnUnlockDataSet, (BSTR systemTag, BSTR invokeId, VARIANT_BOOL* result), (systemTag, invokeId, result))
};

// The stream of Load and Save is the caller's, used in the home apartment while the caller waits.
struct CPersistStreamInitProxy : CApartmentProxy<IPersistStreamInit> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetClassID, (CLSID * classId), (classId))
    HRESULT IsDirty() override
    {
        // The HRESULT is the answer here: S_OK means changed since the last save and S_FALSE means
        // unchanged. Both are success codes, so the value itself has to reach the caller, not
        // merely whether the call succeeded.
        return Call([](IPersistStreamInit* target) { return target->IsDirty(); });
    }
    // The stream is passed without In, so a target may use it during the call but must not keep
    // it: afterwards it would hold a pointer that belongs to the caller's apartment.
    FORWARD(Load, (IStream * stream), (stream))
    FORWARD(Save, (IStream * stream, BOOL clearDirty), (stream, clearDirty))
    FORWARD(GetSizeMax, (ULARGE_INTEGER * size), (size))
    HRESULT InitNew() override
    {
        // This InitNew takes no arguments and belongs to the persistence interface; the one with a
        // device type is IDtm::InitNew, forwarded by CDtmProxy.
        return Call([](IPersistStreamInit* target) { return target->InitNew(); });
    }
};

struct CDTMBaseServicesProxy : CApartmentProxy<IDTMBaseServices> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(CloseRequest, (BSTR invokeId), (invokeId))
    FORWARD(GetLanguageText, (BSTR key, BSTR* text), (key, text))
    FORWARD(LockDataSet, (VARIANT_BOOL * locked), (locked))
    FORWARD(UnlockDataSet, (VARIANT_BOOL * unlocked), (unlocked))
    FORWARD(GetVersionInfo, (BSTR * versionInformation), (versionInformation))
    FORWARD(GetDTMInfo, (BSTR * dtmInfo), (dtmInfo))
    FORWARD(GetItem, (BSTR name, VARIANT* value), (name, value))
    FORWARD(SetItem, (BSTR name, VARIANT value, VARIANT_BOOL* result), (name, value, result))
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lockRequest,
                                   VARIANT_BOOL* result) override
    {
        // The base services may call the control from their own apartment, so the control is
        // wrapped, and such calls return through CDtmActiveXControlProxy to the thread of the user
        // interface object.
        CComPtr<IDtmActiveXControl> wrapped = In(control);
        return Call([&](IDTMBaseServices* target) {
            return target->RegisterActiveXControl(progId, invokeId, wrapped, lockRequest, result);
        });
    }
    FORWARD(UnregisterActiveXControl, (BSTR invokeId, VARIANT_BOOL registrationResult, VARIANT_BOOL* result),
            (invokeId, registrationResult, result))
};

struct CChannelCollectionProxy : CApartmentProxy<IChannelCollection> {
    using CApartmentProxy::CApartmentProxy;
    HRESULT Item(VARIANT key, IFdtChannel** item) override
    {
        // Out receives the HRESULT along with the address, so it can tell a found channel from the
        // E_INVALIDARG that the collection answers for an unknown key.
        return Out(Call([&](IChannelCollection* target) { return target->Item(key, item); }), item);
    }
};

struct CFdtChannelProxy : CApartmentProxy<IFdtChannel> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(GetChannelPath, (BSTR * channelPath), (channelPath))
    FORWARD(GetChannelParameters, (BSTR parameterPath, BSTR protocolId, BSTR* parameters),
            (parameterPath, protocolId, parameters))
    FORWARD(SetChannelParameters, (BSTR parameterPath, BSTR protocolId, BSTR parameters, VARIANT_BOOL* result),
            (parameterPath, protocolId, parameters, result))
};

// The protocols and parameters travel as XML texts and not as objects, so apart from the two
// methods without arguments at the end FORWARD covers the whole interface.
struct CChannelConfigurationProxy : CApartmentProxy<IChannelConfiguration> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(SetParameterXML, (BSTR parameters), (parameters))
    FORWARD(GetParameterXML, (BSTR * parameters), (parameters))
    FORWARD(IsChannelProtected, (VARIANT_BOOL * isProtected), (isProtected))
    FORWARD(GetChannelType, (ULONG * channelType), (channelType))
    FORWARD(GetChannelId, (BSTR * channelId), (channelId))
    FORWARD(SetChannelId, (BSTR channelId), (channelId))
    FORWARD(GetChannelTag, (BSTR * tag), (tag))
    FORWARD(SetChannelTag, (BSTR tag), (tag))
    FORWARD(GetSupportedProtocolsXML, (BSTR * protocols), (protocols))
    FORWARD(AddSupportedProtocol, (BSTR protocolId, BSTR protocolName), (protocolId, protocolName))
    HRESULT NotImplementedA() override
    {
        // Forwarded although the answer is E_NOTIMPL, so that the code comes from the object
        // itself. The override is needed in any case: with a pure virtual method left over, the
        // proxy could not be created.
        return Call([](IChannelConfiguration* target) { return target->NotImplementedA(); });
    }
    HRESULT NotImplementedB() override
    {
        return Call([](IChannelConfiguration* target) { return target->NotImplementedB(); });
    }
};

// Child DTMs are named by system tag and not by pointer, so no interface crosses here. A channel
// that needs the DTM itself can get it from IFdtTopology::GetDtmForSystemTag, which does the
// wrapping.
struct CFdtChannelSubTopologyProxy : CApartmentProxy<IFdtChannelSubTopology> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(ScanRequest, (BSTR protocolId, VARIANT_BOOL* result), (protocolId, result))
    FORWARD(ValidateAddChild, (BSTR childSystemTag, VARIANT_BOOL* result), (childSystemTag, result))
    FORWARD(ValidateRemoveChild, (BSTR childSystemTag, VARIANT_BOOL* result), (childSystemTag, result))
    FORWARD(OnAddChild, (BSTR childSystemTag), (childSystemTag))
    FORWARD(OnRemoveChild, (BSTR childSystemTag), (childSystemTag))
};

struct CFdtChannelSubTopology2Proxy : CApartmentProxy<IFdtChannelSubTopology2> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(SetChildrenAdresses, (BSTR deviceList, BSTR* result), (deviceList, result))
};

struct CFdtFunctionBlockDataProxy : CApartmentProxy<IFdtFunctionBlockData> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(HasFailSafeData, (BSTR functionBlock, VARIANT_BOOL* result), (functionBlock, result))
    FORWARD(GetFailSafeData, (BSTR functionBlock, BSTR* result), (functionBlock, result))
};

// This ScanRequest differs from the one of IFdtChannelSubTopology by its invoke id, which
// CancelAction takes to say which scan is to end.
struct CFdtChannelScanProxy : CApartmentProxy<IFdtChannelScan> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(ScanRequest, (BSTR invokeId, BSTR protocolId, VARIANT_BOOL* result), (invokeId, protocolId, result))
    FORWARD(CancelAction, (BSTR invokeId, VARIANT_BOOL* result), (invokeId, result))
};

struct CDtmActiveXControlProxy : CApartmentProxy<IDtmActiveXControl> {
    using CApartmentProxy::CApartmentProxy;
    HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override
    {
        // The control calls its DTM from the control's apartment, so the pointer is wrapped for it
        // before the call; wrapped outlives the call, and the control takes its own reference if
        // it keeps the DTM.
        CComPtr<IDtm> wrapped = In(dtm);
        return Call([&](IDtmActiveXControl* target) { return target->Init(invokeId, functionCall, wrapped, result); });
    }
    FORWARD(PrepareToRelease, (VARIANT_BOOL * result), (result))
};

// The VARIANT is passed by value, which copies the structure but not the string it points to. The
// BSTR stays the caller's and remains valid because the caller waits in Call; a control that keeps
// the text has to copy it.
struct CUpdateUIProxy : CApartmentProxy<IUpdateUI> {
    using CApartmentProxy::CApartmentProxy;
    FORWARD(UpdateUI, (LONG code, VARIANT text), (code, text))
};

// Runs the registration while the static objects of the library are initialised. The comma
// expression is needed because RegisterFdtProxies returns void and a variable has to get some
// value. The order of initialisation between source files is not fixed, so RegisterApartmentProxy
// must work before other files' static objects are built.
const bool g_registered = (platform::RegisterFdtProxies(), true);

} // namespace

namespace platform {

// A new interface needs both a proxy struct above and a line here that pairs the two. The function
// is also visible outside: in a static library the linker takes in this object file, and with it
// the initialiser above, only if something refers to it, and a call to this function does so.
void RegisterFdtProxies()
{
    // Covers pointers that are passed on as plain IDispatch, without one of the more specific
    // interfaces below.
    RegisterApartmentProxy<IDispatch, CDispatchProxy>();
    RegisterApartmentProxy<IFdtContainer, CFdtContainerProxy>();
    RegisterApartmentProxy<IDtmEvents, CDtmEventsProxy>();
    RegisterApartmentProxy<IDtmEvents2, CDtmEvents2Proxy>();
    RegisterApartmentProxy<IFdtDialog, CFdtDialogProxy>();
    RegisterApartmentProxy<IFdtActiveX, CFdtActiveXProxy>();
    RegisterApartmentProxy<IFdtTopology, CFdtTopologyProxy>();
    RegisterApartmentProxy<IDtmAuditTrailEvents, CDtmAuditTrailEventsProxy>();
    RegisterApartmentProxy<IDtmScanEvents, CDtmScanEventsProxy>();
    RegisterApartmentProxy<IExplorerContainer, CExplorerContainerProxy>();
    RegisterApartmentProxy<IFdtCommunication, CFdtCommunicationProxy>();
    RegisterApartmentProxy<IFdtCommunicationEvents, CFdtCommunicationEventsProxy>();
    RegisterApartmentProxy<IFdtCommunicationEvents2, CFdtCommunicationEvents2Proxy>();
    RegisterApartmentProxy<IDtm, CDtmProxy>();
    RegisterApartmentProxy<IDtmActiveXInformation, CDtmActiveXInformationProxy>();
    RegisterApartmentProxy<IDtmInformation, CDtmInformationProxy>();
    RegisterApartmentProxy<IDtmInformation2, CDtmInformation2Proxy>();
    RegisterApartmentProxy<IDtmParameter, CDtmParameterProxy>();
    RegisterApartmentProxy<IDtmChannel, CDtmChannelProxy>();
    RegisterApartmentProxy<IDtmOnlineParameter, CDtmOnlineParameterProxy>();
    RegisterApartmentProxy<IDtmDocumentation, CDtmDocumentationProxy>();
    RegisterApartmentProxy<IFdtEvents, CFdtEventsProxy>();
    // A general COM interface and not one of FDT; it is registered here because a DTM's stored
    // data is loaded and saved through it.
    RegisterApartmentProxy<IPersistStreamInit, CPersistStreamInitProxy>();
    RegisterApartmentProxy<IDTMBaseServices, CDTMBaseServicesProxy>();
    RegisterApartmentProxy<IChannelCollection, CChannelCollectionProxy>();
    RegisterApartmentProxy<IFdtChannel, CFdtChannelProxy>();
    RegisterApartmentProxy<IChannelConfiguration, CChannelConfigurationProxy>();
    RegisterApartmentProxy<IFdtChannelSubTopology, CFdtChannelSubTopologyProxy>();
    RegisterApartmentProxy<IFdtChannelSubTopology2, CFdtChannelSubTopology2Proxy>();
    RegisterApartmentProxy<IFdtFunctionBlockData, CFdtFunctionBlockDataProxy>();
    RegisterApartmentProxy<IFdtChannelScan, CFdtChannelScanProxy>();
    RegisterApartmentProxy<IDtmActiveXControl, CDtmActiveXControlProxy>();
    RegisterApartmentProxy<IUpdateUI, CUpdateUIProxy>();
}

} // namespace platform
