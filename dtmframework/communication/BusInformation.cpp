/*
 * Holds the shared part of the bus information classes: reading and writing through Parse and
 * BuildXML, which the derived classes supply, and the XML layout they have in common.
 * BuildBusInformation writes a root with one child element, and ClonedNodeOf parses such a text
 * again to hand out a detached node. CreateBusInformationForProtocols picks the class for a
 * protocol id.
 */
#include "dtmframework/communication/BusInformation.h"

#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/Profibus/MasterSlaveBusInfo.h"
#include "dtmframework/communication/UserDefinedBusInfos.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlBuilder.h"
#include "platform/com/ComError.h"

namespace {
constexpr const wchar_t* kHartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";
constexpr const wchar_t* kProfibusDpProtocol = L"036D1499-387B-11D4-86E1-00E0987270B9";
} // namespace

void CBusInformation::ReadFromXML(const _bstr_t& text)
{
    // The flag is cleared after Parse, so a text that makes Parse throw leaves the object as dirty
    // as it was.
    Parse(text);
    m_bIsDirty = false;
}

_bstr_t CBusInformation::WriteToXML()
{
    return BuildXML();
}

CComPtr<IXMLDOMNode> CBusInformation::ClonedNodeOf(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> element;
    HRESULT hr = document->selectSingleNode(_bstr_t(L"//BusInformation").GetBSTR(), &element);
    // A query without a match succeeds and leaves the pointer null, so both are tested; no match
    // is raised as E_FAIL.
    if (FAILED(hr) || !element)
        _com_issue_error(FAILED(hr) ? hr : E_FAIL);
    CComPtr<IXMLDOMNode> copy;
    // VARIANT_TRUE copies the children and attributes as well; the copy has no parent.
    hr = element->cloneNode(VARIANT_TRUE, &copy);
    if (FAILED(hr))
        _com_issue_error(hr);
    return copy;
}

_bstr_t CBusInformation::BuildBusInformation(const wchar_t* child,
                                             std::initializer_list<std::pair<const wchar_t*, _bstr_t>> attributes,
                                             const _bstr_t& readAccess, const _bstr_t& writeAccess)
{
    // The fdt prefix is declared just when an attribute uses it: with both rights empty the root
    // carries no xmlns:fdt.
    const bool withAccess = readAccess.length() != 0 || writeAccess.length() != 0;
    CXmlBuilder builder;
    builder.AddElementNS(L"BusInformation", kParameterSchemaNamespace);
    if (withAccess)
        builder.SetAttribute(L"xmlns:fdt", _variant_t(_bstr_t(kDataTypesSchemaNamespace)));
    builder.AddElementNS(child, kParameterSchemaNamespace);
    for (const auto& [name, value] : attributes)
        builder.SetAttribute(name, _variant_t(value));
    if (readAccess.length() != 0)
        builder.SetAttribute(L"fdt:readAccess", _variant_t(readAccess));
    if (writeAccess.length() != 0)
        builder.SetAttribute(L"fdt:writeAccess", _variant_t(writeAccess));
    // The first call closes the child, the second the BusInformation root.
    builder.CloseElement();
    builder.CloseElement();
    return builder.GetXML();
}

CBusInformation* CreateBusInformationForProtocols(const _bstr_t& protocolId)
{
    // The two built-in protocols are tested first, so a prototype registered under one of their
    // ids is not reached.
    if (CStringUtilities::Equals(protocolId, kProfibusDpProtocol, true))
        return new CMasterSlaveBusInfo();
    if (CStringUtilities::Equals(protocolId, kHartProtocol, true))
        return new CSlaveAddressInfo();
    // The caller owns what it gets and may delete it, so it receives a clone and the registered
    // prototype stays where it is.
    CBusInformation* prototype = CUserDefinedBusInfos::GetInstance().Find(protocolId);
    return prototype ? prototype->Clone() : nullptr;
}
