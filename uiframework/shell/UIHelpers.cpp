/*
 * Helpers for XML nodes, number parsing, text and bitmap measuring and registry strings. They keep
 * no state between calls. Failures surface in two ways: the XPath value readers and writers raise
 * a COM error for a null node or a failed DOM call and report a missing node in their result,
 * while the attribute setter, the measuring functions and the registry reader answer false, a zero
 * size or an empty string. A caller of the first group must therefore be ready for _com_error.
 */
#include "uiframework/shell/UIHelpers.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/ui/GdiText.h"

#include <cstdint>
#include <cwctype>
#include <string>

CComPtr<IXMLDOMDocument2> LoadXmlDocument(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                              reinterpret_cast<void**>(&document))) ||
        !document)
        return nullptr;
    // Only well-formedness counts: a document that breaks its DTD or schema still loads.
    HRESULT hr = document->put_validateOnParse(VARIANT_FALSE);
    if (FAILED(hr))
        _com_issue_error(hr);
    hr = document->put_resolveExternals(VARIANT_FALSE);
    if (FAILED(hr))
        _com_issue_error(hr);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Malformed text makes loadXML return S_FALSE, which FAILED lets through, so the flag has to
    // be tested as well.
    if (FAILED(document->loadXML(xml.GetBSTR(), &loaded)) || loaded != VARIANT_TRUE)
        return nullptr;
    return document;
}

// The default stands in only for a node that isn't there; a node found with an empty value gives
// the empty string.
_bstr_t GetNodeValueByXPath(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& defaultValue)
{
    _bstr_t value;
    return GetOptionalNodeValue(node, xpath, value) ? value : defaultValue;
}

bool GetOptionalNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, _bstr_t& value)
{
    value = L"";
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> selected;
    HRESULT hr = node->selectSingleNode(xpath.GetBSTR(), &selected);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!selected)
        return false;
    _variant_t text;
    hr = selected->get_nodeValue(&text);
    if (FAILED(hr))
        _com_issue_error(hr);
    // An element has a null nodeValue, so a path ending at one returns true with an empty value;
    // the path must select the text or attribute node itself.
    if (text.vt == VT_BSTR)
        value = _bstr_t(text.bstrVal, true);
    return true;
}

bool SetNodeValueByXPath(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& value)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> selected;
    HRESULT hr = node->selectSingleNode(xpath.GetBSTR(), &selected);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!selected)
        return false;
    // MSXML refuses a nodeValue on an element, so a path that selects one raises here instead of
    // returning false.
    hr = selected->put_nodeValue(_variant_t(value));
    if (FAILED(hr))
        _com_issue_error(hr);
    return true;
}

bool SetXmlAttribute(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, const _bstr_t& value)
{
    if (!node)
        return false;
    CComPtr<IXMLDOMDocument> document;
    // A document node has no owner document, so it is asked for its own document interface
    // instead.
    DOMNodeType type = NODE_INVALID;
    if (SUCCEEDED(node->get_nodeType(&type)) && type == NODE_DOCUMENT)
        node->QueryInterface(__uuidof(IXMLDOMDocument), reinterpret_cast<void**>(&document));
    else
        node->get_ownerDocument(&document);
    if (!document)
        return false;

    CComPtr<IXMLDOMNode> element;
    // An empty path means the node itself.
    if (xpath.length() == 0)
        element = node;
    else if (FAILED(node->selectSingleNode(xpath.GetBSTR(), &element)))
        return false;
    if (!element)
        return false;

    CComPtr<IXMLDOMNode> existing;
    if (FAILED(element->selectSingleNode((_bstr_t(L"./@") + name).GetBSTR(), &existing)))
        return false;
    // An attribute already there is changed in place; only a missing one is created and attached
    // below.
    if (existing)
        return SUCCEEDED(existing->put_nodeValue(_variant_t(value)));

    CComPtr<IXMLDOMAttribute> attribute;
    if (FAILED(document->createAttribute(name.GetBSTR(), &attribute)) || !attribute)
        return false;
    if (FAILED(attribute->put_value(_variant_t(value))))
        return false;
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(element->get_attributes(&attributes)) || !attributes)
        return false;
    CComPtr<IXMLDOMNode> added;
    return SUCCEEDED(attributes->setNamedItem(attribute, &added));
}

// Skips leading white space, takes one optional sign and stops at the first non-digit: "12abc"
// gives 12, and text without digits gives 0.
long BstrToLong(const _bstr_t& text)
{
    // wcstoul reads 64 bits here: the 32-bit saturation and wrap-around are done by hand.
    const wchar_t* p = text.length() ? static_cast<const wchar_t*>(text) : L"";
    while (std::iswspace(static_cast<wint_t>(*p)))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    // A magnitude beyond 32 bits saturates, whatever the sign; one within them is negated modulo 2^32.
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - L'0');
        // Checked after each digit, so the product stays far below the 64-bit limit however long
        // the text is.
        if (magnitude > 0xFFFFFFFFull) {
            overflow = true;
            break;
        }
    }
    std::uint32_t bits = overflow ? 0xFFFFFFFFu : static_cast<std::uint32_t>(magnitude);
    if (negative && !overflow)
        bits = 0u - bits;
    // The bits are reread as signed: "2147483648" gives -2147483648, "4294967296" saturates to -1,
    // and "-4294967295" wraps to 1.
    return static_cast<long>(static_cast<std::int32_t>(bits));
}

namespace {

// Measures the text as a single line, since GDI gives line breaks no effect here; a null font
// measures with the font the DC already has.
SIZE TextExtent(HWND window, const _bstr_t& text, HFONT font)
{
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    if (!dc)
        return size;
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const wchar_t* chars = text.length() ? static_cast<const wchar_t*>(text) : L"";
    GetTextExtentPoint32W(dc, chars, static_cast<int>(text.length()), &size);
    // The caller's font must be out of the DC before the DC is released.
    if (font)
        SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size;
}

} // namespace

int Width(const RECT& r)
{
    return r.right - r.left;
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

int GetTextWidth(HWND window, const _bstr_t& text, HFONT font)
{
    return TextExtent(window, text, font).cx;
}

int GetTextHeight(HWND window, const _bstr_t& text, HFONT font)
{
    return TextExtent(window, text, font).cy;
}

_bstr_t ReadRegistryString(HKEY root, const _bstr_t& subKey, const _bstr_t& valueName)
{
    // The limit includes any stored terminator; a longer value fails with ERROR_MORE_DATA and
    // reads as empty.
    constexpr DWORD kChars = 255;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.length() ? static_cast<const wchar_t*>(subKey) : L"", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return _bstr_t(L"");
    wchar_t buffer[kChars] = {};
    DWORD bytes = sizeof(buffer);
    DWORD type = REG_NONE;
    // An empty name reads the key's default value.
    const LONG result = RegQueryValueExW(key, valueName.length() ? static_cast<const wchar_t*>(valueName) : nullptr,
                                         nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    // A REG_EXPAND_SZ value is returned with its %variables% unexpanded.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return _bstr_t(L"");
    // The value need not end in a terminator: only the characters it holds are taken.
    const std::size_t held = bytes / sizeof(wchar_t);
    std::size_t length = 0;
    // "abc" stored without a terminator is 6 bytes, so the loop ends at held = 3; with one it is 8
    // bytes and the null ends it at 3 too.
    while (length < held && buffer[length] != L'\0')
        ++length;
    return _bstr_t(std::wstring(buffer, length).c_str());
}
