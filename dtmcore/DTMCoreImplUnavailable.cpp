// The operations of the core's satellite and online interfaces that this version of the DTM does
// not offer yet. Each refuses the call the way the operation refuses one: it writes one error
// record and answers its refusal (E_FAIL for the method answers and user questions, S_OK with a
// false result for the orders and requests, the failure document for the documentation).
#include "dtmcore/DTMCoreImpl.h"

#include "dtmframework/documents/Documentation.h"
#include "dtmframework/foundation/Logger.h"

namespace {

void RecordUnavailable(CDTMCoreImpl& core, const wchar_t* method)
{
    GetLogger().Log(LOG_LEVEL_ERROR, core.GetTag(), _bstr_t(method), L"Operation not available", L"");
}

HRESULT RefuseWithFailure(CDTMCoreImpl& core, const wchar_t* method)
{
    RecordUnavailable(core, method);
    return E_FAIL;
}

HRESULT RefuseWithFalse(CDTMCoreImpl& core, const wchar_t* method, VARIANT_BOOL* result)
{
    if (result)
        *result = VARIANT_FALSE;
    RecordUnavailable(core, method);
    return S_OK;
}

} // namespace

HRESULT CDTMCoreImpl::_GetDocumentation(BSTR, BSTR* documentation)
{
    if (!documentation)
        return E_POINTER;
    RecordUnavailable(*this, L"CDTMCoreImpl::_GetDocumentation");
    try {
        CDocumentation failure;
        failure.InitializeWithoutVersion(L"{PRINTING_FAILED_TITLE}", L"{PRINTING_FAILED_VAR_CAPTION}");
        *documentation = failure.GetXml().copy();
    } catch (...) {
        *documentation = SysAllocString(L"");
    }
    return S_OK;
}

HRESULT CDTMCoreImpl::_ManageEditSession(LONG, LONG, BSTR, VARIANT_BOOL* result)
{
    return RefuseWithFalse(*this, L"CDTMCoreImpl::_ManageEditSession", result);
}

HRESULT CDTMCoreImpl::ExecuteMethodRequest(BSTR, BSTR, VARIANT_BOOL* posted)
{
    return RefuseWithFalse(*this, L"CDTMCoreImpl::ExecuteMethodRequest", posted);
}

HRESULT CDTMCoreImpl::AbortMethod(LONG, VARIANT_BOOL* aborted)
{
    if (aborted)
        *aborted = VARIANT_FALSE;
    return RefuseWithFailure(*this, L"CDTMCoreImpl::AbortMethod");
}

HRESULT CDTMCoreImpl::SetMethodResponse(BSTR, VARIANT_BOOL* accepted)
{
    if (accepted)
        *accepted = VARIANT_FALSE;
    return RefuseWithFailure(*this, L"CDTMCoreImpl::SetMethodResponse");
}

HRESULT CDTMCoreImpl::ShowMessage(LONG, BSTR, BSTR)
{
    return RefuseWithFailure(*this, L"CDTMCoreImpl::ShowMessage");
}

HRESULT CDTMCoreImpl::AskUser(LONG, BSTR, BSTR, LONG, LONG, LONG* answer)
{
    if (!answer)
        return E_POINTER;
    *answer = 0;
    return RefuseWithFailure(*this, L"CDTMCoreImpl::AskUser");
}

HRESULT CDTMCoreImpl::GetPVChartParameters(BSTR*)
{
    return RefuseWithFailure(*this, L"CDTMCoreImpl::GetPVChartParameters");
}
