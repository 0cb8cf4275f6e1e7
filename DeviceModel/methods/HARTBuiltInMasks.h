// The abort and retry masks of a HART method's sends. A mask is tested by a bitwise AND with the
// byte it judges (the response code, the device status byte, the communication error code). The
// defaults abort on response codes with bit 0x10 or 0x40, on device status bit 0x80 in the reply
// and in the command 48 follow-up, and on every communication error; none retries.
#pragma once

#include "DeviceModel/methods/BuiltInMasks.h"

#include "platform/com/Types.h"

class CHARTBuiltInMasks : public IBuiltInMasks {
public:
    static constexpr DWORD kDefaultRetryLimit = 3;

    CHARTBuiltInMasks();

    // Every mask back to its default; the retry limit stays.
    void Reset() override;
    void IgnoreAllResponseCodes();
    void XmtrIgnoreAllResponseCodes();
    void IgnoreAllDeviceStatus();
    void XmtrIgnoreAllDeviceStatus();

    // The masks and values, in their order; the reserved ones decide nothing.
    BYTE m_responseCodeAbortMask;
    BYTE m_responseCodeRetryMask;
    BYTE m_xmtrResponseCodeAbortMask;
    BYTE m_xmtrResponseCodeRetryMask;
    BYTE m_deviceStatusAbortMask;
    BYTE m_deviceStatusRetryMask;
    BYTE m_additionalStatusAbortMask;
    BYTE m_additionalStatusRetryMask;
    BYTE m_reserved1;
    BYTE m_communicationErrorRetryMask;
    BYTE m_reserved2;
    // Cleared together with the additional-status abort mask.
    BYTE m_reserved3;
    BYTE m_reserved4;
    BYTE m_reserved5;
    BYTE m_communicationErrorAbortMask;
    BYTE m_reserved6;
    BYTE m_reserved7;
    BYTE m_reserved8 = 0;
    DWORD m_reserved9;
    // Repeats of one exchange: a send makes at most this plus one exchanges.
    DWORD m_retryLimit = kDefaultRetryLimit;
};
