/*
 * Turns a click on the status area into one question to the user, sent through an interface that
 * the DTM may or may not offer next to its base services.
 */
#include "controls/variants/StatusAreaMessageEditModel.h"

#include "platform/com/ComError.h"
#include "uiframework/shell/TextResource.h"

namespace {

constexpr LONG kInformation = 1;
constexpr LONG kOkOnly = 1;
constexpr LONG kOk = 3;

} // namespace

CStatusAreaMessageEditModel::CStatusAreaMessageEditModel(const EditModelFeatures& features,
                                                         IBuiltInViewFactory* builtIns,
                                                         ICustomFdtControlFactory* customControls)
    : CEditModel(features, builtIns, customControls)
{
}

bool CStatusAreaMessageEditModel::OnStatusAreaEvent(CStatusAreaEvent*)
{
    if (!m_baseServices)
        return true;
    CComPtr<IZelkUserInteraction> interaction;
    const HRESULT hr = m_baseServices->QueryInterface(IID_IZelkUserInteraction, reinterpret_cast<void**>(&interaction));
    // Only this code means that the DTM has no user interaction; another failure is a real error
    // and is raised.
    if (hr == E_NOINTERFACE)
        return true;
    if (FAILED(hr))
        _com_issue_error(hr);
    // Without a text resource the question is still asked, with an empty title and message.
    const _bstr_t title = m_textResource ? m_textResource->GetText(_bstr_t(L"TITLE_DETAILS_DIAGNOSIS_UI")) : _bstr_t();
    const _bstr_t message =
        m_textResource ? m_textResource->GetText(_bstr_t(L"MESSAGE_DETAILS_DIAGNOSIS_UI")) : _bstr_t();
    // AskUser needs a place for the answer, but with OK as the sole button there is nothing to
    // decide from it.
    LONG answer = 0;
    const HRESULT asked = interaction->AskUser(kInformation, title.GetBSTR(), message.GetBSTR(), kOkOnly, kOk, &answer);
    if (FAILED(asked))
        _com_issue_error(asked);
    return true;
}
