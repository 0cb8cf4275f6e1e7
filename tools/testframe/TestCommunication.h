// The frame's communication channel: an IFdtCommunication whose device is the simulated HART
// device. Connect, disconnect and transaction requests are answered through the callback of the
// connect request, in the answer mode chosen for their kind. Every request is recorded.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fdt/FdtInterfaces.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/CallRecorder.h"
#include "tools/testframe/FrameThread.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testframe {

enum class RequestKind { Connect, Disconnect, Transaction };

enum class AnswerMode {
    Inline,             // answered inside the request call, before it returns
    Later,              // answered from the frame's message loop after the call returned
    OtherThread,        // answered from a thread of its own after the delay
    Never,              // accepted and never answered
    Twice,              // answered twice, later on the frame thread
    UnknownInvokeId,    // answered later with an invoke id that no request had
    Refused,            // the call answers VARIANT_FALSE; no answer follows
    Failing,            // the call fails with the failure HRESULT; no answer follows
    CommunicationError, // answered later with a communication error document
    Malformed,          // answered later with a text that is not well-formed XML
};

struct AnswerSettings {
    AnswerMode mode = AnswerMode::Later;
    DWORD delayMs = 0; // OtherThread, through the platform's clock
    HRESULT failure = E_FAIL;
    std::wstring communicationError = L"noConnection";
};

class CTestCommunication : public platform::ComObject<IFdtCommunication> {
public:
    CTestCommunication(std::shared_ptr<CCallRecorder> recorder, std::shared_ptr<simhart::CSimulatedHartDevice> device,
                       const CFrameThread& frameThread);
    ~CTestCommunication() override;

    void SetAnswer(RequestKind kind, const AnswerSettings& settings);
    void SetAnswerMode(RequestKind kind, AnswerMode mode, DWORD delayMs = 0);
    // Non-empty: connect answers go to IFdtCommunicationEvents2::OnConnectResponse2 with this
    // document when the callback offers it.
    void SetParentVersion(const std::wstring& document);
    // The reference of the open connection; empty when there is none.
    std::wstring CommunicationReference() const;
    // The frame aborts the open connection: OnAbort with its reference, from the frame thread.
    void AbortConnection();
    // Waits for the answering threads (serving the caller's queue when it is an apartment thread,
    // such as the frame's, which they may need); answers posted to the frame thread may still be
    // queued.
    void JoinAnswerThreads();
    // Drops the callback and the connection (the frame closes); later requests fail with
    // RPC_E_DISCONNECTED and nothing is answered any more, answers whose delay has not passed yet
    // included. Waits for the answering threads as JoinAnswerThreads does.
    void Close();

    // IFdtCommunication
    HRESULT Abort(BSTR abortDocument) override;
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR connectDocument,
                           VARIANT_BOOL* result) override;
    HRESULT DisconnectRequest(BSTR invokeId, BSTR disconnectDocument, VARIANT_BOOL* result) override;
    HRESULT TransactionRequest(BSTR invokeId, BSTR transactionDocument, VARIANT_BOOL* result) override;
    HRESULT GetSupportedProtocols(BSTR* protocols) override;
    HRESULT SequenceBegin(BSTR sequenceDocument, VARIANT_BOOL* result) override;
    HRESULT SequenceStart(BSTR sequenceDocument, VARIANT_BOOL* result) override;
    HRESULT SequenceEnd(BSTR sequenceDocument, VARIANT_BOOL* result) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    struct Answer {
        RequestKind kind;
        std::wstring invokeId;
        std::wstring response;
        std::wstring parentVersion;
    };

    HRESULT Record(const wchar_t* method, std::vector<std::wstring> arguments, HRESULT result);
    // Answers the request as its settings say; returns the HRESULT and flag of the request call.
    HRESULT Respond(const AnswerSettings& settings, Answer answer, CComPtr<IFdtCommunicationEvents> callback,
                    VARIANT_BOOL* result);
    void StartAnswerThread(const AnswerSettings& settings, const Answer& answer,
                           const CComPtr<IFdtCommunicationEvents>& callback);
    static void Deliver(IFdtCommunicationEvents* callback, const Answer& answer);
    AnswerSettings SettingsOf(RequestKind kind) const;

    std::shared_ptr<CCallRecorder> m_recorder;
    std::shared_ptr<simhart::CSimulatedHartDevice> m_device;
    const CFrameThread& m_frameThread;
    mutable std::mutex m_lock;
    std::map<RequestKind, AnswerSettings> m_settings;
    std::wstring m_parentVersion;
    std::wstring m_reference;
    CComPtr<IFdtCommunicationEvents> m_callback;
    std::vector<HANDLE> m_answerThreads;
    bool m_closed = false;
    // A manual-reset event, set by Close and the destructor; shared with the answering threads.
    std::shared_ptr<void> m_closing;
};

// A fresh GUID text without braces, as FDT uses for invoke ids and communication references.
std::wstring NewGuidText();
// The process's global interface table (null when COM is not initialised on the calling thread).
CComPtr<IGlobalInterfaceTable> GlobalTable();

} // namespace testframe
