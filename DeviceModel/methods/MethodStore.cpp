/*
 * Keeps the methods in two places: a map from id to current method, and a list that owns the
 * objects until the store goes. AddMethod fills both and registers the name in the look-up
 * service. GetMethod and HasMethod read the map alone, and GetMethod logs an unknown id.
 */
#include "DeviceModel/methods/MethodStore.h"

#include "DeviceModel/methods/Method.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"

#include <algorithm>

namespace {

void LogAccessViolation(ICommonServices* services, const wchar_t* context, LONG id) noexcept
{
    try {
        if (services != nullptr && services->GetLogger() != nullptr) {
            services->GetLogger()->Log(0, _bstr_t(L"Access violation!"),
                                       CStringUtilities::Format(context, L"%d", CConversions::to_string(int{id})));
        }
    } catch (...) {
        // Diagnostics never turn a look-up into a failure.
    }
}

} // namespace

CMethodStore::CMethodStore(ICommonServices* commonServices) : m_commonServices(commonServices) {}

CMethodStore::~CMethodStore() = default;

void CMethodStore::AddMethod(LONG id, IMethod* method)
{
    if (method == nullptr) {
        return;
    }
    // One object may be stored under two ids, say 5 and 6; a second unique_ptr to it would delete
    // it twice.
    const bool owned =
        std::any_of(m_owned.begin(), m_owned.end(), [method](const auto& m) { return m.get() == method; });
    if (!owned) {
        m_owned.emplace_back(method);
    }
    if (m_methods.count(id) != 0) {
        LogAccessViolation(m_commonServices, L"There is already a method with id %d ! The old one was overwritten.",
                           id);
    }
    // The replaced method stays in m_owned, so pointers handed out earlier by GetMethod remain
    // valid.
    m_methods[id] = method;
    if (m_commonServices != nullptr && m_commonServices->GetLookup() != nullptr) {
        m_commonServices->GetLookup()->Register(id, method->GetName());
    }
}

IMethod* CMethodStore::GetMethod(LONG id) const
{
    const auto found = m_methods.find(id);
    if (found == m_methods.end()) {
        LogAccessViolation(m_commonServices, L"Method with id %d does not exist", id);
        return nullptr;
    }
    return found->second;
}

bool CMethodStore::HasMethod(LONG id) const
{
    return m_methods.count(id) != 0;
}
