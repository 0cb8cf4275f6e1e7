// Synchronous HART access: one HART command per call, with the channel ownership through which
// the users of the device take turns. The frame-side implementation sends each command as an FDT
// transaction; tests put a simulated device behind the same interface.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

// The result of one HART exchange, filled by the access object.
struct CDataExchangeStatus {
    CDataExchangeStatus() = default;
    CDataExchangeStatus(BYTE deviceStatus, LONG isResponseCode, BYTE code)
        : m_deviceStatus(deviceStatus), m_isResponseCode(isResponseCode), m_code(code)
    {
    }
    CDataExchangeStatus(const CDataExchangeStatus&) = default;
    CDataExchangeStatus& operator=(const CDataExchangeStatus&) = default;
    virtual ~CDataExchangeStatus() = default;

    // Field device status byte of the reply.
    BYTE m_deviceStatus = 0;
    // 1: m_code is the device's response code; 0: m_code is a communication status.
    LONG m_isResponseCode = 1;
    BYTE m_code = 0;
};

class CHartAccessSynchron {
public:
    virtual ~CHartAccessSynchron() = default;

    // Waits at most timeoutMs for exclusive ownership of the HART channel; false when the time ran out.
    // Error 528 when no communication provider is bound.
    virtual bool ObtainOwnership(DWORD timeoutMs) = 0;
    // Gives an obtained ownership back. Error 528 when no provider is bound.
    virtual void ReleaseOwnership() = 0;
    // Whether the communication provider is online. Error 528 when no provider is bound.
    virtual bool IsConnected() = 0;
    // Connects again with the slave address and settings of the last connect.
    virtual void Reconnect() = 0;
    // Sends one HART command (request data as upper-case hexadecimal text) and answers the reply data
    // field without response code and device status; for command 31 the reply starts with the 16-bit
    // extended command number. Fills status on a valid answer. Errors: 568 when no usable answer
    // arrived in time (message: the wait result in decimal), 555 "Mismatch of request and response
    // command number." when the answer is for another command byte, 528 when no provider is bound.
    virtual _bstr_t DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request) = 0;
    // Sends an abort request for the current communication; never fails.
    virtual void Abort(bool asAbort) = 0;
};
