/*
 * Keeps the list of open controls and delivers notifications to them on one worker thread.
 * Registration turns a control's interface into a global interface table cookie; queued items
 * carry only that cookie, and the worker turns it back into an interface before the call. A
 * control leaves by UnregisterControl, by DropControl when its apartment has gone, or by
 * Terminate, and all three take the record out of the list first, so that only one of them handles
 * it. The registry lock guards the list, the closing flag and the ids of dropped controls; it is
 * released before the frame, the event sink or an observer is called.
 */
#include "dtmframework/base/UIManager.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMBaseCollaborators.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/Function.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/DecoupledFunctionObject.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/InvokeDecoupler.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/WorkerQueue.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/fdt/ControlInterfaces.h"
#include "platform/win32/Clock.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* SourceUnit = L"UIManager";
// Milliseconds, compared in CloseAll with a difference of GetTickCount values.
constexpr DWORD kCloseAllWait = 100;

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

void Trace(const _bstr_t& location, const _bstr_t& message)
{
    GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, _bstr_t(L"CUIManager"), location, message, _bstr_t(L""));
}

// One open control.
struct _RegisteredUserControl {
    virtual ~_RegisteredUserControl() = default;

    // Copies the texts and registers the control's interface in the global interface table.
    void Initialize(const _bstr_t& progId, const _bstr_t& invokeId, IUnknown* control)
    {
        // The interface is registered last, so a text copy that throws leaves no table entry
        // behind that nobody would revoke.
        try {
            m_progId = _bstr_t(progId.c_str());
            m_invokeId = _bstr_t(invokeId.c_str());
            if (control)
                m_cookie = GetGIT().RegisterInterface(control, IID_IDtmActiveXControl);
        } catch (...) {
            throw CaptureCurrentException(Location(L"_RegisteredUserControl::Initialize", __LINE__));
        }
    }

    // 0 means that no interface was registered, as for a null control; such a record is listed,
    // but notifications for it do nothing.
    DWORD m_cookie = 0;
    _bstr_t m_invokeId;
    _bstr_t m_progId;
    // Set by SetHoldsLockLevel and read only when the control goes without its unregistration.
    bool m_holdsLockLevel = false;
};

// Carries a close request to another thread. It has its own copy of the invoke id because
// CloseRequest may have returned before Execute runs; the services are not owned and must outlive
// the call.
struct _CloseActiveXRequestFunctionObject : IDecoupledFunctionObject {
    _CloseActiveXRequestFunctionObject(const _bstr_t& invokeId, IContainerServices* services)
        : m_invokeId(invokeId.c_str()), m_pContainerServices(services)
    {
    }
    void Execute() override { m_pContainerServices->CloseActiveXRequest(m_invokeId, false); }

    _bstr_t m_invokeId;
    IContainerServices* m_pContainerServices;
};

} // namespace

// One queued notification for the control of the cookie.
struct _Notification : IDecoupledFunctionObject {
    _Notification(CUIManager* manager, DWORD cookie, LONG code, const _bstr_t& text)
        : m_pManager(manager), m_cookie(cookie), m_text(text.c_str()), m_code(code)
    {
    }

    // Delivers through the interface that the global interface table gives this thread: a call
    // that runs on the control's own thread. A control whose apartment has gone is dropped.
    void Execute() override
    {
        if (!m_cookie)
            return;
        CComPtr<IDtmActiveXControl> control = GetGIT().GetInterface<IDtmActiveXControl>(m_cookie);
        if (!control) {
            // The worker itself removes the control here, together with the notifications still
            // queued for it, so they do not fail one after the other.
            m_pManager->DropControl(m_cookie);
            return;
        }
        CComPtr<IUpdateUI> update;
        HRESULT hr = control->QueryInterface(IID_IUpdateUI, reinterpret_cast<void**>(&update));
        // A control without IUpdateUI takes no notifications; it stays registered and nothing is
        // logged.
        if (hr == E_NOINTERFACE)
            return;
        if (hr == RPC_E_DISCONNECTED) {
            m_pManager->DropControl(m_cookie);
            return;
        }
        // Other failures are raised for ExecuteItem to log; the control stays registered.
        if (FAILED(hr))
            _com_issue_error(hr);
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        // An empty text travels as a null BSTR, which COM treats as an empty string. The variant
        // owns the allocated string until VariantClear frees it.
        text.bstrVal = m_text.length() ? SysAllocString(m_text.c_str()) : nullptr;
        hr = update->UpdateUI(m_code, text);
        VariantClear(&text);
        if (hr == RPC_E_DISCONNECTED)
            m_pManager->DropControl(m_cookie);
    }

    CUIManager* m_pManager;
    DWORD m_cookie;
    _bstr_t m_text;
    LONG m_code;
};

namespace {

// Matches the notifications of one cookie, or all of them for cookie 0.
class PredicateRemoveNotification : public Threading::CPredicateBase<_Notification> {
public:
    explicit PredicateRemoveNotification(DWORD cookie) : m_cookie(cookie) {}
    bool operator()(_Notification* item) const override { return m_cookie == 0 || item->m_cookie == m_cookie; }

private:
    DWORD m_cookie;
};

// A record's ProgID is either plain or bound to a function. For progId "A.B" and functionId 5, the
// plain record "A.B" matches, and so does the bound record "A.B.5=FunctionId", but
// "A.B.6=FunctionId" does not. The comparison is case-sensitive.
bool MatchesControl(const _RegisteredUserControl& record, const _bstr_t& progId, LONG functionId)
{
    static const std::wstring kSuffix = L"=FunctionId";
    const std::wstring text = record.m_progId.wstr();
    // The size check comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    if (text.size() >= kSuffix.size() && text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        return text == progId.wstr() + L"." + std::to_wstring(functionId) + kSuffix;
    return text == progId.wstr();
}

} // namespace

struct CUIManager::Private {
    // The three collaborators are borrowed and must outlive the manager's use of them; the event
    // sink and the lock owner are checked for null before each use.
    IContainerServices* containerServices = nullptr;
    IDTMNotification* eventSink = nullptr;
    CPersistenceManager* lockOwner = nullptr;
    std::list<std::unique_ptr<_RegisteredUserControl>> controls;
    Threading::CCriticalSection registryLock;
    Threading::CWorkerQueue<CUIManager, _Notification> queue{true, Threading::WorkerQueueSingleThreaded};
    // Set once by Terminate and never cleared. From then on nothing more is queued, and a removal
    // no longer signals a change of the functions.
    bool closing = false;
    // Invoke ids of controls dropped with their lock level given back.
    std::set<std::wstring> droppedWithLevel;
    // Held while the observers are told, so that a removed observer is never called afterwards.
    std::mutex observerLock;
    std::vector<IControlRegistryObserver*> observers;

    void TellObservers()
    {
        // The mutex is not recursive and stays locked during the calls, so an observer must not
        // cause the removal of another control from its call: that would come back here on the
        // same thread. An exception from one observer is logged and the next one is still told.
        std::lock_guard<std::mutex> lock(observerLock);
        for (IControlRegistryObserver* observer : observers) {
            try {
                observer->OnControlRemoved();
            } catch (...) {
                ::LogCurrentException(Location(L"CUIManager::TellObservers", __LINE__));
            }
        }
    }

    // Takes the record out of the list (under the registry lock).
    template <class Match> std::unique_ptr<_RegisteredUserControl> Take(Match&& match)
    {
        // Search and removal share one lock, so when two threads remove the same control, one gets
        // the record and the other gets null.
        CAutoLock lock(registryLock.Get());
        for (auto it = controls.begin(); it != controls.end(); ++it)
            if (match(**it)) {
                // The record is moved out before the erase, which would otherwise destroy it with
                // its list node.
                std::unique_ptr<_RegisteredUserControl> record = std::move(*it);
                controls.erase(it);
                return record;
            }
        return nullptr;
    }

    // Drops the queued notifications of the record (all of them when no control is left).
    void RemoveQueued(DWORD cookie)
    {
        LONG count = 0;
        {
            CAutoLock lock(registryLock.Get());
            count = static_cast<LONG>(controls.size());
        }
        queue.RemoveIf(PredicateRemoveNotification(count == 0 ? 0 : cookie));
    }

    // Gives back the level of a control that went without its unregistration.
    void GiveBackLevel(const _RegisteredUserControl& record)
    {
        if (!record.m_holdsLockLevel)
            return;
        {
            CAutoLock lock(registryLock.Get());
            // The id is noted before the level is given back, so an unregistration that arrives
            // meanwhile already learns that the level is not the caller's to return. Lower case
            // makes "AB1" and "ab1" the same id, as in the comparison of UnregisterControl.
            droppedWithLevel.insert(CStringUtilities::ToLower(record.m_invokeId).wstr());
        }
        try {
            if (lockOwner)
                lockOwner->UnlockDataSet();
        } catch (...) {
            ::LogCurrentException(Location(L"CUIManager::GiveBackLevel", __LINE__));
        }
    }

    void ReportClosed(const _bstr_t& invokeId, bool signalFunctions)
    {
        if (!eventSink)
            return;
        eventSink->SingalApplicationClosed(invokeId);
        if (signalFunctions)
            eventSink->SignalFunctionChanged();
    }
};

CUIManager::CUIManager() : m(std::make_unique<Private>()) {}

CUIManager::~CUIManager()
{
    // The worker is joined before the cookies are revoked, so no delivery can still be using one
    // of them.
    m->queue.Stop(true);
    for (auto& record : m->controls)
        GetGIT().RevokeInterface(record->m_cookie);
}

void CUIManager::Initialize(IContainerServices* containerServices, IDTMNotification* eventSink,
                            CPersistenceManager* lockOwner)
{
    m->containerServices = containerServices;
    m->eventSink = eventSink;
    m->lockOwner = lockOwner;
    // Started last, because a delivery can reach DropControl, which needs the event sink and the
    // lock owner.
    m->queue.Start(this, &CUIManager::ExecuteItem);
}

void CUIManager::RegisterControl(const _bstr_t& progId, const _bstr_t& invokeId, IUnknown* control)
{
    auto record = std::make_unique<_RegisteredUserControl>();
    // Done before the lock is taken and the list is touched: a failure here leaves the registry as
    // it was.
    record->Initialize(progId, invokeId, control);
    {
        CAutoLock lock(m->registryLock.Get());
        // A reused invoke id starts without the mark of an earlier dropped control; otherwise a
        // later call without a record could answer true on behalf of that old control.
        m->droppedWithLevel.erase(CStringUtilities::ToLower(invokeId).wstr());
        m->controls.push_back(std::move(record));
    }
    if (m->eventSink)
        m->eventSink->SignalFunctionChanged();
}

// Must follow RegisterControl: an id that is not registered is ignored.
void CUIManager::SetHoldsLockLevel(const _bstr_t& invokeId)
{
    CAutoLock lock(m->registryLock.Get());
    for (auto& record : m->controls)
        if (CStringUtilities::Equals(record->m_invokeId, invokeId, true)) {
            record->m_holdsLockLevel = true;
            return;
        }
}

bool CUIManager::UnregisterControl(const _bstr_t& invokeId)
{
    std::unique_ptr<_RegisteredUserControl> record = m->Take(
        [&](const _RegisteredUserControl& r) { return CStringUtilities::Equals(r.m_invokeId, invokeId, true); });
    if (!record) {
        CAutoLock lock(m->registryLock.Get());
        // Erasing the mark while asking for it makes the answer true at most once per dropped
        // control.
        return m->droppedWithLevel.erase(CStringUtilities::ToLower(invokeId).wstr()) > 0;
    }
    // Items still waiting are removed before the pause, so it has at most the current delivery to
    // wait for.
    m->RemoveQueued(record->m_cookie);
    // The record goes while the delivery thread waits between two items.
    const _bstr_t closedId(record->m_invokeId.c_str());
    try {
        // Only a running delivery thread can be between two items.
        if (m->queue.IsRunning())
            m->queue.Pause(true);
        GetGIT().RevokeInterface(record->m_cookie);
        record->m_cookie = 0;
        record.reset();
    } catch (...) {
        ::LogCurrentException(Location(L"CUIManager::DestroyControl", __LINE__));
    }
    // Stands outside the try block so that a failed revocation does not leave the other controls
    // without notifications.
    m->queue.Resume();
    bool closing = false;
    {
        CAutoLock lock(m->registryLock.Get());
        closing = m->closing;
    }
    m->ReportClosed(closedId, false);
    Trace(Location(L"CUIManager::DestroyControl", __LINE__), L"ActiveX is released");
    if (!closing && m->eventSink)
        m->eventSink->SignalFunctionChanged();
    m->TellObservers();
    // False also for a control that was marked as holding a level: nothing was given back here, so
    // that remains with the caller.
    return false;
}

void CUIManager::DropControl(DWORD cookie)
{
    // Records without an interface all have cookie 0, so 0 identifies no single control.
    if (!cookie)
        return;
    std::unique_ptr<_RegisteredUserControl> record =
        m->Take([&](const _RegisteredUserControl& r) { return r.m_cookie == cookie; });
    // Another thread may have unregistered the control in the meantime; then that thread does the
    // reporting.
    if (!record)
        return;
    GetLogger().Log(LOG_LEVEL_WARNING, _bstr_t(L"CUIManager"), Location(L"CUIManager::DropControl", __LINE__),
                    L"ActiveX control is gone without unregistering", record->m_invokeId);
    m->RemoveQueued(cookie);
    GetGIT().RevokeInterface(cookie);
    // The record is already out of the list, but it is still needed here for its lock flag and
    // below for its invoke id.
    m->GiveBackLevel(*record);
    bool closing = false;
    {
        CAutoLock lock(m->registryLock.Get());
        closing = m->closing;
    }
    m->ReportClosed(record->m_invokeId, !closing);
    m->TellObservers();
}

bool CUIManager::HasControls()
{
    return GetControlCount() > 0;
}

LONG CUIManager::GetControlCount()
{
    CAutoLock lock(m->registryLock.Get());
    return static_cast<LONG>(m->controls.size());
}

bool CUIManager::IsControlRegistered(const _bstr_t& progId, LONG functionId)
{
    CAutoLock lock(m->registryLock.Get());
    for (auto& record : m->controls) {
        try {
            if (MatchesControl(*record, progId, functionId))
                return true;
        } catch (...) {
            ::LogCurrentException(Location(L"CUIManager::FindControl", __LINE__));
        }
    }
    return false;
}

void CUIManager::NotifyControl(const _bstr_t& progId, LONG code, const _bstr_t& text)
{
    CAutoLock lock(m->registryLock.Get());
    // Flag and queueing share the registry lock with Terminate, so an item is either queued before
    // the flag is set, and then removed by Terminate, or not queued at all.
    if (m->closing)
        return;
    for (auto& record : m->controls) {
        // The -1 stands for no function: a record bound to function 5 ends in ".5=FunctionId" and
        // does not match, so only plain registrations are reached in practice.
        if (MatchesControl(*record, progId, -1)) {
            auto* item = new _Notification(this, record->m_cookie, code, text);
            // A refused item still belongs to the caller and has to be deleted here.
            if (!m->queue.PushBack(item))
                delete item;
            return;
        }
    }
}

void CUIManager::NotifyAll(LONG code, const _bstr_t& text)
{
    CAutoLock lock(m->registryLock.Get());
    if (m->closing)
        return;
    for (auto& record : m->controls) {
        auto* item = new _Notification(this, record->m_cookie, code, text);
        if (!m->queue.PushBack(item)) {
            delete item;
            // The first refusal ends the round; the items queued for earlier controls stay in the
            // queue.
            return;
        }
    }
}

void CUIManager::ExecuteItem(_Notification* item)
{
    // Nothing may escape into the worker queue's code; a failed notification is logged and lost,
    // without a second attempt.
    try {
        item->Execute();
    } catch (...) {
        ::LogCurrentException(Location(L"CUIManager::ExecuteItem", __LINE__));
    }
}

bool CUIManager::CloseRequest(const _bstr_t& invokeId)
{
    if (!m->containerServices)
        return false;
    auto* work = new _CloseActiveXRequestFunctionObject(invokeId, m->containerServices);
    CInvokeDecoupler decoupler;
    // Once the thread has started, the work object is no longer touched here; only after a failed
    // start does it still belong to this method.
    if (decoupler.Invoke(work))
        return true;
    delete work;
    return false;
}

bool CUIManager::OpenRequest(LONG functionId)
{
    try {
        if (!m->containerServices)
            return false;
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(
            _bstr_t(L"<?xml version='1.0'?><FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
                    L"xmlns:func='x-schema:DTMFunctionsSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
                    L"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml'><FDTFunctionCall func:functionId='0'/></FDT>"),
            false, &g_NullNamespaceManager);
        if (!document)
            _com_issue_error(E_POINTER);
        // Replaces the 0 of the template: for function 7 the call carries func:functionId='7'.
        CXMLUtilities::SetNodeValue(document, L"//@func:functionId", _bstr_t(std::to_wstring(functionId).c_str()));
        BSTR xml = nullptr;
        const HRESULT hr = document->get_xml(&xml);
        // Takes over the BSTR without copying it, and before the result is checked, so it is freed
        // on the error path too.
        _bstr_t text(xml, false);
        if (FAILED(hr))
            _com_issue_error(hr);
        return m->containerServices->OpenActiveXRequest(text);
    } catch (...) {
        ::LogCurrentException(Location(L"CUIManager::OpenRequest", __LINE__));
    }
    return false;
}

bool CUIManager::CreateFunctionCallXml(IFunction* function)
{
    return function && OpenRequest(function->GetId());
}

void CUIManager::CloseAll()
{
    // The ids are copied because a close request can make a control unregister and change the
    // list; the frame is therefore called without the lock.
    std::vector<_bstr_t> invokeIds;
    {
        CAutoLock lock(m->registryLock.Get());
        for (auto& record : m->controls)
            invokeIds.emplace_back(record->m_invokeId.c_str());
    }
    if (invokeIds.empty()) {
        Trace(Location(L"CUIManager::CloseAll", __LINE__), L"No ActiveX control is left open!");
        return;
    }
    if (m->containerServices)
        for (const _bstr_t& invokeId : invokeIds)
            m->containerServices->CloseActiveXRequest(invokeId, false);
    const DWORD start = GetTickCount();
    while (HasControls()) {
        // The wait must not block this thread: a control that lives on it, or calls into it, can
        // unregister only while messages are handled.
        Threading::PumpMessages();
        Sleep(10);
        // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
        // is 32, still within the wait.
        if (GetTickCount() - start > kCloseAllWait)
            break;
    }
}

void CUIManager::Terminate()
{
    {
        CAutoLock lock(m->registryLock.Get());
        if (m->closing)
            return;
        m->closing = true;
    }
    // Comes after the flag, so no new item can follow the ones removed here.
    m->queue.RemoveIf(PredicateRemoveNotification(0));
    CloseAll();
    // Controls that did not unregister in time go with the DTM; their lock levels come back.
    while (std::unique_ptr<_RegisteredUserControl> record =
               m->Take([](const _RegisteredUserControl&) { return true; })) {
        // Each round takes one record, so a control that unregisters late finds either its own
        // record or, if it held a level, the mark left by GiveBackLevel.
        GetGIT().RevokeInterface(record->m_cookie);
        m->GiveBackLevel(*record);
        m->ReportClosed(record->m_invokeId, false);
        m->TellObservers();
    }
    // On a frame's thread only an idle thread is joined; one that still delivers is joined by the
    // destructor.
    if (!m->queue.StopIfIdle() && !Threading::IsSingleThreadedApartment())
        m->queue.Stop(true);
}

bool CUIManager::IsNotificationThread()
{
    return m->queue.IsQueueThread();
}

bool CUIManager::HasNotificationThread()
{
    return m->queue.HasThread();
}

void CUIManager::EndNotificationThreadIfIdle()
{
    m->queue.StopIfIdle();
}

void CUIManager::AddObserver(IControlRegistryObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(m->observerLock);
    m->observers.push_back(observer);
}

void CUIManager::RemoveObserver(IControlRegistryObserver* observer)
{
    std::lock_guard<std::mutex> lock(m->observerLock);
    // Removes every entry of the observer; one that was added twice was also told twice.
    m->observers.erase(std::remove(m->observers.begin(), m->observers.end(), observer), m->observers.end());
}
