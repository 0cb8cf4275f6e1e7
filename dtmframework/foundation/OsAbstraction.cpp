// The logical thread id function is part of the platform library that every module links, so it
// is taken directly instead of being looked up in a system library at run time.
#include "dtmframework/foundation/OsAbstraction.h"

#include "platform/com/Apartment.h"

#include <stdexcept>

namespace Threading {

COsAbstraction::COsAbstraction() : m_getLogicalThreadId(&::CoGetCurrentLogicalThreadId)
{
    if (!m_getLogicalThreadId)
        throw std::runtime_error("Failed getting procedure address of CoGetCurrentLogicalThreadId!");
}

COsAbstraction::~COsAbstraction() = default;

COsAbstraction& COsAbstraction::GetInstance()
{
    static COsAbstraction instance;
    return instance;
}

} // namespace Threading
