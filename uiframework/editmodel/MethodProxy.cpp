#include "uiframework/editmodel/MethodProxy.h"

#include "platform/com/ComError.h"

void CMethodProxy::Initialize(IUIController* controller, IZelkParameterAccess* access, CEditModelBase2* editModel)
{
    m_controller = controller;
    m_editModel = editModel;
    m_methods.Release();
    if (access) {
        const HRESULT hr = access->QueryInterface(IID_IZelkMethodInteraction, reinterpret_cast<void**>(&m_methods));
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
    m_state = 0;
}

bool CMethodProxy::StartMethod(const _bstr_t& methodName)
{
    if (m_state == 1 || methodName.length() == 0)
        return false;
    if (!m_methods)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL posted = VARIANT_FALSE;
    const HRESULT hr = m_methods->ExecuteMethod(m_progId.GetBSTR(), methodName.GetBSTR(), &posted);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (posted != VARIANT_TRUE)
        return false;
    m_state = 1;
    return true;
}

void CMethodProxy::EnterMethodMode()
{
    if (m_state != 0 || m_editAction != 0)
        return;
    m_state = 1;
    m_editAction = 1;
}

void CMethodProxy::Abort()
{
    if (!m_methods)
        _com_issue_error(E_POINTER);
    VARIANT_BOOL aborted = VARIANT_FALSE;
    const HRESULT hr = m_methods->AbortMethod(0, &aborted);
    if (FAILED(hr))
        _com_issue_error(hr);
    m_state = 0;
}
