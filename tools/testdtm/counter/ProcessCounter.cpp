#include "tools/testdtm/counter/ProcessCounter.h"

#include <atomic>

// Starts at 1 and is raised before returning: the first call gives 2.
std::atomic<DWORD> g_processCount{1};

DWORD NextProcessCount()
{
    return ++g_processCount;
}
