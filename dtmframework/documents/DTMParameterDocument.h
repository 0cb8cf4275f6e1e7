// The DTM's FDT parameter document (FDT of "x-schema:DTMParameterSchema.xml"): one DOM document,
// filled from the DTM's state on request, with typed access to the values the DTM reads back.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CBusInformation;

class CDTMParameterDocument {
public:
    // The filled document as text (a document without owner as loaded).
    virtual _bstr_t GetParameters() = 0;
    virtual ~CDTMParameterDocument() = default;
    // 0 "default", 1 "validModified", 2 "invalidModified", 3 "allDataLoaded"; other values are
    // written as "default", other texts read as 0.
    virtual void SetDataSetState(LONG state) = 0;
    virtual LONG GetDataSetState() = 0;
    virtual _bstr_t GetTag() = 0;
    // Writes only into an existing fdt:tag attribute.
    virtual void SetTag(const _bstr_t& tag) = 0;
    // The empty text without a document.
    virtual _bstr_t GetXML() = 0;
    // Replaces the document's BusInformation by the object's.
    virtual void SetBusInformation(CBusInformation* busInformation) = 0;
    // Lets the object read its values out of the document.
    virtual void GetBusInformation(CBusInformation* busInformation) = 0;
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
    virtual bool HasExportedVariables() = 0;
    virtual void SetModifiedInDevice(bool modified) = 0;
    virtual bool GetModifiedInDevice() = 0;

    // A new document object without document and owner; the caller owns it.
    static CDTMParameterDocument* Create();
};
