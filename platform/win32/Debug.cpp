/*
 * Debug text goes to the installed sink or, without one, to stderr as UTF-8; narrow text is
 * widened first and takes the same route.
 */
#include "platform/win32/Debug.h"

#include "platform/com/Text.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::mutex& SinkMutex()
{
    static std::mutex m;
    return m;
}
platform::DebugOutputSink& Sink()
{
    static platform::DebugOutputSink s;
    return s;
}
} // namespace

void OutputDebugStringW(LPCWSTR text)
{
    if (!text)
        return;
    // Held while the sink runs, so texts do not interleave. The mutex is not recursive: a sink
    // must not call these functions itself.
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        Sink()(text);
        return;
    }
    const std::string s = platform::ToUtf8(text, std::wcslen(text));
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

void OutputDebugStringA(LPCSTR text)
{
    if (text)
        OutputDebugStringW(platform::FromUtf8(text, std::strlen(text)).c_str());
}

namespace platform {
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugOutputSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}
} // namespace platform
