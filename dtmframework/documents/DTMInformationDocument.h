// The DTM's FDT information document (DtmInfo of "x-schema:DTMInformationSchema.xml"): loaded
// from a template, translated, and completed piece by piece; its device types are reached through
// CDeviceType objects attached to the document's own elements.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CDeviceType;

class CDTMInformationDocument {
public:
    virtual ~CDTMInformationDocument() = default;
    // major and minor always; release and build only under FDT 1.2.1.
    virtual void SetFdtVersion(ULONG major, ULONG minor, ULONG release, ULONG build) = 0;
    // release and build read only under FDT 1.2.1, else 0.
    virtual void GetFdtVersion(ULONG& major, ULONG& minor, ULONG& release, ULONG& build) = 0;
    virtual void SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                       const _bstr_t& date) = 0;
    // Inserts a DtmSchemaPath before those added earlier.
    virtual void AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path) = 0;
    // Appends a copy of the device type's element; nothing for null.
    virtual void AddDeviceType(CDeviceType* deviceType) = 0;
    // 528 without a document.
    virtual _bstr_t GetXML() = 0;
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
    // The fdt:DtmDeviceType elements anywhere in the document.
    virtual LONG GetDeviceTypeCount() = 0;
    // Attaches the target to the device type at the index among the children of DtmDeviceTypes.
    virtual bool GetDeviceType(LONG index, CDeviceType* target) = 0;
    // Whether a device type has the same dtmDevTypeID and version information name (compared
    // as values, exactly).
    virtual bool ContainsDeviceType(CDeviceType* deviceType) = 0;

    // A new, empty document object; the caller owns it.
    static CDTMInformationDocument* Create();
};
