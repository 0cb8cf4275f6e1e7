/*
 * Writes the child elements that a control element can carry into an XML DOM tree. Choices and bit
 * enumerators take two steps: ChildList finds or creates the one list element, then an entry is
 * appended to it. The validator is itself the element that ChildList returns and only receives
 * attributes. No state is kept between calls; the tree holds the result.
 */
#include "dtmframework/base/SharedUITags.h"

#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"

#include <string>

using dom_calls::Check;

CComPtr<IXMLDOMElement> CSharedUITags::AppendElement(IXMLDOMNode* parent, const wchar_t* name)
{
    return dom_calls::Append(parent, name);
}

void CSharedUITags::SetAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value)
{
    dom_calls::SetAttribute(element, name, value);
}

CComPtr<IXMLDOMElement> CSharedUITags::ChildList(IXMLDOMElement* element, const wchar_t* name)
{
    if (!element)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> existing;
    // The ./ prefix limits the search to direct children, so a list inside a nested element is not
    // taken. No match is a success with a null node and leads to the append below.
    Check(element->selectSingleNode(_bstr_t((std::wstring(L"./") + name).c_str()), &existing));
    if (CComQIPtr<IXMLDOMElement> list{existing.p})
        return CComPtr<IXMLDOMElement>(list.p);
    return AppendElement(element, name);
}

void CSharedUITags::AddValidator(IXMLDOMElement* element, LONG kind, const _bstr_t& minimum, const _bstr_t& maximum)
{
    CComPtr<IXMLDOMElement> validator = ChildList(element, L"Validator");
    // An existing Validator is reused, so a second call replaces its type and limits.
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
