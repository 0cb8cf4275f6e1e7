/*
 * Queries a COM object for the user interaction and returns a counted reference; a null object
 * gives null just as E_NOINTERFACE does.
 */
#include "uiframework/editmodel/EditModelBase2.h"

#include "platform/com/ComError.h"

CComPtr<IZelkUserInteraction> CEditModelBase2::QueryUserInteraction(IUnknown* from)
{
    CComPtr<IZelkUserInteraction> interaction;
    if (!from)
        return interaction;
    const HRESULT hr = from->QueryInterface(IID_IZelkUserInteraction, reinterpret_cast<void**>(&interaction));
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    return interaction;
}
