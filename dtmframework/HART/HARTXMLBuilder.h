// The FDT HART communication requests: connect, disconnect, data exchange and abort. The connect
// request follows the negotiated version of the frame's HART communication schema.
#pragma once

#include "dtmframework/documents/SchemaVersion.h"
#include "platform/com/Bstr.h"

class CHartXMLBuilder {
public:
    CHartXMLBuilder() = default;
    virtual ~CHartXMLBuilder() = default;

    void SetSchemaVersion(const SchemaVersion& version) { m_schemaVersion = version; }
    const SchemaVersion& GetSchemaVersion() const { return m_schemaVersion; }

    // The system tag is written only from schema version 1.2.1.0 on, and only when not empty.
    _bstr_t BuildConnectRequest(const _bstr_t& tag, BYTE shortAddress, const _bstr_t& systemTag);
    _bstr_t BuildDisconnectRequest(const _bstr_t& communicationReference);
    // data: the request bytes as hexadecimal text; without data no fdt:CommunicationData is written.
    _bstr_t BuildDataExchangeRequest(BYTE commandNumber, const _bstr_t& communicationReference, const _bstr_t& data);
    _bstr_t BuildAbortRequest(const _bstr_t& communicationReference);

private:
    SchemaVersion m_schemaVersion;
};
