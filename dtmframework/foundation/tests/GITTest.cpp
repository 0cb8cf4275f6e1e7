// The global interface table wrapper within one apartment.
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/BaseException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct IThing : IUnknown {
    PLATFORM_INTERFACE_ID("0e3c55a2-6f8a-4d21-b1a7-9c0d2e4f6a01")
};

struct IOther : IUnknown {
    PLATFORM_INTERFACE_ID("0e3c55a2-6f8a-4d21-b1a7-9c0d2e4f6a02")
};

// The count starts at 1 for the fixture's own hold. Release only counts down and never deletes,
// since the object is a member of the fixture and not on the heap.
class CThing : public IThing {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // Only these two ids are answered. IOther ends in E_NOINTERFACE, which the refused
        // registration below depends on.
        if (iid == IID_IUnknown || iid == __uuidof(IThing)) {
            *object = static_cast<IThing*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    std::atomic<ULONG> references{1};
};

class GITTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
    CThing thing;
};

TEST_F(GITTest, RegisteredInterfaceComesBackWithANewReferenceUntilRevoked)
{
    CGIT& git = GetGIT();
    EXPECT_EQ(&git, &CGIT::GetInstance());
    // The table is one shared instance, so counts are compared with the value at the start and not
    // with zero.
    LONG before = git.GetRegistrationCount();
    DWORD cookie = git.RegisterInterface(&thing, __uuidof(IThing));
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(git.GetRegistrationCount(), before + 1);
    {
        CComPtr<IThing> got = git.GetInterface<IThing>(cookie);
        EXPECT_EQ(got.p, static_cast<IThing*>(&thing));
        // One reference from the start, one held for the registration and one held by got make 3.
        // Leaving the scope drops got, and revoking then brings the count back to 1.
        EXPECT_EQ(thing.references.load(), 3u);
    }
    git.RevokeInterface(cookie);
    EXPECT_EQ(git.GetRegistrationCount(), before);
    EXPECT_EQ(thing.references.load(), 1u);
    EXPECT_FALSE(git.GetInterface<IThing>(cookie));
    git.RevokeInterface(cookie); // refused: the count stays
    EXPECT_EQ(git.GetRegistrationCount(), before);
}

TEST_F(GITTest, CookieZeroGivesNothingAndRevokesNothing)
{
    LONG before = GetGIT().GetRegistrationCount();
    EXPECT_EQ(GetGIT().GetInterface(0, __uuidof(IThing)), nullptr);
    GetGIT().RevokeInterface(0);
    EXPECT_EQ(GetGIT().GetRegistrationCount(), before);
}

TEST_F(GITTest, RefusedRegistrationRaises548)
{
    // An interface the object does not have.
    try {
        GetGIT().RegisterInterface(&thing, __uuidof(IOther));
        FAIL() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetErrorCode(), 548);
        EXPECT_NE(std::wstring(e.GetLocation().c_str()).find(L"CGIT::RegisterInterface"), std::wstring::npos);
    }
    // A thread without COM cannot register either.
    std::atomic<WORD> code{0};
    // The new thread has not called CoInitialize. The exception is caught inside the lambda,
    // because one that leaves a thread function ends the process; the atomic carries the code out.
    std::thread([&] {
        try {
            GetGIT().RegisterInterface(&thing, __uuidof(IThing));
        } catch (const CBaseException& e) {
            code = e.GetErrorCode();
        }
    }).join();
    EXPECT_EQ(code.load(), 548);
    // Neither refused registration may keep a reference.
    EXPECT_EQ(thing.references.load(), 1u);
}

} // namespace
