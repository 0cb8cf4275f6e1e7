// The data set of a method's local variables: an ordinary data set that also finds its parameters
// by name.
#pragma once

#include "DeviceModel/methods/LocalVariableAccess.h"
#include "DeviceModel/parameters/VirtualMemory.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMethodVariableVM : public CVirtualMemory, public ILocalVariableAccess {
public:
    // Not online; the buffer (null: one of its own) is not owned.
    CMethodVariableVM(CBinaryBuffer* buffer, ICommonServices* commonServices, const _bstr_t& name);

    // Registers a parameter whose name is new; one whose name is taken is not registered and is
    // kept, unreachable, until the store is destroyed.
    void AddParameter(CParameterBase* parameter, LONG id) override;

    CParameterBase* GetLocalVariable(const _bstr_t& name) override;
    const CPrimitiveParameter* GetLocalPrimitiveVariable(const _bstr_t& name) override;
    const CNumericParameter* GetLocalNumericVariable(const _bstr_t& name) override;

private:
    // The id of the name, or false after an error record.
    bool FindId(const _bstr_t& name, LONG& id) const;

    std::map<std::wstring, LONG> m_names;
    ICommonServices* m_commonServices;
    std::vector<std::unique_ptr<CParameterBase>> m_refused;
};
