// A handle on another DTM of the frame's topology, named by its system tag: it obtains the DTM
// through the container services on first use, gives it back exactly once, and reads and writes
// the DTM's FDT parameter document and bus information.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/fdt/DtmInterfaces.h"

class CBusInformation;
class CDTMParameterDocumentImpl;
class IContainerServices;

class CDTMProxy {
public:
    CDTMProxy(IContainerServices* containerServices, const _bstr_t& systemTag);
    CDTMProxy(const CDTMProxy&) = delete;
    CDTMProxy& operator=(const CDTMProxy&) = delete;
    // Gives the DTM back when one is held.
    virtual ~CDTMProxy();

    // A new reference to the DTM, obtained on first use and then kept; 539 when the frame has none.
    CComPtr<IDtm> LoadDTM();
    // Gives the DTM back to the frame; nothing when none is held. Never raises.
    void ReleaseDTM();
    // Loads the DTM's FDT parameter document into the document object: 540 without
    // IDtmParameter, 526 for an empty or malformed answer.
    void GetBusInformation(CDTMParameterDocumentImpl& parameterDocument);
    // Writes the document to the DTM; 541 unless the DTM accepts it.
    void SetParameterDocument(CDTMParameterDocumentImpl& parameterDocument);
    // Writes the bus information into the DTM's parameter document and reads it back; 541 when
    // the DTM does not report the same bus information afterwards.
    void SetBusInformation(CBusInformation* busInformation);

    _bstr_t GetSystemTag() const { return m_systemTag; }

private:
    // The DTM's IDtmParameter; 540 with the location when it has none.
    CComPtr<IDtmParameter> QueryParameters(const _bstr_t& location);

    _bstr_t m_systemTag;
    IContainerServices* m_pContainerServices;
    CComPtr<IDtm> m_pDTM;
};
