// Raises a control's block-events flag for one scope, so that what the control changes itself
// while it applies ControlData is never reported back as a user change.
#pragma once

class CBlockEvents {
public:
    explicit CBlockEvents(bool* flag) : m_flag(flag) { *m_flag = true; }
    ~CBlockEvents() { *m_flag = false; }
    CBlockEvents(const CBlockEvents&) = delete;
    CBlockEvents& operator=(const CBlockEvents&) = delete;

private:
    bool* m_flag;
};
