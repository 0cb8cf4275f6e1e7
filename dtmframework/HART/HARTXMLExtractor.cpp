/*
 * Turns one answer text into a document and reads single values out of it by XPath. LoadXML has to
 * succeed once before anything is read, because the readers all go through GetNode, which refuses
 * to work without a document. Missing reply bytes are a normal case and read as empty text, while
 * the command number and the status values must be there and must fit a byte. Loading another
 * answer replaces the document, so values belong to the answer loaded last.
 */
#include "dtmframework/HART/HARTXMLExtractor.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

namespace {
// Raised for a missing element as well, such as CommandResponse, not just for attributes.
constexpr FrameworkErrorCode kMissingAttribute = 545;
} // namespace

CHartXMLExtractor::CHartXMLExtractor()
{
    m_namespaces.AddNamespace(L"fdt", L"x-schema:FDTDataTypesSchema.xml");
    m_namespaces.AddNamespace(L"fdthart", L"x-schema:FDTHARTCommunicationSchema.xml");
    m_namespaces.AddNamespace(L"dtmInfo", L"x-schema:DTMInformationSchema.xml");
    m_namespaces.AddNamespace(L"dt", L"urn:schemas-microsoft-com:datatypes");
    m_namespaces.AddNamespace(L"hartident", L"x-schema:FDTHARTIdentSchema.xml");
    m_namespaces.AddNamespace(L"ident", L"x-schema:DTMIdentSchema.xml");
    m_namespaces.AddNamespace(L"appId", L"x-schema:FDTApplicationIdSchema.xml");
}

void CHartXMLExtractor::LoadXML(const _bstr_t& response)
{
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(response, false, &m_namespaces);
        if (!document)
            throw CBaseException(FRAMEWORK_LOCATION(L"CHartXMLExtractor::LoadXML"), 526, response);
        // Assigned last, so a failed load leaves the earlier document in place and the readers
        // would still answer from it.
        m_document = document;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CHartXMLExtractor::LoadXML"));
    }
}

CComPtr<IXMLDOMNode> CHartXMLExtractor::GetNode(const _bstr_t& query, bool mustExist)
{
    if (!m_document)
        throw CBaseException(FRAMEWORK_LOCATION(L"CHartXMLExtractor::GetNode"), FrameworkError::ClassNotInitialized,
                             L"");
    CComPtr<IXMLDOMNode> node;
    const HRESULT hr = m_document->selectSingleNode(query.GetBSTR(), &node);
    if (FAILED(hr))
        _com_issue_error(hr);
    // A query without a match is no failure for selectSingleNode: it returns S_FALSE and a null
    // node, so this needs its own test.
    if (!node && mustExist)
        throw CBaseException(FRAMEWORK_LOCATION(L"CHartXMLExtractor::GetNode"), kMissingAttribute, query);
    return node;
}

_bstr_t CHartXMLExtractor::GetByteArray()
{
    CComPtr<IXMLDOMNode> node = GetNode(L"//@byteArray", false);
    if (!node)
        return _bstr_t(L"");
    BSTR text = nullptr;
    if (FAILED(node->get_text(&text)))
        return _bstr_t(L"");
    // With false the _bstr_t takes over the string from get_text instead of copying it, and frees
    // it later.
    return _bstr_t(text, false);
}

BYTE CHartXMLExtractor::ReadByte(const _bstr_t& query)
{
    CComPtr<IXMLDOMNode> node = GetNode(query, true);
    BSTR text = nullptr;
    HRESULT hr = node->get_text(&text);
    if (FAILED(hr))
        _com_issue_error(hr);
    _variant_t value(_bstr_t(text, false));
    VARIANT converted;
    VariantInit(&converted);
    // The conversion also does the range check: "200" becomes 200, while "256" fails with an
    // overflow error instead of being cut to 0.
    hr = VariantChangeType(&converted, &value, 0, VT_UI1);
    if (FAILED(hr))
        _com_issue_error(hr);
    return converted.bVal;
}

BYTE CHartXMLExtractor::GetCommandNumber()
{
    return ReadByte(L"//@commandNumber");
}

void CHartXMLExtractor::GetStatus(CDataExchangeStatus& status)
{
    const BYTE deviceStatus = ReadByte(L"//Status/@deviceStatus");
    // The presence of CommunicationStatus alone decides the flag: with value 130 the result is
    // flag 0 and code 130. Without it, a CommandResponse of 0 gives flag 1 and code 0. The extra
    // GetNode on CommandResponse makes a missing element be reported by its own query, not by that
    // of its value attribute.
    const bool communicationStatus = GetNode(L"//Status/CommunicationStatus", false) != nullptr;
    // The code is the value of the child that decided the flag, so both always agree.
    const BYTE code = communicationStatus
                          ? ReadByte(L"//Status/CommunicationStatus/@value")
                          : (GetNode(L"//Status/CommandResponse", true), ReadByte(L"//Status/CommandResponse/@value"));
    status.m_deviceStatus = deviceStatus;
    status.m_isResponseCode = communicationStatus ? 0 : 1;
    status.m_code = code;
}
