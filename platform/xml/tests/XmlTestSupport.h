// Helpers of the XML tests: loading texts, reading names and values, running queries.
#pragma once

#include "platform/com/Text.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmltest {

inline CComPtr<IXMLDOMDocument2> NewDocument()
{
    CComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(S_OK, platform::xml::CreateDOMDocument(&doc));
    return doc;
}

inline CComPtr<IXMLDOMDocument2> Load(const std::wstring& xml, const wchar_t* selectionNamespaces = nullptr)
{
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(S_OK, doc->loadXML(CComBSTR(xml.c_str()), &ok));
    EXPECT_EQ(VARIANT_TRUE, ok);
    if (selectionNamespaces) {
        EXPECT_EQ(S_OK, doc->setProperty(CComBSTR(L"SelectionNamespaces"), CComVariant(selectionNamespaces)));
    }
    return doc;
}

inline std::wstring Xml(IXMLDOMNode* node)
{
    CComBSTR text;
    EXPECT_EQ(S_OK, node->get_xml(&text));
    return platform::ToWString(text);
}

inline std::wstring Text(IXMLDOMNode* node)
{
    CComBSTR text;
    node->get_text(&text);
    return platform::ToWString(text);
}

inline std::wstring Name(IXMLDOMNode* node)
{
    CComBSTR text;
    node->get_nodeName(&text);
    return platform::ToWString(text);
}

inline std::wstring Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return L"";
    CComVariant value;
    element->getAttribute(CComBSTR(name), &value);
    return value.vt == VT_BSTR ? platform::ToWString(value.bstrVal) : L"";
}

// A node in a short form: an element as its name (and "#id" when it has an id attribute), an
// attribute as "@name=value", character data in quotes.
inline std::wstring Describe(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    if (type == NODE_ATTRIBUTE) {
        CComVariant value;
        node->get_nodeValue(&value);
        return L"@" + Name(node) + L"=" + platform::ToWString(value.bstrVal);
    }
    if (type == NODE_TEXT || type == NODE_CDATA_SECTION)
        return L"'" + Text(node) + L"'";
    std::wstring text = Name(node);
    std::wstring id = Attribute(node, L"id");
    if (!id.empty())
        text += L"#" + id;
    return text;
}

// The described nodes of a selection joined by blanks; "!" and the HRESULT when it fails.
inline std::wstring Select(IXMLDOMNode* context, const std::wstring& query)
{
    CComPtr<IXMLDOMNodeList> list;
    HRESULT hr = context->selectNodes(CComBSTR(query.c_str()), &list);
    if (FAILED(hr))
        return L"!";
    std::wstring out;
    CComPtr<IXMLDOMNode> node;
    while (list->nextNode(&node) == S_OK && node) {
        if (!out.empty())
            out += L" ";
        out += Describe(node);
    }
    return out;
}

} // namespace xmltest
