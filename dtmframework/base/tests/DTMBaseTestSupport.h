// A small frame and doubles of the DTM base's collaborators for the tests of the DTM base: the
// frame's container with its events, a device-specific DTM whose decisions the test sets, and
// documents and a persistence manager that keep just enough to show what the base does with them.
#pragma once

#include "dtmframework/base/DTMBase.h"
#include "dtmframework/documents/DTMInformationDocument.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComObject.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Testing {

// Works on its own copy of the text, so the caller's string stays as it was. towlower maps one
// wchar_t at a time by the current C locale, so the length never changes.
inline std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Gives the DTM a device type of its own, so that its data set can be written.
inline void SetTestDeviceType(CDTMBaseImpl& impl)
{
    CDeviceType type(_bstr_t(L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"33\" "
                             L"deviceTypeId=\"9\" dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"1\">"
                             L"<fdt:VersionInformation name=\"ZELK PELTO\" vendor=\"Zelk\" version=\"1.0.0\" "
                             L"date=\"2024-03-01\"/></fdt:DtmDeviceType>"),
                     &impl);
    impl.SetDeviceType(&type);
}

// The frame's side: container, events, dialog and ActiveX service.
class FakeContainer : public platform::ComObject<IFdtContainer, IDtmEvents, IFdtActiveX, IFdtDialog> {
public:
    // Accepts a null answer pointer, unlike the other requests of this class, which write through
    // theirs unconditionally and so need a valid one.
    HRESULT SaveRequest(BSTR, VARIANT_BOOL* accepted) override
    {
        Add(L"SaveRequest");
        if (accepted)
            *accepted = VARIANT_TRUE;
        return S_OK;
    }
    // Hands out a newly allocated BSTR that the caller has to free. An empty schemaPath gives an
    // allocated string of length zero, not a null pointer.
    HRESULT GetXMLSchemaPath(BSTR, BSTR* path) override
    {
        *path = SysAllocString(schemaPath.c_str());
        return S_OK;
    }
    // A refused lock shows only in the answer, since the HRESULT is S_OK whatever grantLock says.
    // The call is recorded in both cases, so a test can tell a refusal from a lock that was never
    // asked for.
    HRESULT LockDataSet(BSTR, VARIANT_BOOL* locked) override
    {
        Add(L"LockDataSet");
        *locked = grantLock ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* unlocked) override
    {
        Add(L"UnlockDataSet");
        *unlocked = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
    HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override
    {
        Add(L"OnErrorMessage");
        // Taken only after Add has released the same mutex. std::mutex is not recursive, so
        // calling Add while this guard is held would lock it twice on one thread.
        std::lock_guard lock(mutex_);
        errors.push_back(platform::ToWString(message));
        lastSystemTag = platform::ToWString(systemTag);
        return S_OK;
    }
    HRESULT OnProgress(BSTR, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
    HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
    HRESULT OnChannelFunctionChanged(BSTR, BSTR) override { return S_OK; }
    HRESULT OnPrint(BSTR, BSTR) override { return S_OK; }
    HRESULT OnNavigation(BSTR, BSTR) override { return S_OK; }
    HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnPreparedToRelease(BSTR systemTag) override
    {
        Add(L"OnPreparedToRelease");
        std::lock_guard lock(mutex_);
        lastSystemTag = platform::ToWString(systemTag);
        // Keeps the thread that made the notification, so that a test can compare it with its own
        // and see from where the release was reported.
        releasedOnThread = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT OnPreparedToReleaseCommunication(BSTR) override
    {
        Add(L"OnPreparedToReleaseCommunication");
        return S_OK;
    }
    HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
    HRESULT OnScanResponse(BSTR, BSTR) override { return S_OK; }
    HRESULT OpenActiveXControlRequest(BSTR, BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return S_OK;
    }
    // The invoke ID becomes part of the recorded entry: ID "7" is recorded as "Close:7". With
    // closeAnswer set to VARIANT_FALSE the frame refuses to close, still with S_OK.
    HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override
    {
        Add(L"Close:" + platform::ToWString(invokeId));
        *result = closeAnswer;
        return S_OK;
    }
    HRESULT UserDialog(BSTR, BSTR, BSTR* answer) override
    {
        *answer = SysAllocString(dialogAnswer.c_str());
        return S_OK;
    }

    // Returns a copy made under the lock, so a test can walk through the calls while another
    // thread still adds to them.
    std::vector<std::wstring> Calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Compares whole entries, not beginnings: "Close:7" is counted under exactly that text and
    // "Close" finds nothing. The counting runs on the copy from Calls, so the lock is not held
    // meanwhile.
    std::size_t Count(const std::wstring& call)
    {
        const auto all = Calls();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), call));
    }
    std::vector<std::wstring> Errors()
    {
        std::lock_guard lock(mutex_);
        return errors;
    }

    std::wstring schemaPath;
    bool grantLock = true;
    VARIANT_BOOL closeAnswer = VARIANT_TRUE;
    std::wstring dialogAnswer;
    // This field and releasedOnThread are written under the mutex but read directly by the tests,
    // so read them only once the notifying call has ended.
    std::wstring lastSystemTag;
    DWORD releasedOnThread = 0;

private:
    void Add(const std::wstring& call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::vector<std::wstring> calls_;
    std::vector<std::wstring> errors;
};

class FakeUIManager : public CUIManager {
public:
    // Counts the calls and ignores the collaborators it is given, so an initialisation done twice
    // shows as 2.
    void Initialize(IContainerServices*, IDTMNotification*, CPersistenceManager*) override { ++initialized; }
    void Terminate() override { ++terminated; }
    bool HasControls() override { return hasControls; }
    void NotifyControl(const _bstr_t& progId, LONG code, const _bstr_t& text) override
    {
        std::lock_guard lock(mutex_);
        // Code 3 with text "x" for the ProgID "A.B" is recorded as "A.B:3:x".
        controlNotifications.push_back(progId.wstr() + L":" + std::to_wstring(code) + L":" + text.wstr());
    }
    void NotifyAll(LONG code, const _bstr_t& text) override
    {
        std::lock_guard lock(mutex_);
        // Throws before anything is recorded, so a refused notification leaves no entry in the
        // list. The guard releases the mutex while the exception leaves the method.
        if (throwOnNotify)
            throw std::runtime_error("notification refused");
        notifications.push_back(std::to_wstring(code) + L":" + text.wstr());
    }
    int initialized = 0;
    int terminated = 0;
    bool hasControls = false;
    bool throwOnNotify = false;
    std::vector<std::wstring> notifications;
    std::vector<std::wstring> controlNotifications; // "ProgID:code:text"

private:
    std::mutex mutex_;
};

// Keeps posted messages in a queue until the test calls Pump, which makes the moment of the
// asynchronous work explicit and keeps it on the test's thread. The receiver is not owned and must
// live at least as long as messages are pumped.
class FakeDecoupler : public IMessageDecoupler {
public:
    explicit FakeDecoupler(IDecoupledMessages* receiver) : receiver_(receiver) {}
    bool PostDecoupledMessage(UINT message, WPARAM first, LPARAM second) override
    {
        // A refused message is dropped, not queued, so a later Pump does not deliver it even when
        // refuse has been reset.
        if (refuse)
            return false;
        queue_.push_back({message, first, second});
        return true;
    }
    // Runs the posted messages as the decoupler window would.
    void Pump()
    {
        while (!queue_.empty()) {
            // The message is copied and removed before it is delivered. A handler may therefore
            // post further messages, which go to the end and run in this same Pump, and a handler
            // that throws leaves only the messages after its own in the queue.
            const Message message = queue_.front();
            queue_.pop_front();
            // The close message goes to the release of the DTM and its parameters are ignored. Any
            // other message reaches the general handler with both parameters.
            if (message.id == WM_DECOUPLER_CLOSE)
                receiver_->AsynchronousReleaseDTM();
            else
                receiver_->OnDecoupledMessage(message.id, message.first, message.second);
        }
    }
    bool refuse = false;

private:
    struct Message {
        UINT id;
        WPARAM first;
        LPARAM second;
    };
    IDecoupledMessages* receiver_;
    std::deque<Message> queue_;
};

// Ownership of the created objects passes to the caller. The factory keeps only plain pointers to
// the latest ones, so that the test can reach the doubles behind the base's interfaces.
struct FakeFactory : IDTMBaseFactory {
    std::unique_ptr<CUIManager> CreateUIManager() override
    {
        // Leaves uiManager unchanged, so it stays null if no fake was created before. A test that
        // sets realUIManager must not use that pointer.
        if (realUIManager)
            return std::make_unique<CUIManager>();
        auto manager = std::make_unique<FakeUIManager>();
        uiManager = manager.get();
        return manager;
    }
    bool realUIManager = false; // the framework's own UI manager instead of the fake
    std::unique_ptr<IMessageDecoupler> CreateMessageDecoupler(IDecoupledMessages* receiver) override
    {
        auto created = std::make_unique<FakeDecoupler>(receiver);
        decoupler = created.get();
        return created;
    }
    // Both pointers are valid only while the object that received the doubles keeps them alive.
    FakeUIManager* uiManager = nullptr;
    FakeDecoupler* decoupler = nullptr;
};

// The device-specific DTM: each decision is a field the test sets; a decision may throw.
class TestDtm : public CDTMBase {
public:
    explicit TestDtm(IDTMBaseFactory& factory) : CDTMBase(factory) {}

    // Runs only if throwIn equals the callback's name without its prefix, for example "GetClassID"
    // for Callback_GetClassID. Callbacks that do not go through Maybe, such as Callback_GetTag,
    // cannot be made to throw this way.
    std::function<void()> thrower; // called by the callbacks that the test names in throwIn
    std::wstring throwIn;
    bool supported = true;
    bool setCommunication = true;
    bool keepReleaseEvent = false;
    bool acceptParameters = true;
    std::wstring identification = L"<FDT identification=\"1\"/>";
    std::wstring information; // a whole information document, or empty to have it built
    std::wstring informationTemplate;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> languages;

    _bstr_t Callback_GetTag() override { return _bstr_t(L"PT-101"); }
    void Callback_SetLanguage(const _bstr_t& language) override { languages.push_back(language.wstr()); }
    bool Callback_IsDeviceTypeSupported(CDeviceType*) override
    {
        Maybe(L"IsDeviceTypeSupported");
        return supported;
    }
    void Callback_DeviceTypeSet(CDeviceType*) override { Maybe(L"DeviceTypeSet"); }
    bool Callback_SetCommunication() override
    {
        Maybe(L"SetCommunication");
        return setCommunication;
    }
    // The result is true in each case. What the test varies is the second answer, later, which
    // takes the value of keepReleaseEvent.
    bool Callback_PrepareToReleaseCommunication(bool& later) override
    {
        Maybe(L"PrepareToReleaseCommunication");
        later = keepReleaseEvent;
        return true;
    }
    bool Callback_SetParameterDocument(CDTMParameterDocument*) override
    {
        Maybe(L"SetParameterDocument");
        return acceptParameters;
    }
    _bstr_t Callback_GetDTMInformation() override { return _bstr_t(information); }
    void Callback_FillDeviceTypes(CDTMInformationDocument* document) override
    {
        // Comes before the template is loaded, so a thrower leaves the document untouched.
        Maybe(L"FillDeviceTypes");
        document->LoadTemplate(_bstr_t(informationTemplate));
    }
    _bstr_t Callback_GetDeviceIdentificationInformation(CDeviceType*, const _bstr_t&) override
    {
        Maybe(L"GetDeviceIdentificationInformation");
        return _bstr_t(identification);
    }
    void Callback_GetClassID(GUID* classId) override
    {
        Maybe(L"GetClassID");
        // The qualified call bypasses virtual dispatch and fills in the class ID from the
        // interface's own implementation. An unqualified call would end in this method again.
        IDTMBaseCallback::Callback_GetClassID(classId);
    }
    // The test's channel collection stands in for the satellite server's class.
    CComPtr<IChannelCollection> OnCreateChannelCollection() override { return nullptr; }

private:
    // Records the callback before it throws, so calls also names the callback that failed. The
    // comparison is by content, as throwIn is a std::wstring.
    void Maybe(const wchar_t* call)
    {
        calls.push_back(call);
        if (thrower && throwIn == call)
            thrower();
    }
};

} // namespace Testing
