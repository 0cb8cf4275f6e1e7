/*
 * Queues work for the thread that owns a hidden window and hands it to a receiver there.
 * CreateForReceiver builds the window object and returns a poster; both hold the same Shared
 * block, so the poster can outlive the window. A post goes through Shared::Post and the message
 * queue to ProcessWindowMessage on the window's thread. When the window ends, OnFinalMessage calls
 * the receiver, if one is still set, and deletes the object.
 */
#include "dtmframework/base/MessageDecoupler.h"

#include "platform/com/Bstr.h"

namespace {

// The DTM base's handle of its decoupler.
class CMessageDecouplerPoster : public IMessageDecoupler {
public:
    explicit CMessageDecouplerPoster(std::shared_ptr<CMessageDecoupler::Shared> shared) : m_shared(std::move(shared)) {}
    ~CMessageDecouplerPoster() override
    {
        // Cleared before the close is posted, so that OnFinalMessage finds no receiver and does
        // not call back into an owner that is dropping its poster.
        m_shared->receiver.store(nullptr);
        m_shared->Post(WM_DECOUPLER_CLOSE, 0, 0); // nothing when a close is on its way already
    }
    bool PostDecoupledMessage(UINT message, WPARAM first, LPARAM second) override
    {
        return m_shared->Post(message, first, second);
    }

private:
    std::shared_ptr<CMessageDecoupler::Shared> m_shared;
};

} // namespace

bool CMessageDecoupler::Shared::Post(UINT message, WPARAM first, LPARAM second)
{
    std::lock_guard<std::mutex> guard(lock);
    if (closing || !window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!PostMessageW(window, message, first, second))
        return false;
    if (message == WM_DECOUPLER_CLOSE)
        closing = true;
    return true;
}

void CMessageDecoupler::Shared::Close()
{
    std::lock_guard<std::mutex> guard(lock);
    closing = true;
    window = nullptr;
}

CMessageDecoupler::CMessageDecoupler() : m_shared(std::make_shared<Shared>()) {}

CMessageDecoupler::~CMessageDecoupler() = default;

void CMessageDecoupler::Create(IDecoupledMessages* receiver)
{
    CreateHidden();
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->window = m_hWnd;
    }
    m_shared->receiver.store(receiver);
}

BOOL CMessageDecoupler::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_DECOUPLER_CLOSE) {
        // Nothing may be posted from here on.
        m_shared->Close();
        // Shared's lock is free again here, which matters because the WM_DESTROY branch calls
        // Close a second time.
        SendMessageW(window, WM_CLOSE, 0, 0);
        result = 1;
        return TRUE;
    }
    if (message == WM_DECOUPLER_INVOKE) {
        if (IDecoupledMessages* receiver = m_shared->receiver.load())
            receiver->OnDecoupledMessage(message, wParam, lParam);
        else
            delete reinterpret_cast<_bstr_t*>(wParam); // nobody takes the holder over any more
        result = 1;
        return TRUE;
    }
    if (message == WM_DESTROY)
        m_shared->Close();
    return FALSE;
}

void CMessageDecoupler::OnFinalMessage(HWND /*window*/)
{
    // The exchange empties the slot, so the receiver gets this call at most once.
    if (IDecoupledMessages* receiver = m_shared->receiver.exchange(nullptr))
        receiver->AsynchronousReleaseDTM();
    delete this;
}

std::unique_ptr<IMessageDecoupler> CMessageDecoupler::CreateForReceiver(IDecoupledMessages* receiver)
{
    auto* decoupler = new CMessageDecoupler();
    decoupler->Create(receiver);
    // Without a window no final message would come to delete the object, so it is deleted here.
    if (!decoupler->m_hWnd) {
        delete decoupler;
        return nullptr;
    }
    return std::make_unique<CMessageDecouplerPoster>(decoupler->GetShared());
}
