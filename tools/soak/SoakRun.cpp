/*
 * Runs rounds of DTMs side by side. RunSoak builds one CWalker per instance, gives each a
 * std::thread of its own, and the walkers send their calls to the frame threads, which several of
 * them may share. A walker opens its DTM, follows one of four walks and releases it, while a
 * second thread may call the same DTM through the global interface table. CWatchdog and CFailures
 * are shared by reference, so they must outlive the walkers; both lock internally. A round's
 * threads are joined before its walkers are destroyed, and the library's unload is awaited after
 * the last round, while the frame threads still exist.
 */
#include "tools/soak/SoakRun.h"

#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/Activation.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Stream.h"
#include "platform/com/Variant.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Threads.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/FunctionDocuments.h"
#include "tools/testframe/HartDocuments.h"
#include "tools/testframe/LibraryUnload.h"
#include "tools/testframe/MainJob.h"
#include "tools/testframe/TestFrame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

namespace soak {

namespace {

using namespace testframe;
using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";
// Goes into the second thread's GetFunctions call; Config gets the maintenance document above.
constexpr const wchar_t* kEngineering =
    L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='engineering'/>";
constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
// The online parameterization function and the operation that reverts a control's edits.
constexpr int kOnlineFunction = 3;
constexpr LONG kOnlineUIKind = 0;
constexpr LONG kRevertEdits = 3;

std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text);
}

// Ends the process when a call or a wait that it watches takes longer than the limit: a frame's
// thread that hangs cannot be released by anything, and the run must not hang with it.
class CWatchdog {
public:
    explicit CWatchdog(DWORD limitMs) : m_limit(std::chrono::milliseconds(limitMs)), m_thread([this] { Watch(); }) {}
    ~CWatchdog()
    {
        {
            // The flag is set under the lock, so Watch either sees it at its loop test or is
            // already waiting and gets the notification. The join must end before the mutex and
            // the map are destroyed, because Watch uses both.
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

    // The longest watched step so far and its time.
    std::pair<std::string, long long> Longest()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Covers ended steps; one still in flight is not included until its Scope is destroyed.
        return {m_longest, m_longestMs};
    }

    // Watches what runs between its construction and its end.
    class Scope {
    public:
        // Begin stamps the start time here, so a Scope has to be built before the call it times
        // and must not outlive the watchdog.
        Scope(CWatchdog& dog, std::string what) : m_dog(dog), m_id(dog.Begin(std::move(what))) {}
        ~Scope() { m_dog.End(m_id); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CWatchdog& m_dog;
        std::uint64_t m_id;
    };

private:
    std::uint64_t Begin(std::string what)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The id, not the text, identifies a step, so two steps with the same label can be in
        // flight at once. The start time is taken under the same lock, so a higher id never has an
        // earlier start.
        const std::uint64_t id = ++m_next;
        m_running.emplace(id, std::make_pair(std::move(what), Clock::now()));
        return id;
    }
    void End(std::uint64_t id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_running.find(id);
        if (found == m_running.end())
            return;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - found->second.second).count();
        // Strictly longer, so the first of several equally long steps keeps its place, and a step
        // that rounds down to 0 ms is not recorded at all. After steps of 40, 900 and 900 ms the
        // result names the second one.
        if (took > m_longestMs) {
            m_longestMs = took;
            m_longest = found->second.first;
        }
        m_running.erase(found);
    }
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            // Begin does not notify; running steps are looked at about every 200 ms instead. With
            // a limit of 60000 ms a hang is therefore reported roughly between 60000 and 60200 ms
            // after it began. The wait gives up the lock, so Begin and End can proceed meanwhile.
            m_changed.wait_for(lock, std::chrono::milliseconds(200));
            const Clock::time_point now = Clock::now();
            for (const auto& [id, entry] : m_running) {
                if (now - entry.second < m_limit)
                    continue;
                std::fprintf(stderr, "soak: %s has not come back after %lld ms; in flight:\n", entry.first.c_str(),
                             static_cast<long long>(m_limit.count()));
                // Lists the other steps as well, since the overdue one may be waiting for a frame
                // thread that another DTM's call is holding.
                for (const auto& [other, running] : m_running)
                    std::fprintf(
                        stderr, "  %s (%lld ms)\n", running.first.c_str(),
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(now - running.second).count()));
                std::fflush(stderr);
                // _Exit runs no destructors and no atexit handlers; an ordinary end could wait for
                // the very thread that hangs. It need not flush streams either, hence the fflush
                // before it.
                std::_Exit(3);
            }
        }
    }

    const std::chrono::milliseconds m_limit;
    // Guards the stop flag, the id counter, the map and the longest step. m_limit is const and
    // needs no lock.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stop = false;
    std::uint64_t m_next = 0;
    // Ordered by id and therefore by start, so the report lists the oldest step first.
    std::map<std::uint64_t, std::pair<std::string, Clock::time_point>> m_running;
    std::string m_longest;
    long long m_longestMs = 0;
    // Declared last on purpose: members are initialised in declaration order, and Watch starts
    // using the others as soon as this thread exists.
    std::thread m_thread;
};

// Collects failure lines from the walkers' threads, their second threads and RunSoak. Writing the
// log under the same lock as the list keeps both in the same order.
class CFailures {
public:
    explicit CFailures(std::FILE* log) : m_log(log) {}
    void Add(std::string failure)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_log) {
            std::fprintf(m_log, "soak: %s\n", failure.c_str());
            std::fflush(m_log);
        }
        m_failures.push_back(std::move(failure));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Leaves an empty list behind, so a second call returns just what was added since the
        // first.
        return std::exchange(m_failures, {});
    }

private:
    std::FILE* m_log;
    std::mutex m_lock;
    std::vector<std::string> m_failures;
};

// The walks of the DTMs.
enum class Walk { Upload, ReleaseDuringUpload, ReleaseInsideProgress, DocumentsDuringUpload };

const char* WalkName(Walk walk)
{
    switch (walk) {
    case Walk::Upload:
        return "upload walk";
    case Walk::ReleaseDuringUpload:
        return "release during an upload";
    case Walk::ReleaseInsideProgress:
        return "release inside the progress";
    case Walk::DocumentsDuringUpload:
        return "documents during an upload";
    }
    return "";
}

// Instance i runs on frame thread i % threads; the walks go round on each thread.
Walk WalkOf(int instance, int threads)
{
    // The division keeps the walk independent of the thread number. With 2 threads, instances 0
    // and 1 give 0 (Upload), 2 and 3 give 1, 6 and 7 give 3, and 8 starts again at 0, so both
    // threads see the four walks in turn. The std::max keeps the divisor from being zero.
    return static_cast<Walk>((instance / std::max(1, threads)) % 4);
}

// One DTM of the run with its site in the frame and its own transmitter.
class CWalker {
public:
    CWalker(std::shared_ptr<CFrameInstallation> installation, std::shared_ptr<CFrameThread> thread, int frameThreads,
            int round, int instance, CWatchdog& dog, CFailures& failures)
        : m_instance(instance), m_walk(WalkOf(instance, frameThreads)), m_dog(dog), m_failures(failures),
          m_frame(std::move(installation), std::move(thread),
                  L"DTM_" + std::to_wstring(round) + L"_" + std::to_wstring(instance))
    {
        // The device must carry its image before Run makes the first call. The site's tag contains
        // round and instance, such as DTM_0_3, so no two sites of a run share one.
        m_image.InstallOn(m_frame.Device());
        // Connection and disconnection are answered at once; the device's replies come later from
        // the frame's message loop, so that every transaction passes through the frame's thread.
        m_frame.Communication().SetAnswerMode(RequestKind::Connect, AnswerMode::Inline);
        m_frame.Communication().SetAnswerMode(RequestKind::Disconnect, AnswerMode::Inline);
        m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::Later);
    }
    // The observer set in ReleaseInsideProgress captures this, so it must be gone before the
    // members it reads are destroyed.
    ~CWalker() { m_frame.Container().SetObserver(nullptr); }

    void Run()
    {
        // Open has already recorded the failed step. The walk is skipped, and what was created so
        // far is left to the destruction of m_frame.
        if (!Open())
            return;
        switch (m_walk) {
        case Walk::Upload:
            // The second thread starts after the upload has finished, and this is the walk that
            // also asks for the documentation. Save and Release run even if the upload was refused
            // or its end did not come.
            if (Upload(L"up-1") && Await(L"IDtmEvents::OnUploadFinished", 1))
                CallFromASecondThread(true);
            Save();
            Release();
            break;
        case Walk::ReleaseDuringUpload:
            // There is no Await here, so the release meets an upload still under way. A refusal is
            // recorded by Ask, and the release is tried all the same.
            Upload(L"up-1");
            Release();
            break;
        case Walk::ReleaseInsideProgress:
            ReleaseInsideProgress();
            break;
        case Walk::DocumentsDuringUpload:
            if (Upload(L"up-1")) {
                // Upload returns once the order is accepted, so the documents, the save and the
                // second thread's calls overlap with it. Its end is awaited last, before the
                // release.
                DocumentsAndSave();
                CallFromASecondThread(false);
                Await(L"IDtmEvents::OnUploadFinished", 1);
            }
            Release();
            break;
        }
    }

private:
    void Fail(const std::string& step, const std::string& what)
    {
        // Gives lines such as "DTM 5 (release during an upload), UploadRequest: ...". May be
        // called from the walker's thread and the second thread, as CFailures locks.
        m_failures.Add("DTM " + std::to_string(m_instance) + " (" + WalkName(m_walk) + "), " + step + ": " + what);
    }
    std::string Label(const std::string& step) const { return "DTM " + std::to_string(m_instance) + " " + step; }

    // A call on the frame's thread with the DTM's interface I, watched.
    template <class I> HRESULT Call(const std::string& step, const std::function<HRESULT(I*)>& call)
    {
        // The time runs until CallDtm returns, so waiting for a turn on a frame thread shared with
        // other DTMs counts towards the limit too.
        CWatchdog::Scope watched(m_dog, Label(step));
        return m_frame.CallDtm<I>(call);
    }
    // A call with a boolean answer that must be HRESULT S_OK with VARIANT_TRUE.
    template <class I> bool Ask(const std::string& step, const std::function<HRESULT(I*, VARIANT_BOOL*)>& call)
    {
        // Starts as false, so a call that returns S_OK without writing its answer counts as a
        // refusal.
        VARIANT_BOOL result = VARIANT_FALSE;
        const HRESULT hr = Call<I>(step, [&](I* dtm) { return call(dtm, &result); });
        // Stricter than FAILED: S_FALSE is a failure too, and so is any answer but VARIANT_TRUE,
        // which is -1. A DTM that declines politely shows as "answered 0 with 0".
        if (hr != S_OK || result != VARIANT_TRUE) {
            Fail(step, "answered " + std::to_string(static_cast<long>(hr)) + " with " + std::to_string(result));
            return false;
        }
        return true;
    }
    // The count is the total of such events for this site, not the number still to come; Release
    // therefore adds one to what it has already seen. The wait is 3,600,000 ms, so with the
    // default limit of 60000 ms the watchdog acts first.
    bool Await(const wchar_t* event, std::size_t count)
    {
        CWatchdog::Scope watched(m_dog, Label("waiting for " + Narrow(event)));
        // The watchdog ends a wait that hangs; this one waits a little less.
        if (m_frame.Recorder().WaitFor(event, count, 60 * 60 * 1000))
            return true;
        Fail(Narrow(event), "did not come");
        return false;
    }

    // Brings the DTM to the state the walks need, in a fixed order: creation, InitNew of the
    // stream interface, Environment, then the device type from the DTM's own information document,
    // and with it IDtm::InitNew, Config and SetCommunication. The first failure is recorded and
    // ends the sequence, since the later calls build on the earlier ones.
    bool Open()
    {
        {
            CWatchdog::Scope watched(m_dog, Label("CreateDtm"));
            const HRESULT hr = m_frame.CreateDtm(kDTMCoreIndependentProgId);
            if (FAILED(hr)) {
                Fail("CreateDtm", std::to_string(static_cast<long>(hr)));
                return false;
            }
        }
        if (Call<IPersistStreamInit>("IPersistStreamInit::InitNew",
                                     [](IPersistStreamInit* persist) { return persist->InitNew(); }) != S_OK) {
            Fail("IPersistStreamInit::InitNew", "failed");
            return false;
        }
        if (!Ask<IDtm>("IDtm::Environment", [&](IDtm* dtm, VARIANT_BOOL* result) {
                return dtm->Environment(_bstr_t(m_frame.SystemTag().c_str()), &m_frame.Container(), result);
            }))
            return false;
        _bstr_t information;
        // The HRESULT is not looked at; a call that fails leaves the document empty, and the
        // missing device type is what gets recorded. The length test keeps wstr() from being used
        // on an empty string.
        Call<IDtmInformation>("IDtmInformation::GetInformation",
                              [&](IDtmInformation* dtm) { return dtm->GetInformation(information.GetAddress()); });
        m_deviceType = FirstDeviceType(information.length() ? information.wstr() : std::wstring());
        if (m_deviceType.empty()) {
            Fail("IDtmInformation::GetInformation", "no device type");
            return false;
        }
        // The && chain stops at the first refusal, so Config is not called on a DTM that refused
        // its device type.
        return Ask<IDtm>("IDtm::InitNew",
                         [&](IDtm* dtm, VARIANT_BOOL* result) {
                             return dtm->InitNew(_bstr_t(m_deviceType.c_str()), result);
                         }) &&
               Ask<IDtm>("IDtm::Config",
                         [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->Config(_bstr_t(kMaintenance), result); }) &&
               Ask<IDtm>("IDtm::SetCommunication", [&](IDtm* dtm, VARIANT_BOOL* result) {
                   return dtm->SetCommunication(&m_frame.Communication(), result);
               });
    }

    bool Upload(const wchar_t* invokeId)
    {
        // True means that the DTM accepted the order. The end of the upload is a separate event,
        // OnUploadFinished.
        return Ask<IDtmOnlineParameter>("UploadRequest", [&](IDtmOnlineParameter* dtm, VARIANT_BOOL* result) {
            return dtm->UploadRequest(_bstr_t(invokeId), nullptr, result);
        });
    }

    void Save()
    {
        CWatchdog::Scope watched(m_dog, Label("IPersistStreamInit::Save"));
        if (FAILED(m_frame.Save()))
            Fail("IPersistStreamInit::Save", "failed");
    }

    // The parameter document read and handed back, and a save, while the upload runs.
    void DocumentsAndSave()
    {
        _bstr_t document;
        // The results of reading and setting are dropped, so a refusal during the upload is no
        // failure of the run; what these calls test is that they come back. The save is the step
        // that can record one.
        Call<IDtmParameter>("IDtmParameter::GetParameters",
                            [&](IDtmParameter* dtm) { return dtm->GetParameters(nullptr, document.GetAddress()); });
        VARIANT_BOOL result = VARIANT_FALSE;
        Call<IDtmParameter>("IDtmParameter::SetParameters",
                            [&](IDtmParameter* dtm) { return dtm->SetParameters(nullptr, document, &result); });
        Save();
    }

    // The communication ends and the DTM goes, as a frame closes a project.
    void Release()
    {
        // Counted before the call, because the event may arrive while the call is still running.
        // Counting afterwards would include it and then wait for one more that never comes. With
        // none so far, the wait is for the first.
        const std::size_t communication =
            m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToReleaseCommunication").size();
        // ReleaseCommunication is asked for once the DTM has agreed and has reported itself ready.
        // If either fails, it is skipped, but the release of the DTM below still goes ahead.
        if (Ask<IDtm>("IDtm::PrepareToReleaseCommunication",
                      [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToReleaseCommunication(result); }) &&
            Await(L"IDtmEvents::OnPreparedToReleaseCommunication", communication + 1))
            Ask<IDtm>("IDtm::ReleaseCommunication",
                      [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->ReleaseCommunication(result); });
        const std::size_t released = m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").size();
        if (Ask<IDtm>("IDtm::PrepareToRelease",
                      [](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToRelease(result); }))
            Await(L"IDtmEvents::OnPreparedToRelease", released + 1);
        CWatchdog::Scope watched(m_dog, Label("the frame's release of the DTM"));
        // Runs whatever the steps before it answered, so a DTM that refuses to prepare is let go
        // as well.
        m_frame.ReleaseDtm();
    }

    // The frame ends the communication and the DTM inside the first progress event of an upload, on
    // the frame's thread, while the worker waits in that event.
    void ReleaseInsideProgress()
    {
        // The observer sees the upload's later progress events too, after this function has returned.
        m_frame.Container().SetObserver([this](const FrameCall& call) {
            // The order of the tests matters: exchange is reached by armed progress events alone,
            // so other events do not use up the one release. The first such event gets false and
            // goes on; later ones, including any delivered while the calls below run, get true and
            // return.
            if (call.Name() != L"IDtmEvents::OnProgress" || !m_armed.load() || m_released.exchange(true))
                return;
            VARIANT_BOOL done = VARIANT_FALSE;
            // These go straight to m_frame, without Ask or Await: the code already runs on the
            // frame's thread inside an event, and waiting there for further events would hold up
            // the thread that delivers them. The answers are not checked.
            m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToReleaseCommunication(&done); });
            m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->ReleaseCommunication(&done); });
            m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&done); });
            m_frame.ReleaseDtm();
        });
        // Armed before the order, since the first progress event may come before UploadRequest has
        // returned.
        m_armed = true;
        if (!Upload(L"up-1")) {
            m_frame.Container().SetObserver(nullptr);
            return;
        }
        {
            CWatchdog::Scope watched(m_dog, Label("the release inside the upload's progress"));
            // Both conditions are needed: m_released turns true when the release begins, HasDtm
            // turns false when it is through. The loop has no limit of its own; if no progress
            // event comes, the watchdog ends it.
            while (!m_released.load() || m_frame.HasDtm())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_frame.Container().SetObserver(nullptr);
        m_frame.Thread().Drain();
    }

    // Every interface of the DTM from a thread of its own, reached through the global interface
    // table, while the frame reads the parameter document on its own thread.
    void CallFromASecondThread(bool documentation)
    {
        std::map<std::string, IUnknown*> own;
        DWORD cookie = 0;
        // Done on the frame's thread, because an interface has to be registered from the apartment
        // it belongs to. The direct addresses are noted in the same call, for the comparison in
        // Through.
        Call<IUnknown>("the DTM's registration in the global interface table", [&](IUnknown* dtm) {
            Interfaces(dtm, own);
            for (auto& [name, pointer] : own)
                pointer->Release(); // only the addresses are compared
            CComQIPtr<IDtm> registered(dtm);
            return GlobalTable()->RegisterInterfaceInGlobal(registered, IID_IDtm, &cookie);
        });
        // The cookie decides, not the HRESULT of the call; zero means that nothing was registered
        // and nothing has to be revoked.
        if (!cookie) {
            Fail("the DTM's registration in the global interface table", "failed");
            return;
        }
        // Even instances use a single-threaded apartment, odd ones the multithreaded one. With one
        // frame thread the upload walk falls on 0, 4, 8 and the documents walk on 3, 7, 11, so
        // each has its own kind; with two frame threads (0 and 1, 6 and 7) each walk meets both.
        const DWORD apartment = m_instance % 2 ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
        std::atomic<bool> done{false};
        std::thread second([&] {
            CoInitializeEx(nullptr, apartment);
            // A function of its own, so that its interface pointers are released on return, before
            // CoUninitialize ends the apartment they belong to.
            SecondThread(cookie, own, documentation);
            CoUninitialize();
            done = true;
        });
        // A few reads of the document on the frame's thread while the second thread calls.
        for (int i = 0; i < 3 && !done.load(); ++i) {
            _bstr_t document;
            Call<IDtmParameter>("IDtmParameter::GetParameters beside the second thread",
                                [&](IDtmParameter* dtm) { return dtm->GetParameters(nullptr, document.GetAddress()); });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The thread uses this function's locals by reference and needs the cookie, so it must end
        // before either goes. The join blocks the walker's thread, not the frame's, which stays
        // free to serve the second thread's calls.
        second.join();
        // The table holds a reference to the DTM; left registered, it would keep the DTM alive
        // past its release and the library loaded.
        Call<IUnknown>("the revocation in the global interface table",
                       [&](IUnknown*) { return GlobalTable()->RevokeInterfaceFromGlobal(cookie); });
    }

    // The DTM's interfaces by name; each pointer holds a reference.
    static void Interfaces(IUnknown* dtm, std::map<std::string, IUnknown*>& found)
    {
        // The names are keys: Through looks them up with the text its caller passes, and a name
        // that differs from this table would skip the address comparison without notice.
        const std::pair<const char*, IID> interfaces[] = {
            {"IDTMCore", IID_IDTMCore},
            {"IDtm", IID_IDtm},
            {"IDtmActiveXInformation", IID_IDtmActiveXInformation},
            {"IDTMBaseServices", IID_IDTMBaseServices},
            {"IDtmInformation", IID_IDtmInformation},
            {"IDtmParameter", IID_IDtmParameter},
            {"IFdtEvents", IID_IFdtEvents},
            {"IPersistStreamInit", IID_IPersistStreamInit},
            {"IDtmChannel", IID_IDtmChannel},
            {"IDtmOnlineParameter", IID_IDtmOnlineParameter},
            {"IDtmDocumentation", IID_IDtmDocumentation},
            {"IFdtCommunicationEvents", IID_IFdtCommunicationEvents},
            {"IZelkParameterAccess", IID_IZelkParameterAccess},
            {"IZelkUserInteraction", IID_IZelkUserInteraction},
            {"IZelkMethodInteraction", IID_IZelkMethodInteraction},
            {"IDtmInformation2", IID_IDtmInformation2},
            {"IObserveUIAccess", IID_IObserveUIAccess},
        };
        for (const auto& [name, iid] : interfaces) {
            IUnknown* pointer = nullptr;
            if (SUCCEEDED(dtm->QueryInterface(iid, reinterpret_cast<void**>(&pointer))) && pointer)
                found[name] = pointer;
            else
                found[name] = nullptr;
        }
    }

    template <class I>
    CComPtr<I> Through(IUnknown* proxy, const char* name, const std::map<std::string, IUnknown*>& own)
    {
        CComPtr<I> through;
        if (FAILED(proxy->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&through))) || !through) {
            Fail(std::string("second thread: ") + name, "not offered");
            return nullptr;
        }
        const auto found = own.find(name);
        // Compares bare addresses, hence the cast through void*, and does not dereference the
        // noted one. For the same IID, an equal address means that the pointer bypassed
        // marshalling and calls would run on the wrong thread; a proxy has an address of its own.
        if (found != own.end() && static_cast<IUnknown*>(static_cast<void*>(through.p)) == found->second) {
            Fail(std::string("second thread: ") + name, "the DTM's own interface was handed to another thread");
            return nullptr;
        }
        return through;
    }

    // Goes through the interfaces one by one. A missing or unmarshalled interface is recorded, but
    // the HRESULTs of the calls are dropped: the aim is that each call returns while the DTM is
    // busy elsewhere.
    void SecondThread(DWORD cookie, const std::map<std::string, IUnknown*>& own, bool documentation)
    {
        CComPtr<IDtm> dtm;
        {
            CWatchdog::Scope watched(m_dog, Label("second thread: the DTM from the global interface table"));
            if (FAILED(GlobalTable()->GetInterfaceFromGlobal(cookie, IID_IDtm, reinterpret_cast<void**>(&dtm))) ||
                !dtm) {
                Fail("second thread", "no DTM from the global interface table");
                return;
            }
        }
        const _bstr_t tag(m_frame.SystemTag().c_str());
        const _bstr_t functionCall(FunctionCallDocument(kOnlineFunction).c_str());
        // Shared by the calls below as places for their answers; nothing reads what arrives there.
        _bstr_t text;
        VARIANT_BOOL flag = VARIANT_FALSE;
        // Each call watched on its own.
        auto call = [&](const char* what, const std::function<void()>& body) {
            CWatchdog::Scope watched(m_dog, Label(std::string("second thread: ") + what));
            body();
        };
        call("IDTMCore", [&] { Through<IDTMCore>(dtm, "IDTMCore", own); });
        call("IDtm::GetFunctions", [&] { dtm->GetFunctions(_bstr_t(kEngineering), text.GetAddress()); });
        if (auto information = Through<IDtmActiveXInformation>(dtm, "IDtmActiveXInformation", own))
            call("IDtmActiveXInformation::GetActiveXProgId",
                 [&] { information->GetActiveXProgId(functionCall, text.GetAddress()); });
        if (auto services = Through<IDTMBaseServices>(dtm, "IDTMBaseServices", own))
            call("IDTMBaseServices", [&] {
                // The three calls share one watch, so their times add up against the limit.
                services->GetLanguageText(_bstr_t(L"UPLOAD_SERVICE_PROGRESS"), text.GetAddress());
                services->GetDTMInfo(text.GetAddress());
                services->GetVersionInfo(text.GetAddress());
            });
        if (auto information = Through<IDtmInformation>(dtm, "IDtmInformation", own))
            call("IDtmInformation::GetInformation", [&] { information->GetInformation(text.GetAddress()); });
        if (auto information = Through<IDtmInformation2>(dtm, "IDtmInformation2", own))
            call("IDtmInformation2::GetDeviceIdentificationInformation", [&] {
                information->GetDeviceIdentificationInformation(_bstr_t(m_deviceType.c_str()), _bstr_t(kHartProtocolId),
                                                                text.GetAddress());
            });
        if (auto parameters = Through<IDtmParameter>(dtm, "IDtmParameter", own))
            call("IDtmParameter::GetParameters", [&] {
                // Overlaps with the reads of the same document that CallFromASecondThread makes on
                // the frame's thread.
                for (int i = 0; i < 3; ++i)
                    parameters->GetParameters(nullptr, text.GetAddress());
            });
        if (auto events = Through<IFdtEvents>(dtm, "IFdtEvents", own))
            call("IFdtEvents::OnChildParameterChanged", [&] { events->OnChildParameterChanged(tag); });
        if (auto persist = Through<IPersistStreamInit>(dtm, "IPersistStreamInit", own))
            call("IPersistStreamInit", [&] {
                persist->IsDirty();
                ULARGE_INTEGER size{};
                persist->GetSizeMax(&size);
                CComPtr<IStream> stream;
                // TRUE lets the stream free its memory on its last release. Save gets FALSE for
                // clearing the dirty flag, so this copy does not make the DTM count as saved.
                if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
                    persist->Save(stream, FALSE);
            });
        if (auto channels = Through<IDtmChannel>(dtm, "IDtmChannel", own))
            call("IDtmChannel::GetChannels", [&] {
                CComPtr<IChannelCollection> collection;
                channels->GetChannels(&collection);
                CComPtr<IFdtChannel> channel;
                // The results of GetChannels and Item are tested through the pointers, so a DTM
                // without a channel just skips the path.
                if (collection && SUCCEEDED(collection->Item(_variant_t(L"0"), &channel)) && channel)
                    channel->GetChannelPath(text.GetAddress());
            });
        // The id differs from the "up-1" of the walks' uploads, so the call does not name an
        // upload that may be running.
        if (auto online = Through<IDtmOnlineParameter>(dtm, "IDtmOnlineParameter", own))
            call("IDtmOnlineParameter::CancelAction", [&] { online->CancelAction(_bstr_t(L"no-such-order"), &flag); });
        // Through runs in the initialiser, so the interface is checked in both walks; the flag
        // holds back just the printing call.
        if (auto printing = Through<IDtmDocumentation>(dtm, "IDtmDocumentation", own); printing && documentation)
            call("IDtmDocumentation::GetDocumentation",
                 [&] { printing->GetDocumentation(functionCall, text.GetAddress()); });
        if (auto events = Through<IFdtCommunicationEvents>(dtm, "IFdtCommunicationEvents", own))
            call("IFdtCommunicationEvents::OnAbort", [&] { events->OnAbort(_bstr_t(L"")); });
        if (auto access = Through<IZelkParameterAccess>(dtm, "IZelkParameterAccess", own))
            call("IZelkParameterAccess", [&] {
                access->GetLayoutDescription(_bstr_t(kOnlineControl), kOnlineUIKind, text.GetAddress());
                access->ParameterExists(kOnlineUIKind, 4, &flag);
                // The existence test and the edit session use the same UI kind as the layout
                // request, and the session call passes the operation that reverts edits.
                access->ManageEditSession(kOnlineUIKind, kRevertEdits, _bstr_t(L""), &flag);
            });
        if (auto user = Through<IZelkUserInteraction>(dtm, "IZelkUserInteraction", own))
            call("IZelkUserInteraction::AskUser", [&] {
                LONG answer = 0;
                user->AskUser(0, _bstr_t(L"soak"), _bstr_t(L"soak"), 0, 0, &answer);
            });
        if (auto methods = Through<IZelkMethodInteraction>(dtm, "IZelkMethodInteraction", own))
            call("IZelkMethodInteraction::AbortMethod", [&] { methods->AbortMethod(0, &flag); });
        if (auto observe = Through<IObserveUIAccess>(dtm, "IObserveUIAccess", own))
            call("IObserveUIAccess::GetPVChartParameters", [&] { observe->GetPVChartParameters(text.GetAddress()); });
    }

    int m_instance;
    Walk m_walk;
    CWatchdog& m_dog;
    CFailures& m_failures;
    // The frame's release inside the progress event: armed once the upload is ordered; kept while
    // the frame's site exists, whose observer reads them.
    std::atomic<bool> m_armed{false};
    // Set as the release begins, not when it is complete.
    std::atomic<bool> m_released{false};
    // Declared before m_frame and so destroyed after it; the frame's device may use the image
    // until its own end.
    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame;
    // Written in Open before the second thread is started, which then reads it without a lock.
    std::wstring m_deviceType;
};

} // namespace

SoakReport RunSoak(const SoakOptions& options)
{
    SoakReport report;
    CFailures failures(options.log);
    auto installation = std::make_shared<CFrameInstallation>(CFrameInstallation::RealDtm());
    // Noted now, because the wait for the unload at the end has to know which file to look for.
    const std::wstring library = platform::FromSystemPath(installation->InstalledDtm().string());
    std::vector<std::shared_ptr<CFrameThread>> threads;
    // At least one thread, so that i % threads.size() and threads.front() are valid for any option
    // value.
    for (int i = 0; i < std::max(1, options.frameThreads); ++i)
        threads.push_back(std::make_shared<CFrameThread>());
    {
        // Lives in a block of its own: it outlasts the walkers that refer to it, and its thread
        // has ended before the frame threads are given up.
        CWatchdog dog(options.limitMs);
        for (int round = 0; round < options.rounds; ++round) {
            std::vector<std::unique_ptr<CWalker>> walkers;
            // All sites of the round are built before the first walker runs. With 5 instances on 2
            // threads, 0, 2 and 4 go to the first and 1 and 3 to the second; WalkOf gets the same
            // thread count, so its grouping matches.
            for (int i = 0; i < options.instances; ++i)
                walkers.push_back(std::make_unique<CWalker>(installation, threads[i % threads.size()],
                                                            static_cast<int>(threads.size()), round, i, dog, failures));
            std::vector<std::thread> running;
            // The lambda holds a reference to the vector's element, so walkers must not change
            // before the joins below.
            for (auto& walker : walkers)
                running.emplace_back([&walker] { walker->Run(); });
            for (std::thread& thread : running)
                thread.join();
            {
                CWatchdog::Scope watched(dog, "the end of the frame's sites of round " + std::to_string(round));
                // Destroys the sites after their threads have ended, and under watch, since
                // letting go of a DTM can hang like any other step.
                walkers.clear();
            }
            // Counts walks begun, whether or not they failed: 50 instances in 2 rounds give 100.
            report.walks += options.instances;
            if (options.log) {
                std::fprintf(options.log, "soak: round %d of %d: %d DTMs on %zu frame threads\n", round + 1,
                             options.rounds, options.instances, threads.size());
                std::fflush(options.log);
            }
        }
        {
            CWatchdog::Scope watched(dog, "the unload of the DTM library");
            const CFrameThread& thread = *threads.front();
            // Half the limit, so that a library that stays loaded becomes a recorded failure
            // instead of a watchdog exit: with 60000 ms the wait gives up after 30000.
            report.libraryUnloaded = WaitUntilUnloaded(thread, library, std::chrono::milliseconds(options.limitMs / 2),
                                                       [&thread] { thread.Drain(); });
        }
        std::tie(report.longestStep, report.longestStepMs) = dog.Longest();
    }
    // Added before Take, so that the missing unload appears among the report's failures too.
    if (!report.libraryUnloaded)
        failures.Add("the DTM library did not unload");
    threads.clear();
    report.failures = failures.Take();
    return report;
}

} // namespace soak
