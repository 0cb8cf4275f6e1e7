// Synchronous HART access: one HART command per call over the frame's FDT communication, with
// the channel ownership through which the users of the device take turns. Each step builds its
// FDT HART document, sends it through the communication provider under a fresh invoke id, waits
// for the matching answer and reads it. Tests may put a simulated device behind the same virtual
// operations.
#pragma once

#include "dtmframework/HART/DataExchangeStatus.h"
#include "dtmframework/HART/HARTXMLBuilder.h"
#include "dtmframework/HART/HARTXMLExtractor.h"
#include "dtmframework/documents/SchemaVersion.h"
#include "dtmframework/foundation/IdGenerator.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CCommunicationProviderBase;

class CHartAccessSynchron {
public:
    // The FDT protocol identifier of HART.
    static constexpr const wchar_t* kHartProtocolId = L"036D1498-387B-11D4-86E1-00E0987270B9";

    CHartAccessSynchron();
    virtual ~CHartAccessSynchron();
    CHartAccessSynchron(const CHartAccessSynchron&) = delete;
    CHartAccessSynchron& operator=(const CHartAccessSynchron&) = delete;

    // Not owned; never cleared by the object itself.
    virtual void SetCommunicationProvider(CCommunicationProviderBase* provider);
    // Milliseconds; all bits set waits without end (the default).
    virtual void SetTimeouts(DWORD connectMs, DWORD exchangeMs, DWORD disconnectMs);
    virtual void SetConnectParameters(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag,
                                      const SchemaVersion& version = SchemaVersion());
    // Stores the parameters, then connects with the HART protocol. The schema version only falls:
    // to the schema's own version and to the parent's FDT version. Errors: 528 without provider,
    // 568 without an answer, 563 for a communication error answer, 578 when no connection opened.
    virtual void Connect(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag, const SchemaVersion& version);
    // Connects again with the slave address and settings of the last connect.
    virtual void Reconnect();
    // Closes the connection (528, 568, 563 as Connect).
    virtual void Disconnect();

    // Waits at most timeoutMs for exclusive ownership of the HART channel; false when the time ran out.
    // Error 528 when no communication provider is bound.
    virtual bool ObtainOwnership(DWORD timeoutMs);
    // Gives an obtained ownership back. Error 528 when no provider is bound.
    virtual void ReleaseOwnership();
    // Whether the communication provider is online. Error 528 when no provider is bound.
    virtual bool IsConnected();
    // Sends one HART command (request data as upper-case hexadecimal text) and answers the reply data
    // field without response code and device status; for command 31 the reply starts with the 16-bit
    // extended command number. Fills status on a valid answer. Errors: 568 when no usable answer
    // arrived in time (message: the wait result in decimal), 555 "Mismatch of request and response
    // command number." when the answer is for another command byte, 563 for a communication error
    // answer, 528 when no provider is bound.
    virtual _bstr_t DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request);
    // Sends an abort request for the current communication; never fails (a missing provider and
    // every other failure are only logged).
    virtual void Abort(bool asAbort);

    // 563 with the answer as message when it holds a communication error; else loads it.
    void ValidateResponseXML(const _bstr_t& response);
    // The version that the frame's HART communication schema declares; 0.0.0.0 when unknown.
    SchemaVersion GetSupportedSchemaVersion();
    const SchemaVersion& GetSchemaVersion() const { return m_schemaVersion; }

private:
    CCommunicationProviderBase* Provider(const wchar_t* method);
    // Waits for the answer of the request; 568 with the wait result when none usable came.
    _bstr_t WaitForAnswer(const wchar_t* method, const _bstr_t& invokeId, DWORD milliseconds);

    CCommunicationProviderBase* m_pProvider = nullptr;
    _bstr_t m_tag;
    BYTE m_shortAddress = 0;
    _bstr_t m_systemTag;
    SchemaVersion m_schemaVersion;
    DWORD m_exchangeTimeout = 0xFFFFFFFF;
    DWORD m_connectTimeout = 0xFFFFFFFF;
    DWORD m_disconnectTimeout = 0xFFFFFFFF;
    CHartXMLExtractor m_extractor;
    CHartXMLBuilder m_builder;
    CIdGenerator m_idGenerator;
};
