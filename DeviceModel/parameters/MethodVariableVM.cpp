/*
 * Adds lookup by name to a data set that otherwise works by id. AddParameter records each new name
 * with its id before registering the parameter in the base class, and the lookups turn the name
 * back into the id and ask the base for the parameter. An unknown name yields null and a log
 * entry.
 */
#include "DeviceModel/parameters/MethodVariableVM.h"

#include "DeviceModel/parameters/ParameterBase.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/StringUtilities.h"

CMethodVariableVM::CMethodVariableVM(CBinaryBuffer* buffer, ICommonServices* commonServices, const _bstr_t& name)
    : CVirtualMemory(buffer, commonServices, name, false), m_commonServices(commonServices)
{
}

void CMethodVariableVM::AddParameter(CParameterBase* parameter, LONG id)
{
    if (parameter == nullptr) {
        return;
    }
    const std::wstring name = parameter->GetName().wstr();
    if (m_names.count(name) != 0) {
        // The vector of unique_ptr takes ownership, so the caller must not delete a refused
        // parameter. The first holder of the name stays reachable.
        m_refused.emplace_back(parameter);
        return;
    }
    m_names.emplace(name, id);
    CVirtualMemory::AddParameter(parameter, id);
}

bool CMethodVariableVM::FindId(const _bstr_t& name, LONG& id) const
{
    const auto found = m_names.find(name.wstr());
    if (found != m_names.end()) {
        id = found->second;
        return true;
    }
    try {
        if (m_commonServices != nullptr && m_commonServices->GetLogger() != nullptr) {
            m_commonServices->GetLogger()->Log(
                0, L"Access violation!", CStringUtilities::Format(L"Local variable %s does not exist", L"%s", name));
        }
    } catch (...) {
        // Diagnostics never change the answer.
    }
    return false;
}

CParameterBase* CMethodVariableVM::GetLocalVariable(const _bstr_t& name)
{
    LONG id = 0;
    return FindId(name, id) ? GetParameter(id) : nullptr;
}

const CPrimitiveParameter* CMethodVariableVM::GetLocalPrimitiveVariable(const _bstr_t& name)
{
    LONG id = 0;
    // The cast to const selects the const overload of the base's getter.
    return FindId(name, id) ? static_cast<const CVirtualMemory*>(this)->GetPrimitiveParameter(id) : nullptr;
}

const CNumericParameter* CMethodVariableVM::GetLocalNumericVariable(const _bstr_t& name)
{
    LONG id = 0;
    return FindId(name, id) ? static_cast<const CVirtualMemory*>(this)->GetNumericParameter(id) : nullptr;
}
