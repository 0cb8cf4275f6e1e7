// The HART bus information: the device's slave (polling) address with its access rights.
#pragma once

#include "dtmframework/communication/BusInformation.h"

class CSlaveAddressInfo : public CBusInformation {
public:
    // The highest polling address of HART. Stored addresses are not held to it: only the connect,
    // which uses the address, refuses a higher one.
    static constexpr ULONG kMaxSlaveAddress = 63;

    CSlaveAddressInfo() = default;
    ~CSlaveAddressInfo() override = default;

    // Reads //BusInformation/SlaveAddress (absent: all texts empty). The address must be an
    // unsigned decimal number of at most 32 bits and is kept as written ("07" stays "07"); anything
    // else is refused with the conversion's error (550) or 558 for a missing attribute, and the
    // object keeps what it held.
    void Parse(const _bstr_t& text) override;
    _bstr_t BuildXML() override;
    bool IsEqual(CBusInformation* other) override;
    CBusInformation* Clone() override;
    CComPtr<IXMLDOMNode> GetClonedNode() override;

    // Stores the address as decimal text (dirty only when it changes). A negative address, whose
    // text would not read back, is refused with std::out_of_range "Value is out of range" and
    // nothing is stored.
    void SetSlaveAddress(LONG value);
    // The stored address; one of 256 or more fails with "Value is out of range".
    BYTE GetSlaveAddress();

    _bstr_t GetReadAccess() const { return m_bstrReadAccess; }
    _bstr_t GetWriteAccess() const { return m_bstrWriteAccess; }

private:
    _bstr_t m_bstrSlaveAddress;
    _bstr_t m_bstrReadAccess;
    _bstr_t m_bstrWriteAccess;
};
