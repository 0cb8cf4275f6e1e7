/*
 * Checks that an answer and a cancel sent from a second thread reach a method that blocks the
 * thread it was called on. CallMethod stays on the test's own thread, where the stub's Execute
 * sleeps on a condition variable, while the second thread waits for the method to run and then
 * sends Response and Cancel through the operations. The stub's two fields, guarded by its mutex,
 * carry both signals across.
 */
#include "DeviceModel/methods/Method.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmframework/foundation/CommonServices.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class NullLogger : public IDeviceModelLogger {
public:
    void Log(LONG, const _bstr_t&, const _bstr_t&) override {}
    void LogInfo(const _bstr_t&, const _bstr_t&) override {}
};

class Services : public ICommonServices {
public:
    IDeviceModelLogger* GetLogger() override { return &logger; }
    INameLookup* GetLookup() override { return &lookup; }
    NullLogger logger;
    CLookupService lookup;
};

// A method that waits until the user interface answers or cancels.
class WaitingMethod : public model_test::MethodStub {
public:
    _bstr_t Execute(const _bstr_t&, const _bstr_t&, IMethod*) override
    {
        std::unique_lock lock(m_mutex);
        // Both signals are needed: after the answer alone the condition is still false and the
        // wait goes on until Cancel has come too. The condition is tested before the first sleep,
        // so a signal that arrives before Execute takes the lock is not lost.
        m_wake.wait(lock, [this] { return m_cancelled && !m_answer.empty(); });
        return _bstr_t(m_answer.c_str());
    }
    void Cancel() override
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_wake.notify_all();
    }
    void Response(const _bstr_t& answer) override
    {
        std::lock_guard lock(m_mutex);
        m_answer = answer.wstr();
        m_wake.notify_all();
    }
    LONG GetId() const override { return 20010; }
    _bstr_t GetName() const override { return L"waiting"; }
    bool HasAbortMethods() const override { return false; }
    _bstr_t GetLabel() const override { return L""; }
    _bstr_t GetHelp() const override { return L""; }
    bool IsEnabled() const override { return true; }
    bool IsAvailable() const override { return true; }
    bool HasIcon() const override { return false; }
    _bstr_t GetIcon() const override { return L""; }
    _bstr_t GetButtonText() const override { return L""; }
    bool HasButtonText() const override { return false; }

    std::wstring Answer()
    {
        std::lock_guard lock(m_mutex);
        return m_answer;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::wstring m_answer;
};

} // namespace

TEST(OperationsThreads, AnswersAndCancelsFromAnotherThreadReachTheRunningMethod)
{
    Services services;
    CMethodEnvironment environment(&services);
    COperations operations(&environment);
    auto* method = new WaitingMethod;
    operations.GetMethodStore()->AddMethod(20010, method);

    std::thread userInterface([&] {
        // CallMethod blocks the main thread until the method ends, so this thread has to poll to
        // learn that it has started.
        while (!operations.IsMethodRunning()) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(operations.Response(L"<ok/>"));
        EXPECT_TRUE(operations.Cancel());
    });
    EXPECT_TRUE(operations.CallMethod(20010, L"Ctrl"));
    // Joined before the checks below and before the locals that the lambda holds by reference are
    // destroyed.
    userInterface.join();
    EXPECT_FALSE(operations.IsMethodRunning());
    EXPECT_EQ(std::wstring(L"<ok/>"), method->Answer());
}
