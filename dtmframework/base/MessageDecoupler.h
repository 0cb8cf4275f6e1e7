// The message decoupler: a hidden window on the thread that creates it, through which work runs
// later on that thread. WM_DECOUPLER_CLOSE closes the window, whose end calls back the receiver's
// AsynchronousReleaseDTM; WM_DECOUPLER_INVOKE hands the receiver a heap text holder (an invoke id).
// The decoupler deletes itself when its window is gone. Once the close is posted, nothing more is
// posted: a later post fails and its holder stays with the poster.
#pragma once

#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/DTMBaseCollaborators.h"
#include "dtmframework/base/WindowImplSafe.h"

#include <atomic>
#include <memory>
#include <mutex>

class CMessageDecoupler : public CWindowImplSafe<CMessageDecoupler> {
public:
    // What the decoupler and its posters share: the window while it lives and the receiver.
    struct Shared {
        // Makes each post and the close one step, so that no post is queued behind the close.
        std::mutex lock;
        HWND window = nullptr;
        bool closing = false;
        std::atomic<IDecoupledMessages*> receiver{nullptr};

        // Posts unless the window is gone or closing; a posted close marks it closing.
        bool Post(UINT message, WPARAM first, LPARAM second);
        // No post from here on.
        void Close();
    };

    CMessageDecoupler();
    ~CMessageDecoupler() override;

    // Creates the window on the calling thread and keeps the receiver (not owned).
    void Create(IDecoupledMessages* receiver);
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnFinalMessage(HWND window) override;
    const std::shared_ptr<Shared>& GetShared() const { return m_shared; }

    // A decoupler created on the calling thread, and the poster the DTM base keeps for it. The
    // poster owns nothing: posting after the window has gone fails, and dropping the poster
    // detaches the receiver and closes the window, which then deletes the decoupler.
    static std::unique_ptr<IMessageDecoupler> CreateForReceiver(IDecoupledMessages* receiver);

private:
    std::shared_ptr<Shared> m_shared;
};
