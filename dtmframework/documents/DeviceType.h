// The DTM's object for one FDT device type: it wraps one fdt:DtmDeviceType element (of the
// namespace "x-schema:FDTDataTypesSchema.xml") that lives in a DOM document, and gives typed
// access to its identity attributes, version information and child lists. Several device types
// may share one element; each keeps its own changed flag.
#pragma once

#include "dtmframework/foundation/Persistence.h"
#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <vector>

class IDTMStatus;

// The graphic state of a device icon or bitmap; 3 is no state. Other numbers give the empty text.
enum DeviceGraphicState : LONG {
    DeviceGraphicStateDevice = 0,
    DeviceGraphicStateDiagnosis = 1,
    DeviceGraphicStateOem = 2,
    DeviceGraphicStateNone = 3,
};

// The class of a DTM document; other numbers give the empty text.
enum DocumentClassification : LONG {
    DocumentClassificationHelp = 0,
    DocumentClassificationTechnicalDocumentation = 1,
    DocumentClassificationOrderingInformation = 2,
    DocumentClassificationMiscellaneous = 3,
};

// How a DTM document is referenced: fdt:DocumentFile, fdt:DocumentUrl or fdt:DocumentExe.
enum DtmDocumentKind : LONG {
    DtmDocumentKindFile = 0,
    DtmDocumentKindUrl = 1,
    DtmDocumentKindExe = 2,
};

// Which communication type entries a new bus category gets.
enum BusCategoryUsage : LONG {
    BusCategoryUsageSupported = 0,
    BusCategoryUsageRequired = 1,
    BusCategoryUsageBoth = 2,
};

// The level of support of a supported data-set format; other numbers give the empty text.
enum LevelOfSupport : LONG {
    LevelOfSupportFull = 0,
    LevelOfSupportPartial = 1,
};

// Every operation that reads or changes the element raises 528 when there is none.
class CDeviceType : public IPersistence {
public:
    // No element, no document, no owner; changed.
    CDeviceType();
    // Reads the text (its failure leaves the constructor) and is changed afterwards.
    CDeviceType(const _bstr_t& xml, IDTMStatus* owner);
    CDeviceType(const CDeviceType&) = delete;
    CDeviceType& operator=(const CDeviceType&) = delete;
    ~CDeviceType() override;

    // Wraps the first fdt:DtmDeviceType of the text (a bare element or a larger document);
    // 526 with the text as message when there is none; unchanged on failure; clean afterwards.
    void ReadFromXML(const _bstr_t& xml) override;
    // The element's markup, with the declaration of the fdt prefix, readable on its own.
    _bstr_t WriteToXML() override;
    bool IsDirty() override;
    void ResetDirty() override;

    // Attaches to an element of a document (no check); clean afterwards.
    virtual void SetNode(IXMLDOMDocument2* document, IXMLDOMNode* element, IDTMStatus* owner);
    // A detached deep copy of the element, owned by the caller.
    virtual CComPtr<IXMLDOMNode> GetNode();

    // The stored date of fdt:VersionInformation; formatted: that date (in the fixed form
    // YYYY-MM-DD whatever the locale) in the short-date form of the user's locale. A date that
    // does not read raises the COM error of the conversion.
    virtual _bstr_t GetVerInfo_Date(bool formatted);
    virtual _bstr_t GetVerInfo_Version();
    // 558 with the query when the name attribute is missing.
    virtual _bstr_t GetVerInfo_Name();
    virtual _bstr_t GetVerInfo_Vendor();
    virtual _bstr_t GetDeviceTypeInformation();
    virtual _bstr_t GetSubDeviceType();
    virtual void SetSubDeviceType(const _bstr_t& subDeviceType);
    // The numeric getters read unsigned decimals and have no default: "Input is empty",
    // "Input format is not valid" or "Value is out of range" as standard exceptions.
    virtual ULONG GetManufacturerId();
    virtual ULONG GetDeviceTypeId();
    virtual void SetDeviceTypeId(ULONG deviceTypeId);
    // The protocol documents of the bus categories; 536 when none qualifies.
    virtual _bstr_t ExtractSupportedProtocols();
    // Gives a bus category without communication type a "required" entry (kept in the element)
    // and validates the document against the loaded schemas (526).
    virtual _bstr_t ExtractRequiredProtocols();
    // The other device type shares this one's element, document, owner and changed flag.
    virtual void CopyTo(CDeviceType* other);
    // Compares the elements by attributes (CXMLComparer); E_POINTER when either has none.
    virtual bool IsEqual(CDeviceType* other);
    virtual _bstr_t GetDeviceTypeInformationPath();
    virtual _bstr_t GetDtmDevTypeID();
    virtual ULONG GetDtmDevTypeIDVersion();
    virtual _bstr_t GetDeviceIcon(LONG graphicState);
    virtual _bstr_t GetDeviceBitmap(LONG graphicState);
    virtual bool GetDtmDocument(LONG classification, ULONG languageId, LONG& kind, _bstr_t& label, _bstr_t& location,
                                _bstr_t& parameters);
    virtual _bstr_t GetCurrentDataSetFormat();
    // Failures (572 for a file that does not open) are logged and change nothing.
    virtual void SetDeviceTypeInformationFromFile(const _bstr_t& path);
    virtual void SetDeviceTypeInformationFromString(const _bstr_t& information);
    // Failures are logged and change nothing.
    virtual void SetDtmDevTypeID(const _bstr_t& dtmDevTypeID);
    // A negative version is refused (logged, nothing changes): the attribute must stay readable.
    virtual void SetDtmDevTypeIDVersion(LONG version);
    virtual void SetVersionInfo(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                const _bstr_t& date);
    virtual void AddDeviceIcon(LONG graphicState, const _bstr_t& path);
    virtual void AddDeviceBitmap(LONG graphicState, const _bstr_t& path);
    virtual void AddDtmDocument(LONG classification, ULONG languageId, LONG kind, const _bstr_t& label,
                                const _bstr_t& location, const _bstr_t& parameters);
    virtual void AddBusCategory(const _bstr_t& busCategoryId, const _bstr_t& name, LONG usage);
    virtual void AddCurrentDataSetFormat(const _bstr_t& dataSetId, const _bstr_t& description);
    // Logs and does nothing when there is no fdt:DataSetFormats yet.
    virtual void AddSupportedDataSetFormat(const _bstr_t& dataSetId, LONG levelOfSupport, const _bstr_t& description);

    // Whether a bus category names the protocol (letter case ignored).
    bool HasProtocol(const _bstr_t& protocolId);

private:
    void CheckElement(const wchar_t* method) const;
    _bstr_t ReadAttribute(const wchar_t* name);
    void WriteAttribute(const wchar_t* name, const _bstr_t& value);
    CComPtr<IXMLDOMNode> CreateFdtElement(const wchar_t* name);
    // The first node the query selects on the element (null when none).
    CComPtr<IXMLDOMNode> SelectOnElement(const wchar_t* query);
    // The list element of the query, inserted in schema order after the predecessors when missing.
    CComPtr<IXMLDOMNode> FindOrCreateList(const wchar_t* query, const wchar_t* name,
                                          const std::vector<_bstr_t>& predecessors);

    CComPtr<IXMLDOMNode> m_pElement;
    CComPtr<IXMLDOMDocument2> m_pDocument;
    bool m_bChanged;
    IDTMStatus* m_pOwner;
};
