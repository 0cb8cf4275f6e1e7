// The frame's container: one object that implements every frame interface a DTM queries on the
// container it receives in IDtm::Environment. Each interface can be switched off (E_NOINTERFACE),
// made to fail, or scripted per method; every call is recorded with its thread.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/fdt/FdtInterfaces.h"
#include "tools/testframe/CallRecorder.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace testframe {

enum class InterfaceBehaviour {
    Answer, // the default answers, or the method's script
    Off,    // QueryInterface answers E_NOINTERFACE
    Fail,   // every method answers the interface's failure HRESULT
};

// What a method gives back: its HRESULT and, when it succeeds, its boolean or text out value.
struct FrameAnswer {
    HRESULT result = S_OK;
    VARIANT_BOOL flag = VARIANT_TRUE;
    std::wstring text;
};

// Answers one recorded call in place of the default answer.
using FrameScript = std::function<FrameAnswer(const FrameCall& call)>;

enum class SaveAnswer {
    Accept, // the frame saves the DTM inside the request: VARIANT_TRUE, or the failed save's HRESULT
    Refuse, // VARIANT_FALSE
    Fail,   // E_FAIL
};

class CTestContainer
    : public platform::ComObject<IFdtContainer, IDtmEvents, IDtmEvents2, IFdtDialog, IFdtActiveX, IFdtTopology,
                                 IDtmAuditTrailEvents, IDtmScanEvents, IExplorerContainer> {
public:
    // post queues work for the frame thread (the opening and closing of controls).
    CTestContainer(std::shared_ptr<CCallRecorder> recorder, std::function<void(std::function<void()>)> post);

    // --- behaviour, may be changed from any thread ---------------------------------------------
    void SetBehaviour(REFIID iid, InterfaceBehaviour behaviour, HRESULT failure = E_FAIL);
    // name: "Interface::Method"; an empty script removes it.
    void SetScript(const std::wstring& name, FrameScript script);
    // Sees every call before it is answered, on the thread the call arrives on; the answer stays
    // the usual one. An empty function removes it.
    void SetObserver(std::function<void(const FrameCall& call)> observer);
    void SetSaveAnswer(SaveAnswer answer);
    // How the frame saves the DTM on an accepted save request (run inside the request, on the
    // frame thread); a failure HRESULT fails the request.
    void SetSaveHandler(std::function<HRESULT()> save);
    // The answers of IFdtDialog::UserDialog, one per call, in order; without one the call fails.
    void AddDialogAnswer(const std::wstring& answer, HRESULT result = S_OK);
    std::size_t PendingDialogAnswers() const;
    void SetXmlSchemaPath(const std::wstring& path);
    // The DTMs that IFdtTopology::GetDtmForSystemTag hands out.
    void SetTopologyDtm(const std::wstring& systemTag, IDtm* dtm);
    // Called on the frame thread after an accepted open or close request of a control.
    void SetControlHandlers(std::function<void(const std::wstring& systemTag, const std::wstring& functionCall)> open,
                            std::function<void(const std::wstring& invokeId)> close);
    // How many SaveRequest calls are running now.
    int SaveRequestsInProgress() const { return m_saveRequestsInProgress.load(); }
    // Drops every reference the container holds to DTMs and handlers.
    void Clear();

    HRESULT QueryInterface(REFIID iid, void** object) override;

    // IFdtContainer
    HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted) override;
    HRESULT GetXMLSchemaPath(BSTR systemTag, BSTR* path) override;
    HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* locked) override;
    HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* unlocked) override;
    // IDtmEvents
    HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) override;
    HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override;
    HRESULT OnProgress(BSTR systemTag, BSTR title, LONG percentage, VARIANT_BOOL show) override;
    HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) override;
    HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) override;
    HRESULT OnApplicationClosed(BSTR invokeId) override;
    HRESULT OnFunctionChanged(BSTR systemTag) override;
    HRESULT OnChannelFunctionChanged(BSTR systemTag, BSTR channelPath) override;
    HRESULT OnPrint(BSTR systemTag, BSTR functionCall) override;
    HRESULT OnNavigation(BSTR systemTag, BSTR navigation) override;
    HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) override;
    HRESULT OnPreparedToRelease(BSTR systemTag) override;
    HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) override;
    HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) override;
    HRESULT OnScanResponse(BSTR invokeId, BSTR response) override; // IDtmEvents and IDtmScanEvents
    // IDtmEvents2
    HRESULT OnStateChanged(BSTR systemTag, BSTR stateTransition) override;
    // IFdtDialog
    HRESULT UserDialog(BSTR systemTag, BSTR dialog, BSTR* answer) override;
    // IFdtActiveX
    HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override;
    HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override;
    // IFdtTopology
    HRESULT GetDtmForSystemTag(BSTR systemTag, IDtm** dtm) override;
    HRESULT GetChildNodes(BSTR systemTag, BSTR channelPath, BSTR* childNodes) override;
    HRESULT CreateChild(BSTR childDescription, BSTR channelPath, BSTR* answer) override;
    HRESULT DeleteChild(BSTR child, BSTR channelPath, VARIANT_BOOL* result) override;
    HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result) override;
    // IDtmAuditTrailEvents
    HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted) override;
    HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR event) override;
    HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted) override;
    // IExplorerContainer
    HRESULT ExplorerRequest1(BSTR first, BSTR second) override;
    HRESULT ExplorerRequest2(BSTR first, BSTR second) override;
    HRESULT ExplorerRequest3(BSTR first, BSTR second) override;
    HRESULT ExplorerRequest4(BSTR first, BSTR second) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    struct Behaviour {
        InterfaceBehaviour behaviour = InterfaceBehaviour::Answer;
        HRESULT failure = E_FAIL;
    };

    // Records the call and answers it: the interface's failure, the method's script, or byDefault.
    FrameAnswer Answer(REFIID iid, const wchar_t* interfaceName, const wchar_t* method,
                       std::vector<std::wstring> arguments, const std::function<FrameAnswer()>& byDefault);
    FrameAnswer Answer(REFIID iid, const wchar_t* interfaceName, const wchar_t* method,
                       std::vector<std::wstring> arguments, FrameAnswer byDefault = {});
    static HRESULT PutFlag(const FrameAnswer& answer, VARIANT_BOOL* out);
    static HRESULT PutText(const FrameAnswer& answer, BSTR* out);

    std::shared_ptr<CCallRecorder> m_recorder;
    std::function<void(std::function<void()>)> m_post;
    mutable std::mutex m_lock;
    std::map<GUID, Behaviour> m_behaviours;
    std::map<std::wstring, FrameScript> m_scripts;
    std::function<void(const FrameCall&)> m_observer;
    SaveAnswer m_saveAnswer = SaveAnswer::Accept;
    std::function<HRESULT()> m_save;
    std::deque<FrameAnswer> m_dialogAnswers;
    std::wstring m_schemaPath;
    std::map<std::wstring, CComPtr<IDtm>> m_topology;
    std::function<void(const std::wstring&, const std::wstring&)> m_openControl;
    std::function<void(const std::wstring&)> m_closeControl;
    std::atomic<int> m_saveRequestsInProgress{0};
};

// The text form of the values in recorded arguments.
std::wstring ArgumentText(BSTR text);
std::wstring ArgumentText(VARIANT_BOOL flag);
std::wstring ArgumentText(LONG number);

} // namespace testframe
