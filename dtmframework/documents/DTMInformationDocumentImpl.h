// The information document over one DOM document.
#pragma once

#include "dtmframework/documents/DTMInformationDocument.h"

class IDTMStatus;

class CDTMInformationDocumentImpl : public CDTMInformationDocument {
public:
    CDTMInformationDocumentImpl() = default;
    CDTMInformationDocumentImpl(const CDTMInformationDocumentImpl&) = delete;
    CDTMInformationDocumentImpl& operator=(const CDTMInformationDocumentImpl&) = delete;
    ~CDTMInformationDocumentImpl() override = default;

    void SetFdtVersion(ULONG major, ULONG minor, ULONG release, ULONG build) override;
    void GetFdtVersion(ULONG& major, ULONG& minor, ULONG& release, ULONG& build) override;
    void SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                               const _bstr_t& date) override;
    void AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path) override;
    void AddDeviceType(CDeviceType* deviceType) override;
    _bstr_t GetXML() override;
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& path) override;
    CComPtr<IXMLDOMDocument2> GetDocument() override;
    LONG GetDeviceTypeCount() override;
    bool GetDeviceType(LONG index, CDeviceType* target) override;
    bool ContainsDeviceType(CDeviceType* deviceType) override;

    // The status answers the FDT version and goes to the device types that GetDeviceType attaches.
    void SetStatus(IDTMStatus* status) { m_pStatus = status; }
    // Replaces every attribute value written as a key in braces by its language text.
    void Translate();

private:
    bool IsFdt121() const;
    void Load(const _bstr_t& source, bool fromFile);

    CComPtr<IXMLDOMDocument2> m_pDocument;
    IDTMStatus* m_pStatus = nullptr;
};
