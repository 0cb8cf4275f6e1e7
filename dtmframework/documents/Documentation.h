// Builds the FDT documentation document ("x-schema:DTMDocumentationSchema.xml"): nested groups
// of document variables with display texts, units and ranges, and graphic references. Every
// text is handed in; text keys in braces are translated when the XML is taken.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CDocumentation {
public:
    CDocumentation() = default;
    CDocumentation(const CDocumentation&) = delete;
    CDocumentation& operator=(const CDocumentation&) = delete;
    virtual ~CDocumentation();

    // A new document with title, version information and the name of the top group, which
    // becomes the current group. A load failure keeps the previous state.
    void Initialize(const _bstr_t& title, const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                    const _bstr_t& date, const _bstr_t& groupName);
    // The same without version information.
    void InitializeWithoutVersion(const _bstr_t& title, const _bstr_t& groupName);
    // Opens a group inside the current one, before its variables; 528 without a document.
    void PushVariableList(const _bstr_t& name);
    // Back to the enclosing group (stays at the top group).
    void PopVariableList();
    // status: 0 no flag, 1 "ok", 2 "warning", 3 "error", 4 "invalid", others an empty flag.
    // 528 without a current group.
    void AddDocumentVariable(const _bstr_t& name, const _bstr_t& display, LONG status);
    // The unit of the last variable or graphic reference (nothing for an empty text); 528 without one.
    void AddUnit(const _bstr_t& unit);
    // A range of the last variable or graphic reference, after those added before (nothing when
    // both texts are empty); 528 without one.
    void AddRange(const _bstr_t& lower, const _bstr_t& upper);
    // 528 without a current group.
    void AddGraphicReference(const _bstr_t& title, const _bstr_t& path);
    void Translate();
    // Translates, then the document's text.
    _bstr_t GetXml();

private:
    void Load(const _bstr_t& xml, bool validate);
    CComPtr<IXMLDOMNode> CreateElement(const wchar_t* name, const wchar_t* namespaceUri);
    // An fdt element holding one fdt:NumberData with the number.
    CComPtr<IXMLDOMNode> CreateLimit(const wchar_t* name, const _bstr_t& number);
    CComPtr<IXMLDOMNode> TopGroup();

    CComPtr<IXMLDOMDocument2> m_document;
    CComPtr<IXMLDOMNode> m_currentGroup;
    CComPtr<IXMLDOMNode> m_currentElement;
};
