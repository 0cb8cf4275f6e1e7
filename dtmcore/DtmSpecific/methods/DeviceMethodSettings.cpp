/*
 * Holds the access and reset codes behind one mutex, since methods may read them while they are
 * being set. Each setter replaces its pair under a single lock, and the getters return copies.
 */
#include "dtmcore/DtmSpecific/methods/DeviceMethodSettings.h"

LONG CDeviceMethodSettings::AccessLevelFor(const std::wstring& enteredCode) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The empty test keeps an empty entry from matching a code that isn't configured. If both
    // codes are the same, level 1 wins.
    if (!m_level1Code.empty() && enteredCode == m_level1Code) {
        return 1;
    }
    if (!m_level2Code.empty() && enteredCode == m_level2Code) {
        return 2;
    }
    return 0;
}

void CDeviceMethodSettings::SetAccessCodes(const std::wstring& level1, const std::wstring& level2)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_level1Code = level1;
    m_level2Code = level2;
}

std::optional<WORD> CDeviceMethodSettings::DeliveryDefaultResetCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deliveryDefault;
}

std::optional<WORD> CDeviceMethodSettings::FactoryDefaultResetCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_factoryDefault;
}

void CDeviceMethodSettings::SetResetCodes(std::optional<WORD> deliveryDefault, std::optional<WORD> factoryDefault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deliveryDefault = deliveryDefault;
    m_factoryDefault = factoryDefault;
}
