/*
 * Carries one run of a method around the body that a derived class supplies as DoExecute. Execute
 * picks the data set, builds the run's variable store, hands both to the built-in library, calls
 * the body and sorts its exceptions into cancelled, aborted or failed. Each of these three leads
 * to RunAbortMethods, which calls Execute of the registered methods with this method as caller, so
 * that they share its UI id and run object. Cancel, Response and EndWaits reach into a run under
 * way.
 */
#include "DeviceModel/methods/MethodBase.h"

#include "DeviceModel/methods/BuiltInAbortException.h"
#include "DeviceModel/methods/BuiltInLibraryBase.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodNotifications.h"
#include "DeviceModel/methods/MethodRun.h"
#include "DeviceModel/methods/ValueAgeLimitScope.h"
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/MethodVariableVM.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/services/InitializerBase.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"

#include <algorithm>
#include <cstring>

namespace {

// Overwrites what the run's local variables held before the buffer goes.
void Wipe(CBinaryBuffer& buffer) noexcept
{
    // The volatile pointer keeps the compiler from dropping writes to memory that is not read
    // again. The loop goes by capacity, so bytes beyond the used length are cleared too.
    if (buffer.GetData() != nullptr && buffer.GetCapacity() > 0) {
        volatile BYTE* bytes = buffer.GetData();
        for (DWORD i = 0; i < buffer.GetCapacity(); ++i) {
            bytes[i] = 0;
        }
    }
}

} // namespace

CMethodBase::CMethodBase(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                         const _bstr_t& help, bool useWorkingCopy)
    : m_pEnvironment(environment), m_name(SharedTexts::Share(name)), m_label(SharedTexts::Share(label)),
      m_help(SharedTexts::Share(help)), m_id(id), m_useWorkingCopy(useWorkingCopy), m_uiId(SharedTexts::Empty()),
      m_icon(SharedTexts::Empty()), m_buttonText(SharedTexts::Empty())
{
}

CMethodBase::~CMethodBase() = default;

void CMethodBase::Log(LONG level, const _bstr_t& message, const _bstr_t& details) const noexcept
{
    try {
        ICommonServices* services = m_pEnvironment != nullptr ? m_pEnvironment->GetCommonServices() : nullptr;
        if (services != nullptr && services->GetLogger() != nullptr) {
            services->GetLogger()->Log(level, message, details);
        }
    } catch (...) {
        // A failing diagnostic changes nothing.
    }
}

void CMethodBase::SetBuiltInLibrary(CBuiltInLibraryBase* library)
{
    m_pBuiltInLibrary = library;
    if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->SetTitle(GetLabel());
    }
}

_bstr_t CMethodBase::GetName() const
{
    CAutoLock lock(m_lock.Get());
    return m_name;
}

_bstr_t CMethodBase::GetLabel() const
{
    CAutoLock lock(m_lock.Get());
    return m_label;
}

void CMethodBase::SetLabel(const _bstr_t& label)
{
    {
        CAutoLock lock(m_lock.Get());
        m_label = label;
    }
    if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->SetTitle(label);
    }
}

_bstr_t CMethodBase::GetHelp() const
{
    CAutoLock lock(m_lock.Get());
    return m_help;
}

void CMethodBase::SetHelp(const _bstr_t& help)
{
    CAutoLock lock(m_lock.Get());
    m_help = help;
}

_bstr_t CMethodBase::GetIcon() const
{
    CAutoLock lock(m_lock.Get());
    return _bstr_t(m_icon.c_str());
}

void CMethodBase::SetIcon(const _bstr_t& icon)
{
    CAutoLock lock(m_lock.Get());
    m_icon = icon.c_str();
    m_hasIcon.store(true);
}

void CMethodBase::SetButtonText(const _bstr_t& text)
{
    CAutoLock lock(m_lock.Get());
    m_buttonText = text.c_str();
}

_bstr_t CMethodBase::GetButtonText() const
{
    CAutoLock lock(m_lock.Get());
    return _bstr_t(m_buttonText.c_str());
}

bool CMethodBase::HasButtonText() const
{
    CAutoLock lock(m_lock.Get());
    return m_buttonText.length() > 0;
}

IMethod* CMethodBase::GetCaller() const
{
    CAutoLock lock(m_lock.Get());
    return m_pCaller;
}

_bstr_t CMethodBase::GetUIId() const
{
    CAutoLock lock(m_lock.Get());
    return _bstr_t(m_uiId.c_str());
}

// The returned shared_ptr keeps the run object alive even if Execute drops its own reference
// meanwhile.
std::shared_ptr<CMethodRun> CMethodBase::GetRun() const
{
    CAutoLock lock(m_lock.Get());
    return m_run;
}

LONG CMethodBase::AddAbortMethod(IMethod* method)
{
    CAutoLock lock(m_lock.Get());
    // With 19 entries the method becomes the 20th and 0 is returned; with 20 the list stays as it
    // is and the result is 3. Duplicates and null are accepted; RunAbortMethods passes over null
    // entries.
    if (static_cast<LONG>(m_abortMethods.size()) >= kMaximumAbortMethods) {
        return kAbortMethodListFull;
    }
    m_abortMethods.push_back(method);
    return 0;
}

bool CMethodBase::HasAbortMethods() const
{
    CAutoLock lock(m_lock.Get());
    return !m_abortMethods.empty();
}

void CMethodBase::RemoveAbortMethod(LONG id)
{
    CBaseException error;
    try {
        CAutoLock lock(m_lock.Get());
        // With ids 7, 9, 7 in the list, a call with 7 leaves 9, 7. An unknown id changes nothing.
        const auto found = std::find_if(m_abortMethods.begin(), m_abortMethods.end(),
                                        [id](IMethod* method) { return method != nullptr && method->GetId() == id; });
        if (found != m_abortMethods.end()) {
            m_abortMethods.erase(found);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethodBase::RemoveAbortMethod", error)
    if (error.IsSet()) {
        Log(0, _bstr_t(L"RemoveAbortMethod failed."), error.GetErrorText());
    }
}

void CMethodBase::RemoveAllAbortMethods()
{
    CAutoLock lock(m_lock.Get());
    m_abortMethods.clear();
}

void CMethodBase::MethodAbort()
{
    throw method_abort_exception();
}

void CMethodBase::Cancel()
{
    CAutoLock lock(m_lock.Get());
    // Execute sets m_running and resets the cancel signal under this same lock, so a cancel falls
    // either outside a run, where it is ignored, or inside it, where it is kept.
    if (m_running && m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->SignalCancel();
    }
}

void CMethodBase::Response(const _bstr_t& answer)
{
    // The pointer is loaded once, so the method tested is the one called even if Execute clears
    // the member in between. A nested CMethodBase passes the answer on in the same way.
    if (IMethod* nested = m_nestedMethod.load()) {
        nested->Response(answer);
        return;
    }
    if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->SetResponse(answer);
    }
}

void CMethodBase::EndWaits()
{
    CAutoLock lock(m_lock.Get());
    // Methods that share the run object, such as this method's caller or its abort methods, have
    // their waits ended too.
    if (m_run) {
        m_run->End();
    }
}

std::unique_ptr<IInitializer> CMethodBase::NewWorkingCopyInitializer(CVirtualMemory*, ICommonServices*, IOperations*)
{
    return nullptr;
}

IVirtualMemory* CMethodBase::SelectRunDataSet(IParameters* parameters) const
{
    return parameters != nullptr ? parameters->GetActiveDataSet() : nullptr;
}

void CMethodBase::CreateWorkingVM(IVirtualMemory* source, const _bstr_t& uiId)
{
    if (source == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CMethodBase::CreateWorkingVM"), 528, _bstr_t(L"CVirtualMemory"));
    }
    const CBinaryBuffer* sourceBuffer = source->GetBuffer(false);
    // The copy takes the byte order of the source, or 0 if the source has no buffer, because raw
    // bytes are carried over below.
    m_pWorkingBuffer = std::make_unique<CBinaryBuffer>(0, sourceBuffer != nullptr ? sourceBuffer->GetByteOrder() : 0);
    m_pWorkingVM = std::make_unique<CVirtualMemory>(
        m_pWorkingBuffer.get(), m_pEnvironment != nullptr ? m_pEnvironment->GetCommonServices() : nullptr,
        _bstr_t(L"WorkingVM"), source->IsOnline());
    m_pWorkingServices = std::make_unique<CCommonServices>();
    std::unique_ptr<IInitializer> initializer =
        NewWorkingCopyInitializer(m_pWorkingVM.get(), m_pWorkingServices.get(),
                                  m_pEnvironment != nullptr ? m_pEnvironment->GetOperations() : nullptr);
    if (!initializer) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CMethodBase::CreateWorkingVM"), 528,
                             _bstr_t(L"No parameter definition for a working copy"));
    }
    // The definition is set up first and the source's bytes are copied in afterwards, so they
    // replace values the initializer may have set. The updaters then work on the copied values.
    initializer->Initialize();
    CBinaryBuffer values;
    source->GetBufferAdministration()->CopyBufferTo(values);
    m_pWorkingVM->GetBufferAdministration()->CopyBufferFrom(values);
    m_pWorkingVM->RunAllUpdaters(true);
    if (uiId.length() > 0) {
        m_pWorkingVM->AddNotificationTarget(uiId);
    }
    // The sink is attached last, so the copy is already filled when the user interface is
    // connected to it.
    m_pWorkingVM->SetNotificationSink(MethodUIManager(m_pEnvironment));
}

void CMethodBase::ShowStartScreen()
{
    const _bstr_t help = GetHelp();
    const _bstr_t text =
        (help.length() > 0 ? GetLanguageText(help) : GetLanguageText(_bstr_t(L"METHOD_START_NO_HELP_AVAILABLE"))) +
        _bstr_t(L"\n\n") + GetLanguageText(_bstr_t(L"METHOD_START_SCREEN_NOTE"));
    if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->Acknowledge(text, nullptr);
    }
}

// The outcome of the body is not passed on as an exception: when it is cancelled, aborted or
// fails, the string returned is empty.
_bstr_t CMethodBase::Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller)
{
    CValueAgeLimitScope ageLimit(m_pEnvironment != nullptr ? m_pEnvironment->GetUIService() : nullptr, -1);

    // A nested run takes its caller's UI id and ignores the argument, so RunAbortMethods can pass
    // an empty one.
    const _bstr_t runUiId = caller != nullptr ? caller->GetUIId() : _bstr_t(uiId.c_str());
    std::shared_ptr<CMethodRun> run;
    // By joining the caller's run, an abort method also has its waits ended with those of the
    // caller. A caller of another class, or one without a run, leads to a new run.
    if (auto* callingMethod = dynamic_cast<CMethodBase*>(caller)) {
        run = callingMethod->GetRun();
    }
    if (!run) {
        run = std::make_shared<CMethodRun>(MethodUIManager(m_pEnvironment), runUiId);
    }
    {
        CAutoLock lock(m_lock.Get());
        m_pCaller = caller;
        m_uiId = runUiId.c_str();
        m_run = run;
        m_running = true;
        if (m_pBuiltInLibrary != nullptr) {
            // A cancel of an earlier run does not reach this one.
            m_pBuiltInLibrary->ResetCancel();
        }
    }
    // Reads and clears the flag in one step: it counts for this run alone, and a later direct
    // start can show its start screen again.
    const bool asAbortMethod = m_abortMethod.exchange(false);
    bool cancelled = false;
    bool aborted = false;
    bool failed = false;
    _bstr_t result(L"");

    try {
        IParameters* parameters = m_pEnvironment != nullptr ? m_pEnvironment->GetParameters() : nullptr;
        IVirtualMemory* active = SelectRunDataSet(parameters);
        m_pSourceDataSet = nullptr;
        m_pDataSet = active;
        if (m_useWorkingCopy) {
            // The old VM was built on the old buffer, so it goes first; replacing the buffer in
            // CreateWorkingVM while that VM existed would leave it with a dangling pointer.
            m_pWorkingVM.reset();
            m_pWorkingServices.reset();
            m_pWorkingBuffer.reset();
            m_pSourceDataSet = active;
            // Without an active data set this throws 528, the run counts as failed and the body is
            // not called. A method without working copy goes on with a null data set instead.
            CreateWorkingVM(active, runUiId);
            m_pDataSet = m_pWorkingVM.get();
        }
        m_pLocalBuffer = std::make_unique<CBinaryBuffer>();
        m_pLocalVariables = std::make_unique<CMethodVariableVM>(
            m_pLocalBuffer.get(), m_pEnvironment != nullptr ? m_pEnvironment->GetCommonServices() : nullptr,
            _bstr_t(L"MethodLocalVariables"));
        if (m_pBuiltInLibrary != nullptr) {
            BuiltInRunContext context;
            context.localVariables = m_pLocalVariables.get();
            context.dataSet = m_pDataSet;
            context.sourceDataSet = m_pSourceDataSet;
            context.workingCopy = m_useWorkingCopy;
            context.abortMethodRun = asAbortMethod;
            context.uiId = runUiId;
            context.run = run.get();
            m_pBuiltInLibrary->BeginRun(context);
        }
        if (ShowsStartScreen() && runUiId.length() > 0 && !asAbortMethod) {
            ShowStartScreen();
        }
        result = DoExecute(argument, caller);
    } catch (const cancel_exception&) {
        cancelled = true;
    } catch (const method_abort_exception&) {
        aborted = true;
    } catch (const CBuiltInAbortException& abort) {
        aborted = true;
        Log(1, _bstr_t(L"A built-in ended the method"), abort.GetMessage());
    } catch (...) {
        failed = true;
        const CBaseException error = CaptureCurrentException(FRAMEWORK_LOCATION(L"CMethodBase::Execute"));
        Log(1, _bstr_t(L"The method failed"), error.GetErrorText());
    }

    // The library was given a raw pointer to the store in BeginRun and must let go of it before
    // the store is destroyed.
    if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->DetachLocalVariables();
    }
    m_pLocalVariables.reset();
    if (m_pLocalBuffer) {
        // The values are gone; the empty buffer goes with the next run.
        Wipe(*m_pLocalBuffer);
    }

    if (cancelled || aborted || failed) {
        // Runs while m_run and m_uiId are still set, since each abort method takes both from this
        // method.
        RunAbortMethods();
    } else if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->OnMethodCompleted();
    }
    RemoveAllAbortMethods();

    // Nested runs stay silent, so the control hears of the end once, after the abort methods are
    // done.
    if (caller == nullptr && runUiId.length() > 0) {
        try {
            NotifyMethodUI(m_pEnvironment, runUiId, NOTIFICATION_METHOD_END, GetName());
        }
        FRAMEWORK_CATCH_LOG(L"CMethodBase::Execute")
    }

    m_nestedMethod.store(nullptr);
    if (m_pBuiltInLibrary != nullptr) {
        m_pBuiltInLibrary->EndRun();
    }
    {
        CAutoLock lock(m_lock.Get());
        // From here Cancel does nothing, and a signal that came late in this run is cleared under
        // the same lock.
        m_running = false;
        if (m_pBuiltInLibrary != nullptr) {
            m_pBuiltInLibrary->ResetCancel();
        }
        m_run.reset();
        m_pCaller = nullptr;
    }
    m_pDataSet = nullptr;
    m_pSourceDataSet = nullptr;
    return result;
}

void CMethodBase::RunAbortMethods()
{
    std::vector<IMethod*> methods;
    {
        CAutoLock lock(m_lock.Get());
        // Works on a copy so that m_lock is not held while the methods run: their Execute calls
        // GetUIId and GetRun of this method, which take it.
        methods = m_abortMethods;
    }
    CBaseException error;
    try {
        for (IMethod* method : methods) {
            if (method == nullptr) {
                continue;
            }
            // Set before the call so that an answer given while the method waits reaches it
            // through Response. Execute clears it after the list is done.
            m_nestedMethod.store(method);
            method->SetAbortMethod(true);
            method->Execute(_bstr_t(L""), _bstr_t(L""), this);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethodBase::RunAbortMethods", error)
    if (error.IsSet()) {
        Log(0, _bstr_t(L"There is an exception while processing abort method list."), error.GetErrorText());
    }
}
