/*
 * Turns the values of a HART request into the FDT XML text for connect, disconnect, data exchange
 * and abort. Each build loads a fixed template whose variable attributes are empty, fills them in
 * by query and serializes the document. Optional parts are missing from the templates: they are
 * created as nodes of the data types namespace and added only when there is a value for them. A
 * template that does not load, or a query that matches nothing, ends the build with a COM error
 * instead of a partial request.
 */
#include "dtmframework/HART/HARTXMLBuilder.h"

#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/xml/XmlDom.h"

#include <string>

namespace {

// Must stay the same URI that the templates bind to the fdt prefix, or created nodes would belong
// to another namespace than the fdt names already in the document.
constexpr const wchar_t* kDataTypesNamespace = L"x-schema:FDTDataTypesSchema.xml";

constexpr const wchar_t* kConnectTemplate =
    L"<?xml version='1.0'?>\t\t<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t\t<ConnectRequest fdt:tag=''>\t\t<ShortAddress "
    L"shortAddress=''/>\t\t</ConnectRequest>\t\t</FDT>";
constexpr const wchar_t* kDisconnectTemplate =
    L"<?xml version='1.0'?>\t\t<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t\t<DisconnectRequest communicationReference=''/>\t\t</FDT>";
constexpr const wchar_t* kDataExchangeTemplate =
    L"<?xml version='1.0'?>\t\t<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>\t\t<DataExchangeRequest commandNumber='' "
    L"communicationReference=''/>\t\t</FDT>";
constexpr const wchar_t* kAbortTemplate = L"<?xml version='1.0' ?><FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' "
                                          L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><Abort "
                                          L"communicationReference=''/></FDT>";

using dom_calls::Check;

CComPtr<IXMLDOMDocument2> LoadTemplate(const wchar_t* text)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(_bstr_t(text), false, &g_NullNamespaceManager);
    if (!document)
        _com_issue_error(E_POINTER);
    return document;
}

// A query without a match is not a failed call: selectSingleNode then returns S_FALSE and a null
// node, so the result needs its own test besides the HRESULT.
CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> selected;
    Check(node->selectSingleNode(_bstr_t(query).GetBSTR(), &selected));
    if (!selected)
        _com_issue_error(E_FAIL); // the fixed templates hold every node that is set
    return selected;
}

// Sets the value of the selected template attribute; the DOM escapes the text.
void SetValue(IXMLDOMNode* root, const wchar_t* query, const _bstr_t& value)
{
    CComPtr<IXMLDOMNode> attribute = Select(root, query);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // The variant only borrows the string that value owns. It must not be cleared here, since
    // VariantClear would free that string a second time.
    text.bstrVal = value.GetBSTR();
    Check(attribute->put_nodeValue(text));
}

// Goes through createNode because the DOM's createElement and createAttribute take no namespace
// URI. The new node is not yet part of the tree; the caller has to attach it.
CComPtr<IXMLDOMNode> CreateNode(IXMLDOMDocument2* document, DOMNodeType kind, const wchar_t* name)
{
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = kind;
    CComPtr<IXMLDOMNode> node;
    Check(document->createNode(type, _bstr_t(name).GetBSTR(), _bstr_t(kDataTypesNamespace).GetBSTR(), &node));
    return node;
}

_bstr_t XmlOf(IXMLDOMDocument2* document)
{
    BSTR xml = nullptr;
    Check(document->get_xml(&xml));
    // get_xml hands over ownership of the string; false makes the _bstr_t take it without a copy
    // and free it later.
    return _bstr_t(xml, false);
}

} // namespace

_bstr_t CHartXMLBuilder::BuildConnectRequest(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag)
{
    CComPtr<IXMLDOMDocument2> document = LoadTemplate(kConnectTemplate);
    SetValue(document, L"//@fdt:tag", tag);
    // The byte is widened to a number, so address 5 becomes the text "5" and not the character
    // with code 5.
    SetValue(document, L"//@shortAddress", _bstr_t(std::to_wstring(shortAddress).c_str()));
    if (m_schemaVersion.Compare(1, 2, 1, 0) >= 0 && systemTag.length() != 0) {
        CComPtr<IXMLDOMNode> request = Select(document, L"//ConnectRequest");
        CComPtr<IXMLDOMNode> attribute = CreateNode(document, NODE_ATTRIBUTE, L"fdt:systemTag");
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        Check(request->get_attributes(&attributes));
        CComPtr<IXMLDOMNode> added;
        Check(attributes->setNamedItem(attribute, &added));
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = systemTag.GetBSTR();
        Check(added->put_nodeValue(text));
    }
    return XmlOf(document);
}

_bstr_t CHartXMLBuilder::BuildDisconnectRequest(const _bstr_t& communicationReference)
{
    CComPtr<IXMLDOMDocument2> document = LoadTemplate(kDisconnectTemplate);
    SetValue(document, L"//@communicationReference", communicationReference);
    return XmlOf(document);
}

_bstr_t CHartXMLBuilder::BuildDataExchangeRequest(BYTE commandNumber, const _bstr_t& communicationReference,
                                                  const _bstr_t& data)
{
    CComPtr<IXMLDOMDocument2> document = LoadTemplate(kDataExchangeTemplate);
    SetValue(document, L"//@commandNumber", _bstr_t(std::to_wstring(commandNumber).c_str()));
    SetValue(document, L"//@communicationReference", communicationReference);
    // Without data the element is left out entirely rather than sent empty: command 0 with no data
    // gives a DataExchangeRequest with commandNumber "0", the reference and no child.
    if (data.length() != 0) {
        CComPtr<IXMLDOMNode> request = Select(document, L"//DataExchangeRequest");
        CComPtr<IXMLDOMNode> element = CreateNode(document, NODE_ELEMENT, L"fdt:CommunicationData");
        CXMLUtilities::SetAttributeValue(element, L".", L"byteArray", data);
        CXMLUtilities::AppendChild(request, element, false, true);
    }
    return XmlOf(document);
}

_bstr_t CHartXMLBuilder::BuildAbortRequest(const _bstr_t& communicationReference)
{
    CComPtr<IXMLDOMDocument2> document = LoadTemplate(kAbortTemplate);
    SetValue(document, L"//@communicationReference", communicationReference);
    return XmlOf(document);
}
