// Debugger output: standard error, or a sink that tests install.
#pragma once

#include "platform/com/Types.h"

#include <functional>
#include <string>

void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);

namespace platform {
using DebugOutputSink = std::function<void(const std::wstring&)>;
// Replaces the sink; an empty function restores standard error. Returns the previous sink.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
} // namespace platform
