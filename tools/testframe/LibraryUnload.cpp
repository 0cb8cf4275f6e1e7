/*
 * Polls until a library has left the process, each round letting COM free unused libraries on the
 * frame's thread and then checking whether it is still loaded.
 */
#include "tools/testframe/LibraryUnload.h"

#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "tools/testframe/TestFrame.h"

#include <thread>

namespace testframe {

bool WaitUntilUnloaded(const CFrameThread& thread, const std::wstring& library, std::chrono::milliseconds limit,
                       const std::function<void()>& beforeEach)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (beforeEach)
            beforeEach();
        thread.Run([] {
            CoFreeUnusedLibraries();
            return S_OK;
        });
        if (!platform::IsLibraryLoaded(library))
            return true;
        // The limit is checked after an attempt, so even a limit of zero makes one full try. Time
        // spent in beforeEach counts towards it, but a running round is not cut short.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool WaitUntilDtmUnloads(CTestFrame& frame, std::chrono::milliseconds limit, const std::function<void()>& beforeEach)
{
    return WaitUntilUnloaded(frame.Thread(), platform::FromSystemPath(frame.Installation().InstalledDtm().string()),
                             limit, beforeEach);
}

} // namespace testframe
