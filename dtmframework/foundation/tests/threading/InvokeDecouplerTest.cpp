// The invoke decoupler: own threads, deletion there, logged failures and the running count.
#include "dtmframework/foundation/InvokeDecoupler.h"
#include "../CapturingLogger.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Event.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs work objects through the decoupler and checks where they execute, where they are deleted
// and how their failures are logged. A Work object is deleted after it ran, so it writes its
// findings into an Observed that the test owns and that must outlive it. The tests therefore wait
// for the running threads before they read the results or leave the scope. The running count is
// static, shared by all decouplers, so a test that left a thread behind would disturb the next.
struct Observed {
    std::atomic<DWORD> executedOn{0};
    std::atomic<DWORD> deletedOn{0};
    std::atomic<bool> inApartment{false};
    Threading::CEvent deleted{true, false};
};

class Work : public IDecoupledFunctionObject {
public:
    Work(Observed& observed, int failure = 0, HANDLE gate = nullptr)
        : m_observed(observed), m_failure(failure), m_gate(gate)
    {
    }
    ~Work() override
    {
        // Stored before the event is set, so whoever waits on the event finds the thread id in
        // place.
        m_observed.deletedOn = GetCurrentThreadId();
        m_observed.deleted.Set();
    }
    void Execute() override
    {
        m_observed.executedOn = GetCurrentThreadId();
        m_observed.inApartment =
            platform::KindOf(platform::CurrentApartment()) == platform::ApartmentKind::SingleThreaded;
        // Holds the thread inside Execute until the test opens the gate, which keeps the running
        // count at a known value.
        if (m_gate)
            WaitForSingleObject(m_gate, INFINITE);
        if (m_failure == 1)
            throw CBaseException(L"Work::Execute (test:9)", 528, L"not ready");
        // An int has no exception base class, so it stands for failures that only a catch-all can
        // handle.
        if (m_failure == 2)
            throw 42;
    }

private:
    Observed& m_observed;
    int m_failure;
    HANDLE m_gate;
};

TEST(InvokeDecouplerTest, NullObjectIsRefused)
{
    CInvokeDecoupler decoupler;
    EXPECT_FALSE(decoupler.Invoke(nullptr));
    EXPECT_EQ(CInvokeDecoupler::GetRunningCount(), 0);
}

TEST(InvokeDecouplerTest, EachObjectRunsAndIsDeletedOnAThreadOfItsOwnInAnApartment)
{
    Observed first, second;
    CInvokeDecoupler decoupler;
    ASSERT_TRUE(decoupler.Invoke(new Work(first)));
    ASSERT_TRUE(decoupler.Invoke(new Work(second)));
    ASSERT_TRUE(CInvokeDecoupler::WaitForRunningThreads(10000));
    EXPECT_NE(first.executedOn.load(), 0u);
    EXPECT_NE(first.executedOn.load(), GetCurrentThreadId());
    EXPECT_NE(first.executedOn.load(), second.executedOn.load());
    EXPECT_EQ(first.deletedOn.load(), first.executedOn.load());
    EXPECT_EQ(second.deletedOn.load(), second.executedOn.load());
    EXPECT_TRUE(first.inApartment.load());
}

TEST(InvokeDecouplerTest, RunningThreadsAreCountedUntilTheyEnd)
{
    Observed observed;
    Threading::CEvent gate(true, false);
    CInvokeDecoupler decoupler;
    ASSERT_TRUE(decoupler.Invoke(new Work(observed, 0, gate.GetHandle())));
    EXPECT_EQ(CInvokeDecoupler::GetRunningCount(), 1);
    // A timeout of 0 only asks: the work still waits at the gate, so the answer is false at once.
    EXPECT_FALSE(CInvokeDecoupler::WaitForRunningThreads(0));
    gate.Set();
    ASSERT_TRUE(CInvokeDecoupler::WaitForRunningThreads(10000));
    EXPECT_EQ(CInvokeDecoupler::GetRunningCount(), 0);
}

TEST(InvokeDecouplerTest, FailureIsLoggedOnceAndTheObjectIsStillDeleted)
{
    struct Case {
        int failure;
        const wchar_t* message;
        const wchar_t* details;
    };
    // For code 528 the log message is the text belonging to the code and the details are the
    // exception's own text, "not ready". The thrown int has neither, so it gets a general message
    // and empty details.
    const Case cases[] = {{1, L"Class is not initialized", L"not ready"}, {2, L"Unhandled Exception", L""}};
    for (const Case& c : cases) {
        // A new logger for each case, so that exactly one record is expected every time.
        Testing::ScopedCapturingLogger logger;
        Observed observed;
        CInvokeDecoupler decoupler;
        ASSERT_TRUE(decoupler.Invoke(new Work(observed, c.failure)));
        ASSERT_TRUE(CInvokeDecoupler::WaitForRunningThreads(10000));
        EXPECT_NE(observed.deletedOn.load(), 0u);
        auto records = logger.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, LOG_LEVEL_ERROR);
        EXPECT_EQ(records[0].source, L"");
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].details, c.details);
    }
}

} // namespace
