// A DTM driven through the test frame: created by ProgID on the frame thread, called there and
// from worker threads; its calls into the frame arrive on the frame thread; its library unloads
// once released. Controls of the frame register at a DTM and receive its notifications.
#include "tools/testframe/TestFrame.h"
#include "platform/com/Activation.h"
#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/tests/NotImplementedDtm.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "tools/testframe/LibraryUnload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace testframe;

namespace {

constexpr const wchar_t* kTestDtm = L"ZelkTest.TestDtm.1";

// Runs work on a thread of its own in the multithreaded apartment and waits for it.
void OnWorker(const std::function<void()>& work)
{
    // The lambda captures nothing, so it converts to the plain function pointer that
    // _beginthreadex takes, and the work travels through the void* argument. That argument points
    // at the caller's own function object, which stays alive because OnWorker does not return
    // before the thread has ended.
    auto run = [](void* argument) -> unsigned {
        // Interface pointers that the work obtains belong to this apartment and must be gone
        // before CoUninitialize. The lambdas passed here ensure that by holding them in local
        // CComPtrs.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        (*static_cast<const std::function<void()>*>(argument))();
        CoUninitialize();
        return 0;
    };
    HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, run, const_cast<std::function<void()>*>(&work), 0, nullptr));
    // A failed assertion leaves only this function, not the calling test. The work has then not
    // run, which the callers notice because their result variables start as failures.
    ASSERT_TRUE(thread);
    // This wait dispatches no window messages, so work must not depend on the calling thread
    // answering a COM call. The calls made by the workers here are answered by the frame's thread.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

InstallOptions WithTestDtm()
{
    InstallOptions options;
    options.dtmLibrary = ZELK_TESTDTM_LIBRARY;
    return options;
}

// The path comes from the frame's installation and not from ZELK_TESTDTM_LIBRARY, because the
// loaded-library checks ask about the file that the frame installed. It is widened from the narrow
// system form for IsLibraryLoaded.
std::wstring InstalledPath(CTestFrame& frame)
{
    return platform::FromSystemPath(frame.Installation().InstalledDtm().string());
}

} // namespace

TEST(TestFrame, DtmCreatedByProgIdAsksToSaveAndTheFrameSavesInsideTheRequest)
{
    CTestFrame frame(WithTestDtm());
    ASSERT_EQ(frame.CreateDtm(kTestDtm), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.Environment(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(L""), &result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // Lets the frame thread work off what is still queued, so that the records below are complete
    // when they are read.
    frame.Thread().Drain();

    // The save is recorded when it ends, inside the request, which is recorded when it ends.
    const std::vector<FrameCall> calls = frame.Recorder().Calls();
    // An ASSERT, since the lines below index the first two records. On failure the message prints
    // the recorded calls.
    ASSERT_EQ(calls.size(), 2u) << platform::ToSystemPath(frame.Recorder().Format());
    EXPECT_EQ(calls[0].Name(), L"Frame::Save");
    // The count of 1 was taken while the save ran, which shows that the save is nested in the
    // request and does not follow it.
    EXPECT_EQ(calls[0].arguments, std::vector<std::wstring>{L"save requests in progress: 1"});
    EXPECT_EQ(calls[0].result, S_OK);
    EXPECT_EQ(calls[1].Name(), L"IFdtContainer::SaveRequest");
    EXPECT_EQ(calls[1].arguments, std::vector<std::wstring>{L"DTM_1"});
    EXPECT_EQ(calls[1].result, S_OK);
    for (const FrameCall& call : calls)
        EXPECT_EQ(call.threadId, frame.Thread().ThreadId());

    // What the frame saved loads into a new DTM, which then saves the same.
    const std::string saved = frame.SavedBytes();
    // Empty bytes would make the round trip below prove nothing, because an empty save would then
    // equal an empty save.
    ASSERT_FALSE(saved.empty());
    frame.ReleaseDtm();
    ASSERT_EQ(frame.CreateDtm(kTestDtm), S_OK);
    ASSERT_EQ(frame.Load(), S_OK);
    ASSERT_EQ(frame.Environment(&result), S_OK);
    // S_FALSE is the answer of IsDirty for an object without unsaved changes, so loading alone
    // must not mark the DTM as changed.
    EXPECT_EQ(frame.CallDtm<IPersistStreamInit>([](IPersistStreamInit* p) { return p->IsDirty(); }), S_FALSE);
    // Emptied first, so that the comparison after the save can only succeed with bytes that this
    // save wrote.
    frame.SetSavedBytes({});
    ASSERT_EQ(frame.Save(), S_OK);
    EXPECT_EQ(frame.SavedBytes(), saved);

    // A refused save request leads to no save.
    frame.Recorder().Clear();
    frame.Container().SetSaveAnswer(SaveAnswer::Refuse);
    // The refusal reaches the DTM's caller through the out parameter, while the HRESULT stays
    // S_OK. That is why both are checked.
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(L""), &result); }), S_OK);
    frame.Thread().Drain();
    EXPECT_EQ(result, VARIANT_FALSE);
    // This holds only because the recorder was cleared above; the saves of the earlier steps would
    // otherwise be found here.
    EXPECT_TRUE(frame.Recorder().CallsOf(L"Frame::Save").empty());
}

TEST(TestFrame, CallsOfTheDtmsAndTheTestsWorkersReachTheFrameOnItsThread)
{
    CTestFrame frame(WithTestDtm());
    ASSERT_EQ(frame.CreateDtm(kTestDtm), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.Environment(&result), S_OK);

    // The DTM's own worker thread asks for the save (IDtm::Config of the test DTM).
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(L""), &result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);

    // A worker of the test calls the DTM through the global interface table.
    DWORD cookie = 0;
    // Registered through CallDtm, so that the table takes the pointer in the apartment where the
    // DTM is called. Only the cookie, a plain number, crosses to the worker, which exchanges it
    // for a pointer valid in its own apartment.
    ASSERT_EQ(frame.CallDtm<IDtm>(
                  [&](IDtm* dtm) { return GlobalTable()->RegisterInterfaceInGlobal(dtm, IID_IDtm, &cookie); }),
              S_OK);
    // Both results start as failures, so a worker that cannot get the interface from the table
    // fails the expectations below instead of passing unnoticed.
    HRESULT workerResult = E_FAIL;
    VARIANT_BOOL workerAnswer = VARIANT_FALSE;
    OnWorker([&] {
        CComPtr<IDtm> dtm;
        if (SUCCEEDED(GlobalTable()->GetInterfaceFromGlobal(cookie, IID_IDtm, reinterpret_cast<void**>(&dtm))))
            workerResult = dtm->InitNew(_bstr_t(L""), &workerAnswer);
    });
    EXPECT_EQ(workerResult, S_OK);
    EXPECT_EQ(workerAnswer, VARIANT_TRUE);
    // The table holds its own reference to the DTM until the cookie is revoked. Left registered,
    // the DTM would outlive the release by the frame.
    frame.Thread().Run([&] { return GlobalTable()->RevokeInterfaceFromGlobal(cookie); });
    frame.Thread().Drain();

    const std::vector<FrameCall> requests = frame.Recorder().CallsOf(L"IFdtContainer::SaveRequest");
    // One request comes from Config, made by the DTM's own worker, and one from the InitNew that
    // the test's worker called. Each leads to one save, hence the same count further down.
    ASSERT_EQ(requests.size(), 2u);
    for (const FrameCall& call : requests)
        EXPECT_EQ(call.threadId, frame.Thread().ThreadId());
    EXPECT_EQ(frame.Recorder().CallsOf(L"Frame::Save").size(), 2u);
}

TEST(TestFrame, DtmLibraryUnloadsOnlyOnceReleasedAlsoAfterItsReleaseThread)
{
    // Each pass builds a frame and a DTM of its own, so the pass with the release thread does not
    // inherit a loaded library or records from the plain one.
    for (const bool releaseThread : {false, true}) {
        SCOPED_TRACE(releaseThread ? "with release thread" : "plain release");
        CTestFrame frame(WithTestDtm());
        ASSERT_EQ(frame.CreateDtm(kTestDtm), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame.Environment(&result), S_OK);
        if (releaseThread) {
            ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&result); }), S_OK);
            // The notification may come after PrepareToRelease has returned, so the test waits for
            // its record. Only then is taking the first element of the list below valid.
            ASSERT_TRUE(frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease"));
            EXPECT_EQ(frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease")[0].threadId,
                      frame.Thread().ThreadId());
        }
        // Asks COM to unload the libraries that no longer have objects in use. With the DTM still
        // held the library has to survive this, which is the "only once released" half of the
        // test.
        frame.Thread().Run([] {
            CoFreeUnusedLibraries();
            return S_OK;
        });
        EXPECT_TRUE(platform::IsLibraryLoaded(InstalledPath(frame)));

        frame.ReleaseDtm();
        // The release thread may still be ending; the library goes once it has.
        EXPECT_TRUE(WaitUntilDtmUnloads(frame, std::chrono::seconds(5)));
    }
}

TEST(TestFrame, TheWaitForTheDtmLibrarysUnloadEndsAtItsLimitWhileTheDtmIsHeld)
{
    CTestFrame frame(WithTestDtm());
    ASSERT_EQ(frame.CreateDtm(kTestDtm), S_OK);
    int attempts = 0;
    // Taken before the wait begins, and from the steady clock, so a change of the system time
    // cannot distort the measured span.
    const auto started = std::chrono::steady_clock::now();
    // The callback counts the attempts. More than one within the 200 ms shows that the wait polls,
    // and does not look once and then sleep until its limit.
    EXPECT_FALSE(WaitUntilDtmUnloads(frame, std::chrono::milliseconds(200), [&] { ++attempts; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_GT(attempts, 1) << "it tries again until the limit";
    EXPECT_TRUE(platform::IsLibraryLoaded(InstalledPath(frame)));
    frame.ReleaseDtm();
    // The wait that ran out must leave nothing behind that holds the library: after the release a
    // second wait succeeds.
    EXPECT_TRUE(WaitUntilDtmUnloads(frame, std::chrono::seconds(5)));
}

namespace {

// A DTM of the test that offers its base services to controls and keeps each registered control
// in the global interface table, as a DTM's UI manager does.
class CServicesDtm : public NotImplementedDtm<platform::ComObject<IDtm, IDTMBaseServices, IDtmActiveXInformation>> {
public:
    // The recorder is kept by reference and must outlive the DTM. In the test below it belongs to
    // the frame, which is declared before the DTM pointer.
    explicit CServicesDtm(CCallRecorder& recorder) : m_recorder(recorder) {}
    ~CServicesDtm() override
    {
        // Zero stands for no registration. A cookie is revoked here because the table would
        // otherwise go on holding its reference to the control.
        if (m_control)
            GlobalTable()->RevokeInterfaceFromGlobal(m_control);
    }
    DWORD ControlCookie() const { return m_control; }

    HRESULT GetActiveXGuid(BSTR, BSTR*) override { return E_NOTIMPL; }
    // Names a control only for "<online/>". Any other function gets an allocated empty string with
    // S_OK, so "no name" is a normal answer and not an error. The caller owns the returned string.
    HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) override
    {
        *progId = SysAllocString(ArgumentText(functionCall) == L"<online/>" ? L"ZelkTest.Online.UICtrl" : L"");
        return S_OK;
    }

    HRESULT CloseRequest(BSTR) override { return E_NOTIMPL; }
    HRESULT GetLanguageText(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT LockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetVersionInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDTMInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetItem(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetItem(BSTR, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control, VARIANT_BOOL lock,
                                   VARIANT_BOOL* result) override
    {
        // The first two fields form the name under which the test finds the record,
        // "DTM::RegisterActiveXControl". The thread id is taken inside the call and so tells where
        // the call arrived.
        m_recorder.Record(FrameCall{L"DTM",
                                    L"RegisterActiveXControl",
                                    {ArgumentText(progId), ArgumentText(invokeId), ArgumentText(lock)},
                                    S_OK,
                                    GetCurrentThreadId()});
        *result = SUCCEEDED(GlobalTable()->RegisterInterfaceInGlobal(control, IID_IDtmActiveXControl, &m_control))
                      ? VARIANT_TRUE
                      : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL registration, VARIANT_BOOL* result) override
    {
        m_recorder.Record(FrameCall{L"DTM",
                                    L"UnregisterActiveXControl",
                                    {ArgumentText(invokeId), ArgumentText(registration)},
                                    S_OK,
                                    GetCurrentThreadId()});
        *result = VARIANT_TRUE;
        return S_OK;
    }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // IDispatch is a base of IDtm, so the IDtm pointer can serve for it. The explicit cast
        // matters because the result is a void*: it fixes which base's address is handed out.
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDtm*>(this) : nullptr;
    }

private:
    CCallRecorder& m_recorder;
    DWORD m_control = 0;
};

} // namespace

TEST(TestFrame, FakeControlRegistersAtTheDtmAndReceivesItsNotificationsOnTheFrameThread)
{
    // No DTM library is installed here. The DTM is an object of this test that the frame adopts,
    // so its calls and its cookie can be inspected directly.
    CTestFrame frame(InstallOptions{});
    CComPtr<CServicesDtm> dtm = new CServicesDtm(frame.Recorder());
    ASSERT_EQ(frame.AdoptDtm(static_cast<IDtm*>(dtm)), S_OK);

    CComPtr<CFakeControl> control;
    VARIANT_BOOL registered = VARIANT_FALSE;
    // The address of the raw member is passed because the overloaded & of CComPtr is bypassed that
    // way. The pointer must therefore be empty at this point, or its reference would be lost.
    ASSERT_EQ(frame.OpenControl(L"ZelkTest.Control.1", L"<call/>", &control.p, &registered), S_OK);
    EXPECT_EQ(registered, VARIANT_TRUE);
    ASSERT_FALSE(control->InvokeId().empty());
    const std::vector<FrameCall> registrations = frame.Recorder().CallsOf(L"DTM::RegisterActiveXControl");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].arguments,
              (std::vector<std::wstring>{L"ZelkTest.Control.1", control->InvokeId(), L"true"}));
    EXPECT_EQ(registrations[0].threadId, frame.Thread().ThreadId());

    // The DTM's notification thread reaches the control through the global interface table.
    const DWORD cookie = dtm->ControlCookie();
    // Stays E_FAIL when the worker cannot get the control from the table or the control does not
    // offer IUpdateUI.
    HRESULT notified = E_FAIL;
    OnWorker([&] {
        CComPtr<IDtmActiveXControl> registeredControl;
        if (FAILED(GlobalTable()->GetInterfaceFromGlobal(cookie, IID_IDtmActiveXControl,
                                                         reinterpret_cast<void**>(&registeredControl))))
            return;
        CComQIPtr<IUpdateUI> update(registeredControl.p);
        if (update)
            notified = update->UpdateUI(1, _variant_t(L"<DTMInfo state='Online' />"));
    });
    EXPECT_EQ(notified, S_OK);
    // No drain is needed before reading: the COM call returns to the worker only after the control
    // has handled it, and OnWorker has waited for the worker.
    const std::vector<FrameCall> updates = frame.Recorder().CallsOf(L"IUpdateUI::UpdateUI");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].arguments, (std::vector<std::wstring>{L"1", L"<DTMInfo state='Online' />"}));
    EXPECT_EQ(updates[0].threadId, frame.Thread().ThreadId());

    // Kept in a local, as the checks after the close still compare against it.
    const std::wstring invokeId = control->InvokeId();
    ASSERT_EQ(frame.CloseControl(invokeId), S_OK);
    const std::vector<FrameCall> unregistrations = frame.Recorder().CallsOf(L"DTM::UnregisterActiveXControl");
    ASSERT_EQ(unregistrations.size(), 1u);
    EXPECT_EQ(unregistrations[0].arguments, (std::vector<std::wstring>{invokeId, L"true"}));
    // The test's own reference keeps the control alive after the frame has dropped it, so it can
    // still be asked.
    EXPECT_FALSE(control->IsRegistered());
    EXPECT_TRUE(frame.Controls().empty());

    // A DTM's open request makes the frame open a control from its message loop.
    // The control gets the ProgID that the DTM names for the function, or the frame's own name.
    for (const wchar_t* call : {L"<online/>", L"<other/>"}) {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        frame.Thread().Run(
            [&] { return frame.Container().OpenActiveXControlRequest(_bstr_t(L"DTM_1"), _bstr_t(call), &accepted); });
        // The opening happens from the message loop after the request has returned, so the
        // controls may be counted only after this drain.
        frame.Thread().Drain();
        EXPECT_EQ(accepted, VARIANT_TRUE);
    }
    EXPECT_EQ(frame.Controls().size(), 2u);
    const std::vector<FrameCall> opened = frame.Recorder().CallsOf(L"DTM::RegisterActiveXControl");
    // The first registration is that of the control opened directly above; the two requests add
    // the second and third, in the order of the loop. "<other/>" gets an empty name from the DTM
    // and therefore the frame's own ProgID.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1].arguments[0], L"ZelkTest.Online.UICtrl");
    EXPECT_EQ(opened[2].arguments[0], CTestFrame::kFakeControlProgId);

    // The test's reference is given up on the frame thread, where the DTM was used, and while the
    // frame with its recorder still exists.
    frame.Thread().Run([&] {
        dtm = nullptr;
        return S_OK;
    });
}
