// Reads the frame's FDT HART communication answers: command number, reply bytes and status.
#pragma once

#include "dtmframework/HART/DataExchangeStatus.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "platform/xml/XmlDom.h"

class CHartXMLExtractor {
public:
    CHartXMLExtractor();
    virtual ~CHartXMLExtractor() = default;

    // Loads the answer (through the XML layer's loader, without validation) in place of the
    // last one; every failure is raised as a CBaseException.
    void LoadXML(const _bstr_t& response);
    // The first node of the query; 528 before a load, 545 with the query when mustExist.
    CComPtr<IXMLDOMNode> GetNode(const _bstr_t& query, bool mustExist);
    // The reply bytes as hexadecimal text; empty when the answer has none.
    _bstr_t GetByteArray();
    // 545 without commandNumber; a value that is no 8-bit number raises the COM conversion error.
    BYTE GetCommandNumber();
    // Fills status from the answer's Status element: the device status, and the code of the child
    // that is there: CommunicationStatus (flag 0) or else CommandResponse (flag 1). status is
    // written only when all three values were read.
    void GetStatus(CDataExchangeStatus& status);

private:
    BYTE ReadByte(const _bstr_t& query);

    CComPtr<IXMLDOMDocument2> m_document;
    CNamespaceManager m_namespaces;
};
