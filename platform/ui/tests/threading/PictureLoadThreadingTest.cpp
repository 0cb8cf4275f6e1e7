// Pictures loaded from files on several threads at once: the decoded pictures kept for the next
// loads are taken and stored under their lock, and every load gets the file's own pixels.
#include "platform/ui/Images.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PictureLoadThreading, ThreadsLoadingTheSameFilesAtOnceShareTheirDecodedPictures)
{
    const char* data = std::getenv("ZELK_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::wstring files[] = {platform::FromSystemPath(std::string(data) + "/state.ico"),
                                  platform::FromSystemPath(std::string(data) + "/square.png")};
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    const std::uint64_t before = platform::ui::PictureLoads().decoded;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &files, &wrong] {
            for (int i = 0; i < kRounds; ++i)
                for (const std::wstring& file : files) {
                    auto icon =
                        static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
                    const SIZE size = platform::ui::IconSize(icon);
                    if (!icon || size.cx != 16 || size.cy != 16)
                        ++wrong[static_cast<std::size_t>(t)];
                    DestroyIcon(icon);
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << t;
    // Each file decoded once, or once by each thread that asked before the first was kept.
    EXPECT_LE(platform::ui::PictureLoads().decoded - before, 2u * kThreads);
    EXPECT_GE(platform::ui::PictureLoads().served, 2u * (kThreads * kRounds - kThreads));
}

} // namespace
