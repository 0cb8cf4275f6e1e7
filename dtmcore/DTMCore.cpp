#include "dtmcore/DTMCore.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Module.h"
#include "platform/win32/Threads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What the end thread gets: the object and the reference on this library that keeps the library
// loaded until the thread has left its code, after the object is gone.
struct EndThreadStart {
    CDTMCore* dtm;
    HMODULE module;
};

// The ends that run on threads of their own.
struct RunningEnds {
    std::mutex lock;
    std::condition_variable ended;
    int count = 0;
};

RunningEnds& Ends()
{
    static RunningEnds ends;
    return ends;
}

constexpr auto kEndsAtExit = std::chrono::seconds(60);

// A process that exits while a DTM still ends on its own thread (a frame that released the DTM and
// ended at once) waits for that end before the library's objects go, which the end and the threads
// it joins use. Made at the first end thread, so that at exit it goes before those objects.
struct WaitForEndsAtExit {
    ~WaitForEndsAtExit()
    {
        std::unique_lock<std::mutex> lock(Ends().lock);
        Ends().ended.wait_for(lock, kEndsAtExit, [] { return Ends().count == 0; });
    }
};

} // namespace

void* CDTMCore::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IDtm*>(this);
    return nullptr;
}

HRESULT CDTMCore::FinalConstruct()
{
    // The object's own IDtm; the core does not keep it, so no reference cycle arises.
    CComPtr<IDtm> dtm;
    const HRESULT hr = InnerUnknown()->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&dtm));
    if (FAILED(hr) && hr != E_NOINTERFACE)
        return hr;
    return m_core.LoadDTMInformation(platform::ThisModule(), dtm) ? S_OK : E_FAIL;
}

void CDTMCore::FinalRelease()
{
    m_core.Terminate();
}

void CDTMCore::DestroyObject()
{
    platform::RunAfterIncomingCalls([this] {
        // On a thread of this DTM (a notification to a control that let go of the DTM) the end,
        // which joins that thread, runs on a thread of its own.
        if (!m_core.IsOwnThread())
            End();
        else
            EndOnItsOwnThread();
    });
}

void CDTMCore::EndOnItsOwnThread()
{
    if (!StartEndThread()) {
        // Ending here would free the object under a thread that runs in it: it stays.
        GetLogger().Log(LOG_LEVEL_WARNING, m_core.GetTag(), FRAMEWORK_LOCATION(L"CDTMCore::DestroyObject"),
                        L"The thread that ends the DTM did not start; the DTM object is kept", L"");
    }
}

bool CDTMCore::StartEndThread()
{
    // A thread of the platform, which counts it as running in this library, holding a reference on
    // the library that it gives back only once it has left the library's code: the library is not
    // unloaded under it.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CDTMCore::EndThread),
                            &module))
        return false;
    // The count is made before the wait at exit, so that it goes after it.
    Ends();
    static const WaitForEndsAtExit waitAtExit;
    auto start = std::make_unique<EndThreadStart>(EndThreadStart{this, module});
    {
        std::lock_guard<std::mutex> lock(Ends().lock);
        ++Ends().count;
    }
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, &CDTMCore::EndThread, start.get(), 0, nullptr);
    if (!thread) {
        {
            std::lock_guard<std::mutex> lock(Ends().lock);
            --Ends().count;
            Ends().ended.notify_all();
        }
        FreeLibrary(module);
        return false;
    }
    start.release(); // the thread's now
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

unsigned CDTMCore::EndThread(void* argument)
{
    std::unique_ptr<EndThreadStart> start(static_cast<EndThreadStart*>(argument));
    const HMODULE module = start->module;
    try {
        start->dtm->End(true);
    }
    FRAMEWORK_CATCH_LOG(L"CDTMCore::EndThread")
    start.reset();
    {
        // Notified under the lock: once the wait at exit sees the count at 0 it may destroy both.
        std::lock_guard<std::mutex> lock(Ends().lock);
        --Ends().count;
        Ends().ended.notify_all();
    }
    FreeLibraryAndExitThread(module, 0);
}

void CDTMCore::End(bool onEndThread)
{
    FinalRelease();
    if (!onEndThread) {
        // A frame's thread leaves threads of the DTM that still run, and the base they use, to the
        // end thread.
        if (m_core.HasThreadsToEnd() || m_core.GetImpl())
            EndOnItsOwnThread();
        else
            delete this;
        return;
    }
    if (m_core.GetImpl()) {
        // A worker that outlived the release's time limit still runs in the object: the object goes
        // once it has ended.
        m_core.EndThreads();
        FinalRelease();
    }
    delete this;
}

// IDtm

HRESULT CDTMCore::Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result)
{
    CComPtr<IFdtContainer> held(container);
    return m_core._Environment(systemTag, held, result);
}

HRESULT CDTMCore::InitNew(BSTR deviceType, VARIANT_BOOL* result)
{
    return m_core._InitNew(deviceType, result);
}

HRESULT CDTMCore::Config(BSTR userInformation, VARIANT_BOOL* result)
{
    return m_core._Config(userInformation, result);
}

HRESULT CDTMCore::SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result)
{
    CComPtr<IFdtCommunication> held(communication);
    return m_core._SetCommunication(held, result);
}

HRESULT CDTMCore::PrepareToRelease(VARIANT_BOOL* result)
{
    return m_core._PrepareToRelease(result);
}

HRESULT CDTMCore::PrepareToReleaseCommunication(VARIANT_BOOL* result)
{
    return m_core._PrepareToReleaseCommunication(result);
}

HRESULT CDTMCore::ReleaseCommunication(VARIANT_BOOL* result)
{
    return m_core._ReleaseCommunication(result);
}

HRESULT CDTMCore::PrepareToDelete(VARIANT_BOOL* result)
{
    return m_core._PrepareToDelete(result);
}

HRESULT CDTMCore::SetLanguage(LONG languageId, VARIANT_BOOL* result)
{
    return m_core._SetLanguage(languageId, result);
}

HRESULT CDTMCore::GetFunctions(BSTR operationState, BSTR* functions)
{
    return m_core._GetFunctions(operationState, functions);
}

HRESULT CDTMCore::InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result)
{
    return m_core._InvokeFunctionRequest(invokeId, functionCall, result);
}

HRESULT CDTMCore::PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result)
{
    return m_core._PrivateDialogEnabled(enabled, result);
}

// IDtmActiveXInformation

HRESULT CDTMCore::GetActiveXGuid(BSTR functionCall, BSTR* classId)
{
    return m_core._GetActiveXGuid(functionCall, classId);
}

HRESULT CDTMCore::GetActiveXProgId(BSTR functionCall, BSTR* progId)
{
    return m_core._GetActiveXProgId(functionCall, progId);
}

// IDTMBaseServices

HRESULT CDTMCore::CloseRequest(BSTR invokeId)
{
    return m_core._CloseRequest(invokeId);
}

HRESULT CDTMCore::GetLanguageText(BSTR key, BSTR* text)
{
    return m_core._GetLanguageText(key, text);
}

HRESULT CDTMCore::LockDataSet(VARIANT_BOOL* locked)
{
    return m_core._LockDataSet(locked);
}

HRESULT CDTMCore::UnlockDataSet(VARIANT_BOOL* unlocked)
{
    return m_core._UnlockDataSet(unlocked);
}

HRESULT CDTMCore::GetVersionInfo(BSTR* versionInformation)
{
    return m_core._GetVersionInfo(versionInformation);
}

HRESULT CDTMCore::GetDTMInfo(BSTR* dtmInfo)
{
    return m_core._GetDTMInfo(dtmInfo);
}

HRESULT CDTMCore::GetItem(BSTR name, VARIANT* value)
{
    return m_core._GetItem(name, value);
}

HRESULT CDTMCore::SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result)
{
    return m_core._SetItem(name, value, result);
}

HRESULT CDTMCore::RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control,
                                         VARIANT_BOOL lockRequest, VARIANT_BOOL* result)
{
    CComPtr<IDtmActiveXControl> held(control);
    return m_core._RegisterActiveXControl(progId, invokeId, held, lockRequest, result);
}

HRESULT CDTMCore::UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL registrationResult, VARIANT_BOOL* result)
{
    return m_core._UnregisterActiveXControl(invokeId, registrationResult, result);
}

// IDtmInformation, IDtmInformation2

HRESULT CDTMCore::GetInformation(BSTR* information)
{
    return m_core._GetInformation(information);
}

HRESULT CDTMCore::GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* information)
{
    return m_core._GetDeviceIdentificationInformation(deviceType, protocolId, information);
}

// IDtmParameter

HRESULT CDTMCore::GetParameters(BSTR parameterPath, BSTR* parameters)
{
    return m_core._GetParameters(parameterPath, parameters);
}

HRESULT CDTMCore::SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result)
{
    return m_core._SetParameters(parameterPath, parameters, result);
}

// IFdtEvents

HRESULT CDTMCore::OnChildParameterChanged(BSTR systemTag)
{
    return m_core._OnChildParameterChanged(systemTag);
}

HRESULT CDTMCore::OnParameterChanged(BSTR systemTag, BSTR parameters)
{
    return m_core._OnParameterChanged(systemTag, parameters);
}

HRESULT CDTMCore::OnLockDataSet(BSTR systemTag, BSTR invokeId)
{
    return m_core._OnLockDataSet(systemTag, invokeId);
}

HRESULT CDTMCore::OnUnlockDataSet(BSTR systemTag, BSTR invokeId, VARIANT_BOOL* result)
{
    return m_core._OnUnlockDataSet(systemTag, invokeId, result);
}

// IPersistStreamInit

HRESULT CDTMCore::GetClassID(CLSID* classId)
{
    return m_core._GetClassID(classId);
}

HRESULT CDTMCore::IsDirty()
{
    return m_core._IsDirty();
}

HRESULT CDTMCore::Load(IStream* stream)
{
    CComPtr<IStream> held(stream);
    return m_core._Load(held);
}

HRESULT CDTMCore::Save(IStream* stream, BOOL clearDirty)
{
    CComPtr<IStream> held(stream);
    return m_core._Save(held, clearDirty);
}

HRESULT CDTMCore::GetSizeMax(ULARGE_INTEGER* size)
{
    return m_core._GetSizeMax(size);
}

HRESULT CDTMCore::InitNew()
{
    return m_core._InitNew();
}

// IDtmChannel

HRESULT CDTMCore::GetChannels(IChannelCollection** channels)
{
    return m_core._GetChannels(channels);
}

// IDtmOnlineParameter

HRESULT CDTMCore::CancelAction(BSTR invokeId, VARIANT_BOOL* result)
{
    return m_core.CancelAction(invokeId, result);
}

HRESULT CDTMCore::DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result)
{
    return m_core.DownloadRequest(invokeId, parameterPath, result);
}

HRESULT CDTMCore::UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result)
{
    return m_core.UploadRequest(invokeId, parameterPath, result);
}

// IDtmDocumentation

HRESULT CDTMCore::GetDocumentation(BSTR functionCall, BSTR* documentation)
{
    return m_core._GetDocumentation(functionCall, documentation);
}

// IZelkParameterAccess

HRESULT CDTMCore::GetLayoutDescription(BSTR progId, LONG uiKind, BSTR* layout)
{
    return m_core.GetLayoutDescription(progId, uiKind, layout);
}

HRESULT CDTMCore::GetViewData(BSTR progId, LONG uiKind, LONG viewId, BSTR* viewData)
{
    return m_core.GetViewData(progId, uiKind, viewId, viewData);
}

HRESULT CDTMCore::GetViewDataForControls(LONG uiKind, LONG option, BSTR controls, BSTR* viewData)
{
    return m_core.GetViewDataForControls(uiKind, option, controls, viewData);
}

HRESULT CDTMCore::GetParameterDescription(LONG uiKind, LONG reserved, LONG parameterId, LONG* controlKind,
                                          BSTR* controlData)
{
    return m_core.GetParameterDescription(uiKind, reserved, parameterId, controlKind, controlData);
}

HRESULT CDTMCore::SetEngineeringValue(LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText)
{
    return m_core.SetEngineeringValue(uiKind, parameterId, value, errorText);
}

HRESULT CDTMCore::RequestParameterRead(LONG uiKind, BSTR control, LONG parameterId, VARIANT_BOOL front,
                                       VARIANT_BOOL* posted)
{
    return m_core.RequestParameterRead(uiKind, control, parameterId, front, posted);
}

HRESULT CDTMCore::RequestApplyData(LONG uiKind, BSTR applyData, LONG parameterId, BSTR value, VARIANT_BOOL front,
                                   VARIANT_BOOL* posted)
{
    return m_core.RequestApplyData(uiKind, applyData, parameterId, value, front, posted);
}

HRESULT CDTMCore::CancelParameterReads(BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done)
{
    return m_core.CancelParameterReads(control, all, done);
}

HRESULT CDTMCore::CancelApplyData(BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done)
{
    return m_core.CancelApplyData(applyData, all, done);
}

HRESULT CDTMCore::ManageEditSession(LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result)
{
    return m_core._ManageEditSession(uiKind, operation, text, result);
}

HRESULT CDTMCore::GetDataSourceOfFunction(BSTR functionCall, LONG* dataSource)
{
    return m_core.GetDataSourceOfFunction(functionCall, dataSource);
}

HRESULT CDTMCore::GetMenuLayoutDescription(BSTR progId, LONG uiKind, LONG viewId, BSTR* layout)
{
    return m_core.GetMenuLayoutDescription(progId, uiKind, viewId, layout);
}

HRESULT CDTMCore::ParameterExists(LONG uiKind, LONG parameterId, VARIANT_BOOL* exists)
{
    return m_core.ParameterExists(uiKind, parameterId, exists);
}

// IZelkUserInteraction

HRESULT CDTMCore::ShowMessage(LONG type, BSTR title, BSTR text)
{
    return m_core.ShowMessage(type, title, text);
}

HRESULT CDTMCore::AskUser(LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer)
{
    return m_core.AskUser(type, title, text, buttons, defaultButton, answer);
}

// IZelkMethodInteraction

HRESULT CDTMCore::ExecuteMethod(BSTR control, BSTR methodName, VARIANT_BOOL* posted)
{
    return m_core.ExecuteMethodRequest(control, methodName, posted);
}

HRESULT CDTMCore::AbortMethod(LONG reserved, VARIANT_BOOL* aborted)
{
    return m_core.AbortMethod(reserved, aborted);
}

HRESULT CDTMCore::SetMethodResponse(BSTR response, VARIANT_BOOL* accepted)
{
    return m_core.SetMethodResponse(response, accepted);
}

// IObserveUIAccess

HRESULT CDTMCore::GetPVChartParameters(BSTR* parameters)
{
    return m_core.GetPVChartParameters(parameters);
}
