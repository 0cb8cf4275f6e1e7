#include "DeviceModel/services/HARTIdentificationService.h"

#include "DeviceModel/commands/AutoHARTAccessRelease.h"
#include "DeviceModel/commands/CommunicationService.h"
#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/BinaryData.h"
#include "dtmframework/foundation/Conversions.h"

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
    // The translated text is filled by checked substitution, never used as a format.
    m_errorMessage =
        CCommunicationService::FillPlaceholders(GetLanguageText(L"ERROR_MISMATCH_COMMAND_0"),
                                                {CConversions::to_string(static_cast<unsigned int>(m_manufacturerId)),
                                                 CConversions::to_string(static_cast<unsigned int>(m_deviceType)),
                                                 CConversions::to_string(static_cast<unsigned int>(m_deviceRevision)),
                                                 CConversions::to_string(static_cast<unsigned int>(manufacturerId)),
                                                 CConversions::to_string(static_cast<unsigned int>(deviceType)),
                                                 CConversions::to_string(static_cast<unsigned int>(deviceRevision))});
    return false;
}
