#include "dtmframework/base/MessageDecoupler.h"

#include "platform/com/Bstr.h"

namespace {

// The DTM base's handle of its decoupler.
class CMessageDecouplerPoster : public IMessageDecoupler {
public:
    explicit CMessageDecouplerPoster(std::shared_ptr<CMessageDecoupler::Shared> shared) : m_shared(std::move(shared)) {}
    ~CMessageDecouplerPoster() override
    {
        m_shared->receiver.store(nullptr);
        if (HWND window = m_shared->window.load())
            PostMessageW(window, WM_DECOUPLER_CLOSE, 0, 0);
    }
    bool PostDecoupledMessage(UINT message, WPARAM first, LPARAM second) override
    {
        HWND window = m_shared->window.load();
        return window && PostMessageW(window, message, first, second);
    }

private:
    std::shared_ptr<CMessageDecoupler::Shared> m_shared;
};

} // namespace

CMessageDecoupler::CMessageDecoupler() : m_shared(std::make_shared<Shared>()) {}

CMessageDecoupler::~CMessageDecoupler() = default;

void CMessageDecoupler::Create(IDecoupledMessages* receiver)
{
    CreateHidden();
    m_shared->window.store(m_hWnd);
    m_shared->receiver.store(receiver);
}

BOOL CMessageDecoupler::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_DECOUPLER_CLOSE) {
        // Nothing may be posted from here on.
        m_shared->window.store(nullptr);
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
        m_shared->window.store(nullptr);
    return FALSE;
}

void CMessageDecoupler::OnFinalMessage(HWND /*window*/)
{
    if (IDecoupledMessages* receiver = m_shared->receiver.exchange(nullptr))
        receiver->AsynchronousReleaseDTM();
    delete this;
}

std::unique_ptr<IMessageDecoupler> CMessageDecoupler::CreateForReceiver(IDecoupledMessages* receiver)
{
    auto* decoupler = new CMessageDecoupler();
    decoupler->Create(receiver);
    if (!decoupler->m_hWnd) {
        delete decoupler;
        return nullptr;
    }
    return std::make_unique<CMessageDecouplerPoster>(decoupler->GetShared());
}
