// The core's answers to the DTM base's callbacks for the device type, the communication, the
// parameter document and the functions, and the observers of the life-cycle state and of the tag.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/services/ExportService.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/DTMParameterDocument.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <string>

namespace {

// OnStateChanged writes this parameter in both data sets: 1 when the DTM goes online, 0 on the
// other state changes it hears of.
constexpr LONG kConnectionStateParameter = 80015;
// Ten seconds, handed over for all three timeouts of the HART access.
constexpr DWORD kHartTimeoutMs = 10000;

// Builds a query such as //Function[@functionId='14'] and removes the first element that matches.
// Without a match the document stays as it is.
void RemoveFunctionElement(IXMLDOMDocument2* functions, const wchar_t* element, LONG functionId)
{
    const _bstr_t query =
        _bstr_t(L"//") + element + L"[@functionId='" + _bstr_t(std::to_wstring(functionId).c_str()) + L"']";
    CComPtr<IXMLDOMNode> node;
    functions->selectSingleNode(query, &node);
    if (node)
        CXMLUtilities::RemoveXMLElement(node);
}

} // namespace

// Null while there is no device model, so callers must test the result. Number 1 is the offline
// data set, number 2 the online one.
IVirtualMemory* CDTMCoreImpl::DataSet(LONG dataSetId)
{
    if (!m_pDeviceModel)
        return nullptr;
    return m_pDeviceModel->GetParameters()->GetDataSet(dataSetId);
}

// A null device type is refused before anything has changed. The tag and address 0 are set before
// the model is initialised, so that LinkSlaveAddressWithDeviceModel can then copy that address
// into the model's data sets.
void CDTMCoreImpl::Callback_DeviceTypeSet(CDeviceType* deviceType)
{
    if (!deviceType)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_DeviceTypeSet"), 551, _bstr_t(L""));
    RegisterFunctions();
    m_deviceTypeName = deviceType->GetVerInfo_Name();
    // The device type's name stands in as the tag until a document or a tag parameter brings
    // another one.
    m_tag.SetValue(m_deviceTypeName);
    m_slaveAddressInfo.SetSlaveAddress(0);
    InitializeDeviceModel(deviceType);
    LinkSlaveAddressWithDeviceModel();

    // Both data sets are observed, because ParameterChanged accepts a tag from either of them,
    // while ParameterUpdated reacts to number 2 alone.
    for (LONG dataSetId : {2L, 1L}) {
        IVirtualMemory* dataSet = DataSet(dataSetId);
        if (CPrimitiveParameter* tag = dataSet ? dataSet->GetPrimitiveParameter(STANDARD_HART_TAG) : nullptr)
            tag->AddObserver(this);
    }

    // Tag and address are registered even without a device model; the model's own part joins them
    // only if it has a persistence service.
    if (CPersistenceManager* persistence = GetPersistenceManager()) {
        persistence->AddComponent(&m_tag);
        persistence->AddComponent(&m_slaveAddressInfo);
        if (IPersistenceService* service = m_pDeviceModel ? m_pDeviceModel->GetPersistenceService() : nullptr)
            persistence->AddComponent(service->GetPersistence());
    }

    // These registrations lead to OnStateChanged. Going online must be seen to write the
    // connection value 1, and the return to a set communication to write 0 again.
    if (CDTMStateMachine* machine = GetStateMachine()) {
        CStateTracker* tracker = machine->GetStateTracker();
        tracker->RegisterTrigger(DtmStateCommunicationSet, DtmStateConfigured, this);
        tracker->RegisterTrigger(DtmStateConfigured, DtmStateCommunicationSet, this);
        tracker->RegisterTrigger(DtmStateExistingCreated, this);
        tracker->RegisterTrigger(DtmStateOnline, this);
        tracker->RegisterTrigger(DtmStateCommunicationSet, this);
    }
}

// Refuses the communication by returning false; exceptions are logged here and do not reach the
// base. The provider is initialised before the HART access receives it, and the connect parameters
// are the tag and address held at this moment.
bool CDTMCoreImpl::Callback_SetCommunication()
{
    try {
        // The new communication may lead to a different device, so what was found out about
        // identity and consistency must not carry over.
        ResetIdentityCheck();
        if (IOnlineConsistencyService* consistency =
                m_pDeviceModel ? m_pDeviceModel->GetOnlineConsistencyService() : nullptr)
            consistency->SetInconsistent();
        m_communicationProvider.Initialize(this, nullptr);
        if (m_dispatchMessageOnWaitForResponse)
            m_communicationProvider.GetResponseBuffer()->SetDispatchMessagesWhileWaiting(true);
        m_hartAccess.SetCommunicationProvider(&m_communicationProvider);
        m_hartAccess.SetConnectParameters(m_tag.GetValue(), m_slaveAddressInfo.GetSlaveAddress(), _bstr_t(L""));
        m_hartAccess.SetTimeouts(kHartTimeoutMs, kHartTimeoutMs, kHartTimeoutMs);
        ResetReadOptimizer();
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetCommunication"), GetTag());
        return false;
    }
    // Without a running worker nothing of the online work could run: the communication is refused.
    try {
        if (!StartWorker()) {
            GetLogger().Log(LOG_LEVEL_ERROR, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetCommunication"),
                            L"The worker thread did not start", L"");
            return false;
        }
        // An online view may already be registered when the communication arrives. Its preparation
        // is then queued here, after the worker has started; without such a view nothing is
        // posted.
        CUIManager* controls = GetUIManager();
        if (controls && controls->IsControlRegistered(_bstr_t(kOnlineUICtrlProgId), 0))
            PostWorkerRequestBack(CommandRequestType::PrepareOnline);
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetCommunication"), GetTag());
        return false;
    }
    return true;
}

// A running method that cannot be cancelled directly blocks the release, and the user is told why.
// Otherwise the shutdown thread takes over and the result is reported later. In both refusals
// eventFollowsLater is false, so that nobody waits for an event that will not come.
bool CDTMCoreImpl::Callback_PrepareToReleaseCommunication(bool& eventFollowsLater)
{
    IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr;
    if (operations && operations->IsMethodRunning() && !operations->CanCancelDirectly()) {
        SignalError(GetLanguageText(L"METHOD_CANNOT_CANCEL"));
        eventFollowsLater = false;
        return false;
    }
    eventFollowsLater = true;
    if (!StartShutdownThread()) {
        eventFollowsLater = false;
        return false;
    }
    return true;
}

bool CDTMCoreImpl::Callback_PrepareToRelease()
{
    // Set before the worker is stopped, so that code which looks at the flag during the flush
    // already sees the shutdown.
    m_shuttingDown = true;
    StopWorkerFlushed();
    return true;
}

// No function is carried out here: the answer is false for any id, and the reference argument is
// left untouched.
bool CDTMCoreImpl::Callback_ExecuteFunction(LONG, const _bstr_t&, const _bstr_t&, bool&)
{
    return false;
}

// The bus information is supplied even when there is no device model; the exported variables need
// its export service.
void CDTMCoreImpl::Callback_FillParameterDocument(CDTMParameterDocument* document)
{
    if (!document)
        return;
    document->SetBusInformation(&m_slaveAddressInfo);
    if (IExportService* exportService = m_pDeviceModel ? m_pDeviceModel->GetExportService() : nullptr)
        exportService->ExportVariables(document);
}

// Wraps ApplyParameterDocument so that a refused document leaves the tag and the address as they
// were. Both are copied before the first change, and the result tells whether the document changed
// anything.
bool CDTMCoreImpl::Callback_SetParameterDocument(CDTMParameterDocument* document)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetParameterDocument");
    // What the DTM holds now, to put back when the document is refused. The exported variables
    // need nothing of this: their import changes all of them or none.
    const _bstr_t keptTag = m_tag.GetValue();
    // Kept in the XML form that Parse reads back in the handler below.
    const _bstr_t keptBusInformation = m_slaveAddressInfo.BuildXML();
    try {
        return ApplyParameterDocument(document);
    } catch (...) {
        // Captured before the restore, which has a handler of its own: if putting the old values
        // back fails, that is only logged and the caller still gets the first failure. Rethrow has
        // to leave by exception, as no return value follows it.
        CBaseException failure = CaptureCurrentException(location);
        try {
            m_tag.SetValue(keptTag);
            m_slaveAddressInfo.Parse(keptBusInformation);
            LinkSlaveAddressWithDeviceModel();
        }
        FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::Callback_SetParameterDocument", GetTag())
        failure.Rethrow(location);
    }
}

// Checks come first, changes after, and the import of the exported variables last. That order
// matters: the caller's restore covers only tag and address, so a step that can throw must not be
// added behind the import, or imported values would stay in place after a refusal.
bool CDTMCoreImpl::ApplyParameterDocument(CDTMParameterDocument* document)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMCoreImpl::Callback_SetParameterDocument");
    if (!document)
        throw CBaseException(location, 551, _bstr_t(L""));
    // The whole tag is checked before any member changes. An empty tag passes, since the loop
    // finds no character to reject.
    const _bstr_t tag = document->GetTag();
    for (wchar_t character : tag.wstr()) {
        if (!IsTagCharacterAllowed(character))
            throw CBaseException(location, _bstr_t(L"The tag should only contain Packed ASCII characters."),
                                 _bstr_t(L""));
    }
    // Compared before SetValue overwrites the old tag; the address below is compared before its
    // change for the same reason.
    bool changed = m_tag.GetValue() != tag;
    // Read into a copy first: a malformed bus information changes nothing.
    CSlaveAddressInfo busInformation;
    document->GetBusInformation(&busInformation);
    m_tag.SetValue(tag);
    if (busInformation.GetSlaveAddress() != m_slaveAddressInfo.GetSlaveAddress())
        changed = true;
    m_slaveAddressInfo.SetSlaveAddress(busInformation.GetSlaveAddress());
    LinkSlaveAddressWithDeviceModel();
    // The values the frame writes back are applied to the configuration, so that the publish of
    // the accepted document saves them.
    if (IExportService* exportService = m_pDeviceModel ? m_pDeviceModel->GetExportService() : nullptr)
        changed = exportService->ReadExportedParameters(document) || changed;
    // True if the tag, the address or an exported variable differed. The import stands to the left
    // of || so that it runs even when changed is already true.
    return changed;
}

void CDTMCoreImpl::Callback_DataSetEvent(LONG) {}

// Adjusts the function list before the frame gets it. Functions 14 and 16 are registered with
// empty labels for printing, so they are taken out of the list here while staying registered.
void CDTMCoreImpl::Callback_GetFunctionInfo(IXMLDOMDocument2* functions, LONG)
{
    if (!functions)
        return;
    RemoveFunctionElement(functions, L"Function", 14);
    RemoveFunctionElement(functions, L"Function", 16);
    CComPtr<IXMLDOMNode> online;
    functions->selectSingleNode(_bstr_t(L"//StandardFunction[@functionId='3']"), &online);
    if (online) {
        // With the communication set and no method running from a view the attribute becomes "1";
        // if either condition fails it becomes "0".
        const bool printable = !m_uiMethodRunning && IsCommunicationSetState(GetState());
        CComQIPtr<IXMLDOMElement> element(online);
        if (element)
            element->setAttribute(_bstr_t(L"printableStandardFunction"), _variant_t(printable ? L"1" : L"0"));
    }
}

// Runs for the state changes registered in Callback_DeviceTypeSet. It brings the connection value
// in both data sets into line with the new state and then has the frame ask for the functions
// again.
void CDTMCoreImpl::OnStateChanged(DtmState, DtmState current, const _bstr_t&)
{
    if (current == DtmStateExistingCreated)
        LinkSlaveAddressWithDeviceModel();
    const BYTE connected = current == DtmStateOnline ? 1 : 0;
    {
        // The worker writes the same value buffers meanwhile, under the parameter set's lock.
        IParameters* parameters = m_pDeviceModel ? m_pDeviceModel->GetParameters() : nullptr;
        // Without a device model the lock is given null, and the loop then finds no data set to
        // write to.
        CAutoLock lock(parameters ? parameters->GetLock() : nullptr);
        for (LONG dataSetId : {2L, 1L}) {
            IVirtualMemory* dataSet = DataSet(dataSetId);
            CPrimitiveParameter* parameter =
                dataSet ? dataSet->GetPrimitiveParameter(kConnectionStateParameter) : nullptr;
            if (parameter && parameter->GetValueWrapper())
                parameter->GetValueWrapper()->SetUInt8(connected);
        }
    }
    // Function 3's printable attribute depends on the state, so the frame has to hear of the
    // change. The inner block has ended by now, so the parameter lock taken there is not held
    // during this call.
    SignalFunctionChanged();
}

// A value written into a data set: a tag written into the online data set is the DTM's tag, and the
// frame learns that the parameters changed.
void CDTMCoreImpl::ParameterUpdated(LONG parameterId, LONG dataSetId)
{
    // Data set 1 is left out on purpose: an offline tag becomes the DTM's tag in CommitEditBuffer,
    // once the edit is committed.
    if (parameterId != STANDARD_HART_TAG || dataSetId != 2)
        return;
    try {
        IVirtualMemory* dataSet = DataSet(2);
        CPrimitiveParameter* tag = dataSet ? dataSet->GetPrimitiveParameter(STANDARD_HART_TAG) : nullptr;
        if (!tag)
            return;
        // The result of SetValue is not looked at, so the frame is told even when the written tag
        // equals the present one.
        m_tag.SetValue(tag->GetEngineeringValue());
        SignalParameterChanged();
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::ParameterUpdated", GetTag())
}

// A value stored as the device answered it, in either data set (an upload reads into the offline
// one): a tag other than the DTM's becomes the DTM's tag, and the data set is published with it on
// the worker.
void CDTMCoreImpl::ParameterChanged(LONG parameterId, LONG dataSetId)
{
    if (parameterId != STANDARD_HART_TAG)
        return;
    try {
        IVirtualMemory* dataSet = DataSet(dataSetId);
        CPrimitiveParameter* tag = dataSet ? dataSet->GetPrimitiveParameter(STANDARD_HART_TAG) : nullptr;
        if (!tag)
            return;
        const _bstr_t value = tag->GetEngineeringValue();
        // SetValue answers false when the tag is already the DTM's. With the tag "T1", a device
        // answer of "T1" ends here, while "T2" is stored and one publish request is queued.
        // Repeated reads of the same tag therefore cause no further publishing.
        if (!m_tag.SetValue(value))
            return;
        PostWorkerRequestBack(CommandRequestType::PublishTag);
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::ParameterChanged", GetTag())
}
