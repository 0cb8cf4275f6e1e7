// A process-wide counter in a static library, as the framework's singletons are: each library
// that links it must keep its own copy.
#pragma once

#include "platform/com/Types.h"

DWORD NextProcessCount();
