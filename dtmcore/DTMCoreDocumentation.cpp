// The frame's documentation request: the frame's thread hands the function call to the worker and
// waits, serving its messages, until the worker has built the documentation (of the device's data,
// read from the device while the communication is set, or of the DTM's data set) or the request
// ended without one; every failure answers the failure document.
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/Documentation.h"
#include "dtmframework/documents/FunctionManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <memory>

namespace {

constexpr LONG kOnlineParameterization = 3;
constexpr const wchar_t* kOnlineDocumentation = L"14";
constexpr const wchar_t* kDataSetDocumentation = L"16";

// The function call with its function id replaced.
_bstr_t WithFunctionId(const _bstr_t& functionCall, const wchar_t* functionId)
{
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(functionCall, false, &g_FdtCommonNamespaceManager);
    CXMLUtilities::SetNodeValue(document, _bstr_t(L"//@func:functionId"), _bstr_t(functionId));
    BSTR xml = nullptr;
    document->get_xml(&xml);
    return _bstr_t(xml, false);
}

_bstr_t FailureDocument()
{
    try {
        CDocumentation failure;
        failure.InitializeWithoutVersion(L"{PRINTING_FAILED_TITLE}", L"{PRINTING_FAILED_VAR_CAPTION}");
        return failure.GetXml();
    } catch (...) {
        return _bstr_t(L"");
    }
}

} // namespace

HRESULT CDTMCoreImpl::_GetDocumentation(BSTR functionCall, BSTR* documentation)
{
    if (!documentation)
        return E_POINTER;
    const _bstr_t call = functionCall ? _bstr_t(functionCall) : _bstr_t(L"");
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMCoreImpl::_GetDocumentation");
    _bstr_t answer(L"");
    CBaseException failure;
    try {
        IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr;
        IDocumentationService* service = m_pDeviceModel ? m_pDeviceModel->GetDocumentationService() : nullptr;
        if (operations && operations->IsMethodRunning()) {
            // Nothing is printed while a device method runs, only the page that says so.
            const _bstr_t title = GetLanguageText(L"PRINT_TIP_TITLE");
            const _bstr_t message = GetLanguageText(L"PRINT_TIP_MESSAGE");
            ShowMessage(0, title.GetBSTR(), message.GetBSTR());
            if (service)
                service->GetDocumentation(answer, 15, false);
        } else {
            VerifyCondition(DtmTriggerDocumentation);
            CFunctionManager* functions = GetFunctionManager();
            if (!functions)
                throw CBaseException(location, 528, _bstr_t(L"CFunctionManagerImpl"));
            functions->CheckFunctionAvailable(GetFunctionIdFromFunctionCall(call), true);
            if (!StartWorker())
                throw CBaseException(location, 512, _bstr_t(L"The worker thread did not start"));
            // The request carries its own call, answer and end: another request while this thread
            // waits (and serves its messages) gets its own answer, never this one's.
            auto order = std::make_shared<DocumentationOrder>();
            order->functionCall = call;
            auto request = std::make_unique<CPrintRequest>(order);
            if (!PostRequestFirst(request.get())) {
                request->Disarm();
                throw CBaseException(location, 538, _bstr_t(L"The worker did not take the documentation request"));
            }
            request.release();
            // The request ends, handled or dropped, and wakes this thread in either case.
            Threading::WaitForObjectWithMessageLoop(order->done.GetHandle(), INFINITE);
            if (!order->produced)
                throw CBaseException(location, 512, _bstr_t(L"No documentation was built for the request"));
            answer = order->result;
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::_GetDocumentation", failure)
    if (failure.IsSet()) {
        answer = FailureDocument();
        LogException(failure, GetTag());
    }
    *documentation = answer.copy();
    return S_OK;
}

void CDTMCoreImpl::HandlePrintRequest(CommandRequest& request)
{
    CBaseException failure;
    try {
        auto* print = dynamic_cast<CPrintRequest*>(&request);
        if (!print)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::HandlePrintRequest"), 551,
                                 _bstr_t(L"The request carries no function call"));
        // The data set is printed for the next request that reaches here, whatever it asks.
        const bool printDataSet = m_printDataSet.exchange(false);
        DocumentationOrder& order = print->Order();
        IDocumentationService* service = m_pDeviceModel ? m_pDeviceModel->GetDocumentationService() : nullptr;
        if (!service)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::HandlePrintRequest"), 528,
                                 _bstr_t(L"The device model has no documentation service"));
        const LONG functionId = GetFunctionIdFromFunctionCall(order.functionCall);
        _bstr_t result(L"");
        if (printDataSet) {
            service->GetFunctionCallDocumentation(result, WithFunctionId(order.functionCall, kDataSetDocumentation),
                                                  false);
        } else if (functionId == kOnlineParameterization && IsCommunicationSetState(GetState())) {
            PrepareOnlineAccess();
            const bool read = m_identityCheckState == 1;
            service->GetFunctionCallDocumentation(result, WithFunctionId(order.functionCall, kOnlineDocumentation),
                                                  read);
        }
        order.result = result;
        order.produced = true;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::HandlePrintRequest", failure)
    if (failure.IsSet())
        LogException(failure, GetTag());
}
