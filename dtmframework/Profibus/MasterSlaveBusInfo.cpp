/*
 * Converts Profibus DP bus information between its XML form and four texts: the bus address, the
 * master configuration part and the two access attributes. Parse fills the texts, BuildXML writes
 * them back, and GetClonedNode builds its node from that same XML. The address is held as text and
 * becomes a number only in GetBusAddress, which IsEqual uses for its comparison.
 */
#include "dtmframework/Profibus/MasterSlaveBusInfo.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

void CMasterSlaveBusInfo::Parse(const _bstr_t& text)
{
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(text, false, &g_NullNamespaceManager);
        if (!document)
            throw CBaseException(FRAMEWORK_LOCATION(L"CMasterSlaveBusInfo::Parse"), 526, text);
        // The values are collected in locals and moved to the members after the last step that can
        // raise, so a failed Parse leaves the object unchanged.
        _bstr_t address;
        _bstr_t configuration;
        _bstr_t readAccess;
        _bstr_t writeAccess;
        CComPtr<IXMLDOMNode> element;
        document->selectSingleNode(_bstr_t(L"//BusInformation").GetBSTR(), &element);
        if (element) {
            const _bstr_t written =
                CXMLUtilities::GetNodeValue(document, L"//BusInformation/MasterSlaveBus/@busAddress", true);
            // Going through a number gives the address one spelling: "007" becomes 7 and is kept
            // as "7".
            address =
                CConversions::to_string(static_cast<unsigned long>(CConversions::to_ulong(written.wstr().c_str(), 10)));
            configuration = CXMLUtilities::GetNodeValue(
                document, L"//BusInformation/MasterSlaveBus/@busMasterConfigurationPart", true);
            // The last argument false marks the access attributes as optional; the address and the
            // configuration part above are required.
            readAccess =
                CXMLUtilities::GetNodeValue(document, L"//BusInformation/MasterSlaveBus/@fdt:readAccess", false);
            writeAccess =
                CXMLUtilities::GetNodeValue(document, L"//BusInformation/MasterSlaveBus/@fdt:writeAccess", false);
        }
        m_bstrBusAddress = address;
        m_bstrBusMasterConfigurationPart = configuration;
        m_bstrReadAccess = readAccess;
        m_bstrWriteAccess = writeAccess;
        // Set after each successful Parse, even when the texts read are the same as before.
        m_bIsDirty = true;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CMasterSlaveBusInfo::Parse"));
    }
}

_bstr_t CMasterSlaveBusInfo::BuildXML()
{
    return BuildBusInformation(
        L"MasterSlaveBus",
        {{L"busAddress", m_bstrBusAddress}, {L"busMasterConfigurationPart", m_bstrBusMasterConfigurationPart}},
        m_bstrReadAccess, m_bstrWriteAccess);
}

// Equal means the same kind of bus, address and configuration part; the access attributes do not
// count. Null or another bus type fails the cast and gives false, and an address that cannot be
// converted is logged and gives false too.
bool CMasterSlaveBusInfo::IsEqual(CBusInformation* other)
{
    try {
        auto* master = dynamic_cast<CMasterSlaveBusInfo*>(other);
        return master && master->GetBusAddress() == GetBusAddress() &&
               master->m_bstrBusMasterConfigurationPart.wstr() == m_bstrBusMasterConfigurationPart.wstr();
    }
    FRAMEWORK_CATCH_LOG(L"")
    return false;
}

// The caller owns the new object. The four texts are copied, the dirty flag is not.
CBusInformation* CMasterSlaveBusInfo::Clone()
{
    auto* clone = new CMasterSlaveBusInfo();
    clone->m_bstrBusAddress = m_bstrBusAddress;
    clone->m_bstrBusMasterConfigurationPart = m_bstrBusMasterConfigurationPart;
    clone->m_bstrReadAccess = m_bstrReadAccess;
    clone->m_bstrWriteAccess = m_bstrWriteAccess;
    return clone;
}

CComPtr<IXMLDOMNode> CMasterSlaveBusInfo::GetClonedNode()
{
    try {
        return ClonedNodeOf(BuildXML());
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CMasterSlaveBusInfo::GetClonedNode"));
    }
}

BYTE CMasterSlaveBusInfo::GetBusAddress()
{
    try {
        return CConversions::to_byte(m_bstrBusAddress.wstr().c_str(), 10);
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CMasterSlaveBusInfo::GetBusAddress"));
    }
}
