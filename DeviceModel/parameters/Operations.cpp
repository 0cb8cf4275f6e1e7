/*
 * Runs device methods one at a time on the calling thread and hands cancel requests, answers and
 * the end of waits to the method that is running. CallMethod looks the method up in the method
 * store, publishes it in m_runningMethod for the length of its Execute, and clears it afterwards.
 * Cancel, Response and EndWaits read that pointer under m_runLock, so they can come from other
 * threads while Execute is busy. Calls by name first turn the name into an id through the
 * environment's common services.
 */
#include "DeviceModel/parameters/Operations.h"

#include "DeviceModel/methods/Method.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "dtmframework/foundation/CommonServices.h"

#include <stdexcept>
#include <string>

namespace {

// Clears the running method however Execute ends.
class CRunningMethodScope {
public:
    CRunningMethodScope(std::atomic<IMethod*>& running, std::mutex& lock, IMethod* method)
        : m_running(running), m_lock(lock)
    {
        // The lock is held only while the pointer is set, not for the run: Cancel, Response and
        // EndWaits take the same lock and would otherwise block until Execute had returned.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running.store(method);
    }
    CRunningMethodScope(const CRunningMethodScope&) = delete;
    CRunningMethodScope& operator=(const CRunningMethodScope&) = delete;
    ~CRunningMethodScope()
    {
        // Waits for a cancel or an answer that is just being handed over, so the pointer is not
        // cleared while such a call still uses the method.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running.store(nullptr);
    }

private:
    std::atomic<IMethod*>& m_running;
    std::mutex& m_lock;
};

// The name lookup of the environment's common services; a layer built without them knows no names.
INameLookup& NameLookup(CMethodEnvironment* environment)
{
    ICommonServices* services = environment != nullptr ? environment->GetCommonServices() : nullptr;
    INameLookup* lookup = services != nullptr ? services->GetLookup() : nullptr;
    if (lookup == nullptr) {
        throw std::logic_error("No name lookup available");
    }
    return *lookup;
}

} // namespace

COperations::COperations(CMethodEnvironment* environment)
    : m_environment(environment),
      m_methodStore(new CMethodStore(environment != nullptr ? environment->GetCommonServices() : nullptr))
{
    // Without an environment the store still exists, built with null services, but nobody is told
    // of it.
    if (m_environment != nullptr) {
        m_environment->SetMethodStore(m_methodStore);
    }
}

COperations::~COperations()
{
    // Withdraws the store only if the environment still holds this one; a store entered later by
    // someone else stays. This comes before the delete so that the environment keeps no pointer to
    // a destroyed store.
    if (m_environment != nullptr && m_environment->HasMethodStore() &&
        m_environment->GetMethodStore() == m_methodStore) {
        m_environment->SetMethodStore(nullptr);
    }
    delete m_methodStore;
}

void COperations::Log(LONG level, const _bstr_t& message, const _bstr_t& context) const noexcept
{
    // The function is noexcept, so an exception leaving it would end the program.
    try {
        ICommonServices* services = m_environment != nullptr ? m_environment->GetCommonServices() : nullptr;
        if (services != nullptr && services->GetLogger() != nullptr) {
            services->GetLogger()->Log(level, message, context);
        }
    } catch (...) {
        // A failing diagnostic never changes the answer.
    }
}

bool COperations::CallMethod(MethodId methodId, const _bstr_t& uiId)
{
    // A method that calls another one from within its own Execute ends up here too: the nested
    // call is refused with false, not queued. An empty uiId selects the level 1 record about
    // actions, any other the level 0 record.
    if (m_runningMethod.load() != nullptr) {
        if (uiId.length() != 0) {
            Log(0, L"Possible Corruption in Method Layer.",
                L"There is a method call while another method is running. The Method is not executed!");
        } else {
            Log(1, L"Possible endless recursion in Method Layer. The Method is not executed!",
                L"There is a method call while another method is running. This is probably an Action which is "
                L"calling another action");
        }
        return false;
    }
    IMethod* method = m_methodStore->GetMethod(methodId);
    if (method == nullptr) {
        return false;
    }
    CRunningMethodScope running(m_runningMethod, m_runLock, method);
    // True means only that Execute returned; its result text is dropped. An exception from Execute
    // passes to the caller, with the running method cleared on the way.
    _bstr_t result = method->Execute(_bstr_t(L""), uiId, nullptr);
    (void)result;
    return true;
}

bool COperations::CallMethodByName(const _bstr_t& methodName, const _bstr_t& uiId)
{
    return CallMethod(NameLookup(m_environment).GetIDForName(methodName), uiId);
}

bool COperations::Cancel()
{
    {
        // The inner block releases the lock before the log call below.
        std::lock_guard<std::mutex> guard(m_runLock);
        if (IMethod* method = m_runningMethod.load()) {
            method->Cancel();
            return true;
        }
    }
    Log(1, L"Corruption in Method Layer", L"There is a cancel but no method is running.");
    return false;
}

bool COperations::CanCancelDirectly() const
{
    IMethod* method = m_runningMethod.load();
    // With no method running the answer is true as well.
    return method == nullptr || !method->HasAbortMethods();
}

bool COperations::Response(const _bstr_t& answer)
{
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        if (IMethod* method = m_runningMethod.load()) {
            method->Response(_bstr_t(answer.c_str()));
            return true;
        }
    }
    // An answer may carry what the user typed, a password included: the record shows its length only.
    Log(0, L"There was a response for a method which is not running",
        _bstr_t((std::to_wstring(answer.length()) + L" characters").c_str()));
    return false;
}

void COperations::EndWaits()
{
    std::lock_guard<std::mutex> guard(m_runLock);
    if (IMethod* method = m_runningMethod.load()) {
        method->EndWaits();
    }
}

IMethod* COperations::GetMethod(MethodId methodId) const
{
    return m_methodStore->GetMethod(methodId);
}

IMethod* COperations::GetMethodByName(const _bstr_t& methodName) const
{
    return m_methodStore->GetMethod(NameLookup(m_environment).GetIDForName(methodName));
}

bool COperations::IsMethodRunning() const
{
    return m_runningMethod.load() != nullptr;
}

bool COperations::HasMethod(const _bstr_t& methodName) const
{
    // The lookup used here reports a missing name as id 0 and the store is then not asked.
    const LONG id = NameLookup(m_environment).FindIDForName(methodName);
    return id != 0 && m_methodStore->HasMethod(id);
}
