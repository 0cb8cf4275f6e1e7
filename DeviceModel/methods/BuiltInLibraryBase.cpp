/*
 * Carries a method's calls to the user and to its parameters. A page entry builds a page as a
 * local object and passes it to InvokeBuiltIn, which makes it pending, sends its text to the user
 * interface, waits if the page asks for it and runs Execute on the result. Answers come in on
 * another thread through SetResponse, which meets the method thread at m_pPendingPage under m_lock
 * and wakes it with m_responseEvent. Assignments skip the page exchange and run directly under the
 * data set's lock. BeginRun has to supply the run's pointers first, and EndRun drops them.
 */
#include "DeviceModel/methods/BuiltInLibraryBase.h"

#include "DeviceModel/methods/BuiltInAcknowledge.h"
#include "DeviceModel/methods/BuiltInBasicBase.h"
#include "DeviceModel/methods/BuiltInDelay.h"
#include "DeviceModel/methods/BuiltInGetDevVarValue.h"
#include "DeviceModel/methods/BuiltInGetDictionaryString.h"
#include "DeviceModel/methods/BuiltInGetLocalVarValue.h"
#include "DeviceModel/methods/BuiltInInfo.h"
#include "DeviceModel/methods/BuiltInMenuDisplay.h"
#include "DeviceModel/methods/BuiltInPutMessage.h"
#include "DeviceModel/methods/BuiltInSelectFromList.h"
#include "DeviceModel/methods/BuiltInValueAssign.h"
#include "DeviceModel/methods/BuiltInVarAssign.h"
#include "DeviceModel/methods/BuiltinComBase.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodNotifications.h"
#include "DeviceModel/methods/MethodRun.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <atomic>

namespace {

// Page ids are unique in the process, so that no answer matches a page of another run or method.
_bstr_t NewPageId()
{
    static std::atomic<unsigned long> last{0};
    return CConversions::to_string(++last);
}

void LogWarning(CMethodEnvironment* environment, const wchar_t* message) noexcept
{
    try {
        ICommonServices* services = environment != nullptr ? environment->GetCommonServices() : nullptr;
        if (services != nullptr && services->GetLogger() != nullptr) {
            services->GetLogger()->Log(1, _bstr_t(message), _bstr_t(L""));
        }
    } catch (...) {
        // A failing diagnostic changes nothing.
    }
}

} // namespace

CBuiltInLibraryBase::CBuiltInLibraryBase(const _bstr_t& title, CMethodEnvironment* environment)
    : m_title(title), m_pEnvironment(environment)
{
}

CBuiltInLibraryBase::~CBuiltInLibraryBase() = default;

CRITICAL_SECTION* CBuiltInLibraryBase::DataSetLock() const
{
    // The data set's lock is its parameter set's, under which the frame's thread reads and writes
    // values too.
    return m_pDataSet != nullptr ? m_pDataSet->GetLock() : nullptr;
}

void CBuiltInLibraryBase::ExecuteBasicBuiltIn(CBuiltInBasicBase& builtIn)
{
    // Held over the whole Execute, so that the frame's thread, which uses the same lock, cannot
    // read in the middle of an assignment.
    CAutoLock lock(DataSetLock());
    builtIn.Execute();
}

void CBuiltInLibraryBase::ExecuteComBuiltIn(CBuiltinComBase& builtIn)
{
    // Unlike ExecuteBasicBuiltIn, this holds no data set lock while the built-in runs.
    builtIn.Execute();
}

void CBuiltInLibraryBase::BeginRun(const BuiltInRunContext& context)
{
    CAutoLock lock(m_lock.Get());
    m_pLocalVariables = context.localVariables;
    m_pDataSet = context.dataSet;
    m_pSourceDataSet = context.sourceDataSet;
    m_workingCopy = context.workingCopy;
    m_abortMethodRun = context.abortMethodRun;
    m_uiId = context.uiId.c_str();
    m_pRun = context.run;
}

void CBuiltInLibraryBase::DetachLocalVariables()
{
    CAutoLock lock(m_lock.Get());
    m_pLocalVariables = nullptr;
}

void CBuiltInLibraryBase::EndRun()
{
    // The pending page is dropped with the run, so a late answer finds nothing to go to. The
    // cancel event is not touched here; ResetCancel does that.
    CAutoLock lock(m_lock.Get());
    m_pLocalVariables = nullptr;
    m_pDataSet = nullptr;
    m_pSourceDataSet = nullptr;
    m_pRun = nullptr;
    m_pPendingPage = nullptr;
    m_pendingPageId = L"";
    m_responseEvent.Reset();
}

HANDLE CBuiltInLibraryBase::RunEndEvent() const
{
    return m_pRun != nullptr ? m_pRun->GetEndEvent() : nullptr;
}

_bstr_t CBuiltInLibraryBase::GetTitle() const
{
    CAutoLock lock(m_lock.Get());
    return m_title;
}

void CBuiltInLibraryBase::SetTitle(const _bstr_t& title)
{
    CAutoLock lock(m_lock.Get());
    m_title = title;
}

void CBuiltInLibraryBase::SignalCancel()
{
    // An event stays set until it is waited for or reset: a cancel that comes between two pages
    // ends the next page that waits, unless ResetCancel runs first.
    m_cancelEvent.Set();
}

void CBuiltInLibraryBase::ResetCancel()
{
    m_cancelEvent.Reset();
}

bool CBuiltInLibraryBase::SetResponse(const _bstr_t& answer)
{
    CComPtr<IXMLDOMDocument2> document;
    try {
        document = GetXMLLoader()->LoadFromString(answer, false, &g_NullNamespaceManager);
    } catch (...) {
        // The answer may hold what the user typed: it does not go to the log.
        LogWarning(m_pEnvironment, L"An answer to a method page that is not well-formed XML was dropped.");
        return false;
    }
    if (!document) {
        return false;
    }
    const _bstr_t pageId = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//Response/@pageId"), false);
    CAutoLock lock(m_lock.Get());
    // Four refusals in one test: no page pending, its one answer already taken, no page id, or
    // another page's id. With page 7 pending, an answer naming 6 returns false and the wait for 7
    // goes on.
    if (m_pPendingPage == nullptr || m_pendingAnswered || pageId.length() == 0 ||
        pageId.wstr() != m_pendingPageId.wstr()) {
        return false;
    }
    m_pPendingPage->SetResponse(document);
    // A page that waits takes one answer; a page that counts on its own takes each.
    m_pendingAnswered = m_pPendingPage->WaitsForResponse();
    // For a page that does not wait, InvokeBuiltIn ignores this event; ClearPending resets it so
    // that it cannot wake the next page.
    m_responseEvent.Set();
    return true;
}

void CBuiltInLibraryBase::ClearPending()
{
    // Pages are locals of the entries below, so the pointer has to go on every way out of
    // InvokeBuiltIn, also by exception. Once this returns, SetResponse can no longer write into
    // the page.
    CAutoLock lock(m_lock.Get());
    m_pPendingPage = nullptr;
    m_pendingPageId = L"";
    m_pendingAnswered = false;
    m_responseEvent.Reset();
}

void CBuiltInLibraryBase::InvokeBuiltIn(CBuiltInUIBase& page)
{
    // A run whose user interface is gone shows nothing more.
    if (m_pRun != nullptr && m_pRun->HasEnded()) {
        throw cancel_exception();
    }
    _bstr_t text;
    try {
        CAutoLock lock(m_lock.Get());
        // Pending before the text is sent, since an answer can arrive while NotifyMethodUI is
        // still running. The id has to be in the page before GetPageText, which yields the text
        // that carries it.
        m_pPendingPage = &page;
        m_pendingPageId = NewPageId();
        m_pendingAnswered = false;
        page.SetPageId(m_pendingPageId);
        text = page.GetPageText();
    } catch (...) {
        ClearPending();
        throw;
    }
    try {
        // Sent after m_lock is released, because SetResponse takes the same lock on the user
        // interface's thread and could otherwise not finish until the notification returned.
        NotifyMethodUI(m_pEnvironment, m_uiId, NOTIFICATION_METHOD_PAGE, text);
    } catch (...) {
        ClearPending();
        throw;
    }

    if (!page.WaitsForResponse()) {
        // The page stays pending while Execute runs, so SetResponse can still reach it and an
        // answer of Cancel shows up in GetResult afterwards.
        try {
            CAutoLock values(DataSetLock());
            page.Execute();
        } catch (...) {
            ClearPending();
            throw;
        }
        // No answer reaches the page once it is no longer pending.
        ClearPending();
        if (page.GetResult() == PAGE_RESULT_CANCEL) {
            throw cancel_exception();
        }
        return;
    }

    // No answer can come without a user interface, so the run is ended before the wait, which also
    // watches the run's end event.
    if (m_pRun != nullptr && !m_pRun->HasUserInterface()) {
        m_pRun->End();
    }
    // The order settles ties, as the wait reports the lowest signalled index: when an answer and a
    // cancel are both there, the answer counts. Outside a run the third handle is null and is left
    // out by a count of 2, because a null handle would fail the wait.
    HANDLE handles[3] = {m_responseEvent.GetHandle(), m_cancelEvent.GetHandle(), RunEndEvent()};
    const DWORD count = handles[2] != nullptr ? 3 : 2;
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    bool cancelled = false;
    if (waited == WAIT_OBJECT_0) {
        // The answer was taken under the lock before the event was set, and no other reaches the
        // page: its result and document are the method thread's now.
        if (page.GetResult() == PAGE_RESULT_CANCEL) {
            cancelled = true;
        } else {
            try {
                // The answer's values are taken into the data set.
                CAutoLock values(DataSetLock());
                page.Execute();
            } catch (...) {
                ClearPending();
                throw;
            }
        }
    } else if (waited == WAIT_OBJECT_0 + 1 || waited == WAIT_OBJECT_0 + 2) {
        cancelled = true;
    } else {
        ClearPending();
        throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInLibraryBase::InvokeBuiltIn"), 512,
                             _bstr_t(L"The wait for the answer to a method page failed"));
    }
    ClearPending();
    if (cancelled) {
        throw cancel_exception();
    }
}

LONG CBuiltInLibraryBase::Acknowledge(const _bstr_t& message, const VariableIdList* ids)
{
    CBuiltInAcknowledge page(GetTitle(), m_pEnvironment, m_pLocalVariables, ids, m_pDataSet);
    page.BuildLayout();
    page.BuildControlData(message);
    page.PresetResponse();
    InvokeBuiltIn(page);
    // Always 0: a cancel leaves InvokeBuiltIn as an exception and does not get here.
    return 0;
}

void CBuiltInLibraryBase::ShowInfo(const _bstr_t& text)
{
    CBuiltInInfo page(GetTitle());
    page.BuildLayout();
    page.BuildControlData(text);
    InvokeBuiltIn(page);
}

LONG CBuiltInLibraryBase::GetDevVarValue(const _bstr_t& prompt, const VariableIdList* ids, LONG parameterId)
{
    if (m_pDataSet == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInLibraryBase::GetDevVarValue"), 528,
                             _bstr_t(L"CBuiltInLibraryBase"));
    }
    CPrimitiveParameter* parameter = m_pDataSet->GetPrimitiveParameter(parameterId);
    CBuiltInGetDevVarValue page(prompt, GetTitle(), m_pEnvironment, m_pLocalVariables, ids, parameter, m_pDataSet);
    InvokeBuiltIn(page);
    return page.GetStatus();
}

ULONG CBuiltInLibraryBase::SelectFromList(const _bstr_t& prompt, const VariableIdList* ids, const _bstr_t& options)
{
    CBuiltInSelectFromList page(GetTitle(), m_pEnvironment, m_pLocalVariables, prompt, ids, options, m_pDataSet);
    InvokeBuiltIn(page);
    return page.GetSelection();
}

void CBuiltInLibraryBase::PutMessage(const _bstr_t& message, const VariableIdList* ids)
{
    CBuiltInPutMessage page(GetTitle(), m_pEnvironment, m_pLocalVariables, message, ids, m_pDataSet);
    InvokeBuiltIn(page);
}

void CBuiltInLibraryBase::Delay(DWORD seconds, const _bstr_t& message, const VariableIdList* ids)
{
    CBuiltInDelay page(GetTitle(), m_pEnvironment, m_pLocalVariables, seconds, message, ids, m_pDataSet);
    // These must be set before InvokeBuiltIn, which sends the page and runs Execute. The lock is
    // the one under which SetResponse writes an answer into the page.
    page.SetUIId(m_uiId);
    page.SetAnswerLock(m_lock.Get());
    page.SetRunEndEvent(RunEndEvent());
    InvokeBuiltIn(page);
}

bool CBuiltInLibraryBase::GetDictionaryString(const _bstr_t& key, BYTE* buffer, LONG size)
{
    CBuiltInGetDictionaryString builtIn(key);
    builtIn.CopyTo(buffer, size);
    return builtIn.Exists();
}

LONG CBuiltInLibraryBase::GetLocalVarValue(const _bstr_t& prompt, const VariableIdList* ids,
                                           const _bstr_t& variableName)
{
    CBuiltInGetLocalVarValue page(m_pLocalVariables, GetTitle(), m_pEnvironment, prompt, ids, variableName, m_pDataSet);
    InvokeBuiltIn(page);
    return page.GetStatus();
}

LONG CBuiltInLibraryBase::AssignVar(LONG destinationId, LONG sourceId)
{
    CBuiltInVarAssign builtIn(m_pDataSet, destinationId, sourceId);
    ExecuteBasicBuiltIn(builtIn);
    return builtIn.GetResult();
}

LONG CBuiltInLibraryBase::AssignInt(LONG parameterId, LONG value)
{
    // A double holds every LONG exactly, so integers can share the path of AssignFloat without
    // loss, even 2147483647.
    CBuiltInValueAssign builtIn(m_pDataSet, parameterId, static_cast<double>(value));
    ExecuteBasicBuiltIn(builtIn);
    return builtIn.GetResult();
}

LONG CBuiltInLibraryBase::AssignFloat(LONG parameterId, float value)
{
    // Widening keeps the float's own value: 0.1f arrives as about 0.10000000149, not as 0.1.
    CBuiltInValueAssign builtIn(m_pDataSet, parameterId, static_cast<double>(value));
    ExecuteBasicBuiltIn(builtIn);
    return builtIn.GetResult();
}

LONG CBuiltInLibraryBase::MenuDisplay(LONG menuId, const _bstr_t& options, ULONG& selection)
{
    CBuiltInMenuDisplay page(GetTitle(), m_pEnvironment, menuId, options, m_uiId, m_pDataSet);
    // The menu's views are shown as method views.
    page.RenameViewsToMethodViews();
    InvokeBuiltIn(page);
    // Reached only when the answer was no cancel and Execute took its values. Otherwise
    // InvokeBuiltIn has thrown, selection keeps the caller's value and no date or time is taken
    // over.
    selection = page.GetSelectedButton();
    page.TakeOverDateTime();
    return 0;
}
