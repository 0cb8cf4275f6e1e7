// What the progress ticker reports to. The DTM base's notification interface derives from it and
// hands the reports on to the frame's progress display.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IProgressTarget {
public:
    virtual ~IProgressTarget() = default;
    // The translated title and the percentage (0 to 100) handed on; any thread.
    virtual void SignalProgress(const _bstr_t& title, SHORT percentage, bool show) = 0;
};
