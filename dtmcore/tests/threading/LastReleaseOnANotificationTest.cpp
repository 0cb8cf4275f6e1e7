// The last reference to the DTM given up on the thread that notifies the controls: the frame lets
// go of the DTM while a control is notified, and the control then lets go of it too. The DTM, whose
// end joins that thread, ends on a thread of its own, which the platform counts as running in the
// DTM's library while it waits for an upload the DTM had accepted: the library is not unloaded under
// it, and unloads once it has ended.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/com/Activation.h"
#include "platform/com/ComObject.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Threads.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/LibraryUnload.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

// A control that lets go of the DTM inside a notification, on the thread that delivers it: on its
// first notification once armed it unregisters, the frame drops the DTM, and the control's
// reference, given up then, is the DTM's last.
class ReleasingControl : public platform::ComObject<IDtmActiveXControl, IUpdateUI> {
public:
    explicit ReleasingControl(std::function<void()> onFirstNotification)
        : m_onFirstNotification(std::move(onFirstNotification))
    {
    }

    HRESULT Init(BSTR invokeId, BSTR, IDtm* dtm, VARIANT_BOOL* result) override
    {
        CComQIPtr<IDTMBaseServices> services(dtm);
        if (!services || !result)
            return E_INVALIDARG;
        m_invokeId = invokeId;
        m_dtm = dtm;
        m_services = services;
        return services->RegisterActiveXControl(_bstr_t(L"Test.ReleasingControl"), invokeId, this, VARIANT_FALSE,
                                                result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override
    {
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT UpdateUI(LONG, VARIANT) override
    {
        if (!m_armed.load() || m_notified.exchange(true))
            return S_OK;
        VARIANT_BOOL unregistered = VARIANT_FALSE;
        m_services->UnregisterActiveXControl(m_invokeId, VARIANT_TRUE, &unregistered);
        m_services = nullptr;
        m_onFirstNotification();
        m_releasingThread = GetCurrentThreadId();
        m_dtm = nullptr;
        return S_OK;
    }

    std::atomic<bool> m_armed{false};
    std::atomic<DWORD> m_releasingThread{0};

private:
    std::function<void()> m_onFirstNotification;
    _bstr_t m_invokeId;
    CComPtr<IDtm> m_dtm;
    CComPtr<IDTMBaseServices> m_services;
    std::atomic<bool> m_notified{false};
};

// The load address of the library of the path (what the platform counts its threads by); null when
// it is not loaded.
void* LibraryBase(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    Dl_info info{};
    void* symbol = dlsym(handle, "DllCanUnloadNow");
    void* base = symbol && dladdr(symbol, &info) ? info.dli_fbase : nullptr;
    dlclose(handle);
    return base;
}

class LastReleaseOnANotificationTest : public ::testing::Test {
protected:
    LastReleaseOnANotificationTest()
    {
        for (const RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        m_image.InstallOn(m_frame.Device());
    }

    // Whether the DTM library goes within 30 s.
    bool LibraryUnloads() { return WaitUntilDtmUnloads(m_frame, std::chrono::seconds(30)); }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
};

TEST_F(LastReleaseOnANotificationTest, TheDtmEndsOnAThreadOfItsOwnThatKeepsItsLibraryLoaded)
{
    ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_frame.Environment(&result), S_OK);
    ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
    ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
    void* library = LibraryBase(m_frame.Installation().InstalledDtm().string());
    ASSERT_NE(library, nullptr);

    // The frame lets go of the DTM on its own thread while the control is notified. The control lives
    // in the multithreaded apartment, where the notifications reach it on the notifying thread.
    CComPtr<ReleasingControl> control(new ReleasingControl([&] { m_frame.ReleaseDtm(); }));
    CComPtr<IDtm> dtm;
    ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* frameDtm) {
        dtm = frameDtm;
        return S_OK;
    }),
              S_OK);
    std::promise<void> testEnds;
    std::promise<HRESULT> initialised;
    std::thread controlThread([&, ends = testEnds.get_future()] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        VARIANT_BOOL registered = VARIANT_FALSE;
        HRESULT hr = control->Init(_bstr_t(L"releasing-1"), _bstr_t(L"<call/>"), dtm, &registered);
        dtm = nullptr;
        initialised.set_value(FAILED(hr) ? hr : registered == VARIANT_TRUE ? S_OK : S_FALSE);
        ends.wait();
        if (SUCCEEDED(com))
            CoUninitialize();
    });
    struct Join {
        std::promise<void>& ends;
        std::thread& thread;
        ~Join()
        {
            ends.set_value();
            thread.join();
        }
    } join{testEnds, controlThread};
    ASSERT_EQ(initialised.get_future().get(), S_OK);
    VARIANT_BOOL connected = VARIANT_FALSE;
    ASSERT_EQ(m_frame.SetCommunication(&connected), S_OK);
    ASSERT_EQ(connected, VARIANT_TRUE);
    // The device answers each transaction after 100 ms: an upload takes its time.
    m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::OtherThread, 100);
    Sleep(500);
    const std::size_t before = platform::ThreadsRunningIn(library);

    // The upload's acceptance notifies the controls, and the control lets go of the DTM meanwhile.
    // The release lets the accepted upload finish: the DTM's end waits for it on its own thread.
    control->m_armed = true;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_EQ(m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* online) {
        return online->UploadRequest(_bstr_t(L"up-1"), nullptr, &accepted);
    }),
              S_OK);
    ASSERT_EQ(accepted, VARIANT_TRUE);
    bool counted = false;
    for (int i = 0; i < 6000 && !counted; ++i) {
        if (!m_frame.Recorder().CallsOf(L"IDtmEvents::OnUploadFinished").empty())
            break;
        counted = control->m_releasingThread.load() != 0 && platform::ThreadsRunningIn(library) > before;
        Sleep(5);
    }

    EXPECT_TRUE(counted) << "while the DTM's end waits for the upload, its thread counts as running in the library";
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << "the accepted upload ends";
    EXPECT_FALSE(m_frame.HasDtm());
    const DWORD releasing = control->m_releasingThread.load();
    EXPECT_NE(releasing, 0u);
    EXPECT_NE(releasing, m_frame.Thread().ThreadId()) << "the notifying thread gave up the last reference";
    // The end has joined the notifying thread and the worker and left the library.
    EXPECT_TRUE(LibraryUnloads());
}

} // namespace
