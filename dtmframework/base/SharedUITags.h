// The child lists that any control element of a UI layout description or a parameter description
// can carry: its Validator, its ChoiceCollection and its BitEnumeratorList.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/xml/XmlDom.h"

class CSharedUITags {
public:
    virtual ~CSharedUITags() = default;

    // The element's one Validator (created when missing) gets type "numericRange_double" for
    // kind 1 and "numericRange" otherwise, then min and max. E_POINTER for a null element.
    static void AddValidator(IXMLDOMElement* element, LONG kind, const _bstr_t& minimum, const _bstr_t& maximum);
    // Appends one Choice to the element's ChoiceCollection (created when missing).
    static void AddChoice(IXMLDOMElement* element, const _bstr_t& caption, const _bstr_t& tag);
    // Appends one BitEnumerator to the element's BitEnumeratorList (created when missing).
    static void AddBitEnumerator(IXMLDOMElement* element, const _bstr_t& label, ULONG value, const _bstr_t& tooltip,
                                 const _bstr_t& status);

protected:
    // A new element of the document, appended to the parent; COM errors are raised.
    static CComPtr<IXMLDOMElement> AppendElement(IXMLDOMNode* parent, const wchar_t* name);
    static void SetAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value);
    // The child that the query selects from the element, or a new one of that name.
    static CComPtr<IXMLDOMElement> ChildList(IXMLDOMElement* element, const wchar_t* name);
};
