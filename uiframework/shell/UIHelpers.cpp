#include "uiframework/shell/UIHelpers.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

CComPtr<IXMLDOMDocument2> LoadXmlDocument(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                              reinterpret_cast<void**>(&document))) ||
        !document)
        return nullptr;
    HRESULT hr = document->put_validateOnParse(VARIANT_FALSE);
    if (FAILED(hr))
        _com_issue_error(hr);
    hr = document->put_resolveExternals(VARIANT_FALSE);
    if (FAILED(hr))
        _com_issue_error(hr);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->loadXML(xml.GetBSTR(), &loaded)) || loaded != VARIANT_TRUE)
        return nullptr;
    return document;
}

_bstr_t GetNodeValueByXPath(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& defaultValue)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> selected;
    HRESULT hr = node->selectSingleNode(xpath.GetBSTR(), &selected);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!selected)
        return defaultValue;
    _variant_t value;
    hr = selected->get_nodeValue(&value);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (value.vt != VT_BSTR)
        return _bstr_t(L"");
    return _bstr_t(value.bstrVal, true);
}
