// The mouse pointer and the keyboard of an X server are one for all its clients: a test that moves
// the pointer and types through XTEST holds this lock (a file lock per display, shared by the test
// processes that run at the same time) until its input has reached its own window, so that another
// test's pointer does not carry its keys or clicks to another window.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class XInputLock {
public:
    XInputLock()
    {
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        for (char& c : display)
            if (c == '/' || c == ':' || c == '.')
                c = '_';
        m_fd = open(("/tmp/zelk-xinput" + display + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~XInputLock()
    {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    XInputLock(const XInputLock&) = delete;
    XInputLock& operator=(const XInputLock&) = delete;

private:
    int m_fd = -1;
};
