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
            m_documentationRequest = call;
            if (!StartWorker())
                throw CBaseException(location, 512, _bstr_t(L"The worker thread did not start"));
            // The answer of an earlier request is never taken for this one.
            m_documentationResult = L"";
            m_documentationProduced = false;
            m_documentationDone.Reset();
            auto request = std::make_unique<CPrintRequest>(&m_documentationDone);
            if (!PostRequestFirst(request.get())) {
                request->Disarm();
                throw CBaseException(location, 538, _bstr_t(L"The worker did not take the documentation request"));
            }
            request.release();
            // The request ends, handled or dropped, and wakes this thread in either case.
            Threading::WaitForObjectWithMessageLoop(m_documentationDone.GetHandle(), INFINITE);
            if (!m_documentationProduced)
                throw CBaseException(location, 512, _bstr_t(L"No documentation was built for the request"));
            answer = m_documentationResult;
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::_GetDocumentation", failure)
    m_documentationRequest = call;
    if (failure.IsSet()) {
        answer = FailureDocument();
        LogException(failure, GetTag());
    }
    m_documentationDone.Reset();
    *documentation = answer.copy();
    return S_OK;
}

void CDTMCoreImpl::HandlePrintRequest()
{
    CBaseException failure;
    try {
        // The data set is printed for the next request that reaches here, whatever it asks.
        const bool printDataSet = m_printDataSet.exchange(false);
        IDocumentationService* service = m_pDeviceModel ? m_pDeviceModel->GetDocumentationService() : nullptr;
        if (!service)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::HandlePrintRequest"), 528,
                                 _bstr_t(L"The device model has no documentation service"));
        const LONG functionId = GetFunctionIdFromFunctionCall(m_documentationRequest);
        _bstr_t result(L"");
        if (printDataSet) {
            m_documentationRequest = WithFunctionId(m_documentationRequest, kDataSetDocumentation);
            service->GetFunctionCallDocumentation(result, m_documentationRequest, false);
        } else if (functionId == kOnlineParameterization && IsCommunicationSetState(GetState())) {
            PrepareOnlineAccess();
            const bool read = m_identityCheckState == 1;
            m_documentationRequest = WithFunctionId(m_documentationRequest, kOnlineDocumentation);
            service->GetFunctionCallDocumentation(result, m_documentationRequest, read);
        }
        m_documentationResult = result;
        m_documentationProduced = true;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::HandlePrintRequest", failure)
    if (failure.IsSet())
        LogException(failure, GetTag());
}
