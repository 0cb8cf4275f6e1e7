/*
 * Reads HART data-exchange requests and writes the frame's answers as FDT XML. Reading goes
 * through a DOM: Load parses the text, TextOf selects attributes, and ReadByte and FromHex turn
 * them into numbers and bytes. Writing joins text directly, so strings passed in by the caller go
 * through Escaped first. The functions share no state and can be called in any order.
 */
#include "tools/testframe/HartDocuments.h"

#include "platform/xml/XmlDom.h"

#include <cwctype>

namespace testframe {

namespace {

constexpr const wchar_t* kHead = L"<?xml version=\"1.0\"?>"
                                 L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\""
                                 L" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";
constexpr const wchar_t* kTail = L"</FDT>";

// Attribute values are written by the frame itself, but a reference comes from the DTM: escape it.
std::wstring Escaped(const std::wstring& text)
{
    // The writers put these values in double quotes, where an apostrophe or a greater-than sign
    // may stand unescaped.
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Validation is off, so a document that breaks its schema still loads; null means that no DOM
// could be created or that the text is not well-formed.
CComPtr<IXMLDOMDocument2> Load(const std::wstring& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(platform::xml::CreateDOMDocument(&document)))
        return nullptr;
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL ok = VARIANT_FALSE;
    _bstr_t text(xml);
    if (FAILED(document->loadXML(text, &ok)) || ok != VARIANT_TRUE)
        return nullptr;
    return document;
}

std::wstring TextOf(IXMLDOMNode* root, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> node;
    _bstr_t path(query);
    // A query without a match returns S_FALSE, which is a success code, so the test is against
    // S_OK and not FAILED.
    if (root->selectSingleNode(path, &node) != S_OK || !node)
        return {};
    _bstr_t text;
    node->get_text(text.GetAddress());
    return text.wstr();
}

// Accepts one to three decimal digits, without sign or blanks, and writes the value only on
// success.
bool ReadByte(const std::wstring& text, BYTE* value)
{
    if (text.empty() || text.size() > 3)
        return false;
    unsigned number = 0;
    for (wchar_t c : text) {
        if (!std::iswdigit(c))
            return false;
        // For "256" the number grows 2, 25, 256 and is then refused as above 255; three digits
        // reach at most 999, so the sum cannot overflow.
        number = number * 10 + static_cast<unsigned>(c - L'0');
    }
    if (number > 255)
        return false;
    *value = static_cast<BYTE>(number);
    return true;
}

} // namespace

bool IsWellFormed(const std::wstring& xml)
{
    return Load(xml) != nullptr;
}

std::wstring SelectText(const std::wstring& xml, const wchar_t* query)
{
    CComPtr<IXMLDOMDocument2> document = Load(xml);
    return document ? TextOf(document, query) : std::wstring();
}

bool ReadDataExchangeRequest(const std::wstring& xml, DataExchangeRequest* request, std::wstring* reason)
{
    CComPtr<IXMLDOMDocument2> document = Load(xml);
    if (!document) {
        *reason = L"the request is not well-formed XML";
        return false;
    }
    CComPtr<IXMLDOMNode> exchange;
    if (document->selectSingleNode(_bstr_t(L"//DataExchangeRequest"), &exchange) != S_OK || !exchange) {
        *reason = L"the request has no DataExchangeRequest";
        return false;
    }
    // A missing attribute gives empty text, which ReadByte refuses, so the command number is
    // mandatory.
    if (!ReadByte(TextOf(exchange, L"@commandNumber"), &request->commandNumber)) {
        *reason = L"the command number is not a number of 0 to 255";
        return false;
    }
    // A missing reference is accepted and stays empty.
    request->communicationReference = TextOf(exchange, L"@communicationReference");
    try {
        // The leading dot keeps the search inside the request element. When the text is refused,
        // the command number and the reference are already written, so the request is valid only
        // after a true result.
        request->data = simhart::FromHex(TextOf(exchange, L".//@byteArray"));
    } catch (const std::invalid_argument&) {
        *reason = L"the byte array is not hexadecimal text";
        return false;
    }
    return true;
}

std::wstring ConnectResponse(const std::wstring& communicationReference)
{
    // The parentheses build a std::wstring first, because kHead and the literal are both plain
    // pointers and cannot be added.
    return kHead + (L"<ConnectResponse communicationReference=\"" + Escaped(communicationReference) + L"\"/>") + kTail;
}

std::wstring DisconnectResponse(const std::wstring& communicationReference)
{
    return kHead + (L"<DisconnectResponse communicationReference=\"" + Escaped(communicationReference) + L"\"/>") +
           kTail;
}

std::wstring DataExchangeResponse(const std::wstring& communicationReference, const simhart::SimReply& reply)
{
    std::wstring body = L"<DataExchangeResponse commandNumber=\"" + std::to_wstring(reply.commandByte) +
                        L"\" communicationReference=\"" + Escaped(communicationReference) + L"\">";
    // A reply without data bytes gets no CommunicationData element at all, rather than one with an
    // empty byteArray.
    if (!reply.data.empty())
        body += L"<fdt:CommunicationData byteArray=\"" + simhart::ToHex(reply.data) + L"\"/>";
    body += L"<Status deviceStatus=\"" + std::to_wstring(reply.deviceStatus) + L"\">";
    // The same responseCode field goes into either element; the flag decides which. With the flag
    // set and code 0 the status holds a CommandResponse with value 0.
    body += reply.isResponseCode ? L"<CommandResponse value=\"" : L"<CommunicationStatus value=\"";
    body += std::to_wstring(reply.responseCode) + L"\"/></Status></DataExchangeResponse>";
    return kHead + body + kTail;
}

std::wstring CommunicationErrorResponse(const std::wstring& communicationError)
{
    return kHead + (L"<fdt:CommunicationError communicationError=\"" + Escaped(communicationError) + L"\"/>") + kTail;
}

std::wstring ParentVersionDocument(unsigned major, unsigned minor, unsigned release, unsigned build)
{
    return L"<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTConnectResponseSchema.xml\""
           L" xmlns:dtmInfo=\"x-schema:DTMInformationSchema.xml\"><ParentVersion><dtmInfo:FDTVersion major=\"" +
           std::to_wstring(major) + L"\" minor=\"" + std::to_wstring(minor) + L"\" release=\"" +
           std::to_wstring(release) + L"\" build=\"" + std::to_wstring(build) + L"\"/></ParentVersion></FDT>";
}

std::wstring SupportedProtocolsDocument()
{
    return std::wstring(L"<?xml version=\"1.0\"?><FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
                        L"<fdt:Protocols><fdt:Protocol fdt:protocolId=\"") +
           kHartProtocolId + L"\"/></fdt:Protocols></FDT>";
}

} // namespace testframe
