/*
 * Runs the methods that grant a local access level, change the PIN and switch write protection.
 * Each RunSteps asks the user for its secret, then either compares it with the settings or sends a
 * device command. Entered secrets are held briefly: a scope guard empties the PIN parameters
 * around both PIN dialogs, and the access code's local copy is overwritten after the comparison.
 */
#include "dtmcore/DtmSpecific/methods/AccessMethods.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "dtmcore/DtmSpecific/methods/DeviceMethodSettings.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/foundation/AutoLock.h"

#include <functional>
#include <string>

namespace {

using device_parameters::kWriteProtect;
constexpr LONG kNewPin = 419;
constexpr LONG kPin = 420;
constexpr LONG kAscii = 81;

// Empties the PIN parameters when the method ends, however it ends.
class CPinCleaner {
public:
    // Clearing at construction as well makes the prompts start from empty PINs, whatever an
    // earlier run left behind.
    explicit CPinCleaner(std::function<void()> clear) : m_clear(std::move(clear)) { m_clear(); }
    ~CPinCleaner()
    {
        // A destructor is noexcept by default, so an exception escaping from here would end the
        // process, even more so while another one is unwinding the method.
        try {
            m_clear();
        } catch (...) {
            // The data set is gone with the run; nothing is left to clear.
        }
    }
    CPinCleaner(const CPinCleaner&) = delete;
    CPinCleaner& operator=(const CPinCleaner&) = delete;

private:
    std::function<void()> m_clear;
};

void Wipe(std::wstring& text) noexcept
{
    // Writing through volatile keeps the compiler from dropping these stores as dead, since the
    // text is cleared right after.
    volatile wchar_t* characters = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        characters[i] = 0;
    }
    text.clear();
}

} // namespace

CMethod_factory_access_password::CMethod_factory_access_password(CMethodEnvironment* environment, LONG id,
                                                                 const _bstr_t& name, const _bstr_t& label,
                                                                 const CDeviceMethodSettings* settings)
    : CGeneratedMethod(environment, id, name, label), m_pSettings(settings)
{
}

void CMethod_factory_access_password::SetAccessLevel(LONG level)
{
    CAutoLock lock(ValuesLock());
    SetText(kAccessLevel, _bstr_t(std::to_wstring(level).c_str()));
    if (IParameterBufferAdministration* buffers = GetDataSet()->GetBufferAdministration()) {
        buffers->CommitWorkingCopy();
    }
}

void CMethod_factory_access_password::RunSteps(CParameterFactory& factory)
{
    // The level drops to 0 before the prompt, so a run that is cancelled or fails there doesn't
    // keep the level granted earlier.
    SetAccessLevel(0);
    CStringParameter* code =
        factory.CreateStringParameter(kCodeVariable, _bstr_t(L"factory_access_password"), kAscii, 4);
    code->SetPassword(true);
    GetLocalVarValue(MethodText(L"factory_access_password_local_label"), L"factory_access_password");
    std::wstring entered = code->GetEngineeringValue().wstr();
    // Without settings no code can match and the level stays 0.
    const LONG level = m_pSettings != nullptr ? m_pSettings->AccessLevelFor(entered) : 0;
    Wipe(entered);
    SetAccessLevel(level);
}

void CMethod_meth_change_pin::RunSteps(CParameterFactory&)
{
    // Declared before the prompts so that its destructor runs after the command and its response
    // check, which still find the PINs in place.
    CPinCleaner pins([this] {
        SetText(kPin, _bstr_t(L""));
        SetText(kNewPin, _bstr_t(L""));
    });
    GetDevVarValue(MethodText(L"meth_change_pin_4"), kPin);
    GetDevVarValue(MethodText(L"meth_change_pin_5"), kNewPin);
    const Status status = Send(162);
    ResponseCheck(162, status);
}

void CMethod_meth_enable_or_disble_protect_mode::RunSteps(CParameterFactory&)
{
    m_bstrLabel = GetLabel();
    Library().SetTitle(m_bstrLabel);
    const LONG protection = Integer(kWriteProtect);
    // The current state picks the opposite one: 0 leads to 1 and 1 to 0. With another value
    // nothing is prompted or sent.
    if (protection == 0) {
        SwitchProtection(L"meth_enable_protect_mode_2", 1);
    } else if (protection == 1) {
        SwitchProtection(L"meth_disable_protect_mode_2", 0);
    }
}

void CMethod_meth_enable_or_disble_protect_mode::SwitchProtection(const wchar_t* promptKey, LONG protection)
{
    CPinCleaner pins([this] {
        SetText(kPin, _bstr_t(L""));
        SetText(kNewPin, _bstr_t(L""));
    });
    GetDevVarValue(MethodText(promptKey), kPin);
    // Holds the target state, not the current one, and must be assigned before command 161 is
    // sent.
    AssignInt(kWriteProtect, protection);
    const Status status = Send(161);
    ResponseCheck(161, status);
    Library().SetTitle(m_bstrLabel);
    Library().Delay(2, _bstr_t(L""));
    SendCommand(15);
}
