/*
 * Keeps parsed channel documents in a map keyed by their full text, behind one mutex. Keep clones
 * the caller's tree on the way in and Find clones the kept one on the way out, so no caller shares
 * a tree with the map. FindValues answers from the values alone and spares the clone.
 */
#include "dtmframework/communication/ChannelDocuments.h"

namespace {

CComPtr<IXMLDOMDocument2> Copy(IXMLDOMDocument2* document)
{
    CComPtr<IXMLDOMNode> copy;
    if (!document || FAILED(document->cloneNode(VARIANT_TRUE, &copy)) || !copy)
        return nullptr;
    CComQIPtr<IXMLDOMDocument2> result(copy);
    return CComPtr<IXMLDOMDocument2>(result.p);
}

} // namespace

CChannelDocuments& CChannelDocuments::Shared()
{
    static CChannelDocuments documents;
    return documents;
}

CComPtr<IXMLDOMDocument2> CChannelDocuments::Find(const _bstr_t& text, std::vector<_bstr_t>* values)
{
    const std::wstring key(text.c_str(), text.length());
    // The copy is made under the lock: copying reads the kept tree, which no other thread may
    // touch meanwhile.
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_documents.find(key);
    if (found == m_documents.end())
        return nullptr;
    CComPtr<IXMLDOMDocument2> copy = Copy(found->second.document);
    if (copy && values)
        *values = found->second.values;
    return copy;
}

bool CChannelDocuments::FindValues(const _bstr_t& text, std::vector<_bstr_t>& values, _bstr_t* keptText)
{
    const std::wstring key(text.c_str(), text.length());
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_documents.find(key);
    if (found == m_documents.end())
        return false;
    values = found->second.values;
    if (keptText)
        *keptText = found->second.text;
    return true;
}

void CChannelDocuments::Keep(const _bstr_t& text, IXMLDOMDocument2* document, std::vector<_bstr_t> values)
{
    // Cloned before the lock is taken, as only the caller's tree is read; a null document or a
    // failed clone keeps nothing.
    CComPtr<IXMLDOMDocument2> copy = Copy(document);
    if (!copy)
        return;
    std::wstring key(text.c_str(), text.length());
    std::lock_guard<std::mutex> guard(m_lock);
    // A full map is emptied as a whole, even when this text is already in it.
    if (m_documents.size() >= kLimit)
        m_documents.clear();
    // Kept with 0 values and then with 2, an entry is replaced; with 2 and then 2, the first
    // stays.
    const auto [entry, added] = m_documents.try_emplace(std::move(key));
    // A document kept without values takes those of a later keeper.
    if (added || entry->second.values.size() < values.size())
        entry->second = Entry{std::move(copy), std::move(values), text};
}
