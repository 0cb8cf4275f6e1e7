#include "dtmframework/base/SharedUITags.h"

#include "platform/com/ComError.h"

#include <string>

namespace {

void Check(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

} // namespace

CComPtr<IXMLDOMElement> CSharedUITags::AppendElement(IXMLDOMNode* parent, const wchar_t* name)
{
    if (!parent)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMDocument> document;
    CComQIPtr<IXMLDOMDocument> parentDocument(parent);
    if (parentDocument)
        document = parentDocument;
    else
        Check(parent->get_ownerDocument(&document));
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMElement> element;
    Check(document->createElement(_bstr_t(name), &element));
    CComPtr<IXMLDOMNode> appended;
    Check(parent->appendChild(element, &appended));
    return element;
}

void CSharedUITags::SetAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value)
{
    if (!element)
        _com_issue_error(E_POINTER);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(value.c_str());
    const HRESULT hr = element->setAttribute(_bstr_t(name), text);
    VariantClear(&text);
    Check(hr);
}

CComPtr<IXMLDOMElement> CSharedUITags::ChildList(IXMLDOMElement* element, const wchar_t* name)
{
    if (!element)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> existing;
    Check(element->selectSingleNode(_bstr_t((std::wstring(L"./") + name).c_str()), &existing));
    if (CComQIPtr<IXMLDOMElement> list{existing.p})
        return CComPtr<IXMLDOMElement>(list.p);
    return AppendElement(element, name);
}

void CSharedUITags::AddValidator(IXMLDOMElement* element, LONG kind, const _bstr_t& minimum, const _bstr_t& maximum)
{
    CComPtr<IXMLDOMElement> validator = ChildList(element, L"Validator");
    SetAttribute(validator, L"type", kind == 1 ? L"numericRange_double" : L"numericRange");
    SetAttribute(validator, L"min", minimum);
    SetAttribute(validator, L"max", maximum);
}

void CSharedUITags::AddChoice(IXMLDOMElement* element, const _bstr_t& caption, const _bstr_t& tag)
{
    CComPtr<IXMLDOMElement> choice = AppendElement(ChildList(element, L"ChoiceCollection"), L"Choice");
    SetAttribute(choice, L"caption", caption);
    SetAttribute(choice, L"tag", tag);
}

void CSharedUITags::AddBitEnumerator(IXMLDOMElement* element, const _bstr_t& label, ULONG value, const _bstr_t& tooltip,
                                     const _bstr_t& status)
{
    CComPtr<IXMLDOMElement> bit = AppendElement(ChildList(element, L"BitEnumeratorList"), L"BitEnumerator");
    SetAttribute(bit, L"label", label);
    SetAttribute(bit, L"value", _bstr_t(std::to_wstring(value).c_str()));
    SetAttribute(bit, L"tooltip", tooltip);
    SetAttribute(bit, L"status", status);
}
