// The settings of the DTM that device methods depend on: the two factory access codes and the two
// configuration-reset codes of command 199. The core fills them from its settings file; methods
// read them while they run, on the worker thread.
#pragma once

#include "platform/com/Types.h"

#include <mutex>
#include <optional>
#include <string>

class CDeviceMethodSettings {
public:
    static constexpr const wchar_t* kDefaultLevel1Code = L"3617";
    static constexpr const wchar_t* kDefaultLevel2Code = L"5026";

    // The access level an entered code grants: 1 or 2 for an exact match of its code, else 0. A
    // code that is not configured (empty) grants nothing.
    LONG AccessLevelFor(const std::wstring& enteredCode) const;
    void SetAccessCodes(const std::wstring& level1, const std::wstring& level2);

    // The reset code of command 199, when it is configured.
    std::optional<WORD> DeliveryDefaultResetCode() const;
    std::optional<WORD> FactoryDefaultResetCode() const;
    void SetResetCodes(std::optional<WORD> deliveryDefault, std::optional<WORD> factoryDefault);

private:
    mutable std::mutex m_mutex;
    std::wstring m_level1Code{kDefaultLevel1Code};
    std::wstring m_level2Code{kDefaultLevel2Code};
    std::optional<WORD> m_deliveryDefault;
    std::optional<WORD> m_factoryDefault;
};
