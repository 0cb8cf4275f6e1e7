// The message decoupler posted to from several threads while its window closes: every post that
// reports success reaches the receiver, every other one leaves its holder with the poster.
#include "dtmframework/base/MessageDecoupler.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class CountingReceiver : public IDecoupledMessages {
public:
    void OnDecoupledMessage(UINT, WPARAM first, LPARAM) override
    {
        std::unique_ptr<_bstr_t> holder(reinterpret_cast<_bstr_t*>(first));
        if (holder)
            ++received;
    }
    void AsynchronousReleaseDTM() override { ++released; }

    int received = 0;
    int released = 0;
};

TEST(MessageDecouplerThreading, PostsDuringTheCloseAreDeliveredOrRefused)
{
    constexpr int kThreads = 4;
    constexpr int kPostsAfterClose = 200;
    CountingReceiver receiver;
    std::unique_ptr<IMessageDecoupler> poster = CMessageDecoupler::CreateForReceiver(&receiver);
    ASSERT_TRUE(poster);

    std::atomic<bool> closePosted{false};
    std::atomic<int> posted{0};
    std::atomic<int> lateAccepted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread posts until it has tried often enough after the close was posted.
            for (int afterClose = 0; afterClose < kPostsAfterClose;) {
                const bool late = closePosted.load();
                auto holder = std::make_unique<_bstr_t>(L"invoke-id");
                if (poster->PostDecoupledMessage(WM_DECOUPLER_INVOKE, reinterpret_cast<WPARAM>(holder.get()), 0)) {
                    holder.release();
                    ++posted;
                    if (late)
                        ++lateAccepted;
                }
                if (late)
                    ++afterClose;
            }
        });
    }
    while (posted.load() < 100)
        std::this_thread::yield();
    ASSERT_TRUE(poster->PostDecoupledMessage(WM_DECOUPLER_CLOSE, 0, 0));
    closePosted = true;
    for (std::thread& thread : threads)
        thread.join();
    Threading::PumpMessages();

    EXPECT_EQ(receiver.received, posted.load()) << "a post reported as done was dropped";
    EXPECT_EQ(lateAccepted.load(), 0) << "a post after the close was accepted";
    EXPECT_EQ(receiver.released, 1);
}

} // namespace
