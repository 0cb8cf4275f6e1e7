// The release announcement when the release thread cannot start: the frame still gets
// OnPreparedToRelease, after PrepareToRelease has returned, on its own thread.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"

#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

using namespace Testing;

namespace {

// A TestDtm whose release thread never starts: the override counts the attempt and reports
// failure, which forces the base to announce the release some other way.
class NoThreadDtm : public TestDtm {
public:
    using TestDtm::TestDtm;
    int starts = 0;

protected:
    bool StartReleaseThread(unsigned (*)(void*), void*) override
    {
        ++starts;
        return false;
    }
};

TEST(ReleaseAnnouncement, ComesAfterPrepareToReleaseWhenTheThreadCannotStart)
{
    ScopedCapturingLogger logger;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComPtr<IFdtContainer> containerInterface;
        platform::CreateComObject<FakeContainer>(&containerInterface);
        auto* container = static_cast<FakeContainer*>(containerInterface.p);
        FakeFactory factory;
        NoThreadDtm dtm(factory);
        ASSERT_TRUE(dtm.Initialize(nullptr));
        VARIANT_BOOL result = VARIANT_TRUE;
        ASSERT_EQ(dtm._InitNew(), S_OK);
        ASSERT_EQ(dtm._Environment(_bstr_t(L"system-9"), containerInterface, &result), S_OK);
        // The failed start does not show in the return value, which stays S_OK, but in result.
        ASSERT_EQ(dtm._PrepareToRelease(&result), S_OK);
        EXPECT_EQ(dtm.starts, 1);
        EXPECT_EQ(result, VARIANT_FALSE) << "the failed step is reported";
        EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 0u) << "never inside PrepareToRelease";
        bool logged544 = false;
        for (const auto& record : logger.Records())
            logged544 |= record.level == LOG_LEVEL_ERROR && record.message == L"Failed to create thread";
        EXPECT_TRUE(logged544);

        // Nobody signals this event, so the wait below ends by its zero timeout. It is called for
        // its side effect: while waiting, a single-threaded apartment runs the calls queued for
        // it, and the announcement is one of them.
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD index = 0;
        CoWaitForMultipleHandles(0, 0, 1, &never, &index);
        CloseHandle(never);
        // One serving of the queue has to be enough, so the announcement must already be queued
        // when PrepareToRelease returns.
        EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 1u);
        EXPECT_EQ(container->lastSystemTag, L"system-9");
        EXPECT_EQ(container->releasedOnThread, GetCurrentThreadId());
    }
    // Comes after the inner block, whose end releases the container pointer while COM is still
    // available.
    CoUninitialize();
}

} // namespace
