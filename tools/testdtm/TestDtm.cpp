/*
 * Reaches one container from three threads: the caller's, a framework worker's and a release
 * thread's. Environment must succeed first, because it stores the tag and the table cookie from
 * which the other calls get the container again. InitNew with a device type asks on the calling
 * thread, Config hands the question to a worker and waits for it, and PrepareToRelease starts a
 * thread that can outlive the object. Accepted saves raise m_saved and set m_dirty, which the
 * stream methods write, restore and reset.
 */
#include "tools/testdtm/TestDtm.h"

#include "dtmframework/foundation/IdGenerator.h"
#include "dtmframework/foundation/InvokeDecoupler.h"
#include "platform/com/Apartment.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

#include <cstring>
#include <memory>

namespace {

// The HRESULT is dropped, so a failed creation shows as an empty pointer.
CComPtr<IGlobalInterfaceTable> Table()
{
    CComPtr<IGlobalInterfaceTable> table;
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     reinterpret_cast<void**>(&table));
    return table;
}

// Cookie 0 stands for no container. That, a missing table and a failed lookup all end in an empty
// pointer, so callers test the pointer and not an error code. In an apartment other than the
// registering one the pointer is a proxy.
CComPtr<IFdtContainer> ContainerOf(DWORD cookie)
{
    CComPtr<IFdtContainer> container;
    CComPtr<IGlobalInterfaceTable> table = Table();
    if (table && cookie)
        table->GetInterfaceFromGlobal(cookie, IID_IFdtContainer, reinterpret_cast<void**>(&container));
    return container;
}

// Asks the container for a save from a decoupled thread of the framework.
struct SaveState {
    DWORD cookie = 0;
    std::wstring systemTag;
    VARIANT_BOOL accepted = VARIANT_FALSE;
    // Stays E_FAIL when the worker finds no container, and Config then returns it.
    HRESULT result = E_FAIL;
    // Manual reset: the event stays set if the worker finishes before Config starts to wait.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~SaveState() { CloseHandle(done); }
};

class CSaveRequest : public IDecoupledFunctionObject {
public:
    explicit CSaveRequest(std::shared_ptr<SaveState> state) : m_state(std::move(state)) {}
    void Execute() override
    {
        if (CComPtr<IFdtContainer> container = ContainerOf(m_state->cookie)) {
            _bstr_t tag(m_state->systemTag.c_str());
            m_state->result = container->SaveRequest(tag, &m_state->accepted);
        }
        // Set on the path without a container as well; Config waits without a time limit and would
        // otherwise never return.
        SetEvent(m_state->done);
    }

private:
    // Shared with Config, so the event handle stays open until both sides have let go of the
    // state.
    std::shared_ptr<SaveState> m_state;
};

struct ReleaseJob {
    DWORD cookie; // an entry of its own, revoked by the thread
    std::wstring systemTag;
    HMODULE module;
};

unsigned ReleaseThread(void* argument)
{
    auto* job = static_cast<ReleaseJob*>(argument);
    // Copied out because the job is deleted before the last call needs the handle.
    const HMODULE module = job->module;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // This scope ends before CoUninitialize, so the interface pointers are released while the
        // thread is still in its apartment.
        CComPtr<IFdtContainer> container = ContainerOf(job->cookie);
        CComQIPtr<IDtmEvents> events(container.p);
        if (events) {
            _bstr_t tag(job->systemTag.c_str());
            events->OnPreparedToRelease(tag);
        }
        if (CComPtr<IGlobalInterfaceTable> table = Table())
            table->RevokeInterfaceFromGlobal(job->cookie);
    }
    delete job;
    CoUninitialize();
    // Drops the reference taken in PrepareToRelease and ends the thread in one call that does not
    // return. A plain FreeLibrary followed by a return could unmap the code that still has to run.
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

CTestDtm::~CTestDtm()
{
    if (m_containerCookie)
        if (CComPtr<IGlobalInterfaceTable> table = Table())
            table->RevokeInterfaceFromGlobal(m_containerCookie);
}

void* CTestDtm::FindBaseInterface(REFIID iid)
{
    // Base interfaces are mapped by hand to one fixed branch, so that repeated queries give the
    // same pointer.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IDtm*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistStreamInit*>(this);
    return nullptr;
}

HRESULT CTestDtm::Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    CComPtr<IGlobalInterfaceTable> table = Table();
    if (!table)
        return E_FAIL;
    // The old entry goes and the cookie is zeroed before the new registration, so a failure leaves
    // no stale cookie for the destructor to revoke again. A null container just clears the old one
    // and still succeeds.
    if (m_containerCookie)
        table->RevokeInterfaceFromGlobal(m_containerCookie);
    m_containerCookie = 0;
    m_systemTag = systemTag ? systemTag : L"";
    if (container) {
        const HRESULT hr = table->RegisterInterfaceInGlobal(container, IID_IFdtContainer, &m_containerCookie);
        if (FAILED(hr))
            return hr;
    }
    *result = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTestDtm::AskForSave(VARIANT_BOOL* accepted)
{
    CComPtr<IFdtContainer> container = ContainerOf(m_containerCookie);
    if (!container)
        return E_FAIL;
    _bstr_t tag(m_systemTag.c_str());
    const HRESULT hr = container->SaveRequest(tag, accepted);
    // Success of the call and the container's answer are separate: a refusal returns S_OK but
    // changes neither the counter nor the dirty flag.
    if (SUCCEEDED(hr) && *accepted == VARIANT_TRUE) {
        ++m_saved;
        m_dirty = true;
    }
    return hr;
}

HRESULT CTestDtm::InitNew(BSTR, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    return AskForSave(result);
}

HRESULT CTestDtm::Config(BSTR, VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    auto state = std::make_shared<SaveState>();
    state->cookie = m_containerCookie;
    state->systemTag = m_systemTag;
    auto* request = new CSaveRequest(state);
    // The request is deleted here only if it could not be handed over.
    if (!CInvokeDecoupler().Invoke(request)) {
        delete request;
        return E_FAIL;
    }
    // The worker's calls into the container come back to this apartment: serve them while waiting.
    DWORD index = 0;
    CoWaitForMultipleHandles(COWAIT_DEFAULT, INFINITE, 1, &state->done, &index);
    *result = state->accepted;
    // Counted here after the wait and not in the worker, so m_saved and m_dirty stay with the
    // calling thread.
    if (SUCCEEDED(state->result) && state->accepted == VARIANT_TRUE) {
        ++m_saved;
        m_dirty = true;
    }
    return state->result;
}

HRESULT CTestDtm::PrepareToRelease(VARIANT_BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    CComPtr<IFdtContainer> container = ContainerOf(m_containerCookie);
    if (!container)
        return E_FAIL;
    // The thread gets a cookie of its own because the caller may release the DTM at once, and the
    // destructor revokes m_containerCookie.
    auto* job = new ReleaseJob{0, m_systemTag, nullptr};
    HRESULT hr = Table()->RegisterInterfaceInGlobal(container, IID_IFdtContainer, &job->cookie);
    wchar_t path[4096] = {};
    // With flags 0 GetModuleHandleExW adds a reference on the library, which keeps the thread's
    // code mapped until the thread gives it back.
    if (SUCCEEDED(hr) &&
        (GetModuleFileNameW(platform::ThisModule(), path, 4096) == 0 || !GetModuleHandleExW(0, path, &job->module)))
        hr = E_FAIL;
    // Once the thread has started it owns the job, its cookie and the library reference; nothing
    // here may touch them afterwards.
    if (SUCCEEDED(hr) && !_beginthreadex(nullptr, 0, ReleaseThread, job, 0, nullptr))
        hr = E_FAIL;
    // Cookie and module are zero until obtained, so just the steps that succeeded are undone.
    if (FAILED(hr)) {
        if (job->cookie)
            Table()->RevokeInterfaceFromGlobal(job->cookie);
        if (job->module)
            FreeLibrary(job->module);
        delete job;
        return hr;
    }
    *result = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTestDtm::GetClassID(CLSID* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = CLSID_TestDtm;
    return S_OK;
}

HRESULT CTestDtm::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    // Read into a local first: a failed or short read, or a negative count, leaves the current
    // counter and dirty flag as they were.
    LONG saved = 0;
    ULONG read = 0;
    const HRESULT hr = stream->Read(&saved, sizeof(saved), &read);
    if (FAILED(hr))
        return hr;
    if (read != sizeof(saved) || saved < 0)
        return E_FAIL;
    m_saved = saved;
    m_dirty = false;
    return S_OK;
}

HRESULT CTestDtm::Save(IStream* stream, BOOL clearDirty)
{
    if (!stream)
        return E_POINTER;
    ULONG written = 0;
    const HRESULT hr = stream->Write(&m_saved, sizeof(m_saved), &written);
    if (FAILED(hr))
        return hr;
    if (written != sizeof(m_saved))
        return E_FAIL;
    // Cleared only after a complete write, so a failed save still counts as dirty.
    if (clearDirty)
        m_dirty = false;
    return S_OK;
}

HRESULT CTestDtm::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size)
        return E_POINTER;
    size->QuadPart = sizeof(m_saved);
    return S_OK;
}

// The stream overload: it resets the counter and asks no container, unlike InitNew with a device
// type.
HRESULT CTestDtm::InitNew()
{
    m_saved = 0;
    m_dirty = false;
    return S_OK;
}

HRESULT CTestDtm::CreateByProgId(BSTR progId, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(object));
}

HRESULT CTestDtm::NextId(DWORD* id)
{
    if (!id)
        return E_POINTER;
    *id = CIdGenerator().GetId();
    return S_OK;
}

HRESULT CTestDtm::ModuleLocks(LONG* locks)
{
    if (!locks)
        return E_POINTER;
    *locks = platform::ComModule::Instance().LockCount();
    return S_OK;
}
