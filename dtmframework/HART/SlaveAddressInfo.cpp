/*
 * Keeps the slave address and its access rights as texts and converts between them, the
 * BusInformation XML and numbers. Parse and SetSlaveAddress change the texts and mark the object
 * dirty, while BuildXML and GetClonedNode write them out again. Because the address stays text,
 * its size as a byte is checked only when GetSlaveAddress reads it.
 */
#include "dtmframework/HART/SlaveAddressInfo.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <stdexcept>
#include <string>

namespace {

// Compares spelling, not value: "07" and "7" differ.
bool Same(const _bstr_t& a, const _bstr_t& b)
{
    return a.wstr() == b.wstr();
}

} // namespace

void CSlaveAddressInfo::Parse(const _bstr_t& text)
{
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(text, false, &g_NullNamespaceManager);
        if (!document)
            throw CBaseException(FRAMEWORK_LOCATION(L"CSlaveAddressInfo::Parse"), 526, text);
        _bstr_t address;
        _bstr_t readAccess;
        _bstr_t writeAccess;
        CComPtr<IXMLDOMNode> element;
        document->selectSingleNode(_bstr_t(L"//BusInformation/SlaveAddress").GetBSTR(), &element);
        // Without the element the three locals stay empty and replace the old texts below, so this
        // case counts as a successful parse.
        if (element) {
            address = CXMLUtilities::GetNodeValue(document, L"//BusInformation/SlaveAddress/@slaveAddress", true);
            (void)CConversions::to_ulong(address.wstr().c_str(), 10); // an unsigned 32-bit number
            readAccess = CXMLUtilities::GetNodeValue(document, L"//BusInformation/SlaveAddress/@fdt:readAccess", false);
            writeAccess =
                CXMLUtilities::GetNodeValue(document, L"//BusInformation/SlaveAddress/@fdt:writeAccess", false);
        }
        // Taken over only when the whole element was read.
        m_bstrSlaveAddress = address;
        m_bstrReadAccess = readAccess;
        m_bstrWriteAccess = writeAccess;
        // Set after each successful parse, even when the texts are the same as before.
        m_bIsDirty = true;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CSlaveAddressInfo::Parse"));
    }
}

_bstr_t CSlaveAddressInfo::BuildXML()
{
    return BuildBusInformation(L"SlaveAddress", {{L"slaveAddress", m_bstrSlaveAddress}}, m_bstrReadAccess,
                               m_bstrWriteAccess);
}

bool CSlaveAddressInfo::IsEqual(CBusInformation* other)
{
    try {
        auto* slave = dynamic_cast<CSlaveAddressInfo*>(other);
        // The access rights are not compared. A null pointer or another kind of bus information
        // fails the cast and gives false.
        return slave && Same(slave->m_bstrSlaveAddress, m_bstrSlaveAddress);
    }
    FRAMEWORK_CATCH_LOG(L"")
    return false;
}

// The caller owns the new object. The dirty flag is not copied.
CBusInformation* CSlaveAddressInfo::Clone()
{
    auto* clone = new CSlaveAddressInfo();
    clone->m_bstrSlaveAddress = m_bstrSlaveAddress;
    clone->m_bstrReadAccess = m_bstrReadAccess;
    clone->m_bstrWriteAccess = m_bstrWriteAccess;
    return clone;
}

CComPtr<IXMLDOMNode> CSlaveAddressInfo::GetClonedNode()
{
    try {
        return ClonedNodeOf(BuildXML());
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CSlaveAddressInfo::GetClonedNode"));
    }
}

void CSlaveAddressInfo::SetSlaveAddress(LONG value)
{
    if (value < 0)
        throw std::out_of_range("Value is out of range");
    const _bstr_t text(std::to_wstring(value).c_str());
    // With "07" stored, setting 7 stores "7" and marks the object dirty, because the texts differ.
    if (!Same(text, m_bstrSlaveAddress)) {
        m_bstrSlaveAddress = text;
        m_bIsDirty = true;
    }
}

BYTE CSlaveAddressInfo::GetSlaveAddress()
{
    try {
        // A stored "300" passes Parse, which allows 32 bits, but fails here because it does not
        // fit a byte.
        return CConversions::to_byte(m_bstrSlaveAddress.wstr().c_str(), 10);
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CSlaveAddressInfo::GetSlaveAddress"));
    }
}
