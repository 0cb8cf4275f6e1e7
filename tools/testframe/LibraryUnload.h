// The wait until a COM library has unloaded: the frame's thread, on which the frame holds the
// library's objects, frees the unused libraries until the library is gone.
#pragma once

#include "tools/testframe/FrameThread.h"

#include <chrono>
#include <functional>
#include <string>

namespace testframe {

class CTestFrame;

// Frees the unused libraries on the thread until the library of the path is no longer loaded; true
// once it is gone, false when it is still loaded after the limit. beforeEach, when given, runs
// before each attempt (a wait until the frame has handled what the release started).
bool WaitUntilUnloaded(const CFrameThread& thread, const std::wstring& library, std::chrono::milliseconds limit,
                       const std::function<void()>& beforeEach = nullptr);
// The same for the DTM library that the frame installed.
bool WaitUntilDtmUnloads(CTestFrame& frame, std::chrono::milliseconds limit,
                         const std::function<void()>& beforeEach = nullptr);

} // namespace testframe
