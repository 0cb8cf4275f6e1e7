// Access to the operating-system functions the threading classes need.
#pragma once

#include "platform/com/Guid.h"

namespace Threading {

class COsAbstraction {
public:
    using LogicalThreadIdFunction = HRESULT (*)(GUID*);

    // Throws std::exception "Failed getting procedure address of CoGetCurrentLogicalThreadId!"
    // when the function is missing.
    COsAbstraction();
    virtual ~COsAbstraction();
    COsAbstraction(const COsAbstraction&) = delete;
    COsAbstraction& operator=(const COsAbstraction&) = delete;

    // CoGetCurrentLogicalThreadId; null when it could not be found.
    LogicalThreadIdFunction GetLogicalThreadIdFunction() const { return m_getLogicalThreadId; }

    // The process-wide instance, built when the library is loaded.
    static COsAbstraction& GetInstance();

private:
    LogicalThreadIdFunction m_getLogicalThreadId = nullptr;
    void* m_module = nullptr;
};

} // namespace Threading
