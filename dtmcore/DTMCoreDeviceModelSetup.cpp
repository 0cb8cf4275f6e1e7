// The start of the device model for the accepted device type, the DTM functions offered to the
// frame, and the small device-model operations of the edit sessions and the online views.
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/commands/HARTCommunication.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/services/HARTExportService.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/UIService.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

// Availability of a function.
constexpr LONG kWhileCommunicationSet = 0;
constexpr LONG kAlways = 2;

// Several parameters may share a command: 514 and 441 are both read with command 48, while 602 and
// 601 use command 1.
struct ProcessChannel {
    LONG parameterId;
    int command;
};

// The process values offered to the frame, each read with transaction 0 of its command.
constexpr ProcessChannel kProcessChannels[] = {
    {514, 48}, {515, 48}, {516, 48}, {517, 48}, {518, 48}, {519, 48},
    {479, 48}, {441, 48}, {480, 48}, {481, 48}, {602, 1},  {601, 1},
};

} // namespace

// Expects m_pDeviceModel to have been created already. If it is missing or of another kind, an
// error is signalled and the method returns without throwing, so Callback_DeviceTypeSet carries on
// and has to test the model itself.
void CDTMCoreImpl::InitializeDeviceModel(CDeviceType* deviceType)
{
    auto* model = dynamic_cast<CHARTDeviceModel*>(m_pDeviceModel.get());
    if (!model) {
        SignalError(_bstr_t(L"No Device Model available. DTM won't work."));
        return;
    }
    // Comes before the rest, because the services and data sets fetched below are those of the
    // initialised model.
    model->InitializeFromBaseLibrary(this, &m_hartAccess, CDeviceModelBase::kMenuBuildingUIService, deviceType,
                                     _bstr_t(kOfflineUICtrlProgId), _bstr_t(kOnlineUICtrlProgId));

    if (IUIService* ui = model->GetUIService()) {
        ui->SetBrandingManager(&m_brandingManager);
        ui->SetValueAgeLimit(kValueAgeLimitSeconds);
    }

    // The offline and online controls were named in the initialisation above; the three other
    // views are added here as targets for notifications from the online data set.
    IVirtualMemory* online = model->GetParameters()->GetDataSet(2);
    for (const wchar_t* control : {kObserveUICtrlProgId, kDiagnosisUICtrlProgId, kSimulationUICtrlProgId})
        online->AddNotificationTarget(_bstr_t(control));

    // The cast gives null for a missing service as well as for one of another type, and the
    // setting is then skipped. The documentation and export services below are handled the same
    // way.
    if (auto* hart = dynamic_cast<IHARTCommunication*>(model->GetCommunicationService()))
        hart->SetReadAdditionalStatus(false);

    if (auto* documentation = dynamic_cast<CDocumentationService*>(model->GetDocumentationService())) {
        // The ids 14 and 16 are those RegisterFunctions gives to the print controls, so the two
        // places must be changed together.
        documentation->AddUserInterfaceDocumentation(14, 2, _bstr_t(L"{PRINT_HEADLINE}"),
                                                     _bstr_t(L"{PRINT_DEFAULT_SECTION}"));
        documentation->AddUserInterfaceDocumentation(16, 1, _bstr_t(L"{PRINT_DTM_DATA_SET_HEADLINE}"),
                                                     _bstr_t(L"{PRINT_DTM_DATA_SET_DEFAULT_SECTION}"));
        // The message is looked up here, in the language in force during set-up, whereas the
        // entries above pass placeholders in braces.
        documentation->AddDocumentation(15, _bstr_t(L"Online UI"), GetLanguageText(L"CANNOT_PRINT_MESSAGE"));
    }

    // The address in the data sets is written by LinkSlaveAddressWithDeviceModel from
    // m_slaveAddressInfo, so it is not treated as a value of the device.
    if (CParameterBase* address = online->LookupParameter(STANDARD_HART_POLLING_ADDRESS))
        address->SetDeviceParameter(false);

    if (deviceType)
        m_brandingManager.SetDefaultDeviceTypeName(deviceType->GetVerInfo_Name());

    // The entry {602, 1}, for example, adds parameter 602 with command 1, transaction 0, and a
    // default-built second identifier.
    if (auto* exportService = dynamic_cast<CHARTExportService*>(model->GetExportService())) {
        for (const ProcessChannel& channel : kProcessChannels)
            exportService->AddProcessChannel(channel.parameterId, CCommandIdentifier(channel.command, 0),
                                             CCommandIdentifier());
    }
}

// Throws when there is no function manager. Callback_DeviceTypeSet calls this first, so such a
// failure leaves the tag, the address and the device model untouched.
void CDTMCoreImpl::RegisterFunctions()
{
    CFunctionManager* functions = GetFunctionManager();
    if (!functions)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::RegisterFunctions"), 528,
                             _bstr_t(L"CFunctionManagerImpl"));
    // Callback_GetFunctionInfo finds function 3 by this id to set its printable attribute, so a
    // new number here needs the same change there.
    functions->AddStandardFunction(3, 12, _bstr_t(kOnlineUICtrlProgId), kAlways, true);
    functions->AddStandardFunction(11, 8, _bstr_t(kObserveUICtrlProgId), kWhileCommunicationSet, false);
    functions->AddStandardFunction(12, 5, _bstr_t(kDiagnosisUICtrlProgId), kWhileCommunicationSet, false);
    functions->AddStandardFunction(13, 6, _bstr_t(kSimulationUICtrlProgId), kWhileCommunicationSet, false);
    // Label, help, path and program are passed as text keys. m_moduleFolder is handed over here
    // and must be filled before this method runs.
    functions->AddDocumentFunction(_bstr_t(L"UINT251"), _bstr_t(L"DATA_SHEET_DOCUMENT_LABEL"),
                                   _bstr_t(L"DATA_SHEET_DOCUMENT_HELP"), _bstr_t(L"DATA_SHEET_DOCUMENT_PATH"),
                                   _bstr_t(L"PDF_DOCUMENT_EXE"), m_moduleFolder);
    functions->AddDocumentFunction(_bstr_t(L"UINT252"), _bstr_t(L"MANUAL_DOCUMENT_LABEL"),
                                   _bstr_t(L"MANUAL_DOCUMENT_HELP"), _bstr_t(L"MANUAL_DOCUMENT_PATH"),
                                   _bstr_t(L"PDF_DOCUMENT_EXE"), m_moduleFolder);
    functions->AddActiveXFunction(10, _bstr_t(L"DTMCOREIMPL_ABOUTDTM_FUNCTION_LABEL"), _bstr_t(kAboutUICtrlProgId),
                                  kAlways, false);
    // The labels may stay empty because Callback_GetFunctionInfo removes 14 and 16 from the list
    // given to the frame.
    functions->AddActiveXFunction(14, _bstr_t(L""), _bstr_t(L"ZELK_HART_PELTO_PRINT"), kWhileCommunicationSet, false);
    functions->AddActiveXFunction(16, _bstr_t(L""), _bstr_t(L"ZELK_HART_PELTO_PRINT_DATA_SET"), kAlways, false);
}

// Copies the DTM's address into both data sets: with address 5, the polling address becomes 5 in
// number 1 and then in number 2. It has to be called after each change of m_slaveAddressInfo, as
// nothing else here keeps the two in step. A missing parameter is logged rather than passed on to
// the caller.
void CDTMCoreImpl::LinkSlaveAddressWithDeviceModel()
{
    try {
        if (!m_pDeviceModel)
            return;
        const BYTE address = m_slaveAddressInfo.GetSlaveAddress();
        for (LONG dataSetId : {1L, 2L}) {
            IVirtualMemory* dataSet = DataSet(dataSetId);
            CPrimitiveParameter* parameter =
                dataSet ? dataSet->GetPrimitiveParameter(STANDARD_HART_POLLING_ADDRESS) : nullptr;
            if (!parameter || !parameter->GetValueWrapper())
                throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::LinkSlaveAddressWithDeviceModel"), 551,
                                     _bstr_t(L"Polling address parameter is missing"));
            // Only the address is taken over: other edits of the data set stay unapplied.
            CValueWrapper* value = parameter->GetValueWrapper();
            value->SetUInt8(address);
            value->CommitValue();
        }
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::LinkSlaveAddressWithDeviceModel", GetTag())
}

// The two chart data objects refer to the device model, so they are detached first; otherwise they
// would be left pointing to a deleted model.
void CDTMCoreImpl::DeleteDeviceModel()
{
    m_pOnlinePVChartData->SetDeviceModel(nullptr);
    m_pObservePVChartData->SetDeviceModel(nullptr);
    m_pDeviceModel.reset();
}

// Ends an edit session by taking over its working copy. For the offline kind 1 this also updates
// the DTM's tag and publishes the data; for online kinds only the working copy of data set 2 is
// committed. Other kinds change nothing.
void CDTMCoreImpl::CommitEditBuffer(LONG uiKind)
{
    if (uiKind == 1) {
        IVirtualMemory* offline = DataSet(1);
        if (!offline)
            return;
        IParameterBufferAdministration* buffers = offline->GetBufferAdministration();
        CPrimitiveParameter* tag = offline->GetPrimitiveParameter(STANDARD_HART_TAG);
        // This test and HasChanges must run before CommitWorkingCopy, because afterwards the edits
        // no longer differ from the stored values. If the tag was edited from "A" to "B", both
        // flags are true: the DTM's tag becomes "B", the frame is told and the data set is
        // published.
        const bool tagChanged = tag && tag->GetValueWrapper() && !tag->GetValueWrapper()->IsEqualToWorkingCopy();
        const bool changed = buffers->HasChanges();
        buffers->CommitWorkingCopy();
        if (tagChanged) {
            m_tag.SetValue(tag->GetEngineeringValue());
            SignalParameterChanged();
        }
        // A session without edits ends here, with neither SetDirty nor Publish. After edits, the
        // data is marked dirty before it is published.
        if (changed) {
            SetDataSetState(1);
            if (CPersistenceManager* persistence = GetPersistenceManager()) {
                persistence->SetDirty();
                persistence->Publish(true, true);
            }
        }
    } else if (IsOnlineUIKind(uiKind)) {
        if (IVirtualMemory* online = DataSet(2))
            online->GetBufferAdministration()->CommitWorkingCopy();
    }
}

// Drops the edits of the data set that belongs to the UI kind. False also when there is no such
// data set, so it does not by itself mean that the revert failed.
bool CDTMCoreImpl::RevertEditBuffer(LONG uiKind)
{
    IVirtualMemory* dataSet = DataSet(UIKindToDataSource(uiKind));
    IParameterBufferAdministration* buffers = dataSet ? dataSet->GetBufferAdministration() : nullptr;
    return buffers ? buffers->RevertWorkingCopy() : false;
}

// Called for each new communication. If the model, its communication service or the optimizer is
// missing, there is nothing to clear and the call has no effect.
void CDTMCoreImpl::ResetReadOptimizer()
{
    ICommunication* communication = m_pDeviceModel ? m_pDeviceModel->GetCommunicationService() : nullptr;
    if (ICommunicationOptimizer* optimizer = communication ? communication->GetOptimizer() : nullptr)
        optimizer->Clear();
}
