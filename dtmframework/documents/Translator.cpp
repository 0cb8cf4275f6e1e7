#include "dtmframework/documents/Translator.h"
#include "dtmframework/documents/DocumentHelpers.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/com/ComError.h"

#include <string>

namespace {

constexpr WORD kInvalidFunctionArgument = 551;

void Check(HRESULT hr)
{
    documents_detail::CheckDom(hr);
}

bool IsKey(const std::wstring& text)
{
    return text.size() >= 2 && text.front() == L'{' && text.back() == L'}';
}

} // namespace

void CTranslator::TranslateAttributeValues(IXMLDOMNode* node)
{
    if (!node)
        throw CBaseException(FRAMEWORK_LOCATION(L"CTranslator::TranslateAttributeValues"), kInvalidFunctionArgument,
                             L"");
    CComPtr<IXMLDOMNodeList> attributes;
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

_bstr_t CTranslator::TranslateText(const std::wstring& text)
{
    if (!IsKey(text))
        return _bstr_t(text);
    return GetLanguageSupport().GetText(_bstr_t(text.substr(1, text.size() - 2)));
}
