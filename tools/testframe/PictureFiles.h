// PNG files written from rendered pictures on a thread of their own, in the order given, so that
// the encoding of one picture goes on while the next screen settles. The first failure is kept:
// the next Write and Finish throw it.
//
//     CPictureFiles files;
//     files.Write(platform::RenderWindow(window), "pictures/a.png", "the about control's screen");
//     files.Finish(); // throws std::runtime_error naming the picture that could not be written
#pragma once

#include "platform/ui/RenderedImage.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace testframe {

class CPictureFiles {
public:
    CPictureFiles();
    // Waits for the writing thread; pictures not yet written are dropped.
    ~CPictureFiles();
    CPictureFiles(const CPictureFiles&) = delete;
    CPictureFiles& operator=(const CPictureFiles&) = delete;

    // Queues the picture for path; what names it in a failure. Throws the failure of an earlier one.
    void Write(platform::RenderedImage picture, std::string path, std::string what);
    // Waits until every queued picture is written; throws the first failure.
    void Finish();

private:
    struct Picture {
        platform::RenderedImage image;
        std::string path;
        std::string what;
    };
    void Run();
    void ThrowFailure();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Picture> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    std::string m_failure;
    std::thread m_thread;
};

} // namespace testframe
