// The test DTM driven from a frame thread (a single-threaded apartment) and from worker threads:
// its calls into the container arrive on the frame thread through the proxies, and a library that
// unloads itself from its release thread is unloaded only once that thread has ended.
#include "platform/com/Activation.h"
#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/FdtInterfaces.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "tools/testdtm/TestLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

// Stands in for the frame's container and notes the thread on which SaveRequest and
// OnPreparedToRelease run. That thread id is how the tests see whether a call went through a proxy
// to the frame thread or ran directly on the worker.
class CRecordingContainer : public platform::ComObject<IFdtContainer, IDtmEvents> {
public:
    HRESULT SaveRequest(BSTR, VARIANT_BOOL* accepted) override
    {
        saveThread = GetCurrentThreadId();
        ++saves;
        *accepted = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT GetXMLSchemaPath(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT LockDataSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT UnlockDataSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
    HRESULT OnErrorMessage(BSTR, BSTR) override { return S_OK; }
    HRESULT OnProgress(BSTR, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
    HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
    HRESULT OnChannelFunctionChanged(BSTR, BSTR) override { return S_OK; }
    HRESULT OnPrint(BSTR, BSTR) override { return S_OK; }
    HRESULT OnNavigation(BSTR, BSTR) override { return S_OK; }
    HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnPreparedToRelease(BSTR tag) override
    {
        releasedTag = tag ? tag : L"";
        // Stored after the tag, so a thread id other than 0 means the tag has been written.
        releaseThread = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }
    HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnScanResponse(BSTR, BSTR) override { return S_OK; }

    std::atomic<DWORD> saveThread{0};
    std::atomic<int> saves{0};
    std::wstring releasedTag;
    std::atomic<DWORD> releaseThread{0};

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // IDispatch is answered through the IFdtContainer branch, so repeated queries give one
        // pointer.
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IFdtContainer*>(this) : nullptr;
    }
};

// Loads the library for one call and drops it again, so registering leaves no reference that would
// upset the unload checks.
HRESULT CallEntry(const char* library, const char* entry)
{
    HMODULE module = LoadLibraryW(platform::FromSystemPath(library).c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto function = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, entry));
    const HRESULT hr = function ? function() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}

bool Mapped(const char* path)
{
    // RTLD_NOLOAD never loads the library, and dlclose gives back the reference that a hit adds.
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Serves the frame thread's queue until done answers true or two seconds have passed.
template <class F> bool PumpUntil(F done)
{
    // 400 rounds of 5 ms make the two seconds; time spent in dispatched calls comes on top.
    for (int i = 0; i < 400 && !done(); ++i) {
        MSG msg;
        // Calls from other apartments arrive as messages, so they run inside DispatchMessageW on
        // this thread. Without this loop the calling threads would stay blocked.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more, so a condition that came true in the last round still counts.
    return done();
}

// The test's own thread plays the frame thread: it enters a single-threaded apartment, creates the
// DTM and the container there and passes the container to Environment.
class CrossApartmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("zelk-crossapartment-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        // Must precede the registration and the ProgID lookup, which both use this registry file.
        setenv(platform::kRegistryFileVariable, (m_folder / "registry").c_str(), 1);
        ASSERT_EQ(CoInitialize(nullptr), S_OK); // the frame thread
        ASSERT_EQ(CallEntry(ZELK_TESTDTM_LIBRARY, "DllRegisterServer"), S_OK);
        m_container = new CRecordingContainer;
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(kTestDtmProgId, &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDtm, reinterpret_cast<void**>(&m_dtm)),
                  S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        _bstr_t tag(L"Tag1");
        ASSERT_EQ(m_dtm->Environment(tag, m_container, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
    }
    void TearDown() override
    {
        // The DTM goes first: its destructor revokes the table entry that holds a reference on the
        // container. Only then can the library be unloaded and the apartment left.
        m_dtm = nullptr;
        m_container = nullptr;
        CoFreeUnusedLibraries();
        CoUninitialize();
        unsetenv(platform::kRegistryFileVariable);
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
    CComPtr<CRecordingContainer> m_container;
    CComPtr<IDtm> m_dtm;
};

TEST_F(CrossApartmentTest, CallsIntoTheContainerArriveOnTheFrameThread)
{
    const DWORD frame = GetCurrentThreadId();
    VARIANT_BOOL result = VARIANT_FALSE;
    _bstr_t text(L"");
    // The DTM's decoupled worker asks the container while the frame thread waits in the DTM,
    // serving its queue.
    ASSERT_EQ(m_dtm->Config(text, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(m_container->saves.load(), 1);
    // The request was made on a worker, yet it ran here: the proxy brought it over while Config
    // waited.
    EXPECT_EQ(m_container->saveThread.load(), frame);

    // A worker thread calls the DTM through the global interface table.
    CComPtr<IGlobalInterfaceTable> table;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&table)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(m_dtm, IID_IDtm, &cookie), S_OK);
    std::atomic<bool> done{false};
    // Plain variables suffice: the worker writes them and the test reads them only after join.
    HRESULT workerResult = E_FAIL;
    VARIANT_BOOL workerAnswer = VARIANT_FALSE;
    bool gotProxy = false;
    bool persistIsProxy = false;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The scope releases the proxies before CoUninitialize ends the worker's apartment.
            CComPtr<IDtm> dtm;
            if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, IID_IDtm, reinterpret_cast<void**>(&dtm)))) {
                // A pointer equal to the frame thread's would mean that the worker calls the
                // object directly, outside its apartment.
                gotProxy = dtm.p != m_dtm.p;
                // Every interface of the object answers, and one identity stands for all.
                CComPtr<IDispatch> dispatch;
                CComPtr<IUnknown> a, b;
                dtm->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
                dtm->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
                if (dispatch)
                    dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
                // COM identifies an object by its IUnknown pointer. Here it is reached once from
                // IDtm and once by way of IDispatch, and both must be the same; the test for null
                // keeps two failed queries from passing as equal.
                persistIsProxy = a && a.p == b.p;
                _bstr_t type(L"");
                // The proxy runs InitNew on the frame thread, where the DTM calls the container
                // directly; this is the second save.
                workerResult = dtm->InitNew(type, &workerAnswer);
            }
        }
        CoUninitialize();
        done = true;
    });
    // Pumping has to come before join: the worker's InitNew needs the frame thread, and a frame
    // thread blocked in join would never serve it.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    // The entry holds a reference on the DTM, so the library could not be unloaded below while it
    // remained.
    table->RevokeInterfaceFromGlobal(cookie);
    EXPECT_TRUE(gotProxy);
    EXPECT_TRUE(persistIsProxy);
    EXPECT_EQ(workerResult, S_OK);
    EXPECT_EQ(workerAnswer, VARIANT_TRUE);
    EXPECT_EQ(m_container->saves.load(), 2);
    EXPECT_EQ(m_container->saveThread.load(), frame);

    // Released, and with its decoupled thread ended, the library goes (and frees what its
    // framework made).
    m_dtm = nullptr;
    // Tried again in each round, because the decoupled thread may still be ending after Config has
    // returned.
    EXPECT_TRUE(PumpUntil([] {
        CoFreeUnusedLibraries();
        return !Mapped(ZELK_TESTDTM_LIBRARY);
    }));
}

TEST_F(CrossApartmentTest, ALibraryThatUnloadsItselfFromItsReleaseThreadGoesOnlyAfterTheThread)
{
    const DWORD frame = GetCurrentThreadId();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_dtm->PrepareToRelease(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    // The release thread does not need the object any more: it has its own cookie, a copy of the
    // tag and a reference on the library.
    m_dtm = nullptr;
    // The release thread waits for the frame thread to take its event: the library stays.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Mapped(ZELK_TESTDTM_LIBRARY));
    void* module = nullptr;
    {
        // Takes the base address of the mapped library from one of its exported functions. The
        // extra reference from dlopen is given back at once, so it does not keep the library
        // loaded.
        Dl_info info{};
        void* handle = dlopen(ZELK_TESTDTM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_TRUE(handle);
        ASSERT_NE(dladdr(dlsym(handle, "DllGetClassObject"), &info), 0);
        module = info.dli_fbase;
        dlclose(handle);
    }
    // One thread, the release thread, is still running code of the library, though the DTM itself
    // has been released.
    EXPECT_EQ(platform::ThreadsRunningIn(module), 1u);
    // Pumping delivers OnPreparedToRelease to the container, which lets the blocked thread go on,
    // drop its library reference and end.
    EXPECT_TRUE(PumpUntil([&] { return platform::ThreadsRunningIn(module) == 0; }));
    EXPECT_EQ(m_container->releaseThread.load(), frame);
    EXPECT_EQ(m_container->releasedTag, L"Tag1");
    // The thread gave back only its own reference; COM's is dropped here, and then nothing maps
    // the library.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Mapped(ZELK_TESTDTM_LIBRARY));
}

TEST(CoWait, AQuitMessageTakenDuringAWaitIsPostedAgain)
{
    // Runs on a thread of its own, so the quit message and the apartment do not reach other tests.
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        PostQuitMessage(7);
        DWORD index = 0;
        // The event is never set, so the wait ends after its 20 ms with RPC_S_CALLPENDING. While
        // waiting it serves the queue and may take the quit message posted above.
        EXPECT_EQ(CoWaitForMultipleHandles(0, 20, 1, &event, &index), RPC_S_CALLPENDING);
        MSG msg;
        EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE); // the loop still ends
        EXPECT_EQ(msg.message, WM_QUIT);
        // The exit code given to PostQuitMessage has to survive the second posting.
        EXPECT_EQ(msg.wParam, 7u);
        CloseHandle(event);
        CoUninitialize();
    }).join();
}

} // namespace
