/*
 * Swaps attribute values of the form "{KEY}" for language texts, in one of two walks over the
 * whole document. Without a list of names, one query fetches all attributes; with a list, each
 * element is asked for just those names. Both walks leave a value alone unless it is a string in
 * braces, and both get the replacement from the same static function, which can also be called on
 * its own.
 */
#include "dtmframework/documents/Translator.h"
#include "dtmframework/documents/DocumentHelpers.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"

#include <string>

namespace {

constexpr WORD kInvalidFunctionArgument = 551;

using dom_calls::Check;

bool IsKey(const std::wstring& text)
{
    // The length is tested first because front and back need a text that is not empty.
    return text.size() >= 2 && text.front() == L'{' && text.back() == L'}';
}

} // namespace

// An empty list gives the same object as the default constructor: every attribute is looked at.
CTranslator::CTranslator(std::initializer_list<const wchar_t*> keyAttributes)
{
    for (const wchar_t* name : keyAttributes)
        m_keyAttributes.emplace_back(name);
}

void CTranslator::TranslateAttributeValues(IXMLDOMNode* node)
{
    if (!node)
        throw CBaseException(FRAMEWORK_LOCATION(L"CTranslator::TranslateAttributeValues"), kInvalidFunctionArgument,
                             L"");
    if (!m_keyAttributes.empty()) {
        TranslateKeyAttributes(node);
        return;
    }
    CComPtr<IXMLDOMNodeList> attributes;
    // The leading "//" starts at the document's root, so the node only says which document is
    // meant.
    Check(node->selectNodes(_bstr_t(L"//@*").GetBSTR(), &attributes));
    if (!attributes)
        return;
    LONG count = 0;
    Check(attributes->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        Check(attributes->get_item(i, &attribute));
        if (!attribute)
            continue;
        _variant_t value;
        Check(attribute->get_nodeValue(&value));
        if (value.vt != VT_BSTR)
            continue;
        const std::wstring text = platform::ToWString(value.bstrVal);
        if (!IsKey(text))
            continue;
        _variant_t replacement(TranslateText(text));
        Check(attribute->put_nodeValue(replacement));
    }
}

void CTranslator::TranslateKeyAttributes(IXMLDOMNode* node)
{
    // Each element is asked for the named attributes alone: no node object for every attribute.
    CComPtr<IXMLDOMNodeList> elements;
    Check(node->selectNodes(_bstr_t(L"//*").GetBSTR(), &elements));
    dom_calls::ForEachNode(elements, [&](IXMLDOMNode* item) {
        CComQIPtr<IXMLDOMElement> element(item);
        if (!element)
            return;
        for (const _bstr_t& name : m_keyAttributes) {
            _variant_t value;
            // A missing attribute answers S_FALSE, which is not a failure code, so only S_OK
            // counts as found.
            if (element->getAttribute(name, &value) != S_OK || value.vt != VT_BSTR)
                continue;
            const std::wstring text = platform::ToWString(value.bstrVal);
            if (!IsKey(text))
                continue;
            _variant_t replacement(TranslateText(text));
            Check(element->setAttribute(name, replacement));
        }
    });
}

_bstr_t CTranslator::TranslateText(const std::wstring& text)
{
    if (!IsKey(text))
        return _bstr_t(text);
    // Drops the braces: "{KEY}" has 5 characters, so 3 are taken from index 1; "{}" asks for an
    // empty key.
    return GetLanguageSupport().GetText(_bstr_t(text.substr(1, text.size() - 2)));
}
