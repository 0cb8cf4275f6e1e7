/*
 * Tests that CAutoLock holds a critical section for its scope and can release it early. Whether
 * the section is free is probed from a second thread.
 */
#include "dtmframework/foundation/AutoLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
class Section {
public:
    Section() { InitializeCriticalSection(&cs); }
    ~Section() { DeleteCriticalSection(&cs); }
    CRITICAL_SECTION cs;
};

// Whether another thread could enter the section now.
bool FreeForOthers(CRITICAL_SECTION& cs)
{
    bool entered = false;
    // The probe needs its own thread, because a critical section lets its owner enter again. The
    // join makes reading entered well defined.
    std::thread([&] {
        if (TryEnterCriticalSection(&cs)) {
            entered = true;
            LeaveCriticalSection(&cs);
        }
    }).join();
    return entered;
}
} // namespace

TEST(AutoLock, HoldsTheSectionForItsScope)
{
    Section section;
    {
        CAutoLock lock(&section.cs);
        EXPECT_FALSE(FreeForOthers(section.cs));
        {
            CAutoLock again(&section.cs); // re-entrant for the owner
            EXPECT_FALSE(FreeForOthers(section.cs));
        }
        // The inner lock undid only its own entry, so the outer one still holds the section.
        EXPECT_FALSE(FreeForOthers(section.cs));
    }
    EXPECT_TRUE(FreeForOthers(section.cs));
}

TEST(AutoLock, UnlockLeavesEarlyAndOnlyOnce)
{
    Section section;
    {
        CAutoLock lock(&section.cs);
        lock.Unlock();
        EXPECT_TRUE(FreeForOthers(section.cs));
        lock.Unlock();
    }
    EXPECT_TRUE(FreeForOthers(section.cs));
    // A null section is accepted by the constructor, Unlock and the destructor.
    CAutoLock nothing(nullptr);
    nothing.Unlock();
}
