// The ControlData elements of one view data text or document by their tag, read once per update: each control
// finds its element by a plain text comparison, whatever characters its tag holds.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <map>
#include <string>

class CControlDataIndex {
public:
    // False when the text does not load; the index is then empty.
    bool Load(const _bstr_t& viewDataXml);
    // The index of a loaded view data document, which it keeps.
    void Load(IXMLDOMDocument2* viewData);
    // The first ControlData element in document order whose tag attribute equals the tag exactly;
    // null when there is none (an element without a tag attribute matches no tag, not even "").
    IXMLDOMNode* Find(const _bstr_t& tag) const;

private:
    CComPtr<IXMLDOMDocument2> m_document;
    std::map<std::wstring, CComPtr<IXMLDOMNode>> m_byTag;
};
