// The result of one HART exchange.
#pragma once

#include "platform/com/Types.h"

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
