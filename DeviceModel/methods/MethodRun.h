// One run of a device method as its user interface sees it, shared by the abort methods that the
// run starts: the control that answers its pages (its UI id) and the end of every wait of the run
// once that control is gone or the DTM shuts down. It watches the UI manager's controls for as
// long as it lives.
#pragma once

#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/Event.h"
#include "platform/com/Bstr.h"

#include <atomic>

class CMethodRun : public IControlRegistryObserver {
public:
    // uiManager may be null: then nobody is watched and only End ends the waits.
    CMethodRun(CUIManager* uiManager, const _bstr_t& uiId);
    ~CMethodRun() override;
    CMethodRun(const CMethodRun&) = delete;
    CMethodRun& operator=(const CMethodRun&) = delete;

    const _bstr_t& GetUIId() const { return m_uiId; }
    // Set (manual reset) once the run's waits are to end; every later wait of the run ends at once.
    HANDLE GetEndEvent() const { return m_ended.GetHandle(); }
    void End();
    bool HasEnded() const { return m_hasEnded.load(); }
    // Whether a control can answer the run's pages: the control of the UI id, or for an empty UI
    // id any control. True without UI manager.
    bool HasUserInterface() const;
    // Ends the run when its user interface went.
    void OnControlRemoved() override;

private:
    CUIManager* m_uiManager;
    const _bstr_t m_uiId;
    Threading::CEvent m_ended{true, false};
    std::atomic<bool> m_hasEnded{false};
};
