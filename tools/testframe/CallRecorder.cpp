/*
 * Keeps a growing list of frame calls behind one mutex and answers queries about it. Record
 * appends a call and wakes the threads blocked in WaitFor. The readers copy out under the lock, so
 * a result is a snapshot that later calls do not change. The notification queries go through
 * CallsOf and take no lock themselves.
 */
#include "tools/testframe/CallRecorder.h"

#include <algorithm>
#include <chrono>
#include <cwchar>

namespace testframe {

void CCallRecorder::Record(FrameCall call)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(std::move(call));
    }
    // Notified after the inner scope has released the lock, so a woken waiter can take it at once.
    m_changed.notify_all();
}

std::vector<FrameCall> CCallRecorder::Calls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

std::size_t CCallRecorder::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls.size();
}

// Without "::" the name is compared with the method alone, so "UpdateUI" matches that method on
// whichever interface. Takes no lock: the callers hold m_lock.
bool CCallRecorder::Matches(const FrameCall& call, const std::wstring& name)
{
    return name.find(L"::") == std::wstring::npos ? call.method == name : call.Name() == name;
}

std::vector<FrameCall> CCallRecorder::CallsOf(const std::wstring& name) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<FrameCall> found;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(found),
                 [&name](const FrameCall& call) { return Matches(call, name); });
    return found;
}

// Recounts the whole list on each wake, so calls recorded before the wait count too and a count of
// 0 succeeds at once. False means the time ran out.
bool CCallRecorder::WaitFor(const std::wstring& name, std::size_t count, unsigned timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<std::size_t>(std::count_if(m_calls.begin(), m_calls.end(), [&name](const FrameCall& call) {
                   return Matches(call, name);
               })) >= count;
    });
}

std::vector<std::wstring> CCallRecorder::Notifications() const
{
    std::vector<std::wstring> notifications;
    for (const FrameCall& call : CallsOf(L"IUpdateUI::UpdateUI"))
        if (call.arguments.size() == 2)
            notifications.push_back(call.arguments[0] + L":" + call.arguments[1]);
    return notifications;
}

bool CCallRecorder::HasNotification(const std::wstring& code, const std::wstring& text) const
{
    for (const FrameCall& call : CallsOf(L"IUpdateUI::UpdateUI"))
        if (call.arguments.size() == 2 && call.arguments[0] == code && call.arguments[1] == text)
            return true;
    return false;
}

void CCallRecorder::Clear()
{
    // Waiters are not notified, as an emptied list cannot bring them closer to their count.
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

std::wstring CCallRecorder::Format() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::wstring text;
    for (const FrameCall& call : m_calls) {
        wchar_t head[64];
        std::swprintf(head, 64, L"[%lu] ", static_cast<unsigned long>(call.threadId));
        text += head + call.Name() + L"(";
        for (std::size_t i = 0; i < call.arguments.size(); ++i) {
            text += (i ? L", " : L"") + call.arguments[i];
        }
        wchar_t tail[32];
        // The unsigned cast prints a failure in its usual form: E_FAIL gives 0x80004005.
        std::swprintf(tail, 32, L") -> 0x%08X\n", static_cast<unsigned>(call.result));
        text += tail;
    }
    return text;
}

} // namespace testframe
