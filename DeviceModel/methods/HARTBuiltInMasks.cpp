/*
 * Holds the bit masks that decide whether a send aborts or repeats, and sets or clears them in
 * groups. A cleared mask matches nothing, because an AND with 0 gives 0.
 */
#include "DeviceModel/methods/HARTBuiltInMasks.h"

CHARTBuiltInMasks::CHARTBuiltInMasks()
{
    Reset();
}

void CHARTBuiltInMasks::Reset()
{
    // 0x50 combines 0x40 and 0x10: code 0x10 matches and aborts, code 0x05 does not.
    m_responseCodeAbortMask = 0x50;
    m_responseCodeRetryMask = 0x00;
    m_xmtrResponseCodeAbortMask = 0x50;
    m_xmtrResponseCodeRetryMask = 0x00;
    m_deviceStatusAbortMask = 0x80;
    m_deviceStatusRetryMask = 0x00;
    m_additionalStatusAbortMask = 0x80;
    m_additionalStatusRetryMask = 0x00;
    m_reserved1 = 0x00;
    // Has no effect while the communication error abort mask is also 0xFF, because Exchange tests
    // abort first.
    m_communicationErrorRetryMask = 0xFF;
    m_reserved2 = 0x00;
    m_reserved3 = 0xFF;
    m_reserved4 = 0xFF;
    m_reserved5 = 0x00;
    m_communicationErrorAbortMask = 0xFF;
    m_reserved6 = 0x00;
    m_reserved7 = 0xFF;
    m_reserved9 = 0x000000FF;
}

void CHARTBuiltInMasks::IgnoreAllResponseCodes()
{
    // Communication errors keep their own masks and can still abort a send.
    m_responseCodeAbortMask = 0;
    m_responseCodeRetryMask = 0;
}

void CHARTBuiltInMasks::XmtrIgnoreAllResponseCodes()
{
    m_xmtrResponseCodeAbortMask = 0;
    m_xmtrResponseCodeRetryMask = 0;
}

void CHARTBuiltInMasks::IgnoreAllDeviceStatus()
{
    m_deviceStatusAbortMask = 0;
    m_deviceStatusRetryMask = 0;
}

void CHARTBuiltInMasks::XmtrIgnoreAllDeviceStatus()
{
    m_additionalStatusAbortMask = 0;
    m_reserved3 = 0;
}
