#include "DeviceModel/services/HARTIdentificationService.h"

#include "DeviceModel/commands/AutoHARTAccessRelease.h"
#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/BinaryData.h"
#include "dtmframework/foundation/Conversions.h"

namespace {

// Command 0 reply: the universal revision, the first HART revision with an expanded device type,
// and the end of the 16-bit manufacturer identification code of such a reply.
constexpr DWORD kCommand0UniversalRevision = 4;
constexpr BYTE kExpandedDeviceTypeRevision = 7;
constexpr DWORD kCommand0ManufacturerEnd = 19;

} // namespace

CHARTIdentificationService::CHARTIdentificationService(CHartAccessSynchron* hartAccess)
    : m_pHartAccess(hartAccess), m_errorMessage(GetLanguageText(L"ERROR_IDENTIFICATION"))
{
}

CHARTIdentificationService::~CHARTIdentificationService() = default;

void CHARTIdentificationService::SetExpectedIdentity(BYTE manufacturerId, BYTE deviceType, BYTE deviceRevision)
{
    m_manufacturerId = manufacturerId;
    m_deviceType = deviceType;
    m_deviceRevision = deviceRevision;
}

bool CHARTIdentificationService::IsExpectedDeviceTypeConnected()
{
    bool result = false;
    CBaseException error;
    try {
        m_errorMessage = GetLanguageText(L"ERROR_IDENTIFICATION");
        CAutoHARTAccessRelease ownership(m_pHartAccess, kOwnershipTimeout);
        if (!m_pHartAccess->IsConnected()) {
            m_pHartAccess->Reconnect();
            if (!m_pHartAccess->IsConnected()) {
                m_errorMessage = GetLanguageText(L"CANNOT_CONNECT_TO_DEVICE");
            }
        }
        const _bstr_t reply = PerformDataExchange();
        result = CheckCommand0Response(reply);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CHARTIdentificationService::IsExpectedDeviceTypeConnected", error)
    if (error.IsSet()) {
        m_errorMessage = GetLanguageText(L"CANNOT_CONNECT_TO_DEVICE");
        LogException(error);
        return false;
    }
    return result;
}

_bstr_t CHARTIdentificationService::PerformDataExchange()
{
    _bstr_t reply;
    CDataExchangeStatus status;
    CBaseException error;
    try {
        reply = m_pHartAccess->DataExchange(0, status, _bstr_t(L""));
    } catch (...) {
        error = CaptureCurrentException(_bstr_t(L""));
    }
    if (error.IsSet()) {
        m_errorMessage = GetLanguageText(L"ERROR_READING_COMMAND_0");
        error.Rethrow(FRAMEWORK_LOCATION(L"CHARTIdentificationService::PerformDataExchange"));
    }
    return reply;
}

bool CHARTIdentificationService::CheckCommand0Response(const _bstr_t& reply)
{
    if (reply.length() == 0) {
        return false;
    }
    CBinaryData bytes;
    bytes.SetFromHexString(reply, false);
    const BYTE manufacturerId = bytes[1];
    const BYTE deviceType = bytes[2];
    const BYTE deviceRevision = bytes[5];
    if (manufacturerId == m_manufacturerId && deviceType == m_deviceType && deviceRevision == m_deviceRevision) {
        return true;
    }
    // What the user reads names what the device is. Up to HART 6 byte 1 is the manufacturer and
    // byte 2 the device type; from HART 7 on (universal revision in byte 4) bytes 1 and 2 are the
    // expanded device type, and the manufacturer is in bytes 17 and 18.
    unsigned int expectedType = m_deviceType;
    unsigned int foundManufacturer = manufacturerId;
    unsigned int foundType = deviceType;
    if (bytes.GetSize() >= kCommand0ManufacturerEnd &&
        bytes[kCommand0UniversalRevision] >= kExpandedDeviceTypeRevision) {
        expectedType = (static_cast<unsigned int>(m_manufacturerId) << 8) | m_deviceType;
        foundType = (static_cast<unsigned int>(manufacturerId) << 8) | deviceType;
        foundManufacturer =
            (static_cast<unsigned int>(bytes[kCommand0ManufacturerEnd - 2]) << 8) | bytes[kCommand0ManufacturerEnd - 1];
    }
    // The translated text is filled by checked substitution, never used as a format.
    m_errorMessage = FillPlaceholders(GetLanguageText(L"ERROR_MISMATCH_COMMAND_0"),
                                      {CConversions::to_string(static_cast<unsigned int>(m_manufacturerId)),
                                       CConversions::to_string(expectedType),
                                       CConversions::to_string(static_cast<unsigned int>(m_deviceRevision)),
                                       CConversions::to_string(foundManufacturer), CConversions::to_string(foundType),
                                       CConversions::to_string(static_cast<unsigned int>(deviceRevision))});
    return false;
}
