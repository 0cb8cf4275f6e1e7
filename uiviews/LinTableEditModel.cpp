/*
 * Carries the table view's requests to the DTM's parameter access and to the edit model, and turns
 * failed COM calls into _com_error; without an edit model, the message and timer methods quietly
 * do nothing.
 */
#include "uiviews/LinTableEditModel.h"

#include "platform/com/ComError.h"
#include "uiframework/editmodel/EditModel.h"

CLinTableEditModel::CLinTableEditModel(const BuiltInContext& context)
    : m_access(context.access), m_editModel(context.editModel), m_uiKind(context.uiKind)
{
}

bool CLinTableEditModel::SendOperation(long operation)
{
    if (!m_access)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr = m_access->ManageEditSession(m_uiKind, operation, _bstr_t(L"").GetBSTR(), &accepted);
    if (FAILED(hr))
        _com_issue_error(hr);
    return accepted != VARIANT_FALSE;
}

_bstr_t CLinTableEditModel::SetEngineeringValue(ULONG parameterId, const _bstr_t& value)
{
    if (!m_access)
        _com_issue_error(E_POINTER);
    BSTR answer = nullptr;
    const HRESULT hr =
        m_access->SetEngineeringValue(m_uiKind, static_cast<LONG>(parameterId), value.GetBSTR(), &answer);
    // The answer is taken over before the result is checked, so its BSTR is freed even when the
    // call fails and _com_issue_error throws; false attaches the string instead of copying it.
    _bstr_t text(answer, false);
    if (FAILED(hr))
        _com_issue_error(hr);
    return text;
}

CComPtr<IZelkUserInteraction> CLinTableEditModel::GetUserInteraction()
{
    return m_editModel ? m_editModel->GetUserInteraction() : CComPtr<IZelkUserInteraction>();
}

void CLinTableEditModel::StartTimer(UINT milliseconds, UINT_PTR id)
{
    if (m_editModel)
        m_editModel->StartTimer(milliseconds, id);
}
