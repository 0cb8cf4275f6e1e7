/*
 * Builds a map from tag to element once per load, so that each lookup is a map search instead of
 * an XPath query. Both ways of loading empty the map first, so no element of earlier view data
 * survives.
 */
#include "uiframework/shell/ControlDataIndex.h"

#include "platform/com/ComError.h"
#include "uiframework/shell/UIHelpers.h"

bool CControlDataIndex::Load(const _bstr_t& viewDataXml)
{
    m_byTag.clear();
    m_document = nullptr;
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(viewDataXml);
    if (!document)
        return false;
    Load(document);
    return true;
}

void CControlDataIndex::Load(IXMLDOMDocument2* viewData)
{
    m_byTag.clear();
    m_document = viewData;
    CComPtr<IXMLDOMNodeList> elements;
    // A failing query throws and leaves the map empty.
    const HRESULT hr = m_document->selectNodes(_bstr_t(L"//ControlData").GetBSTR(), &elements);
    if (FAILED(hr))
        _com_issue_error(hr);
    for (CComPtr<IXMLDOMNode> element; elements->nextNode(&element) == S_OK && element;) {
        CComPtr<IXMLDOMNode> tag;
        if (element->selectSingleNode(_bstr_t(L"@tag").GetBSTR(), &tag) != S_OK || !tag)
            continue;
        BSTR text = nullptr;
        if (FAILED(tag->get_text(&text)))
            continue;
        const _bstr_t owned(text, false);
        // try_emplace keeps the entry that is there, so the first of two elements with the same
        // tag wins.
        m_byTag.try_emplace(owned.length() ? std::wstring(static_cast<const wchar_t*>(owned), owned.length())
                                           : std::wstring(),
                            element);
    }
}

// The returned pointer is borrowed from the index and holds only until the next Load, unless the
// caller adds a reference.
IXMLDOMNode* CControlDataIndex::Find(const _bstr_t& tag) const
{
    const std::wstring key =
        tag.length() ? std::wstring(static_cast<const wchar_t*>(tag), tag.length()) : std::wstring();
    const auto found = m_byTag.find(key);
    return found == m_byTag.end() ? nullptr : found->second.p;
}
