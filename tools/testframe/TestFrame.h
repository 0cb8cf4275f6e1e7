// The test frame: installs, runs the frame thread, creates a DTM by ProgID there and plays the
// frame's side of the FDT interfaces: the container, the communication channel to the simulated
// HART device, the memory stream of the DTM's persistence and the controls.
//
//     testframe::CTestFrame frame(options);
//     frame.CreateDtm(L"ZELK_HART_PELTO.DTMCore.1");
//     VARIANT_BOOL done;
//     frame.Environment(&done);
#pragma once

#include "platform/fdt/FdtInterfaces.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/CallRecorder.h"
#include "tools/testframe/ControlSite.h"
#include "tools/testframe/FakeControl.h"
#include "tools/testframe/FrameInstallation.h"
#include "tools/testframe/FrameThread.h"
#include "tools/testframe/TestCommunication.h"
#include "tools/testframe/TestContainer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testframe {

class CTestFrame {
public:
    // Installs (std::runtime_error when that fails) and starts the frame thread.
    explicit CTestFrame(const InstallOptions& options, std::wstring systemTag = L"DTM_1");
    // One DTM's site of a frame that holds several, as frames do: the installation and the frame
    // thread are shared with the frame's other sites (each site has its own container, channel,
    // device and record of calls).
    CTestFrame(std::shared_ptr<CFrameInstallation> installation, std::shared_ptr<CFrameThread> thread,
               std::wstring systemTag);
    // Closes the controls, releases the DTM and every frame object on the frame thread, ends the
    // frame thread, then removes the installation (each once no other site shares it).
    ~CTestFrame();
    CTestFrame(const CTestFrame&) = delete;
    CTestFrame& operator=(const CTestFrame&) = delete;

    CFrameInstallation& Installation() { return *m_installation; }
    const CFrameThread& Thread() const { return *m_thread; }
    CCallRecorder& Recorder() { return *m_recorder; }
    CTestContainer& Container() { return *m_container; }
    CTestCommunication& Communication() { return *m_communication; }
    simhart::CSimulatedHartDevice& Device() { return *m_device; }
    const std::wstring& SystemTag() const { return m_systemTag; }

    // Creates the class of the ProgID on the frame thread and keeps it as the frame's DTM.
    HRESULT CreateDtm(const std::wstring& progId);
    // Takes an object of the test's own as the frame's DTM (on the frame thread).
    HRESULT AdoptDtm(IUnknown* dtm);
    bool HasDtm() const;
    // Runs call on the frame thread with the DTM's interface I (E_NOINTERFACE without it).
    template <class I> HRESULT CallDtm(const std::function<HRESULT(I*)>& call)
    {
        return m_thread->Run([&]() -> HRESULT {
            if (!m_dtm)
                return E_UNEXPECTED;
            CComQIPtr<I> target(m_dtm.p);
            return target ? call(target) : E_NOINTERFACE;
        });
    }
    // Releases the frame's reference to the DTM on the frame thread.
    void ReleaseDtm();

    // The usual frame calls of the life cycle, on the frame thread.
    HRESULT Environment(VARIANT_BOOL* result);
    HRESULT SetCommunication(VARIANT_BOOL* result);

    // IPersistStreamInit::Save of the DTM into a fresh memory stream, whose bytes the frame keeps;
    // recorded as "Frame::Save" with the number of save requests then in progress.
    HRESULT Save();
    // IPersistStreamInit::Load of the DTM from a memory stream of the kept bytes.
    HRESULT Load();
    HRESULT InitNewPersistence();
    std::string SavedBytes() const;
    void SetSavedBytes(std::string bytes);

    // Creates a fake control and initialises it (control, when given, receives one reference) with the DTM on the frame
    // thread, as a frame does for a DTM function. The control is kept until CloseControl or the frame's end.
    HRESULT OpenControl(const std::wstring& progId, const std::wstring& functionCall, CFakeControl** control,
                        VARIANT_BOOL* registered = nullptr);
    // PrepareToRelease of the control of the invoke id and its release; S_FALSE when none has it.
    HRESULT CloseControl(const std::wstring& invokeId);
    std::vector<CComPtr<CFakeControl>> Controls() const;
    // The ProgID of the control of a function: the DTM's answer to GetActiveXProgId, or
    // kFakeControlProgId when it gives none.
    std::wstring ControlProgId(const std::wstring& functionCall);
    // Runs the frame thread's posted work until a control received the notification with the code
    // and text (real time, at most timeoutMs).
    bool WaitForNotification(const std::wstring& code, const std::wstring& text, unsigned timeoutMs = 10000);

    static constexpr const wchar_t* kFakeControlProgId = L"ZelkTestFrame.FakeControl";

    // How a control of a control library is opened: where its frame window goes and how large it
    // is (0 x 0: the control's natural extent), and what runs on the frame thread with the
    // control after it is sited, before Init.
    struct UIControlOptions {
        CControlSite::Placement placement;
        std::function<void(IUnknown*)> beforeInit;
    };
    // Opens a control of a control library as a frame does for a DTM function, on the frame
    // thread: creates it by ProgID, sites it in a frame window and calls Init with a new invoke id,
    // the function call and the frame's DTM (null without one). invokeId: the control's key in the
    // frame; result: Init's answer. The control stays open, also when Init refuses it, until
    // CloseUIControl or the frame's end. A control that cannot be created or sited is not kept.
    HRESULT OpenUIControl(const std::wstring& progId, const std::wstring& functionCall, std::wstring* invokeId,
                          VARIANT_BOOL* result = nullptr, const UIControlOptions& options = {});
    // Runs call on the frame thread with the open control's interface I (E_NOINTERFACE without
    // it, S_FALSE when no control has the invoke id).
    template <class I> HRESULT CallUIControl(const std::wstring& invokeId, const std::function<HRESULT(I*)>& call)
    {
        return m_thread->Run([&]() -> HRESULT {
            const CControlSite* site = FindUIControl(invokeId);
            if (!site)
                return S_FALSE;
            CComQIPtr<I> target(site->Control());
            return target ? call(target) : E_NOINTERFACE;
        });
    }
    // PrepareToRelease of the open control (result: its answer); when it agrees, its windows and
    // the frame's reference go. S_FALSE when no control has the invoke id.
    HRESULT CloseUIControl(const std::wstring& invokeId, VARIANT_BOOL* result = nullptr);
    // The frame window of the open control and the control's own window (null for none).
    HWND UIControlFrameWindow(const std::wstring& invokeId) const;
    HWND UIControlWindow(const std::wstring& invokeId) const;

private:
    struct UIControl {
        std::wstring invokeId;
        std::unique_ptr<CControlSite> site;
    };
    // On the frame thread.
    const CControlSite* FindUIControl(const std::wstring& invokeId) const;

    std::shared_ptr<CFrameInstallation> m_installation;
    std::wstring m_systemTag;
    std::shared_ptr<CCallRecorder> m_recorder;
    std::shared_ptr<simhart::CSimulatedHartDevice> m_device;
    std::shared_ptr<CFrameThread> m_thread;
    CComPtr<CTestContainer> m_container;
    CComPtr<CTestCommunication> m_communication;
    CComPtr<IUnknown> m_dtm;
    mutable std::mutex m_lock;
    std::string m_saved;
    std::vector<CComPtr<CFakeControl>> m_controls;
    // Used on the frame thread only.
    std::vector<UIControl> m_uiControls;
};

} // namespace testframe
