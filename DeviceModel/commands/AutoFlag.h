// Scoped boolean guard: the flag is true for the lifetime of the guard.
#pragma once

class CAutoFlag {
public:
    explicit CAutoFlag(bool* flag) : m_flag(flag)
    {
        if (m_flag != nullptr) {
            *m_flag = true;
        }
    }
    CAutoFlag(const CAutoFlag&) = delete;
    CAutoFlag& operator=(const CAutoFlag&) = delete;
    virtual ~CAutoFlag()
    {
        if (m_flag != nullptr) {
            *m_flag = false;
        }
    }

private:
    bool* m_flag;
};
