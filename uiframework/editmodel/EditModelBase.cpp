/*
 * Ties an edit model to its shell and its DTM, and condenses the states of the views into one
 * value for the status area. Until Initialize has stored the controller, the input check answers
 * false and the status update does nothing. ReleaseDtm drops only the two DTM references;
 * controller and texts stay usable.
 */
#include "uiframework/editmodel/EditModelBase.h"

#include "platform/com/ComError.h"
#include "uiframework/shell/UIController.h"

#include <algorithm>

namespace {

template <class Interface> CComPtr<Interface> QueryOptional(IUnknown* from, REFIID iid)
{
    CComPtr<Interface> result;
    if (!from)
        return result;
    const HRESULT hr = from->QueryInterface(iid, reinterpret_cast<void**>(&result));
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    return result;
}

} // namespace

void CEditModelBase::Initialize(IUIController* controller, ITextResource* texts, const CComPtr<IUnknown>& dtm,
                                const _bstr_t& invokeId, const _bstr_t& progId)
{
    m_controller = controller;
    m_textResource = texts;
    m_frameInterface = QueryOptional<IUnknown>(dtm, IID_IDtmFrameInterface);
    m_baseServices = QueryOptional<IDTMBaseServices>(dtm, IID_IDTMBaseServices);
    m_invokeId = invokeId;
    m_progId = progId;
}

// The event itself picks the handler through Dispatch. A null event counts as not handled.
bool CEditModelBase::HandleEvent(CUIEventBase* event)
{
    return event && event->Dispatch(this);
}

bool CEditModelBase::IsInputEnabled()
{
    if (!m_controller || !m_controller->IsRegistered())
        return false;
    return m_controller->GetUserLevel() != _bstr_t(L"observer");
}

void CEditModelBase::ReleaseDtm()
{
    m_frameInterface.Release();
    m_baseServices.Release();
}

int CEditModelBase::SummarizedState(int viewState)
{
    switch (viewState) {
    case 5:
        return 0;
    case 4:
        return 1;
    case 3:
        return 2;
    default:
        return 3;
    }
}

// The id is ignored, because the worst state can only be found by going through all views.
void CEditModelBase::UpdateSummarizedStatus(long)
{
    if (!m_controller)
        return;
    IStatusArea* status = m_controller->GetStatusArea();
    if (!status)
        return;
    const ViewRegistry views = m_controller->GetViews();
    if (views.empty()) {
        status->SetValueStatus(3);
        return;
    }
    // View states 1, 4 and 2 give 4, shown as 1. Null views are skipped, so a registry of nulls
    // stays at 0 and shows 3, like an empty one.
    int worst = 0;
    for (const auto& [id, view] : views)
        if (view)
            worst = std::max(worst, view->GetViewState());
    status->SetValueStatus(SummarizedState(worst));
}
