/*
 * Plays the frame for one DTM: it holds the DTM object, hands it a container and a communication
 * channel, saves and loads its state, and opens and closes controls. Calls to the DTM go through
 * CallDtm to the frame thread, and their HRESULT comes back to the caller. The container calls
 * back in through handlers, which end in the same Save, OpenControl and close methods that a test
 * calls directly. m_dtm and the list of library controls belong to the frame thread, while m_lock
 * guards the saved bytes and the list of fake controls. CreateDtm or AdoptDtm has to come before
 * the calls that need a DTM.
 */
#include "tools/testframe/TestFrame.h"

#include "platform/com/Activation.h"
#include "platform/com/Stream.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace testframe {

CTestFrame::CTestFrame(const InstallOptions& options, std::wstring systemTag)
    : CTestFrame(std::make_shared<CFrameInstallation>(options), std::make_shared<CFrameThread>(), std::move(systemTag))
{
}

CTestFrame::CTestFrame(std::shared_ptr<CFrameInstallation> installation, std::shared_ptr<CFrameThread> thread,
                       std::wstring systemTag)
    : m_installation(std::move(installation)), m_systemTag(std::move(systemTag)),
      m_recorder(std::make_shared<CCallRecorder>()), m_device(std::make_shared<simhart::CSimulatedHartDevice>()),
      m_thread(std::move(thread))
{
    // The poster holds a plain pointer, so the container owns no share of the thread. It is valid
    // only while m_thread is held, which is why the destructor drops the container before it
    // resets m_thread.
    const CFrameThread* frameThread = m_thread.get();
    m_container = new CTestContainer(m_recorder,
                                     [frameThread](std::function<void()> work) { frameThread->Post(std::move(work)); });
    m_container->SetXmlSchemaPath(m_installation->SchemaPathText());
    m_container->SetSaveHandler([this] { return Save(); });
    m_container->SetControlHandlers(
        [this](const std::wstring&, const std::wstring& functionCall) {
            OpenControl(ControlProgId(functionCall), functionCall, nullptr);
        },
        // A close request ends a fake control or an open control of a control library.
        [this](const std::wstring& invokeId) {
            // S_FALSE means that no fake control has the id. Any other result, a failure included,
            // ends the request here without a look at the library controls.
            if (CloseControl(invokeId) == S_FALSE)
                CloseUIControl(invokeId);
        });
    m_communication = new CTestCommunication(m_recorder, m_device, *m_thread);
}

CTestFrame::~CTestFrame()
{
    m_thread->Run([this]() -> HRESULT {
        // The controls of control libraries close first, as a frame closes its windows.
        for (UIControl& control : m_uiControls) {
            // The answer is not looked at: unlike in CloseUIControl, a control that refuses
            // release is destroyed all the same.
            if (CComQIPtr<IDtmActiveXControl> fdt{control.site->Control()}) {
                VARIANT_BOOL released = VARIANT_FALSE;
                fdt->PrepareToRelease(&released);
            }
            control.site->Destroy();
        }
        m_uiControls.clear();
        // Controls() hands out a copy, so m_lock is free during PrepareToRelease. Held across it,
        // a call back into CloseControl would lock the same non-recursive mutex twice.
        for (const CComPtr<CFakeControl>& control : Controls()) {
            VARIANT_BOOL released = VARIANT_FALSE;
            control->PrepareToRelease(&released);
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_controls.clear();
        }
        m_container->Clear();
        m_communication->Close();
        m_dtm = nullptr;
        return S_OK;
    });
    // Runs what the closing steps posted while the container and the channel still exist.
    m_thread->Drain();
    // The frame objects go before the thread, which ends with its last site.
    m_container = nullptr;
    m_communication = nullptr;
    m_thread.reset();
}

HRESULT CTestFrame::CreateDtm(const std::wstring& progId)
{
    return m_thread->Run([&]() -> HRESULT {
        CLSID clsid{};
        HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
        if (FAILED(hr))
            return hr;
        CComPtr<IUnknown> dtm;
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&dtm));
        // The member changes only on success, so a failed creation leaves an earlier DTM in place.
        if (SUCCEEDED(hr))
            m_dtm = dtm;
        return hr;
    });
}

HRESULT CTestFrame::AdoptDtm(IUnknown* dtm)
{
    return m_thread->Run([&] {
        // The smart pointer takes a reference of its own; the caller keeps and releases its own
        // one.
        m_dtm = dtm;
        return S_OK;
    });
}

bool CTestFrame::HasDtm() const
{
    // S_OK and S_FALSE carry the yes or no through Run, so that m_dtm is read on the thread that
    // changes it.
    return m_thread->Run([this] { return m_dtm ? S_OK : S_FALSE; }) == S_OK;
}

void CTestFrame::ReleaseDtm()
{
    m_thread->Run([this] {
        m_dtm = nullptr;
        return S_OK;
    });
}

HRESULT CTestFrame::Environment(VARIANT_BOOL* result)
{
    // Without a DTM (E_UNEXPECTED) or without IDtm (E_NOINTERFACE) the lambda does not run and
    // result stays unwritten, so callers check the HRESULT first.
    return CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Environment(_bstr_t(m_systemTag), m_container, result); });
}

HRESULT CTestFrame::SetCommunication(VARIANT_BOOL* result)
{
    return CallDtm<IDtm>([&](IDtm* dtm) { return dtm->SetCommunication(m_communication, result); });
}

HRESULT CTestFrame::Save()
{
    // Read before the DTM is called, so the record shows the count at entry and not what the save
    // itself changes.
    const int inProgress = m_container->SaveRequestsInProgress();
    const HRESULT hr = CallDtm<IPersistStreamInit>([&](IPersistStreamInit* persist) {
        CComPtr<IStream> stream;
        HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        if (SUCCEEDED(result))
            result = persist->Save(stream, TRUE);
        if (SUCCEEDED(result)) {
            // The kept bytes are replaced only after a successful save; after a failure Load still
            // gets the previous ones.
            std::lock_guard<std::mutex> lock(m_lock);
            m_saved = platform::GetMemoryStreamBytes(stream);
        }
        return result;
    });
    // Failed saves are recorded too, with their HRESULT. The thread id is that of Save's caller,
    // since this runs outside CallDtm.
    m_recorder->Record(FrameCall{
        L"Frame", L"Save", {L"save requests in progress: " + std::to_wstring(inProgress)}, hr, GetCurrentThreadId()});
    return hr;
}

HRESULT CTestFrame::Load()
{
    // Works on a copy, so m_lock is not held while the DTM loads and a SetSavedBytes meanwhile
    // does not disturb it.
    const std::string bytes = SavedBytes();
    return CallDtm<IPersistStreamInit>([&](IPersistStreamInit* persist) {
        CComPtr<IStream> stream;
        HRESULT result = platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream);
        if (SUCCEEDED(result))
            result = persist->Load(stream);
        return result;
    });
}

HRESULT CTestFrame::InitNewPersistence()
{
    return CallDtm<IPersistStreamInit>([](IPersistStreamInit* persist) { return persist->InitNew(); });
}

std::string CTestFrame::SavedBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_saved;
}

void CTestFrame::SetSavedBytes(std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_saved = std::move(bytes);
}

std::wstring CTestFrame::ControlProgId(const std::wstring& functionCall)
{
    _bstr_t progId;
    const HRESULT hr = CallDtm<IDtmActiveXInformation>([&](IDtmActiveXInformation* information) {
        return information->GetActiveXProgId(_bstr_t(functionCall), progId.GetAddress());
    });
    // The length check also covers a success with a null string, for which length() is 0, so
    // wstr() is not used to build a string from null.
    return SUCCEEDED(hr) && progId.length() ? progId.wstr() : std::wstring(kFakeControlProgId);
}

bool CTestFrame::WaitForNotification(const std::wstring& code, const std::wstring& text, unsigned timeoutMs)
{
    // The check comes before the deadline test, so a timeout of 0 still drains and looks once.
    // With 25 ms and quick drains it looks at about 0, 10, 20 and 30 ms, then gives up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        m_thread->Drain();
        if (m_recorder->HasNotification(code, text))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HRESULT CTestFrame::OpenControl(const std::wstring& progId, const std::wstring& functionCall, CFakeControl** control,
                                VARIANT_BOOL* registered)
{
    CComPtr<CFakeControl> created = new CFakeControl(progId, m_recorder);
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = CallDtm<IDtm>(
        [&](IDtm* dtm) { return created->Init(_bstr_t(NewGuidText()), _bstr_t(functionCall), dtm, &result); });
    if (registered)
        *registered = result;
    // A control that Init fails or refuses is not listed, so CloseControl does not find it.
    if (SUCCEEDED(hr) && result == VARIANT_TRUE) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_controls.push_back(created);
    }
    // The caller gets the reference whether or not Init succeeded and has to release it in both
    // cases. Detach empties created, so it comes after the push_back.
    if (control)
        *control = created.Detach();
    return hr;
}

HRESULT CTestFrame::CloseControl(const std::wstring& invokeId)
{
    CComPtr<CFakeControl> found;
    {
        // Taken off the list under the lock and called outside it. The control is off the list
        // whatever it answers, and a second close of the same id returns S_FALSE.
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
            if ((*it)->InvokeId() == invokeId) {
                found = *it;
                m_controls.erase(it);
                break;
            }
        }
    }
    if (!found)
        return S_FALSE;
    return m_thread->Run([&] {
        VARIANT_BOOL released = VARIANT_FALSE;
        return found->PrepareToRelease(&released);
    });
}

HRESULT CTestFrame::OpenUIControl(const std::wstring& progId, const std::wstring& functionCall, std::wstring* invokeId,
                                  VARIANT_BOOL* result, const UIControlOptions& options)
{
    if (result)
        *result = VARIANT_FALSE;
    return m_thread->Run([&]() -> HRESULT {
        auto site = std::make_unique<CControlSite>();
        HRESULT hr = site->Create(progId, options.placement);
        if (FAILED(hr))
            return hr;
        CComQIPtr<IDtmActiveXControl> control(site->Control());
        if (!control)
            return E_NOINTERFACE;
        if (options.beforeInit)
            options.beforeInit(site->Control());
        const std::wstring id = NewGuidText();
        // Listed before Init, so a lookup by id already finds the control while Init runs. The id
        // is handed out before Init as well, which lets the caller close a control that refused.
        m_uiControls.push_back(UIControl{id, std::move(site)});
        if (invokeId)
            *invokeId = id;
        CComQIPtr<IDtm> dtm(m_dtm.p);
        VARIANT_BOOL answer = VARIANT_FALSE;
        hr = control->Init(_bstr_t(id.c_str()).GetBSTR(), _bstr_t(functionCall.c_str()).GetBSTR(), dtm, &answer);
        if (result)
            *result = answer;
        return hr;
    });
}

// The list has no lock, hence the frame thread. The pointer outlasts changes to the vector, as the
// site lives on the heap, but ends when this control is closed.
const CControlSite* CTestFrame::FindUIControl(const std::wstring& invokeId) const
{
    for (const UIControl& control : m_uiControls)
        if (control.invokeId == invokeId)
            return control.site.get();
    return nullptr;
}

HRESULT CTestFrame::CloseUIControl(const std::wstring& invokeId, VARIANT_BOOL* result)
{
    if (result)
        *result = VARIANT_FALSE;
    return m_thread->Run([&]() -> HRESULT {
        auto it = std::find_if(m_uiControls.begin(), m_uiControls.end(),
                               [&](const UIControl& control) { return control.invokeId == invokeId; });
        if (it == m_uiControls.end())
            return S_FALSE;
        CComQIPtr<IDtmActiveXControl> control(it->site->Control());
        if (!control)
            return E_NOINTERFACE;
        VARIANT_BOOL released = VARIANT_FALSE;
        const HRESULT hr = control->PrepareToRelease(&released);
        if (result)
            *result = released;
        // A refusal returns the call's own success code and leaves the control open, so S_OK alone
        // does not mean closed; result tells.
        if (FAILED(hr) || released != VARIANT_TRUE)
            return hr;
        // Taken out of the list before its windows go, so that nothing reaches it meanwhile.
        std::unique_ptr<CControlSite> site = std::move(it->site);
        m_uiControls.erase(it);
        site->Destroy();
        return hr;
    });
}

HWND CTestFrame::UIControlFrameWindow(const std::wstring& invokeId) const
{
    HWND window = nullptr;
    // Lookup and window query share one Run, so the site found cannot be closed by other
    // frame-thread work in between.
    m_thread->Run([&]() -> HRESULT {
        if (const CControlSite* site = FindUIControl(invokeId))
            window = site->FrameWindow();
        return S_OK;
    });
    return window;
}

HWND CTestFrame::UIControlWindow(const std::wstring& invokeId) const
{
    HWND window = nullptr;
    m_thread->Run([&]() -> HRESULT {
        if (const CControlSite* site = FindUIControl(invokeId))
            window = site->ControlWindow();
        return S_OK;
    });
    return window;
}

std::vector<CComPtr<CFakeControl>> CTestFrame::Controls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Each copied pointer adds a reference, so the controls outlive a CloseControl for as long as
    // the caller keeps the vector.
    return m_controls;
}

} // namespace testframe
