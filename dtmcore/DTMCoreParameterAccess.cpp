// The parameter access of the DTM's controls: layout descriptions, view data and parameter
// descriptions from the device model's UI service, edited values stored in a data set, and the
// reads and writes a control orders, queued as edit-session requests for the worker thread.
// Every method runs on the caller's thread; an escaping exception is logged and answers E_FAIL.
#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/HartServiceLock.h"
#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <memory>

namespace {

constexpr LONG kOnlineDataSet = 2;
// The x values (90000 to 90031) and then the y values of the device's linearisation table.
using device_parameters::kLinearisationFirstX;
constexpr LONG kTablePointValues = 64;

// The device model's parameter set; throws without device model.
IParameters& ParametersOf(CZelkPeltoDeviceModel* model)
{
    IParameters* parameters = model ? model->GetParameters() : nullptr;
    if (!parameters)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::ParametersOf"), FrameworkError::ClassNotInitialized,
                             _bstr_t(L"There is no device model"));
    return *parameters;
}

bool IsConnectedState(DtmState state)
{
    return state == DtmStateCommunicationSet || state == DtmStateGoingOnline || state == DtmStateOnline ||
           state == DtmStateGoingOffline;
}

// The frame of the methods that answer a text: a null out argument is E_POINTER; an escaping
// exception is logged with the method's location and answers E_FAIL, the out argument untouched.
template <class Produce> HRESULT AnswerText(CDTMCoreImpl& core, const wchar_t* method, BSTR* out, Produce produce)
{
    if (!out)
        return E_POINTER;
    try {
        const _bstr_t text = produce();
        *out = text.copy();
        return S_OK;
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(method), core.GetTag());
        return E_FAIL;
    }
}

} // namespace

// The catch ladder of every method: one error record with the method's location, E_FAIL.
#define PARAMETER_ACCESS_CATCH(method)                                                                                 \
    catch (...)                                                                                                        \
    {                                                                                                                  \
        LogCurrentException(FRAMEWORK_LOCATION(method), GetTag());                                                     \
        return E_FAIL;                                                                                                 \
    }

bool CDTMCoreImpl::IsOnlineUIKind(LONG uiKind)
{
    return uiKind == 0 || uiKind == 2;
}

LONG CDTMCoreImpl::UIKindToDataSource(LONG uiKind)
{
    switch (uiKind) {
    case 1:
        return 1;
    case 0:
    case 2:
    case 4:
    case 12:
        return 2;
    default:
        return uiKind;
    }
}

IUIService& CDTMCoreImpl::UIService()
{
    IUIService* service = m_pDeviceModel ? m_pDeviceModel->GetUIService() : nullptr;
    if (!service)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::UIService"), FrameworkError::ClassNotInitialized,
                             _bstr_t(L"The device model has no UI service"));
    return *service;
}

bool CDTMCoreImpl::PostEditRequest(CommandRequest* request, VARIANT_BOOL front)
{
    return front == VARIANT_TRUE ? PostRequestFirst(request) : PostRequest(request);
}

bool CDTMCoreImpl::PostOptimizedRead(std::unique_ptr<CommandRequest>& request, LONG parameterId, VARIANT_BOOL front,
                                     bool& needed)
{
    ICommunication* communication = m_pDeviceModel ? m_pDeviceModel->GetCommunicationService() : nullptr;
    ICommunicationOptimizer* optimizer = communication ? communication->GetOptimizer() : nullptr;
    needed = true;
    bool queued = false;
    if (optimizer) {
        CHartServiceLock lock(communication);
        needed = optimizer->NeedsRead(parameterId);
        if (needed) {
            queued = PostEditRequest(request.get(), front);
            if (queued)
                optimizer->AddPending(parameterId);
        }
    } else {
        queued = PostEditRequest(request.get(), front);
    }
    if (queued)
        request.release();
    return queued;
}

HRESULT CDTMCoreImpl::GetLayoutDescription(BSTR progId, LONG uiKind, BSTR* layout)
{
    return AnswerText(*this, L"CDTMCoreImpl::GetLayoutDescription", layout, [&] {
        return UIService().GetLayoutDescription(GetUserInfo(), _bstr_t(progId), UIKindToDataSource(uiKind));
    });
}

HRESULT CDTMCoreImpl::GetViewData(BSTR progId, LONG uiKind, LONG viewId, BSTR* viewData)
{
    return AnswerText(*this, L"CDTMCoreImpl::GetViewData", viewData, [&] {
        return UIService().GetViewData(GetUserInfo(), _bstr_t(progId), UIKindToDataSource(uiKind), viewId);
    });
}

HRESULT CDTMCoreImpl::GetViewDataForControls(LONG uiKind, LONG option, BSTR controls, BSTR* viewData)
{
    return AnswerText(*this, L"CDTMCoreImpl::GetViewDataForControls", viewData, [&] {
        return UIService().GetViewDataForControls(UIKindToDataSource(uiKind), option, _bstr_t(controls));
    });
}

HRESULT CDTMCoreImpl::GetParameterDescription(LONG uiKind, LONG reserved, LONG parameterId, LONG* controlKind,
                                              BSTR* controlData)
{
    // The control kind is an out argument of the caller's: without it there is nothing to answer.
    if (!controlKind)
        return E_POINTER;
    return AnswerText(*this, L"CDTMCoreImpl::GetParameterDescription", controlData, [&] {
        return UIService().GetParameterDescription(UIKindToDataSource(uiKind), reserved, parameterId, controlKind);
    });
}

_bstr_t CDTMCoreImpl::HandlingRefusal(LONG dataSetId, LONG parameterId)
{
    IParameters& parameters = ParametersOf(m_pDeviceModel.get());
    IVirtualMemory* dataSet = parameters.GetDataSet(dataSetId);
    LONG handling = PARAMETER_HANDLING_READ_WRITE;
    {
        // The update rules change the handling on the worker, under the parameter set's lock.
        CAutoLock lock(parameters.GetLock());
        auto* parameter = dynamic_cast<CPrimitiveParameter*>(dataSet ? dataSet->LookupParameter(parameterId) : nullptr);
        if (!parameter)
            return _bstr_t(L""); // the UI service answers for a parameter that is not there
        handling = parameter->GetHandling();
    }
    if (handling == PARAMETER_HANDLING_WRITE || handling == PARAMETER_HANDLING_READ_WRITE)
        return _bstr_t(L"");
    // The points of the device's linearisation table are read only in every view but the table's
    // own, which sets them for its transfer to the device.
    if (dataSetId == kOnlineDataSet && parameterId >= kLinearisationFirstX &&
        parameterId < kLinearisationFirstX + kTablePointValues)
        return _bstr_t(L"");
    const _bstr_t refusal = GetLanguageText(L"UISERVICE_READ_ONLY_PARAM");
    GetLogger().Log(LOG_LEVEL_WARNING, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::HandlingRefusal"), refusal,
                    CConversions::to_string(static_cast<long>(parameterId)));
    return refusal;
}

HRESULT CDTMCoreImpl::SetEngineeringValue(LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText)
{
    try {
        const LONG dataSetId = UIKindToDataSource(uiKind);
        IUIService& service = UIService();
        // A UI kind that names no data set is the caller's error, not a rejected value.
        ParametersOf(m_pDeviceModel.get()).GetDataSet(dataSetId);
        // A control writes only what the handling lets the user write: a value that is only shown,
        // or that the DTM keeps for itself (such as an access level), is refused and kept.
        _bstr_t answer = HandlingRefusal(dataSetId, parameterId);
        if (answer.length() == 0)
            answer = service.SetEngineeringValue(dataSetId, parameterId, _bstr_t(value));
        if (errorText)
            *errorText = answer.copy();
        NotifyNavigationStatus(uiKind, parameterId);
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::SetEngineeringValue")
}

void CDTMCoreImpl::NotifyNavigationStatus(LONG uiKind, LONG /*parameterId*/)
{
    if (UIKindToDataSource(uiKind) != 1)
        return;
    auto* builder = dynamic_cast<CMenuBuilder*>(m_pDeviceModel ? m_pDeviceModel->GetUIService() : nullptr);
    if (!builder)
        return;
    m_lastNavigationStatus = builder->BuildNavigationStatusXml(1, _bstr_t(kOfflineUICtrlProgId));
    NotifyOneControl(_bstr_t(kOfflineUICtrlProgId), ControlNotification::NavigationStatus, m_lastNavigationStatus);
}

HRESULT CDTMCoreImpl::RequestParameterRead(LONG uiKind, BSTR control, LONG parameterId, VARIANT_BOOL front,
                                           VARIANT_BOOL* posted)
{
    if (!posted)
        return E_POINTER;
    try {
        // Reads always fill the online data set.
        IVirtualMemory* online = ParametersOf(m_pDeviceModel.get()).GetDataSet(2);
        CParameterBase* parameter = online->LookupParameter(parameterId);
        if (!parameter || parameter->GetKind() == PARAMETER_KIND_IMAGE ||
            !online->GetPrimitiveParameter(parameterId)->IsDeviceParameter()) {
            *posted = VARIANT_FALSE;
            return S_OK;
        }
        if (GetState() != DtmStateOnline) {
            online->GetPrimitiveParameter(parameterId)->SetValueUpToDate(false);
            online->Notify(ControlNotification::NotUpToDate, parameterId);
            *posted = VARIANT_FALSE;
            return S_OK;
        }

        auto request = std::make_unique<CommandRequest>(
            CommandRequestType::ManageEditSession, uiKind, EditSessionOperation::ReadParameter,
            CConversions::to_string(static_cast<unsigned int>(parameterId)), _bstr_t(control), _bstr_t(L""));
        ICommunication* communication = m_pDeviceModel->GetCommunicationService();
        bool needed = true;
        if (!PostOptimizedRead(request, parameterId, front, needed)) {
            // A refused read, or a connection gone meanwhile: the values of the parameter's read
            // command show as not up to date.
            if (needed || !IsConnectedState(GetState())) {
                if (auto* commands = dynamic_cast<ICommandBasedCommunication*>(communication)) {
                    const CCommandIdentifier identifier = commands->GetCommandIdentifierForParameterRead(parameterId);
                    if (CCommandAssembler* assembler = commands->GetCommandAssembler())
                        assembler->MarkCommandFailed(identifier);
                }
            }
            *posted = VARIANT_FALSE;
            return S_OK;
        }
        {
            CAutoLock lock(m_editLock.Get());
            m_editSessionRunning = true;
        }
        *posted = VARIANT_TRUE;
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::RequestParameterRead")
}

HRESULT CDTMCoreImpl::RequestApplyData(LONG uiKind, BSTR applyData, LONG parameterId, BSTR value, VARIANT_BOOL front,
                                       VARIANT_BOOL* posted)
{
    if (!posted)
        return E_POINTER;
    try {
        auto request = std::make_unique<CommandRequest>(CommandRequestType::ManageEditSession, uiKind,
                                                        EditSessionOperation::ApplyValue, _bstr_t(value),
                                                        _bstr_t(applyData), _bstr_t(L""));
        request->m_parameterId = parameterId;
        IVirtualMemory* online = ParametersOf(m_pDeviceModel.get()).GetDataSet(2);
        if (!online->GetPrimitiveParameter(parameterId)->IsDeviceParameter()) {
            *posted = VARIANT_FALSE;
            return S_OK;
        }
        // The values the parameter's read command brings are read again after the write.
        ICommunication* communication = m_pDeviceModel->GetCommunicationService();
        if (ICommunicationOptimizer* optimizer = communication ? communication->GetOptimizer() : nullptr)
            optimizer->RemovePendingOfCommand(parameterId);
        const bool queued = PostEditRequest(request.get(), front);
        if (queued)
            request.release();
        *posted = queued ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::RequestApplyData")
}

void CDTMCoreImpl::CancelQueuedEditRequests(LONG operation, const _bstr_t& filterText, VARIANT_BOOL all)
{
    if (!m_workerQueue.IsRunning())
        return;
    m_workerQueue.RemoveIf(CManageEditSessionPredicate(operation, filterText, all != VARIANT_FALSE));
    ResetReadOptimizer();
}

HRESULT CDTMCoreImpl::CancelParameterReads(BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done)
{
    if (!done)
        return E_POINTER;
    try {
        CancelQueuedEditRequests(EditSessionOperation::ReadParameter, _bstr_t(control), all);
        *done = VARIANT_TRUE;
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::CancelParameterReads")
}

HRESULT CDTMCoreImpl::CancelApplyData(BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done)
{
    if (!done)
        return E_POINTER;
    try {
        CancelQueuedEditRequests(EditSessionOperation::ApplyValue, _bstr_t(applyData), all);
        *done = VARIANT_TRUE;
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::CancelApplyData")
}

HRESULT CDTMCoreImpl::GetDataSourceOfFunction(BSTR functionCall, LONG* dataSource)
{
    if (!dataSource)
        return E_POINTER;
    try {
        CNamespaceManager namespaces;
        namespaces.AddNamespace(_bstr_t(L"func"), _bstr_t(L"x-schema:DTMFunctionsSchema.xml"));
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(functionCall), false, &namespaces);
        const _bstr_t text = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@func:functionId"), false);
        const LONG functionId = CConversions::to_long(text.GetBSTR());
        if (functionId == 3)
            *dataSource = 2;
        else if (functionId == 2)
            *dataSource = 1;
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::GetDataSourceOfFunction")
}

HRESULT CDTMCoreImpl::GetMenuLayoutDescription(BSTR progId, LONG uiKind, LONG viewId, BSTR* layout)
{
    return AnswerText(*this, L"CDTMCoreImpl::GetMenuLayoutDescription", layout, [&] {
        return UIService().GetMenuLayoutDescription(GetUserInfo(), _bstr_t(progId), UIKindToDataSource(uiKind), viewId);
    });
}

HRESULT CDTMCoreImpl::ParameterExists(LONG uiKind, LONG parameterId, VARIANT_BOOL* exists)
{
    if (!exists)
        return E_POINTER;
    try {
        IVirtualMemory* dataSet = ParametersOf(m_pDeviceModel.get()).GetDataSet(UIKindToDataSource(uiKind));
        *exists = dataSet->HasParameter(parameterId) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    PARAMETER_ACCESS_CATCH(L"CDTMCoreImpl::ParameterExists")
}
