// The record of every call into the frame: interface, method, arguments as texts, the HRESULT the
// frame answered and the thread the call arrived on.
#pragma once

#include "platform/com/Types.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testframe {

struct FrameCall {
    std::wstring interfaceName;
    std::wstring method;
    std::vector<std::wstring> arguments;
    HRESULT result = S_OK;
    DWORD threadId = 0;

    // "Interface::Method"
    std::wstring Name() const { return interfaceName + L"::" + method; }
};

class CCallRecorder {
public:
    void Record(FrameCall call);
    std::vector<FrameCall> Calls() const;
    // How many calls were recorded so far.
    std::size_t Count() const;
    // The calls of one "Interface::Method" (or of one method name alone) in their order.
    std::vector<FrameCall> CallsOf(const std::wstring& name) const;
    // Waits (real time, at most timeoutMs) until count calls of the name were recorded.
    bool WaitFor(const std::wstring& name, std::size_t count = 1, unsigned timeoutMs = 10000) const;
    // The notifications the controls received (IUpdateUI::UpdateUI), each as "code:text", in order.
    std::vector<std::wstring> Notifications() const;
    // Whether a control received the notification with exactly this code and text.
    bool HasNotification(const std::wstring& code, const std::wstring& text) const;
    void Clear();
    // One line per call: "[thread] Interface::Method(arg, arg) -> 0x00000000".
    std::wstring Format() const;

private:
    static bool Matches(const FrameCall& call, const std::wstring& name);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<FrameCall> m_calls;
};

} // namespace testframe
