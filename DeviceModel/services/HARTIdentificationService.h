// Identification of a HART device by command 0: the manufacturer identification code (reply byte
// 1), the device type code (byte 2) and the device revision (byte 5) are compared with the
// expected identity.
#pragma once

#include "DeviceModel/services/IdentificationService.h"
#include "platform/com/Types.h"

class CHartAccessSynchron;

class CHARTIdentificationService : public IIdentificationService {
public:
    // Time the check waits for the ownership of the HART access object.
    static constexpr DWORD kOwnershipTimeout = 10000;

    // The access object is borrowed.
    explicit CHARTIdentificationService(CHartAccessSynchron* hartAccess);
    CHARTIdentificationService(const CHARTIdentificationService&) = delete;
    CHARTIdentificationService& operator=(const CHARTIdentificationService&) = delete;
    ~CHARTIdentificationService() override;

    void SetExpectedIdentity(BYTE manufacturerId, BYTE deviceType, BYTE deviceRevision);

    bool IsExpectedDeviceTypeConnected() override;
    _bstr_t GetErrorMessage() override { return m_errorMessage; }

    // Compares the reply data of command 0 (hexadecimal text) with the expected identity and sets
    // the error message on a mismatch. Malformed or short replies raise the conversion's exception.
    virtual bool CheckCommand0Response(const _bstr_t& reply);

protected:
    // Sends command 0 and answers its reply data; throws CBaseException when the exchange fails.
    _bstr_t PerformDataExchange();

    CHartAccessSynchron* m_pHartAccess;
    BYTE m_manufacturerId = 0;
    BYTE m_deviceType = 0;
    BYTE m_deviceRevision = 0;
    _bstr_t m_errorMessage;
};
