// The XML tag filters: each adapts the DTM's outgoing documents by one FDT version step and hands
// them to the filter of the next newer version; the chain ends in a filter that changes nothing.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class IDTMStatus;

class CXMLTagFilterBase {
public:
    explicit CXMLTagFilterBase(IDTMStatus* status) : m_pStatus(status) {}
    virtual ~CXMLTagFilterBase() = default;
    // Each takes the document text and replaces it with the filtered text; never raises.
    virtual void FilterParameterDocument(_bstr_t& xml) = 0;
    virtual void FilterInformationDocument(_bstr_t& xml) = 0;
    virtual void FilterFunctionsDocument(_bstr_t& xml) = 0;

    // The editing operations: each logs its change at the level, or its failure at level 1,
    // and never raises.
    void RemoveXMLAttribute(IXMLDOMNode* element, const _bstr_t& attributeName, const _bstr_t& documentName,
                            LONG level);
    void RemoveXMLElement(IXMLDOMNode* element, const _bstr_t& documentName, LONG level);
    void ReplaceXMLElement(IXMLDOMNode* element, IXMLDOMNode* newElement, const _bstr_t& documentName, LONG level);

protected:
    _bstr_t GetTag();
    IDTMStatus* m_pStatus;
};

// Ends every chain: leaves every text unchanged.
class CXMLTagFilterDummy : public CXMLTagFilterBase {
public:
    explicit CXMLTagFilterDummy(IDTMStatus* status) : CXMLTagFilterBase(status) {}
    void FilterParameterDocument(_bstr_t&) override {}
    void FilterInformationDocument(_bstr_t&) override {}
    void FilterFunctionsDocument(_bstr_t&) override {}
};

// Documents for an FDT 1.2.1 frame are not changed: every text goes on to the next filter.
class CXMLTagFilter_1_2_1 : public CXMLTagFilterBase {
public:
    explicit CXMLTagFilter_1_2_1(IDTMStatus* status) : CXMLTagFilterBase(status), m_next(status) {}
    void FilterParameterDocument(_bstr_t& xml) override { m_next.FilterParameterDocument(xml); }
    void FilterInformationDocument(_bstr_t& xml) override { m_next.FilterInformationDocument(xml); }
    void FilterFunctionsDocument(_bstr_t& xml) override { m_next.FilterFunctionsDocument(xml); }

private:
    CXMLTagFilterDummy m_next;
};

// Removes what only the FDT 1.2.1 schemas define, so that an FDT 1.2 frame accepts the documents.
class CXMLTagFilter_1_2 : public CXMLTagFilterBase {
public:
    explicit CXMLTagFilter_1_2(IDTMStatus* status) : CXMLTagFilterBase(status), m_next(status) {}
    void FilterParameterDocument(_bstr_t& xml) override;
    void FilterInformationDocument(_bstr_t& xml) override;
    void FilterFunctionsDocument(_bstr_t& xml) override;
    // Edits one fdt:DtmDeviceType element in place; a null element is left alone.
    virtual void FilterDeviceTypeInformation(IXMLDOMNode* deviceType);

private:
    // Parses the text, runs the edits, writes the document back and calls the next filter; a
    // failure is logged and leaves the text unchanged.
    template <class Edits, class Next> void FilterDocument(_bstr_t& xml, const wchar_t* method, Edits edits, Next next);
    void EditParameterDocument(IXMLDOMDocument2* document);
    void EditInformationDocument(IXMLDOMDocument2* document);
    void EditFunctionsDocument(IXMLDOMDocument2* document);
    // Turns a standard function (or group) with an FDT 1.2.1 application id into a plain one.
    void ConvertStandardElement(IXMLDOMNode* element, const wchar_t* newName, bool renameFlags);
    void RemoveEach(IXMLDOMNode* context, const wchar_t* query, const _bstr_t& documentName, LONG level);
    void RemoveFirst(IXMLDOMNode* context, const wchar_t* query, const _bstr_t& documentName, LONG level);
    void KeepFirst(IXMLDOMNode* context, const wchar_t* query, const _bstr_t& documentName, LONG level);

    CXMLTagFilter_1_2_1 m_next;
};
