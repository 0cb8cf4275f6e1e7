// The Profibus DP bus information: the bus address and the bus master configuration part.
#pragma once

#include "dtmframework/communication/BusInformation.h"

class CMasterSlaveBusInfo : public CBusInformation {
public:
    CMasterSlaveBusInfo() = default;
    ~CMasterSlaveBusInfo() override = default;

    // Reads //BusInformation/MasterSlaveBus (no BusInformation: all texts empty). The bus address
    // is kept in canonical decimal form ("007" becomes "7"); a missing attribute is 558, an
    // address that is no number the conversion's error (550). A failure leaves the object as it was.
    void Parse(const _bstr_t& text) override;
    _bstr_t BuildXML() override;
    bool IsEqual(CBusInformation* other) override;
    CBusInformation* Clone() override;
    CComPtr<IXMLDOMNode> GetClonedNode() override;

    BYTE GetBusAddress();
    _bstr_t GetBusMasterConfigurationPart() const { return m_bstrBusMasterConfigurationPart; }

private:
    _bstr_t m_bstrBusAddress;
    _bstr_t m_bstrBusMasterConfigurationPart;
    _bstr_t m_bstrReadAccess;
    _bstr_t m_bstrWriteAccess;
};
