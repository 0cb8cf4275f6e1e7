/*
 * Encodes rendered pictures as PNG files on one background thread. Write appends to a queue under
 * the lock, Run takes entries from the front and encodes them with the lock released, and Finish
 * waits until nothing is left. A failed write is stored and thrown later, on the thread that next
 * calls Write or Finish.
 */
#include "tools/testframe/PictureFiles.h"

#include <stdexcept>
#include <utility>

namespace testframe {

// The thread starts here at once; m_thread is the last member declared, so the lock, queue and
// flags already exist when Run uses them.
CPictureFiles::CPictureFiles() : m_thread([this] { Run(); }) {}

CPictureFiles::~CPictureFiles()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void CPictureFiles::Write(platform::RenderedImage picture, std::string path, std::string what)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ThrowFailure();
        m_queue.push_back(Picture{std::move(picture), std::move(path), std::move(what)});
    }
    m_changed.notify_all();
}

void CPictureFiles::Finish()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // An empty queue is not enough: the picture being encoded has already been taken off it.
    m_changed.wait(guard, [this] { return m_queue.empty() && !m_writing; });
    ThrowFailure();
}

// Lock held.
void CPictureFiles::ThrowFailure()
{
    if (!m_failure.empty())
        throw std::runtime_error(m_failure);
}

void CPictureFiles::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        Picture picture = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        guard.unlock();
        std::string error;
        const bool written = picture.image.WritePng(picture.path, &error);
        guard.lock();
        m_writing = false;
        if (!written && m_failure.empty())
            m_failure = "writing the picture of " + picture.what + " to " + picture.path + " failed" +
                        (error.empty() ? std::string() : ": " + error);
        m_changed.notify_all();
    }
}

} // namespace testframe
