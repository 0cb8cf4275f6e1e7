// The mouse pointer, the keyboard and the selections of an X server are one for all its clients: a
// live test holds this lock (a file lock per display, shared by every test process on that display,
// however the tests are started) from before its windows show until they are gone, so that another
// test's pointer does not carry its keys or clicks to another window and no window covers another's.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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
        if (m_fd < 0)
            return;
        int result = 0;
        while ((result = flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0) {
            close(m_fd);
            m_fd = -1;
        }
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

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
