/*
 * Exercises a window-backed message decoupler against a recording receiver, driving it both
 * through its raw window handle and through the poster that CreateForReceiver returns. Posted
 * messages wait in the queue until Threading::PumpMessages dispatches them, whereas SendMessageW
 * and DestroyWindow take effect before they return, so the pump calls mark where queued work may
 * act. The receiver logs the start and end of a callback and the release, which lets the tests
 * check the order of events as well as their number.
 */
#include "dtmframework/base/MessageDecoupler.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Receiver : public IDecoupledMessages {
public:
    void OnDecoupledMessage(UINT message, WPARAM first, LPARAM second) override
    {
        events.push_back(L"invoke " + std::to_wstring(message) + L" " + std::to_wstring(second));
        // The first parameter hands over a heap _bstr_t, deleted here when the callback ends. A
        // sender must pass an object made with new, or 0 for no text.
        std::unique_ptr<_bstr_t> holder(reinterpret_cast<_bstr_t*>(first));
        if (holder)
            texts.push_back(holder->wstr());
        // Ends the window while its own message is still being handled. The entry pushed
        // afterwards shows whether the release waited for this callback to return.
        if (destroyInside)
            DestroyWindow(destroyInside);
        events.push_back(L"invoke returns");
    }
    void AsynchronousReleaseDTM() override { events.push_back(L"release"); }

    std::vector<std::wstring> events;
    std::vector<std::wstring> texts;
    HWND destroyInside = nullptr;
};

TEST(MessageDecoupler, CloseReleasesOnceAndDeletesTheDecoupler)
{
    Receiver receiver;
    // Held by a raw pointer because the object ends with its window: deleting it here as well
    // would free it twice.
    auto* decoupler = new CMessageDecoupler();
    decoupler->Create(&receiver);
    const HWND window = decoupler->m_hWnd;
    ASSERT_NE(window, nullptr);
    // A weak pointer watches the shared state without keeping it alive, so it expires once the
    // last owner is gone.
    std::weak_ptr<CMessageDecoupler::Shared> shared = decoupler->GetShared();
    ASSERT_TRUE(PostMessageW(window, WM_DECOUPLER_CLOSE, 0, 0));
    Threading::PumpMessages();
    EXPECT_EQ(receiver.events, (std::vector<std::wstring>{L"release"}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(shared.expired()) << "the decoupler deleted itself";
    Threading::PumpMessages();
    EXPECT_EQ(receiver.events.size(), 1u);
}

TEST(MessageDecoupler, HoldsItsLibraryWhileTheWindowLives)
{
    Receiver receiver;
    const LONG locks = platform::ComModule::Instance().LockCount();
    std::unique_ptr<IMessageDecoupler> poster = CMessageDecoupler::CreateForReceiver(&receiver);
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(platform::ComModule::Instance().LockCount(), locks + 1);
    // Dropping the poster only queues the close: the window still lives, and so does the lock.
    poster.reset();
    EXPECT_EQ(platform::ComModule::Instance().LockCount(), locks + 1);
    Threading::PumpMessages();
    EXPECT_EQ(platform::ComModule::Instance().LockCount(), locks);
}

TEST(MessageDecoupler, InvokeHandsTheHolderToTheReceiverAndOtherMessagesPassBy)
{
    Receiver receiver;
    auto* decoupler = new CMessageDecoupler();
    decoupler->Create(&receiver);
    const HWND window = decoupler->m_hWnd;
    // The send runs the window procedure before it returns, so no pump is needed. The result 1
    // marks a handled invoke, while the timer message below gives 0 and leaves no entry.
    EXPECT_EQ(SendMessageW(window, WM_DECOUPLER_INVOKE, reinterpret_cast<WPARAM>(new _bstr_t(L"invoke-7")), 0), 1);
    EXPECT_EQ(SendMessageW(window, WM_TIMER, 1, 0), 0);
    EXPECT_EQ(receiver.texts, (std::vector<std::wstring>{L"invoke-7"}));
    EXPECT_EQ(receiver.events, (std::vector<std::wstring>{L"invoke " + std::to_wstring(WM_DECOUPLER_INVOKE) + L" 0",
                                                          L"invoke returns"}));
    DestroyWindow(window);
    EXPECT_EQ(receiver.events.back(), L"release") << "any end of the window releases";
}

TEST(MessageDecoupler, DestroyInsideACallbackEndsOnlyAfterTheCallbackReturned)
{
    Receiver receiver;
    auto* decoupler = new CMessageDecoupler();
    decoupler->Create(&receiver);
    receiver.destroyInside = decoupler->m_hWnd;
    SendMessageW(decoupler->m_hWnd, WM_DECOUPLER_INVOKE, 0, 0);
    EXPECT_EQ(receiver.events, (std::vector<std::wstring>{L"invoke " + std::to_wstring(WM_DECOUPLER_INVOKE) + L" 0",
                                                          L"invoke returns", L"release"}));
}

TEST(MessageDecoupler, PosterFailsAfterTheWindowAndDetachesWhenDropped)
{
    Receiver receiver;
    std::unique_ptr<IMessageDecoupler> poster = CMessageDecoupler::CreateForReceiver(&receiver);
    ASSERT_TRUE(poster);
    EXPECT_TRUE(poster->PostDecoupledMessage(WM_DECOUPLER_CLOSE, 0, 0));
    Threading::PumpMessages();
    EXPECT_EQ(receiver.events, (std::vector<std::wstring>{L"release"}));
    EXPECT_FALSE(poster->PostDecoupledMessage(WM_DECOUPLER_INVOKE, 0, 0)) << "the window is gone";

    Receiver detached;
    poster = CMessageDecoupler::CreateForReceiver(&detached);
    // Dropped before the pump, so whatever is still queued runs with the receiver already
    // detached: not even a release may be logged.
    poster.reset();
    Threading::PumpMessages();
    EXPECT_TRUE(detached.events.empty()) << "a dropped poster's receiver is not called";
}

TEST(MessageDecoupler, NothingIsPostedOnceTheCloseIsOnItsWay)
{
    Receiver receiver;
    std::unique_ptr<IMessageDecoupler> poster = CMessageDecoupler::CreateForReceiver(&receiver);
    ASSERT_TRUE(poster);
    auto before = std::make_unique<_bstr_t>(L"before");
    ASSERT_TRUE(poster->PostDecoupledMessage(WM_DECOUPLER_INVOKE, reinterpret_cast<WPARAM>(before.get()), 1));
    // Ownership passes to the queued message only after the post succeeded; had it failed, the
    // unique_ptr would still free the text.
    before.release();
    ASSERT_TRUE(poster->PostDecoupledMessage(WM_DECOUPLER_CLOSE, 0, 0));
    // The window still lives, but a post now would be queued behind the close and dropped.
    auto after = std::make_unique<_bstr_t>(L"after");
    // A refused post takes no ownership, so after keeps its text and frees it at the end of the
    // test.
    EXPECT_FALSE(poster->PostDecoupledMessage(WM_DECOUPLER_INVOKE, reinterpret_cast<WPARAM>(after.get()), 2));
    EXPECT_FALSE(poster->PostDecoupledMessage(WM_DECOUPLER_CLOSE, 0, 0));
    Threading::PumpMessages();
    EXPECT_EQ(receiver.texts, (std::vector<std::wstring>{L"before"}));
    EXPECT_EQ(receiver.events, (std::vector<std::wstring>{L"invoke " + std::to_wstring(WM_DECOUPLER_INVOKE) + L" 1",
                                                          L"invoke returns", L"release"}));
}

} // namespace
