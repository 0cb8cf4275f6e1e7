/*
 * Answers the frame application's calls on a DTM: it moves the DTM through its life-cycle states,
 * loads and saves its data, exchanges parameter and information documents, and announces its
 * release. A handler such as _Config checks with Verify that the object is initialised, not
 * released and in a fitting state, then works through CDTMBaseImpl and the device-specific
 * callbacks. Exceptions are logged here and become a result for the frame. Initialize has to come
 * first. After _PrepareToRelease, m_bReleased makes Impl refuse further calls, while the plain
 * forwarders look only at m_pImpl.
 */
#include "dtmframework/base/DTMBase.h"

#include "dtmframework/base/DeferredAnnouncement.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/communication/Channel.h"
#include "dtmframework/communication/DTMBaseChannelOwner.h"
#include "dtmframework/documents/DTMInformationDocumentImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/Threads.h"

#include <cwctype>
#include <string>

namespace {

constexpr const wchar_t* SourceUnit = L"DTMBase";
constexpr FrameworkErrorCode DtmHasOpenViews = 537;
constexpr FrameworkErrorCode DtmIsBusy = 538;
constexpr FrameworkErrorCode InvalidCommunicationPointer = 542;
constexpr FrameworkErrorCode ParameterDocumentNotAccepted = 541;
constexpr FrameworkErrorCode FailedToCreateThread = 544;
constexpr FrameworkErrorCode ProtocolNotSupported = 557;
constexpr FrameworkErrorCode ProtocolSchemaNotFound = 574;
constexpr FrameworkErrorCode DeviceTypeNotSupported = 575;
constexpr FrameworkErrorCode PermissionNotGranted = 585;
constexpr FrameworkErrorCode OperationRejected = 525;
constexpr const wchar_t* ParameterSchemaNamespace = L"x-schema:DTMParameterSchema.xml";

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// A copy as a new BSTR; an empty text becomes an allocated empty BSTR.
BSTR NewBSTR(const _bstr_t& text)
{
    // By the COM rule for out parameters, the caller of the handler frees this text.
    return SysAllocString(text.c_str());
}

// OnPreparedToRelease from the calling thread once its message loop runs again.
void AnnounceLater(IDtmEvents* events, const _bstr_t& systemTag, const _bstr_t& location)
{
    // Without an event interface there is no one to tell and nothing is logged. A failed post is
    // logged and not raised, because the callers are already handling another failure.
    if (events && !CDeferredAnnouncement::Post(events, systemTag))
        GetLogger().Log(LOG_LEVEL_ERROR, systemTag, location, L"OnPreparedToRelease cannot be announced", L"");
}

} // namespace

// What the release thread needs once the DTM's implementation is gone.
// RunPreparedToReleaseStrategyThread creates it on the heap, and the thread owns and deletes it
// after a successful start. Cookie 0 means that no event interface was registered; module is a
// counted reference to the DLL that holds the thread's code.
struct CDTMBase::PreparedToReleaseThreadData {
    DWORD eventsCookie = 0;
    _bstr_t systemTag;
    HMODULE module = nullptr;
};

CDTMBase::CDTMBase(IDTMBaseFactory& factory) : m_factory(factory) {}

CDTMBase::~CDTMBase()
{
    GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, _bstr_t(L""), Location(L"CDTMBase::~CDTMBase", __LINE__), L"", L"");
    // An owner that did not terminate would leave the frame's interfaces in the global interface
    // table; the implementation object goes with the base in any case.
    if (m_pImpl)
        Terminate();
    // Also covers an object that goes away while it still holds the reference taken for the
    // decoupled release.
    ReleaseOuterObject();
}

// Records and the handler frame

void CDTMBase::Record(LogLevel level, const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
{
    GetLogger().Log(level, GetTag(), location, message, details);
}

void CDTMBase::EntryRecord(const wchar_t* method, int line, const _bstr_t& message)
{
    Record(LOG_LEVEL_LIBRARY_TRACE, Location(method, line), message, L"");
}

// Meant for use inside a catch block: it logs the exception being handled. The line passed in is
// that of the catch, not of the place that raised.
void CDTMBase::LogCaught(int line)
{
    ::LogCurrentException(FormatLocation(L"", SourceUnit, line), GetTag());
}

CDTMBaseImpl& CDTMBase::Impl(DtmTrigger trigger)
{
    // The release flag is tested before the pointer, because after _PrepareToRelease the
    // implementation may already be gone. The frame's late call then gets 525 with the trigger's
    // name and the zombie state, not the message of an object that was never initialised.
    if (m_bReleased)
        throw CBaseException(Location(L"CDTMBase::Impl", __LINE__), OperationRejected,
                             CDTMStateMachine::GetTriggerName(trigger) + _bstr_t(L" [State:") +
                                 CDTMStateMachine::GetStateName(DtmStateZombie) + _bstr_t(L"]"));
    if (!m_pImpl)
        throw CBaseException(Location(L"CDTMBase::Impl", __LINE__), FrameworkError::ClassNotInitialized,
                             L"CDTMBaseImpl");
    return *m_pImpl;
}

void CDTMBase::Verify(DtmTrigger trigger)
{
    // Two checks in one: Impl raises for a released or uninitialised object, then the
    // implementation checks whether the current state permits the trigger.
    Impl(trigger).VerifyCondition(trigger);
}

// The common frame of the IPersist handlers: entry record, body, and no exception passed on to the
// COM caller. The caller chooses the failure value, since _IsDirty has to answer S_FALSE where the
// others answer E_FAIL.
template <class Body> HRESULT CDTMBase::RunPersistHandler(const wchar_t* method, int line, HRESULT failure, Body&& body)
{
    EntryRecord(method, line);
    HRESULT result = failure;
    try {
        result = body();
    } catch (...) {
        LogCaught(__LINE__);
        result = failure;
    }
    return result;
}

void CDTMBase::SignalFrameworkError(const _bstr_t& location, WORD code)
{
    // The exception object is built only for its text and is not thrown; the handler that called
    // goes on.
    SignalError(CBaseException(location, code, _bstr_t(L"")).GetErrorText());
}

// Checks a document before it goes to the frame. A document that is valid as it stands stays
// untouched; otherwise the filter of the FDT version in use changes it in place and it is checked
// once more. The filter is passed as a member pointer, so that parameter and information documents
// share this path.
void CDTMBase::ReturnedDocumentCheck(_bstr_t& document, void (CXMLTagFilterBase::*filter)(_bstr_t&),
                                     const _bstr_t& location)
{
    try {
        GetXMLLoader()->Validate(_bstr_t(L""), document, true);
        return;
    } catch (const CBaseException&) {
        // Not valid as it is: the FDT version's filter gets a chance first.
    }
    std::shared_ptr<CFdtVersionExtenderBase> extender = Impl(DtmTriggerInformation).GetVersionExtender();
    if (!extender)
        throw CBaseException(Location(L"CDTMBase::ReturnedDocumentCheck", __LINE__),
                             FrameworkError::ClassNotInitialized, L"CFdtVersionExtender");
    (extender->GetTagFilter().*filter)(document);
    // This second failure is raised to the handler, now with its own location; the first check had
    // an empty one.
    GetXMLLoader()->Validate(location, document, true);
}

// Construction and the end

bool CDTMBase::InitializeImpl(HMODULE module)
{
    bool result = false;
    try {
        // Comes before the implementation is created, so that the steps below already log with the
        // configuration the callback sets up.
        Callback_LogConfiguration();
        m_pImpl = std::make_unique<CDTMBaseImpl>(m_factory);
        try {
            m_pImpl->Initialize(this, this, module, m_pMessageDecoupler.get(), this);
        } catch (...) {
            // A base that did not initialise is not kept: there is nothing to terminate.
            m_pImpl.reset();
            throw;
        }
        // Set before the language is chosen: an exception from the language steps below is logged,
        // but the base stays initialised and the call answers true.
        result = true;
        _bstr_t language = GetLanguageSupport().GetLanguageId();
        // Without a language id, 1033 is used, the Windows id of US English. The callback and the
        // implementation get the same id.
        if (!language.length())
            language = L"1033";
        Callback_SetLanguage(language);
        m_pImpl->SetCurrentLanguage(language);
    } catch (...) {
        LogCaught(__LINE__);
    }
    EntryRecord(L"CDTMBase::Initialize", __LINE__);
    return result;
}

bool CDTMBase::Initialize(HMODULE module)
{
    // Without an outer object there is no window to post to, so the end is announced from a thread
    // of its own.
    m_nReleaseStrategy = ReleaseThread;
    return InitializeImpl(module);
}

bool CDTMBase::Initialize(HMODULE module, IUnknown* outer)
{
    // The decoupler has to exist before InitializeImpl, which passes it to the implementation.
    // With a null outer object, neither the decoupler nor the release strategy is touched here.
    if (outer) {
        CreateMessageDecoupler();
        m_pOuter = outer;
        m_nReleaseStrategy = ReleaseDecoupled;
    }
    return InitializeImpl(module);
}

void CDTMBase::CreateMessageDecoupler()
{
    m_pMessageDecoupler = m_factory.CreateMessageDecoupler(this);
}

// Can be called more than once: after the first success m_pImpl is empty and the call just leaves
// a record. An exception is logged and not raised, since the destructor and the release paths rely
// on getting past this step.
void CDTMBase::Terminate()
{
    EntryRecord(L"CDTMBase::Terminate", __LINE__);
    try {
        if (m_pImpl) {
            m_pImpl->Terminate();
            m_pImpl.reset();
        }
    } catch (...) {
        LogCaught(__LINE__);
    }
}

void CDTMBase::ReleaseOuterObject()
{
    // The member is emptied before the reference is given back. That release may be the last one
    // and destroy this object, so a caller must not touch members after this call unless it holds
    // another reference.
    CComPtr<IUnknown> outer = std::move(m_spOuter);
    outer = nullptr;
}

void CDTMBase::SetFdtVersion(LONG version)
{
    Impl(DtmTriggerInformation).SetFdtVersion(version);
}

_bstr_t CDTMBase::GetDeviceDescription()
{
    return _bstr_t(L"");
}

void CDTMBase::LoadFrameSchemas()
{
    // _Environment calls this after it has set the container. An empty path means that no schemas
    // are added, which is no error.
    const _bstr_t folder = Impl(DtmTriggerEnvironment).GetXmlSchemaPath();
    if (folder.length())
        GetXMLLoader()->AddSchemasFromFolder(folder, true);
}

bool CDTMBase::ExistsInSchemaFolder(const _bstr_t& name)
{
    // The name must be one entry of the folder: no separator, drive or step upwards.
    const std::wstring entry = name.wstr();
    // For example "..", "a\b" and "C:" are refused before a path is built, whereas "..x" is an
    // ordinary entry name and is looked up.
    if (entry.empty() || entry == L"." || entry == L".." || entry.find_first_of(L"\\/:") != std::wstring::npos)
        return false;
    return FileExists(CombinePath(Impl(DtmTriggerInformation2).GetXmlSchemaPath(), name));
}

// Checks the form only: 36 characters in groups of 8, 4, 4, 4 and 12 hex digits, with or without a
// pair of braces.
bool CDTMBase::IsGuidText(const _bstr_t& text)
{
    std::wstring guid = text.wstr();
    // With both braces the text has 38 characters, and the 36 from index 1 on remain. With one
    // brace it has 37 and fails the length test below.
    if (guid.size() == 38 && guid.front() == L'{' && guid.back() == L'}')
        guid = guid.substr(1, 36);
    if (guid.size() != 36)
        return false;
    for (std::size_t i = 0; i < guid.size(); ++i) {
        // The groups put the hyphens at 8, 8+1+4 = 13, 18 and 23. A hyphen elsewhere fails as a
        // non-digit, and a digit at one of these places fails as well.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? guid[i] != L'-' : !std::iswxdigit(guid[i]))
            return false;
    }
    return true;
}

// Life-cycle handlers

HRESULT CDTMBase::_Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result)
{
    // Holds a reference to the container for the whole call, whatever the handler does with it.
    CComPtr<IFdtContainer> held(container);
    return RunBoolHandler(L"CDTMBase::_Environment", __LINE__, result, [&] {
        Verify(DtmTriggerEnvironment);
        CDTMBaseImpl& impl = Impl(DtmTriggerEnvironment);
        impl.SetSystemTag(_bstr_t(systemTag, true));
        impl.SetContainer(held);
        LoadFrameSchemas();
        // A DTM made by IPersist InitNew goes from NewCreated to NewEnabled and still needs its
        // device type. A loaded one has its data already and goes straight to Running. The state
        // changes last, so a failure above leaves it as it was.
        const DtmState next = impl.GetState() == DtmStateNewCreated ? DtmStateNewEnabled : DtmStateRunning;
        impl.SetState(next, false, _bstr_t(L""));
        return true;
    });
}

HRESULT CDTMBase::_InitNew(BSTR deviceType, VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_InitNew", __LINE__, result, [&] {
        Verify(DtmTriggerInitNew);
        CDTMBaseImpl& impl = Impl(DtmTriggerInitNew);
        const _bstr_t xml(deviceType, true);
        // The type object lives only until the end of this handler. The callbacks and
        // SetDeviceType get a plain pointer, which must not be kept beyond the call.
        auto type = std::make_unique<CDeviceType>(xml, this);
        // A refused type leaves the state at NewEnabled, and the frame gets the reason as error
        // 575 besides the false result.
        if (!Callback_IsDeviceTypeSupported(type.get())) {
            const _bstr_t location = Location(L"CDTMBase::_InitNew", __LINE__);
            SignalFrameworkError(location, DeviceTypeNotSupported);
            Record(LOG_LEVEL_ERROR, location, L"Device type was not accepted!", xml);
            return false;
        }
        Callback_DeviceTypeSet(type.get());
        impl.SetDeviceType(type.get());
        impl.SetState(DtmStateRunning, false, _bstr_t(L""));
        // Comes after the switch to Running, so the new data set is published by a DTM that
        // already has its device type and state.
        impl.GetPersistenceManager()->Publish(false, true);
        return true;
    });
}

HRESULT CDTMBase::_Config(BSTR userInformation, VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_Config", __LINE__, result, [&] {
        Verify(DtmTriggerConfig);
        CDTMBaseImpl& impl = Impl(DtmTriggerConfig);
        try {
            impl.SetUserInfo(_bstr_t(userInformation, true));
        } catch (...) {
            // The frame learns why; the DTM stays Running, so that a corrected Config can follow.
            const CBaseException error = ::CaptureCurrentException(Location(L"CDTMBase::_Config", __LINE__));
            SignalError(error.GetErrorText());
            throw error;
        }
        // Reached only when the user information was accepted; the rights that _SetParameters
        // checks are then known.
        impl.SetState(DtmStateConfigured, false, _bstr_t(L""));
        return true;
    });
}

HRESULT CDTMBase::_SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result)
{
    CComPtr<IFdtCommunication> held(communication);
    return RunBoolHandler(L"CDTMBase::_SetCommunication", __LINE__, result, [&] {
        Verify(DtmTriggerSetCommunication);
        // Without a channel the DTM could never reach the device: the state stays Configured.
        if (!held)
            throw CBaseException(Location(L"CDTMBase::_SetCommunication", __LINE__), InvalidCommunicationPointer, L"");
        CDTMBaseImpl& impl = Impl(DtmTriggerSetCommunication);
        // Pointer and state are set before the callback, so that the device-specific code can
        // already fetch the channel through GetFdtCommunication and meets the state
        // CommunicationSet.
        impl.SetFdtCommunication(held);
        impl.SetState(DtmStateCommunicationSet, false, _bstr_t(L""));
        // An exception from the callback counts as a refusal: it is logged, and the two steps
        // above are undone in the same order.
        bool accepted = false;
        try {
            accepted = Callback_SetCommunication();
        } catch (...) {
            LogCaught(__LINE__);
        }
        if (accepted)
            return true;
        impl.SetFdtCommunication(nullptr);
        impl.SetState(DtmStateConfigured, false, _bstr_t(L""));
        return false;
    });
}

HRESULT CDTMBase::_PrepareToReleaseCommunication(VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_PrepareToReleaseCommunication", __LINE__, result, [&] {
        Verify(DtmTriggerPrepareToReleaseCommunication);
        // A running operation would lose its channel, so a busy DTM refuses with 538 and the frame
        // has to ask again later.
        if (Impl(DtmTriggerPrepareToReleaseCommunication).IsBusy())
            throw CBaseException(Location(L"CDTMBase::_PrepareToReleaseCommunication", __LINE__), DtmIsBusy, L"");
        // The callback sets this to true when it will call SignalPreparedToReleaseCommunication
        // itself, for instance after ending its connection. Otherwise the event goes out here,
        // before the call returns. The state stays unchanged until _ReleaseCommunication.
        bool eventFollowsLater = false;
        if (!Callback_PrepareToReleaseCommunication(eventFollowsLater))
            return false;
        if (!eventFollowsLater)
            SignalPreparedToReleaseCommunication();
        return true;
    });
}

HRESULT CDTMBase::_ReleaseCommunication(VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_ReleaseCommunication", __LINE__, result, [&] {
        Verify(DtmTriggerReleaseCommunication);
        // The callback runs while the channel is still set, so it can end its use of it. When it
        // refuses, channel and state stay as they are.
        if (!Callback_ReleaseCommunication())
            return false;
        CDTMBaseImpl& impl = Impl(DtmTriggerReleaseCommunication);
        impl.SetFdtCommunication(nullptr);
        impl.SetState(DtmStateConfigured, false, _bstr_t(L""));
        return true;
    });
}

HRESULT CDTMBase::_PrepareToDelete(VARIANT_BOOL* result)
{
    return RunBoolHandler(L"CDTMBase::_PrepareToDelete", __LINE__, result, [&] {
        Verify(DtmTriggerPrepareToDelete);
        CDTMBaseImpl& impl = Impl(DtmTriggerPrepareToDelete);
        if (impl.IsBusy())
            throw CBaseException(Location(L"CDTMBase::_PrepareToDelete", __LINE__), DtmIsBusy, L"");
        // Asked before the open views are counted, so views which the callback closes do not block
        // the deletion. Any that remain raise 537, and the state does not change.
        if (!Callback_PrepareToDelete())
            return false;
        if (impl.GetUIManager().HasControls())
            throw CBaseException(Location(L"CDTMBase::_PrepareToDelete", __LINE__), DtmHasOpenViews, L"");
        impl.SetState(DtmStateDestroyed, false, _bstr_t(L""));
        return true;
    });
}

HRESULT CDTMBase::_PrepareToRelease(VARIANT_BOOL* result)
{
    EntryRecord(L"CDTMBase::_PrepareToRelease", __LINE__);
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // Without an implementation there is nothing left to release, so the frame may go on at once.
    // This also answers a repeated call after the implementation has gone.
    if (!m_pImpl) {
        *result = VARIANT_TRUE;
        return S_OK;
    }
    try {
        Verify(DtmTriggerPrepareToRelease);
        CDTMBaseImpl& impl = Impl(DtmTriggerPrepareToRelease);
        if (impl.IsBusy())
            throw CBaseException(Location(L"CDTMBase::_PrepareToRelease", __LINE__), DtmIsBusy, L"");
        // A refusal by the device-specific code is an ordinary answer: S_OK with VARIANT_FALSE,
        // and the DTM stays usable in its present state.
        if (!Callback_PrepareToRelease())
            return S_OK;
        impl.GetUIManager().Terminate();
        // Has to come before the switch to the zombie state, because it publishes only when the
        // state is still Configured.
        PublishBeforeRelease();
        impl.SetState(DtmStateZombie, false, _bstr_t(L""));
        Record(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBase::_PrepareToRelease", __LINE__), L"DTM is in zombie state",
               L"");
        // From here on every call is refused; the implementation may go at once (strategy 2).
        m_bReleased = true;
        // ReleaseDecoupled announces the end from the message window, ReleaseThread from a
        // separate thread, and any other strategy directly within this call. The result turns true
        // only after the chosen way has started; an exception from it leaves VARIANT_FALSE.
        if (m_nReleaseStrategy == ReleaseDecoupled)
            PostDecoupledMessage();
        else if (m_nReleaseStrategy == ReleaseThread)
            RunPreparedToReleaseStrategyThread();
        else
            SignalPreparedToRelease();
        *result = VARIANT_TRUE;
    } catch (...) {
        LogCaught(__LINE__);
    }
    return S_OK;
}

// Release

void CDTMBase::PublishBeforeRelease()
{
    // In a state other than Configured, nothing is published on release.
    if (m_pImpl && m_pImpl->GetState() == DtmStateConfigured)
        LockPublishUnlockSequence();
}

// Publishes the data under the data-set lock and gives the lock back whatever happens in between.
// Failures are logged and not raised, so that they do not stop the release; without the lock
// nothing is published.
void CDTMBase::LockPublishUnlockSequence()
{
    if (!m_pImpl)
        return;
    CPersistenceManager& persistence = *m_pImpl->GetPersistenceManager();
    bool locked = false;
    try {
        // The flag is set before Publish, so an exception from Publish still leads to the unlock
        // below, while a refused lock does not.
        if (persistence.LockDataSet()) {
            locked = true;
            persistence.Publish(true, false);
        }
    } catch (...) {
        ::LogCurrentException(FormatLocation(L"", SourceUnit, __LINE__),
                              Location(L"CDTMBase::LockPublishUnlockSequence", __LINE__));
    }
    if (locked) {
        try {
            persistence.UnlockDataSet();
        } catch (...) {
            ::LogCurrentException(FormatLocation(L"", SourceUnit, __LINE__),
                                  Location(L"CDTMBase::LockPublishUnlockSequence", __LINE__));
        }
    }
}

void CDTMBase::PostDecoupledMessage()
{
    // The object must outlive the frame's last reference until its window has announced the end
    // (AsynchronousReleaseDTM gives the reference back).
    m_spOuter = m_pOuter;
    // Sets a meaningful error in advance. When there is no decoupler, no Windows call sets one,
    // and GetLastError below would return whatever an earlier call had left.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (m_pMessageDecoupler && m_pMessageDecoupler->PostDecoupledMessage(WM_DECOUPLER_CLOSE, 0, 0))
        return;
    // Read straight after the failed post, because the calls that follow may overwrite the
    // thread's last error.
    const DWORD error = GetLastError();
    ReleaseOuterObject();
    // Without the window the release ends here; the frame still gets the announcement, after
    // PrepareToRelease has returned, and the call reports the failure.
    const _bstr_t location = Location(L"CDTMBase::PostDecoupledMessage", __LINE__);
    // Event interface and tag are fetched before Terminate, which destroys the implementation they
    // come from.
    CComPtr<IDtmEvents> events = m_pImpl ? m_pImpl->GetDtmEvents() : nullptr;
    const _bstr_t systemTag = m_pImpl ? m_pImpl->GetSystemTag() : _bstr_t(L"");
    Terminate();
    AnnounceLater(events, systemTag, location);
    throw CBaseException(location, _bstr_t(L"::PostMessage"), error);
}

// The second half of the decoupled release, after PostDecoupledMessage. The order matters: the
// signal goes through m_pImpl and would do nothing after Terminate, and the outer reference goes
// last because giving it back may destroy this object.
void CDTMBase::AsynchronousReleaseDTM()
{
    EntryRecord(L"CDTMBase::AsynchronousReleaseDTM", __LINE__);
    SignalPreparedToRelease();
    Terminate();
    ReleaseOuterObject();
}

void CDTMBase::OnDecoupledMessage(UINT message, WPARAM first, LPARAM /*second*/)
{
    if (message != WM_DECOUPLER_INVOKE)
        return;
    // The sender passes a text on the heap and with it the ownership. It is taken over even when
    // the implementation has gone, so that it is freed in any case; a null pointer counts as an
    // empty invoke id.
    std::unique_ptr<_bstr_t> holder(reinterpret_cast<_bstr_t*>(first));
    const _bstr_t invokeId = holder ? *holder : _bstr_t(L"");
    holder.reset();
    // The call already comes from the decoupler, so false asks for the control to be closed
    // directly, without another detour.
    if (m_pImpl)
        m_pImpl->CloseActiveXRequest(invokeId, false);
}

// Ends the implementation on this thread, then starts a thread that tells the frame. If the thread
// cannot be started, the announcement is posted for later and the failure is raised, so the frame
// is told on these paths too.
void CDTMBase::RunPreparedToReleaseStrategyThread()
{
    const _bstr_t location = Location(L"CDTMBase::RunPreparedToReleaseStrategyThread", __LINE__);
    CComPtr<IDtmEvents> events = m_pImpl ? m_pImpl->GetDtmEvents() : nullptr;
    // If m_spOuter holds a reference, this copy keeps the object alive to the end of the method,
    // past ReleaseOuterObject below.
    CComPtr<IUnknown> outer = m_spOuter;
    const _bstr_t systemTag = m_pImpl ? m_pImpl->GetSystemTag() : _bstr_t(L"");
    Terminate();
    ReleaseOuterObject();

    // When the release thread cannot carry the announcement, the frame still gets it, on this
    // thread once its message loop runs again, after PrepareToRelease has returned.
    auto announceLater = [&] { AnnounceLater(events, systemTag, location); };

    // The frame's event interface travels to the release thread through the global interface
    // table, which hands the thread a pointer valid in its own apartment.
    auto data = std::make_unique<PreparedToReleaseThreadData>();
    // Built from the characters, so that the other thread gets a text of its own and does not
    // share the buffer of this one.
    data->systemTag = _bstr_t(systemTag.c_str());
    // Without an event interface the cookie stays 0; the thread still starts, but it has nothing
    // to announce.
    if (events) {
        try {
            data->eventsCookie = GetGIT().RegisterInterface(events, IID_IDtmEvents);
        } catch (const _com_error& error) {
            announceLater();
            // The HRESULT goes into the message as a signed decimal number: E_FAIL, 0x80004005,
            // reads -2147467259.
            throw CBaseException(location, FrameworkError::ComWrapperException,
                                 _bstr_t(std::to_wstring(static_cast<long>(error.Error()))));
        } catch (const CBaseException& error) {
            announceLater();
            throw CBaseException(location, FrameworkError::ComWrapperException, error.GetMessage());
        }
    }
    // Undoes the registration when no thread will take the data over, and clears the cookie so
    // that it is not used again.
    auto giveBack = [&data, &announceLater] {
        GetGIT().RevokeInterface(data->eventsCookie);
        data->eventsCookie = 0;
        announceLater();
    };
    HMODULE module = nullptr;
    // With this flag alone the call also counts a reference to the DLL that contains the
    // procedure. The DLL then stays loaded while the thread runs, even if the frame gives up its
    // last object meanwhile.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&CDTMBase::PreparedToReleaseThreadProc), &module)) {
        const DWORD error = GetLastError();
        giveBack();
        throw CBaseException(location, _bstr_t(L"::GetModuleHandleEx"), error);
    }
    // Stored before the thread starts, since the thread reads it first.
    data->module = module;
    if (!StartReleaseThread(&CDTMBase::PreparedToReleaseThreadProc, data.get())) {
        // Both resources meant for the thread are given back here: the registered interface and
        // the DLL reference. The data itself is still owned by the unique_ptr.
        giveBack();
        FreeLibrary(module);
        throw CBaseException(location, FailedToCreateThread, L"");
    }
    // The thread may have deleted the data by now, so it must not be read after a successful
    // start; release only drops the pointer.
    data.release(); // the thread owns it now
}

bool CDTMBase::StartReleaseThread(unsigned (*procedure)(void*), void* data)
{
    // Returns 0 when the thread cannot be created.
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, procedure, data, 0, nullptr);
    if (!thread)
        return false;
    // Closing the handle does not end the thread. Nobody waits for it; it cleans up after itself.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

// Runs without the CDTMBase object, which may be gone by now, and uses just the data passed in.
unsigned CDTMBase::PreparedToReleaseThreadProc(void* argument)
{
    auto* data = static_cast<PreparedToReleaseThreadData*>(argument);
    // Copied first, because the data is deleted before the module is needed on the last line.
    const HMODULE module = data->module;
    try {
        Sleep(0);
        // COM has to be initialised on this thread before it can fetch an interface from the
        // global interface table.
        CoInitialize(nullptr);
        {
            // The block makes the pointer release its interface before CoUninitialize ends COM on
            // this thread.
            CComPtr<IDtmEvents> events;
            if (data->eventsCookie) {
                events = GetGIT().GetInterface<IDtmEvents>(data->eventsCookie);
                // Revoked as soon as the thread has its own pointer; the cookie is cleared so that
                // the catch block does not take it for a live registration.
                GetGIT().RevokeInterface(data->eventsCookie);
                data->eventsCookie = 0;
            }
            if (events)
                events->OnPreparedToRelease(data->systemTag.GetBSTR());
        }
        delete data;
        // Tells the catch block that the data has already been deleted.
        data = nullptr;
        CoUninitialize();
    } catch (...) {
        if (data)
            GetGIT().RevokeInterface(data->eventsCookie);
        delete data;
    }
    // Gives back the DLL reference and ends the thread in one system call. After a plain
    // FreeLibrary the code to return to might no longer be mapped.
    FreeLibraryAndExitThread(module, 0);
}

// Persistence handlers

HRESULT CDTMBase::_InitNew()
{
    // The start for a new DTM without stored data: NewCreated here, NewEnabled in _Environment,
    // Running in the _InitNew that takes the device type.
    return RunPersistHandler(L"CDTMBase::_InitNew (IPersistInit)", __LINE__, E_FAIL, [&] {
        Verify(DtmTriggerPersistInitNew);
        Impl(DtmTriggerPersistInitNew).SetState(DtmStateNewCreated, false, _bstr_t(L""));
        return S_OK;
    });
}

HRESULT CDTMBase::_Load(IStream* stream)
{
    // The null check comes before the common frame, so the entry record is written here. The frame
    // gets E_POINTER, and the state does not change.
    if (!stream) {
        EntryRecord(L"CDTMBase::_Load", __LINE__);
        return E_POINTER;
    }
    CComPtr<IStream> held(stream);
    return RunPersistHandler(L"CDTMBase::_Load", __LINE__, E_FAIL, [&] {
        Verify(DtmTriggerPersistLoad);
        CDTMBaseImpl& impl = Impl(DtmTriggerPersistLoad);
        impl.GetPersistenceManager()->Load(held);
        // Only a load that succeeded reaches ExistingCreated, from which _Environment goes on to
        // Running.
        impl.SetState(DtmStateExistingCreated, false, _bstr_t(L""));
        return S_OK;
    });
}

HRESULT CDTMBase::_Save(IStream* stream, BOOL clearDirty)
{
    if (!stream) {
        EntryRecord(L"CDTMBase::_Save", __LINE__);
        return E_POINTER;
    }
    CComPtr<IStream> held(stream);
    return RunPersistHandler(L"CDTMBase::_Save", __LINE__, E_FAIL, [&] {
        Verify(DtmTriggerPersistSave);
        // The frame's BOOL may be any non-zero value, hence the comparison.
        Impl(DtmTriggerPersistSave).GetPersistenceManager()->Save(held, clearDirty != 0);
        return S_OK;
    });
}

HRESULT CDTMBase::_GetClassID(CLSID* classId)
{
    if (!classId) {
        EntryRecord(L"CDTMBase::_GetClassID", __LINE__);
        return E_POINTER;
    }
    return RunPersistHandler(L"CDTMBase::_GetClassID", __LINE__, E_FAIL, [&] {
        // Called just for its checks: it raises when the object is released or not initialised.
        // The state machine is not asked, so the class id is available in every state before the
        // release.
        Impl(DtmTriggerPersistInitNew);
        Callback_GetClassID(classId);
        return S_OK;
    });
}

HRESULT CDTMBase::_GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size) {
        EntryRecord(L"CDTMBase::_GetSizeMax", __LINE__);
        return E_POINTER;
    }
    return RunPersistHandler(L"CDTMBase::_GetSizeMax", __LINE__, E_FAIL, [&] {
        size->QuadPart = Impl(DtmTriggerPersistSave).GetPersistenceManager()->GetSize();
        return S_OK;
    });
}

HRESULT CDTMBase::_IsDirty()
{
    // S_OK means dirty and S_FALSE clean, as IPersist defines it. An exception, for example after
    // the release, is logged and reads as not dirty.
    return RunPersistHandler(L"CDTMBase::_IsDirty", __LINE__, S_FALSE, [&] {
        return Impl(DtmTriggerPersistSave).GetPersistenceManager()->IsDirty() ? S_OK : S_FALSE;
    });
}

// Parameter document handlers

HRESULT CDTMBase::_GetParameters(BSTR parameterPath, BSTR* parameters)
{
    EntryRecord(L"CDTMBase::_GetParameters", __LINE__);
    if (!parameters)
        return E_POINTER;
    const _bstr_t path(parameterPath, true); // the answer is always the whole document
    (void)path;
    _bstr_t text(L"");
    const _bstr_t location = Location(L"CDTMBase::_GetParameters", __LINE__);
    try {
        Verify(DtmTriggerParameter);
        text = Impl(DtmTriggerParameter).GetParameterDocument().GetParameters();
        // A null text from the document is replaced, so that the check and the copy below get a
        // real, empty string.
        if (!text.GetBSTR())
            text = L"";
        ReturnedDocumentCheck(text, &CXMLTagFilterBase::FilterParameterDocument, location);
    } catch (...) {
        // When the call is refused, the text is still empty, and the frame gets an allocated empty
        // BSTR with S_OK; the reason is in the log.
        LogCaught(__LINE__);
    }
    Record(LOG_LEVEL_LIBRARY_TRACE, location, L"Returned parameter document", text);
    *parameters = NewBSTR(text);
    return S_OK;
}

HRESULT CDTMBase::_SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result)
{
    const _bstr_t location = Location(L"CDTMBase::_SetParameters", __LINE__);
    // Declared outside the try block and empty until something is caught, so that the errors are
    // signalled after the catch has ended.
    CBaseException captured;
    const _bstr_t path(parameterPath, true);
    (void)path;
    const _bstr_t document(parameters, true);
    Record(LOG_LEVEL_LIBRARY_TRACE, location, document, L"");
    if (!result)
        return E_POINTER;
    *result = VARIANT_FALSE;
    // True only when LockDataSet granted the lock, which pairs the unlock at the end with a lock
    // taken here.
    bool locked = false;
    CPersistenceManager* persistence = nullptr;
    try {
        Verify(DtmTriggerParameter);
        CDTMBaseImpl& impl = Impl(DtmTriggerParameter);
        // User level 0 may not change parameters. This is tested before the document is read and
        // before the lock is asked for.
        if (impl.GetUserInfo().GetUserLevel() == 0)
            throw CBaseException(location, PermissionNotGranted, L"");
        CDTMParameterDocumentImpl received;
        received.Initialize(nullptr, document);
        persistence = impl.GetPersistenceManager();
        // When the lock is not granted, nothing is applied and the result stays VARIANT_FALSE,
        // without an error signal from this method.
        if (persistence->LockDataSet()) {
            locked = true;
            CFdtCommonNamespaceManager namespaces;
            // This parsed copy serves the namespace check alone; the callback receives the
            // document object filled above.
            CComPtr<IXMLDOMDocument2> parsed = GetXMLLoader()->LoadFromString(document, true, &namespaces);
            if (!parsed)
                throw CBaseException(location, 526, L"");
            GetXMLLoader()->CheckNamespace(parsed, ParameterSchemaNamespace);
            // The device-specific code answers whether the document changed the DTM's data; the
            // frame learns that the document was applied, changed or not. A refusal raises.
            const bool changed = Callback_SetParameterDocument(&received);
            *result = VARIANT_TRUE;
            if (changed) {
                // Marks the data set before it is published. An accepted document that changed
                // nothing skips both steps.
                impl.SetDataSetState(1);
                persistence->Publish(true, false);
            }
        }
    } catch (...) {
        captured = ::CaptureCurrentException(location);
    }
    if (captured.IsSet()) {
        // The frame gets two messages: the actual cause, then the general 541 saying that the
        // parameter document was not accepted.
        SignalError(captured.GetErrorText());
        SignalFrameworkError(location, ParameterDocumentNotAccepted);
        ::LogException(captured, GetTag());
    }
    if (locked && persistence) {
        // An unlock that fails is logged and does not change the result already given.
        try {
            persistence->UnlockDataSet();
        } catch (...) {
            LogCaught(__LINE__);
        }
    }
    return S_OK;
}

// Frame events

HRESULT CDTMBase::_OnChildParameterChanged(BSTR text)
{
    EntryRecord(L"CDTMBase::_OnChildParameterChanged", __LINE__);
    try {
        // Checks only that the object is initialised and not released; the event is accepted in
        // any state.
        Impl(DtmTriggerFdtEvents);
        Callback_OnChildParameterChanged(_bstr_t(text, true));
    } catch (...) {
        LogCaught(__LINE__);
    }
    return S_OK;
}

HRESULT CDTMBase::_OnParameterChanged(BSTR systemTag, BSTR parameters)
{
    EntryRecord(L"CDTMBase::_OnParameterChanged", __LINE__);
    const _bstr_t tag(systemTag, true);
    const _bstr_t text(parameters, true);
    return S_OK;
}

HRESULT CDTMBase::_OnLockDataSet(BSTR systemTag, BSTR invokeId)
{
    EntryRecord(L"CDTMBase::_OnLockDataSet", __LINE__);
    try {
        const _bstr_t tag(systemTag, true);
        const _bstr_t id(invokeId, true);
        // Tells the persistence manager that the lock belongs to the frame; _OnUnlockDataSet
        // clears the mark again.
        Impl(DtmTriggerFdtEvents).GetPersistenceManager()->SetLockedByFrame(true);
    } catch (...) {
        LogCaught(__LINE__);
    }
    return S_OK;
}

HRESULT CDTMBase::_OnUnlockDataSet(BSTR systemTag, BSTR invokeId, VARIANT_BOOL* result)
{
    EntryRecord(L"CDTMBase::_OnUnlockDataSet", __LINE__);
    if (!result)
        return E_POINTER;
    try {
        const _bstr_t tag(systemTag, true);
        const _bstr_t id(invokeId, true);
        Impl(DtmTriggerFdtEvents).GetPersistenceManager()->SetLockedByFrame(false);
    } catch (...) {
        LogCaught(__LINE__);
    }
    *result = VARIANT_FALSE;
    return S_OK;
}

// Information calls

_bstr_t CDTMBase::BuildDTMInformation()
{
    // Fetched first, so that an uninitialised or released object raises before a callback runs.
    CDTMBaseImpl& impl = Impl(DtmTriggerInformation);
    _bstr_t answer = Callback_GetDTMInformation();
    // An empty answer from the callback means that the standard document is to be built: status
    // from this object, device types from the second callback.
    if (!answer.length()) {
        CDTMInformationDocumentImpl document;
        document.SetStatus(this);
        Callback_FillDeviceTypes(&document);
        answer = document.GetXML();
    }
    // What the implementation remembers is the text as built. _GetInformation runs
    // ReturnedDocumentCheck afterwards, so the frame's text may be a filtered one.
    impl.SetDTMInformation(answer);
    return answer;
}

HRESULT CDTMBase::_GetInformation(BSTR* information)
{
    EntryRecord(L"CDTMBase::_GetInformation", __LINE__);
    if (!information)
        return E_POINTER;
    const _bstr_t location = Location(L"CDTMBase::_GetInformation", __LINE__);
    _bstr_t answer(L"");
    try {
        Verify(DtmTriggerInformation);
        answer = BuildDTMInformation();
        ReturnedDocumentCheck(answer, &CXMLTagFilterBase::FilterInformationDocument, location);
    } catch (...) {
        LogCaught(__LINE__);
    }
    Record(LOG_LEVEL_LIBRARY_TRACE, location, L"Returned information XML", answer);
    *information = NewBSTR(answer);
    return S_OK;
}

HRESULT CDTMBase::_GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* information)
{
    EntryRecord(L"CDTMBase::_GetDeviceIdentificationInformation", __LINE__);
    if (!information)
        return E_POINTER;
    const _bstr_t location = Location(L"CDTMBase::_GetDeviceIdentificationInformation", __LINE__);
    _bstr_t answer(L"");
    try {
        Verify(DtmTriggerInformation2);
        const _bstr_t protocol(protocolId, true);
        auto type = std::make_unique<CDeviceType>(_bstr_t(deviceType, true), this);
        // Only a GUID text can name a protocol; anything else never reaches a path.
        if (!IsGuidText(protocol) || !type->HasProtocol(protocol)) {
            SignalFrameworkError(location, ProtocolNotSupported);
        } else if (!Callback_IsDeviceTypeSupported(type.get())) {
            SignalFrameworkError(location, DeviceTypeNotSupported);
        } else {
            answer = Callback_GetDeviceIdentificationInformation(type.get(), protocol);
            if (!answer.GetBSTR())
                answer = L"";
            // A protocol without a schema entry is reported with 574, but the answer is still
            // returned.
            if (!ExistsInSchemaFolder(protocol))
                SignalFrameworkError(location, ProtocolSchemaNotFound);
        }
    } catch (...) {
        LogCaught(__LINE__);
    }
    *information = NewBSTR(answer);
    return S_OK;
}

CComPtr<IChannelCollection> CDTMBase::OnCreateChannelCollection()
{
    // Raises on failure, so callers do not have to test the collection for null.
    CComPtr<IChannelCollection> result = CDTMBaseImpl::CreateChannelDictionary();
    if (!result)
        throw CBaseException(Location(L"CDTMBase::OnCreateChannelCollection", __LINE__),
                             FrameworkError::FailedToCreateComObject, L"CChannelDictionary");
    return result;
}

// Accessors

CUIManager* CDTMBase::GetUIManager()
{
    // This and the accessors below answer null without an implementation. What they return comes
    // from m_pImpl and must not be kept beyond Terminate.
    return m_pImpl ? &m_pImpl->GetUIManager() : nullptr;
}

CDTMParameterDocumentImpl* CDTMBase::GetParameterDocument()
{
    return m_pImpl ? &m_pImpl->GetParameterDocument() : nullptr;
}

CPersistenceManager* CDTMBase::GetPersistenceManager()
{
    return m_pImpl ? m_pImpl->GetPersistenceManager() : nullptr;
}

CDTMStateMachine* CDTMBase::GetStateMachine()
{
    return m_pImpl ? &m_pImpl->GetStateMachine() : nullptr;
}

CDeviceType* CDTMBase::GetDeviceType()
{
    return m_pImpl ? m_pImpl->GetDeviceType() : nullptr;
}

CUserInfo* CDTMBase::GetUserInfo()
{
    return m_pImpl ? &m_pImpl->GetUserInfo() : nullptr;
}

// Forwarding to the implementation object. Without one (before Initialize, after Terminate) the
// forwarders do nothing and answer the neutral value.

#define FORWARD_VOID(call)                                                                                             \
    if (m_pImpl)                                                                                                       \
    m_pImpl->call
// The call, including its arguments, is evaluated only when m_pImpl is set. The macro contains the
// return, so it has to be the last statement of a forwarder.
#define FORWARD_VALUE(call, fallback) return m_pImpl ? m_pImpl->call : (fallback)

void CDTMBase::SignalParameterChanged()
{
    FORWARD_VOID(SignalParameterChanged());
}
bool CDTMBase::SignalSaveRequest()
{
    FORWARD_VALUE(SignalSaveRequest(), false);
}
void CDTMBase::SignalFunctionChanged()
{
    FORWARD_VOID(SignalFunctionChanged());
}
void CDTMBase::SignalFunctionFinished(const _bstr_t& invokeId, bool success)
{
    FORWARD_VOID(SignalFunctionFinished(invokeId, success));
}
void CDTMBase::SingalApplicationClosed(const _bstr_t& invokeId)
{
    FORWARD_VOID(SingalApplicationClosed(invokeId));
}
void CDTMBase::SignalPreparedToRelease()
{
    // Does not go through Impl and so ignores m_bReleased, which is already set when the release
    // paths announce the end.
    FORWARD_VOID(SignalPreparedToRelease());
}
void CDTMBase::SignalScanResponse(const _bstr_t& invokeId, const _bstr_t& response)
{
    FORWARD_VOID(SignalScanResponse(invokeId, response));
}
void CDTMBase::SignalError(const _bstr_t& message)
{
    FORWARD_VOID(SignalError(message));
}
void CDTMBase::SignalOnlineStateChanged(bool online)
{
    FORWARD_VOID(SignalOnlineStateChanged(online));
}
void CDTMBase::SignalPreparedToReleaseCommunication()
{
    FORWARD_VOID(SignalPreparedToReleaseCommunication());
}
void CDTMBase::SignalProgress(const _bstr_t& title, SHORT percentage, bool show)
{
    FORWARD_VOID(SignalProgress(title, percentage, show));
}
void CDTMBase::SignalUploadFinished(const _bstr_t& invokeId, bool success)
{
    FORWARD_VOID(SignalUploadFinished(invokeId, success));
}
void CDTMBase::SignalDownloadFinished(const _bstr_t& invokeId, bool success)
{
    FORWARD_VOID(SignalDownloadFinished(invokeId, success));
}
void CDTMBase::SignalPrint(LONG functionId, bool checkPrintable)
{
    FORWARD_VOID(SignalPrint(functionId, checkPrintable));
}
bool CDTMBase::SignalAuditTrailTransaction(bool start)
{
    FORWARD_VALUE(SignalAuditTrailTransaction(start), false);
}
void CDTMBase::SignalAuditTrailEvent(const _bstr_t& document)
{
    FORWARD_VOID(SignalAuditTrailEvent(document));
}
void CDTMBase::SignalExplorerRequest1(const _bstr_t& first, const _bstr_t& second)
{
    FORWARD_VOID(SignalExplorerRequest1(first, second));
}
void CDTMBase::SignalExplorerRequest4(const _bstr_t& first, const _bstr_t& second)
{
    FORWARD_VOID(SignalExplorerRequest4(first, second));
}
void CDTMBase::SignalExplorerRequest3(const _bstr_t& first, const _bstr_t& second)
{
    FORWARD_VOID(SignalExplorerRequest3(first, second));
}

bool CDTMBase::OpenActiveXRequest(const _bstr_t& functionCall)
{
    FORWARD_VALUE(OpenActiveXRequest(functionCall), false);
}
bool CDTMBase::CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled)
{
    FORWARD_VALUE(CloseActiveXRequest(invokeId, decoupled), false);
}
bool CDTMBase::LockDataSet()
{
    FORWARD_VALUE(LockDataSet(), false);
}
bool CDTMBase::UnlockDataSet()
{
    FORWARD_VALUE(UnlockDataSet(), false);
}
void CDTMBase::GetDTMForSystemTag(CComPtr<IDtm>& result, const _bstr_t& systemTag)
{
    // Cleared first: without an implementation the next line does nothing, and the caller must not
    // find an old pointer here.
    result = nullptr;
    FORWARD_VOID(GetDTMForSystemTag(result, systemTag));
}
bool CDTMBase::ReleaseDTMForSystemTag(const _bstr_t& systemTag)
{
    FORWARD_VALUE(ReleaseDTMForSystemTag(systemTag), false);
}
bool CDTMBase::IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId)
{
    FORWARD_VALUE(IsProtocolRequired(systemTag, protocolId), false);
}
void CDTMBase::GetLinkedDTMs(const _bstr_t& systemTag, const _bstr_t& channelPath, std::vector<_bstr_t>& tags)
{
    FORWARD_VOID(GetLinkedDTMs(systemTag, channelPath, tags));
}
void CDTMBase::UserDialog(_bstr_t& answer, const _bstr_t& userMessage)
{
    answer = _bstr_t(L"");
    FORWARD_VOID(UserDialog(answer, userMessage));
}
CComPtr<IFdtContainer> CDTMBase::GetFdtContainer()
{
    FORWARD_VALUE(GetFdtContainer(), nullptr);
}
// Without the implementation the DTM has no frame topology.
void CDTMBase::GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& tags)
{
    // Unlike the forwarders above, this one raises: the inherited version throws 540, so the
    // caller can tell an absent topology from a channel without children.
    if (!m_pImpl)
        return IContainerServices::GetChildren(channelName, tags);
    m_pImpl->GetChildren(channelName, tags);
}
void CDTMBase::DeleteChild(const _bstr_t& channelName, const _bstr_t& child)
{
    if (!m_pImpl)
        return IContainerServices::DeleteChild(channelName, child);
    m_pImpl->DeleteChild(channelName, child);
}
_bstr_t CDTMBase::CreateChild(const _bstr_t& channelName, const _bstr_t& childDescription)
{
    // The inherited version raises 540 and does not return a text.
    if (!m_pImpl)
        return IContainerServices::CreateChild(channelName, childDescription);
    return m_pImpl->CreateChild(channelName, childDescription);
}
LONG CDTMBase::ShowUserMessage(const _bstr_t& userMessage)
{
    FORWARD_VALUE(ShowUserMessage(userMessage), 0);
}

void CDTMBase::SetState(DtmState state, bool force, const _bstr_t& changeText)
{
    FORWARD_VOID(SetState(state, force, changeText));
}
void CDTMBase::SetDataSetState(LONG dataSetState)
{
    FORWARD_VOID(SetDataSetState(dataSetState));
}
void CDTMBase::SetIsCommunicating(CommunicationActivity mode)
{
    FORWARD_VOID(SetIsCommunicating(mode));
}
void CDTMBase::SetIsCommunicating(bool communicating)
{
    FORWARD_VOID(SetIsCommunicating(communicating));
}
DtmState CDTMBase::GetState()
{
    // Without an implementation the flag tells the two cases apart: Up before Initialize, Zombie
    // after the release.
    FORWARD_VALUE(GetState(), m_bReleased ? DtmStateZombie : DtmStateUp);
}
LONG CDTMBase::GetDataSetState()
{
    FORWARD_VALUE(GetDataSetState(), 0);
}
void CDTMBase::VerifyCondition(FdtCondition condition)
{
    // Raises instead of passing silently, because a check that does nothing would look like a
    // fulfilled condition.
    if (!m_pImpl)
        throw CBaseException(Location(L"CDTMBase::VerifyCondition", __LINE__), FrameworkError::ClassNotInitialized,
                             L"CDTMBaseImpl");
    m_pImpl->VerifyCondition(condition);
}
void CDTMBase::VerifyCondition(DtmTrigger call)
{
    // Goes through Verify, so after the release the caller gets 525 and not the error of an
    // uninitialised object.
    Verify(call);
}
bool CDTMBase::IsBusy()
{
    FORWARD_VALUE(IsBusy(), false);
}
void CDTMBase::SetBusy(bool busy)
{
    FORWARD_VOID(SetBusy(busy));
}
_bstr_t CDTMBase::GetTag()
{
    // Record and LogCaught ask for the tag, often while another exception is being handled. A
    // callback that raises must not get in the way of the log record, hence the fixed text.
    try {
        return Callback_GetTag();
    } catch (...) {
        return _bstr_t(L"_tag_not_available");
    }
}
_bstr_t CDTMBase::GetSystemTag()
{
    FORWARD_VALUE(GetSystemTag(), _bstr_t(L""));
}
_bstr_t CDTMBase::GetVersionInfo()
{
    return Callback_GetVersionInfo();
}
bool CDTMBase::IsPrivateDialogEnabled()
{
    FORWARD_VALUE(IsPrivateDialogEnabled(), false);
}
void CDTMBase::CanOpenPrivateDialog(bool enabled)
{
    FORWARD_VOID(CanOpenPrivateDialog(enabled));
}
LONG CDTMBase::GetFdtVersion()
{
    FORWARD_VALUE(GetFdtVersion(), 0);
}
_bstr_t CDTMBase::GetStatusText()
{
    FORWARD_VALUE(GetStatusText(), _bstr_t(L""));
}
void CDTMBase::SetStatusText(const _bstr_t& text)
{
    FORWARD_VOID(SetStatusText(text));
}
void CDTMBase::SetIsModifiedInDevice(bool modified)
{
    FORWARD_VOID(SetIsModifiedInDevice(modified));
}
bool CDTMBase::GetIsModifiedInDevice()
{
    FORWARD_VALUE(GetIsModifiedInDevice(), false);
}
_bstr_t CDTMBase::GetCurrentLanguage()
{
    FORWARD_VALUE(GetCurrentLanguage(), _bstr_t(L""));
}

CComPtr<IFdtCommunication> CDTMBase::GetFdtCommunication()
{
    FORWARD_VALUE(GetFdtCommunication(), nullptr);
}
CComPtr<IDtmEvents> CDTMBase::GetDtmEvents()
{
    FORWARD_VALUE(GetDtmEvents(), nullptr);
}
CComPtr<IDtmEvents2> CDTMBase::GetDtmEvents2()
{
    FORWARD_VALUE(GetDtmEvents2(), nullptr);
}
CComPtr<IDtmScanEvents> CDTMBase::GetDtmScanEvents()
{
    FORWARD_VALUE(GetDtmScanEvents(), nullptr);
}
CComPtr<IDtmAuditTrailEvents> CDTMBase::GetDtmAuditTrailEvents()
{
    FORWARD_VALUE(GetDtmAuditTrailEvents(), nullptr);
}

LONG CDTMBase::GetChannelCount()
{
    FORWARD_VALUE(GetChannelCount(), 0);
}
HRESULT CDTMBase::GetChannel(LONG index, IFdtChannel** channel)
{
    // The out pointer is cleared along with E_FAIL, so a caller that ignores the result does not
    // use an old channel.
    if (!m_pImpl) {
        if (channel)
            *channel = nullptr;
        return E_FAIL;
    }
    return m_pImpl->GetChannel(index, channel);
}
void CDTMBase::CreateChannel(CComPtr<IUnknown>& channel, LONG channelType, IChannelAdministration* /*owner*/,
                             IUnknown* callback1, IUnknown* callback2, IUnknown* callback3)
{
    // Cleared before the checks, so that a raised error leaves the caller with null.
    channel = nullptr;
    // A callback in any of the three places raises 551 before anything is created.
    if (callback1 || callback2 || callback3)
        throw CBaseException(Location(L"CDTMBase::CreateChannel", __LINE__), 551,
                             L"Channel handlers are not supported");
    // Created with the first channel and kept in the member; later channels get the same owner.
    if (!m_pChannelOwner)
        m_pChannelOwner = std::make_unique<CDTMBaseChannelOwner>(*this);
    CComPtr<IFdtChannel> created;
    const HRESULT hr =
        ::CreateChannel(static_cast<ULONG>(channelType), m_pChannelOwner.get(), nullptr, nullptr, nullptr, &created);
    // A success code without an object counts as a failure too, so a null channel does not get
    // past this point.
    if (FAILED(hr) || !created)
        throw CBaseException(Location(L"CDTMBase::CreateChannel", __LINE__), 534, L"");
    // Asks for IUnknown itself, the pointer by which COM identifies an object. The reference it
    // adds belongs to the caller's pointer, while the one in created ends with this method.
    if (FAILED(created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&channel))))
        throw CBaseException(Location(L"CDTMBase::CreateChannel", __LINE__), 534, L"");
}
void CDTMBase::AddChannel(const _bstr_t& name, IUnknown* channel)
{
    FORWARD_VOID(AddChannel(name, channel));
}
CComPtr<IChannelCollection> CDTMBase::GetChannelCollection()
{
    FORWARD_VALUE(GetChannelCollection(), nullptr);
}

#undef FORWARD_VOID
#undef FORWARD_VALUE
