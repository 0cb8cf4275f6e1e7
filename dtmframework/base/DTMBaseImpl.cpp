/*
 * Holds the working state of one DTM and carries its calls out to the frame application.
 * Initialize wires the collaborators together and counts the instance in the process; Terminate
 * withdraws the frame's interfaces and gives the count back. Frame pointers are kept as cookies of
 * the global interface table (GIT), and each outgoing call fetches the container afresh, queries
 * it for the interface it needs and treats a missing one as "not supported". Fields that several
 * threads reach are guarded by m_fieldLock, while the process-wide initialisation count has its
 * own lock. SetSystemTag has to come before SetContainer, which already passes the tag to the
 * frame.
 */
#include "dtmframework/base/DTMBaseImpl.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/win32/Clock.h"

#include <algorithm>
#include <string>

namespace {

constexpr const wchar_t* SourceUnit = L"DTMBaseImpl";

// The initialised DTM bases of the process; the lock also keeps the release of the process-wide
// texts at the end of the last one in one step with its count.
std::mutex g_initializationLock;
LONG g_initializationCount = 0;
// DTMs obtained through GetDTMForSystemTag and not yet given back, summed over the instances in
// the process. It is atomic because it changes outside g_initializationLock.
std::atomic<LONG> g_obtainedDTMCount{0};

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// For records written in a catch block: the method name stays empty, so the unit and line alone
// identify the place.
_bstr_t CatchLocation(int line)
{
    return FormatLocation(L"", SourceUnit, line);
}

} // namespace

CDTMBaseImpl::CDTMBaseImpl(IDTMBaseFactory& factory)
    : m_factory(factory), m_dtmInformation(L""), m_pUIManager(factory.CreateUIManager()), m_xmlSchemaPath(L""),
      m_statusText(L"")
{
    // The factory promises a UI manager, and later code uses the pointer without testing it, so a
    // null one ends the construction here.
    if (!m_pUIManager)
        throw CBaseException(Location(L"CDTMBaseImpl::CDTMBaseImpl", __LINE__), FrameworkError::ClassNotInitialized,
                             L"A collaborator of the DTM base could not be created");
}

CDTMBaseImpl::~CDTMBaseImpl()
{
    Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::~CDTMBaseImpl", __LINE__), L"");
    // Observers registered by a base that was never terminated must not outlive it.
    m_onlineStateObserver.Terminate();
    std::lock_guard lock(m_fieldLock);
    m_pVersionExtender.reset();
}

LONG CDTMBaseImpl::GetInitializationCount()
{
    std::lock_guard lock(g_initializationLock);
    return g_initializationCount;
}

LONG CDTMBaseImpl::GetObtainedDTMCount()
{
    return g_obtainedDTMCount;
}

void CDTMBaseImpl::Log(LogLevel level, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
{
    GetLogger().Log(level, GetTag(), location, message, details);
}

// The order matters: the persistence adapter is ready before the persistence manager receives it,
// and the UI manager is started before the online state observer is given it. The callback,
// customization, decoupler and channel pointers are stored as plain pointers, so their objects
// must live as long as this one uses them. The version extender starts as FDT 1.2 until
// SetFdtVersion picks another.
void CDTMBaseImpl::Initialize(IDTMBaseCallback* callback, IDTMBaseCustomization* customization, HMODULE module,
                              IMessageDecoupler* decoupler, IChannelAdministration* channels)
{
    m_pCallback = callback;
    m_pCustomization = customization;
    m_pMessageDecoupler = decoupler;
    m_pChannelAdministration = channels;
    m_linkedDTMList.Initialize(this);
    // Tells the catch block whether the UI manager's Initialize returned, so that Terminate is not
    // called on a manager that did not start.
    bool uiManagerStarted = false;
    try {
        SelfRegistration(module);
        if (m_pCustomization) {
            // The hook runs before the lock is taken, because it is code of the derived DTM and
            // may call back into this object; the lock covers just the assignment.
            CComPtr<IChannelCollection> collection = m_pCustomization->OnCreateChannelCollection();
            std::lock_guard lock(m_fieldLock);
            m_spChannelCollection = collection;
        }
        m_persistenceAdapter.Initialize(this, &m_deviceType);
        m_persistenceManager.Initialize(this, this, this, m_pCallback, &m_persistenceAdapter);
        m_parameterDocument.Initialize(this, _bstr_t(L""));
        m_functionManager.Initialize(this, this, m_pUIManager.get(), m_pCallback);
        m_pUIManager->Initialize(this, this, &m_persistenceManager);
        uiManagerStarted = true;
        m_onlineStateObserver.Initialize(m_stateMachine.GetStateTracker(), this, this, m_pUIManager.get());
        std::shared_ptr<CFdtVersionExtenderBase> extender = std::make_shared<CFdtVersionExtender_1_2>(this);
        std::lock_guard lock(m_fieldLock);
        m_pVersionExtender = std::move(extender);
    } catch (...) {
        // Nothing stays started: the caller gets the failure of a base that never ran.
        m_onlineStateObserver.Terminate();
        if (uiManagerStarted)
            m_pUIManager->Terminate();
        // Declared outside the locked block so that the last Release of the collection, which can
        // run foreign code, happens after m_fieldLock has been given up.
        CComPtr<IChannelCollection> collection;
        {
            std::lock_guard lock(m_fieldLock);
            collection.Attach(m_spChannelCollection.Detach());
            m_pVersionExtender.reset();
        }
        throw;
    }
    // A repeated Initialize renews the wiring but is not counted again; otherwise a single
    // Terminate could not bring the count back to its old value.
    if (m_bInitialized)
        return;
    std::lock_guard lock(g_initializationLock);
    ++g_initializationCount;
    m_bInitialized = true;
}

// Undoes Initialize in steps: first the observer, then the frame's interfaces and the state
// triggers, then the process count and last the channel collection. A second call finds
// m_bInitialized false, so it leaves the count alone and logs the imbalance.
void CDTMBaseImpl::Terminate()
{
    const _bstr_t location = Location(L"CDTMBaseImpl::Terminate", __LINE__);
    Log(LOG_LEVEL_LIBRARY_TRACE, location, L"");
    m_onlineStateObserver.Terminate();
    // With null this revokes the container's cookie, after which GetFdtContainer answers null and
    // requests to the frame find no interface.
    SetContainer(nullptr);
    // A released DTM keeps no frame interface in the table.
    SetFdtCommunication(nullptr);
    m_stateMachine.GetStateTracker()->RemoveAllTriggers();
    bool balanced = false;
    {
        std::lock_guard lock(g_initializationLock);
        // Only an instance that counted itself gives a count back, so a base whose
        // initialisation failed cannot take the count of another.
        if (m_bInitialized && g_initializationCount > 0) {
            balanced = true;
            m_bInitialized = false;
            // With two DTMs initialised, the first Terminate takes the count from 2 to 1 and
            // leaves the shared schema cache and language texts for the other; the second reaches
            // 0 and clears both.
            if (--g_initializationCount == 0) {
                GetXMLLoader()->ResetSchemaCache();
                GetLanguageSupport().Clear();
            }
        }
    }
    if (!balanced)
        Log(LOG_LEVEL_WARNING, location, L"Imbalance between Initialize and Terminate detected!");
    // The count belongs to the process, so DTMs still held by another instance also lead to this
    // warning.
    if (g_obtainedDTMCount != 0)
        Log(LOG_LEVEL_WARNING, location, L"Imbalance between GetDTMForSystemTag and ReleaseDTMForSystemTag detected!");
    CComPtr<IChannelCollection> collection;
    {
        std::lock_guard lock(m_fieldLock);
        collection.Attach(m_spChannelCollection.Detach());
    }
}

// The caller gets a share in the ownership, so an extender in use survives a SetFdtVersion on
// another thread.
std::shared_ptr<CFdtVersionExtenderBase> CDTMBaseImpl::GetVersionExtender()
{
    std::lock_guard lock(m_fieldLock);
    return m_pVersionExtender;
}

void CDTMBaseImpl::SetSystemTag(const _bstr_t& systemTag)
{
    std::lock_guard lock(m_fieldLock);
    m_systemTag = _bstr_t(systemTag.c_str());
}

void CDTMBaseImpl::SetDTMInformation(const _bstr_t& information)
{
    std::lock_guard lock(m_fieldLock);
    m_dtmInformation = _bstr_t(information.c_str());
}

// Replaces the frame's container; null only withdraws the present one and leaves the schema path
// as it was. The path is also left unchanged when the frame fails to deliver one.
void CDTMBaseImpl::SetContainer(IFdtContainer* container)
{
    CComPtr<IFdtContainer> held(container);
    // Exchanging the cookie for 0 in one atomic step means that two threads cannot both revoke the
    // same registration. Readers see 0 meanwhile and answer null.
    if (const DWORD cookie = m_containerCookie.exchange(0))
        GetGIT().RevokeInterface(cookie);
    if (!held)
        return;
    // Registration in the global interface table lets other threads fetch the container in a form
    // valid for their own apartment, which a stored raw pointer would not give them.
    m_containerCookie = GetGIT().RegisterInterface(held, IID_IFdtContainer);
    CComBSTR path;
    const _bstr_t systemTag = GetSystemTag();
    if (SUCCEEDED(held->GetXMLSchemaPath(systemTag.GetBSTR(), &path))) {
        std::lock_guard lock(m_fieldLock);
        m_xmlSchemaPath = _bstr_t(platform::ToWString(path));
    }
}

// Works like SetContainer: the old cookie is revoked first, and null leaves the DTM without
// communication.
void CDTMBaseImpl::SetFdtCommunication(IFdtCommunication* communication)
{
    CComPtr<IFdtCommunication> held(communication);
    if (const DWORD cookie = m_communicationCookie.exchange(0))
        GetGIT().RevokeInterface(cookie);
    if (held)
        m_communicationCookie = GetGIT().RegisterInterface(held, IID_IFdtCommunication);
}

_bstr_t CDTMBaseImpl::GetXmlSchemaPath()
{
    std::lock_guard lock(m_fieldLock);
    return _bstr_t(m_xmlSchemaPath.c_str());
}

CComPtr<IChannelCollection> CDTMBaseImpl::GetChannelCollection()
{
    std::lock_guard lock(m_fieldLock);
    return m_spChannelCollection;
}

// Puts the channel into the collection and remembers its name, whose position gives the channel
// its index. Without a collection, or with one that cannot be edited, nothing is added or
// remembered.
void CDTMBaseImpl::AddChannel(const _bstr_t& name, IUnknown* channel)
{
    CComPtr<IChannelCollection> collection = GetChannelCollection();
    if (!collection)
        return;
    CComPtr<IChannelCollectionEdit> edit;
    if (FAILED(collection.QueryInterface(&edit)) || !edit)
        return;
    edit->Add(name.GetBSTR(), channel);
    std::lock_guard lock(m_fieldLock);
    // A known name keeps its place, so existing indexes do not move: adding A, B and again A
    // leaves a count of 2, with B still at index 2.
    if (std::find(m_channelNames.begin(), m_channelNames.end(), name) == m_channelNames.end())
        m_channelNames.push_back(_bstr_t(name.c_str()));
}

LONG CDTMBaseImpl::GetChannelCount()
{
    std::lock_guard lock(m_fieldLock);
    return static_cast<LONG>(m_channelNames.size());
}

// Translates the 1-based index into a name and looks that up in the collection. With three names,
// index 3 reads element 2, while 0 and 4 give E_INVALIDARG; a missing collection gives E_FAIL.
HRESULT CDTMBaseImpl::GetChannel(LONG index, IFdtChannel** channel)
{
    if (!channel)
        return E_POINTER;
    *channel = nullptr;
    CComPtr<IChannelCollection> collection = GetChannelCollection();
    _bstr_t name;
    {
        std::lock_guard lock(m_fieldLock);
        if (index < 1 || index > static_cast<LONG>(m_channelNames.size()))
            return E_INVALIDARG;
        // The name is taken out under the lock so that the call to the collection can run without
        // it.
        name = m_channelNames[static_cast<std::size_t>(index - 1)];
    }
    if (!collection)
        return E_FAIL;
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    // The key only borrows the string that name owns. It must not be passed to VariantClear, which
    // would free the string a second time.
    key.bstrVal = name.GetBSTR();
    return collection->Item(key, channel);
}

void CDTMBaseImpl::SetUserInfo(const _bstr_t& xml)
{
    // A refused document is the caller's failure: the earlier user information stays.
    try {
        m_userInfo.LoadFromXML(xml);
    } catch (...) {
        throw CaptureCurrentException(Location(L"CDTMBaseImpl::SetUserInfo", __LINE__));
    }
}

// Copies into the existing member instead of replacing it, because the persistence adapter was
// given its address in Initialize. Null changes nothing.
void CDTMBaseImpl::SetDeviceType(CDeviceType* deviceType)
{
    Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::SetDeviceType", __LINE__), L"");
    if (deviceType)
        deviceType->CopyTo(&m_deviceType);
}

// Asking for the version already in use keeps the present extender. A new one is created before
// the lock is taken, since Create receives this object and may call its methods.
void CDTMBaseImpl::SetFdtVersion(LONG version)
{
    std::shared_ptr<CFdtVersionExtenderBase> current = GetVersionExtender();
    if (current && current->GetFdtVersion() == version)
        return;
    // Create logs an unknown version's fall-back and the version it runs in.
    std::shared_ptr<CFdtVersionExtenderBase> extender = CFdtVersionExtenderBase::Create(version, this);
    // The old extender goes when its last user lets it go.
    std::lock_guard lock(m_fieldLock);
    m_pVersionExtender = std::move(extender);
}

void CDTMBaseImpl::SetCurrentLanguage(const _bstr_t& languageId)
{
    std::lock_guard lock(m_fieldLock);
    m_language = _bstr_t(languageId.c_str());
}

void CDTMBaseImpl::EnableDataSetEvent(LONG eventCode, bool enabled)
{
    std::lock_guard lock(m_fieldLock);
    if (enabled)
        m_enabledDataSetEvents.insert(eventCode);
    else
        m_enabledDataSetEvents.erase(eventCode);
}

// Passes the event on only while its code is enabled. The lock ends before the callback runs, so
// the hook may itself call EnableDataSetEvent without blocking on it.
void CDTMBaseImpl::RaiseDataSetEvent(LONG eventCode)
{
    {
        std::lock_guard lock(m_fieldLock);
        if (!m_enabledDataSetEvents.count(eventCode))
            return;
    }
    if (m_pCallback)
        m_pCallback->Callback_DataSetEvent(eventCode);
}

// Returns null both without a container and when the frame does not implement the interface, so
// callers can treat it as an optional feature. Other failures, such as a broken connection to the
// frame, are raised as a _com_error.
template <class I> CComPtr<I> CDTMBaseImpl::QueryContainer()
{
    CComPtr<IFdtContainer> container = GetFdtContainer();
    CComPtr<I> result;
    if (!container)
        return result;
    const HRESULT hr = container.QueryInterface(&result);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    return result;
}

// The explorer requests query the container in their own source file.
template CComPtr<IExplorerContainer> CDTMBaseImpl::QueryContainer<IExplorerContainer>();

// IContainerServices

bool CDTMBaseImpl::OpenActiveXRequest(const _bstr_t& functionCall)
{
    try {
        // A refusal by the state check arrives as an exception; it is logged below and becomes the
        // answer false.
        VerifyCondition(FdtConditionActiveX);
        CComPtr<IFdtActiveX> activeX = QueryContainer<IFdtActiveX>();
        if (!activeX)
            return false;
        VARIANT_BOOL result = VARIANT_FALSE;
        const _bstr_t systemTag = GetSystemTag();
        // The frame reports in two ways, and both must agree: the call has to succeed and its
        // answer has to be VARIANT_TRUE.
        return SUCCEEDED(activeX->OpenActiveXControlRequest(systemTag.GetBSTR(), functionCall.GetBSTR(), &result)) &&
               result == VARIANT_TRUE;
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
    }
    return false;
}

bool CDTMBaseImpl::CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled)
{
    try {
        VerifyCondition(FdtConditionActiveX);
        // In the decoupled case true means only that the message was posted; the frame's answer is
        // not known yet. Without a decoupler the request goes to the frame directly, even if
        // decoupling was asked for.
        if (m_pMessageDecoupler && decoupled) {
            // The message is handled after this method has returned, so it carries its own heap
            // copy of the id rather than a pointer to the caller's text.
            auto copy = std::make_unique<_bstr_t>(invokeId.c_str());
            if (!m_pMessageDecoupler->PostDecoupledMessage(WM_DECOUPLER_INVOKE, reinterpret_cast<WPARAM>(copy.get()),
                                                           0))
                return false; // the copy is freed here when it was not posted
            copy.release();   // the receiver of the message owns it now
            return true;
        }
        CComPtr<IFdtActiveX> activeX = QueryContainer<IFdtActiveX>();
        if (!activeX)
            return false;
        VARIANT_BOOL result = VARIANT_FALSE;
        const HRESULT hr = activeX->CloseActiveXControlRequest(invokeId.GetBSTR(), &result);
        if (SUCCEEDED(hr) && result == VARIANT_TRUE)
            return true;
        // The result is logged in decimal: E_FAIL (0x80004005) appears as -2147467259, and a call
        // that succeeded but was answered with false appears as 0 when it returned S_OK.
        Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::CloseActiveXRequest", __LINE__),
            L"IFdtActiveX::CloseActiveXControlRequest failed!", _bstr_t(std::to_wstring(static_cast<long>(hr))));
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
    }
    return false;
}

bool CDTMBaseImpl::LockDataSet()
{
    // A missing container, a failed call, a negative answer and an exception all leave this false
    // and so end in the one warning below.
    bool locked = false;
    try {
        VerifyCondition(FdtConditionLockDataSet);
        if (CComPtr<IFdtContainer> container = GetFdtContainer()) {
            VARIANT_BOOL result = VARIANT_FALSE;
            const _bstr_t systemTag = GetSystemTag();
            locked = SUCCEEDED(container->LockDataSet(systemTag.GetBSTR(), &result)) && result == VARIANT_TRUE;
        }
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
        locked = false;
    }
    if (!locked) {
        Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::LockDataSet", __LINE__), L"Cannot lock DTM dataset");
        return false;
    }
    Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::LockDataSet", __LINE__), L"DataSet was successfully locked");
    return true;
}

bool CDTMBaseImpl::UnlockDataSet()
{
    // Set only by a confirmed unlock, as in LockDataSet; otherwise the caller must assume that the
    // frame still holds the lock.
    bool unlocked = false;
    try {
        VerifyCondition(FdtConditionUnlockDataSet);
        if (CComPtr<IFdtContainer> container = GetFdtContainer()) {
            VARIANT_BOOL result = VARIANT_FALSE;
            const _bstr_t systemTag = GetSystemTag();
            unlocked = SUCCEEDED(container->UnlockDataSet(systemTag.GetBSTR(), &result)) && result == VARIANT_TRUE;
        }
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
        unlocked = false;
    }
    if (!unlocked) {
        Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::UnlockDataSet", __LINE__), L"UnlockDataSet failed!");
        return false;
    }
    Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::UnlockDataSet", __LINE__),
        L"DataSet was successfully unlocked");
    return true;
}

void CDTMBaseImpl::GetDTMForSystemTag(CComPtr<IDtm>& result, const _bstr_t& systemTag)
{
    Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::GetDTMForSystemTag", __LINE__), L"");
    // Cleared first, so that on each early return the caller holds null instead of an earlier DTM.
    result = nullptr;
    try {
        VerifyCondition(FdtConditionTopology);
        CComPtr<IFdtTopology> topology = QueryContainer<IFdtTopology>();
        if (!topology)
            return;
        CComPtr<IDtm> dtm;
        // An answer without a DTM is "not found": only DTMs handed out are counted and given back.
        if (FAILED(topology->GetDtmForSystemTag(systemTag.GetBSTR(), &dtm)) || !dtm) {
            Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::GetDTMForSystemTag", __LINE__), L"SystemTag not found!");
            return;
        }
        // Each DTM counted here needs one successful ReleaseDTMForSystemTag to balance it, or
        // Terminate logs a warning.
        ++g_obtainedDTMCount;
        result = dtm;
    } catch (...) {
        result = nullptr;
    }
}

bool CDTMBaseImpl::ReleaseDTMForSystemTag(const _bstr_t& systemTag)
{
    Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::ReleaseDTMForSystemTag", __LINE__), L"");
    try {
        VerifyCondition(FdtConditionTopology);
        if (CComPtr<IFdtTopology> topology = QueryContainer<IFdtTopology>()) {
            VARIANT_BOOL result = VARIANT_FALSE;
            if (SUCCEEDED(topology->ReleaseDtmForSystemTag(systemTag.GetBSTR(), &result)) && result == VARIANT_TRUE) {
                // Given back only once the frame has confirmed the release. After a refusal the
                // DTM still counts as obtained.
                --g_obtainedDTMCount;
                return true;
            }
        }
    } catch (...) {
    }
    Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::ReleaseDTMForSystemTag", __LINE__),
        L"ReleaseDTMForSystemTag failed!");
    return false;
}

void CDTMBaseImpl::UserDialog(_bstr_t& answer, const _bstr_t& userMessage)
{
    // The empty text is also the answer on failure, so a caller cannot tell a failed dialog from
    // an empty reply except through the log.
    answer = _bstr_t(L"");
    try {
        VerifyCondition(FdtConditionDialog);
        CComPtr<IFdtDialog> dialog = QueryContainer<IFdtDialog>();
        CComBSTR reply;
        const _bstr_t systemTag = GetSystemTag();
        if (dialog && SUCCEEDED(dialog->UserDialog(systemTag.GetBSTR(), userMessage.GetBSTR(), &reply))) {
            answer = _bstr_t(platform::ToWString(reply));
            return;
        }
        Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::UserDialog", __LINE__), L"UserDialog failed!");
    } catch (...) {
        answer = _bstr_t(L"");
        LogCaught(__LINE__);
    }
}

// Shows the message through UserDialog and reads the pressed button from the resultMessage
// attribute, wherever it stands in the reply. An exception while loading or parsing the reply is
// logged and gives 0.
LONG CDTMBaseImpl::ShowUserMessage(const _bstr_t& userMessage)
{
    _bstr_t answer;
    UserDialog(answer, userMessage);
    try {
        CFdtCommonNamespaceManager namespaces;
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(answer, false, &namespaces);
        return ParseFdtMessageButton(CXMLUtilities::GetNodeValue(document, L"//@resultMessage", true));
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
    }
    return 0;
}

CComPtr<IFdtContainer> CDTMBaseImpl::GetFdtContainer()
{
    // The cookie is read once into a local. If another thread revokes it before the table is
    // asked, the lookup raises and the caller gets null, just as if no container were set.
    const DWORD cookie = m_containerCookie;
    if (!cookie)
        return nullptr;
    try {
        return GetGIT().GetInterface<IFdtContainer>(cookie);
    } catch (...) {
        return nullptr;
    }
}

// IFdtInterfaceAccess

CComPtr<IFdtCommunication> CDTMBaseImpl::GetFdtCommunication()
{
    // Same pattern as GetFdtContainer: a missing or just revoked registration gives null instead
    // of an exception.
    const DWORD cookie = m_communicationCookie;
    if (!cookie)
        return nullptr;
    try {
        return GetGIT().GetInterface<IFdtCommunication>(cookie);
    } catch (...) {
        return nullptr;
    }
}

CComPtr<IDtmEvents> CDTMBaseImpl::GetDtmEvents()
{
    // The event interfaces are queried from the container on each call and not cached. Null means
    // the frame lacks the interface, but here other query failures reach the caller as exceptions.
    return QueryContainer<IDtmEvents>();
}

CComPtr<IDtmEvents2> CDTMBaseImpl::GetDtmEvents2()
{
    return QueryContainer<IDtmEvents2>();
}

CComPtr<IDtmScanEvents> CDTMBaseImpl::GetDtmScanEvents()
{
    return QueryContainer<IDtmScanEvents>();
}

CComPtr<IDtmAuditTrailEvents> CDTMBaseImpl::GetDtmAuditTrailEvents()
{
    return QueryContainer<IDtmAuditTrailEvents>();
}
