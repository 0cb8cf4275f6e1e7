// A scoped flag: true while the guard lives, false after it, whatever it held before.
#pragma once

class CAutoFlag {
public:
    explicit CAutoFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    virtual ~CAutoFlag() { m_flag = false; }
    CAutoFlag(const CAutoFlag&) = delete;
    CAutoFlag& operator=(const CAutoFlag&) = delete;

private:
    bool& m_flag;
};
