/*
 * Keeps each entry in its own heap object, so a reference from GetAt outlasts later calls of Add,
 * but not Clear.
 */
#include "uiframework/editmodel/BitEnumeratorList.h"

void CBitEnumeratorList::Add(const CBitEnumerator& entry)
{
    m_entries.push_back(std::make_unique<CBitEnumerator>(entry));
}

void CBitEnumeratorList::CopyTo(CBitEnumeratorList& destination) const
{
    // Without this test, Clear would empty the source before it is copied.
    if (&destination == this)
        return;
    destination.Clear();
    for (const std::unique_ptr<CBitEnumerator>& entry : m_entries)
        if (entry)
            destination.Add(*entry);
}

const CBitEnumerator& CBitEnumeratorList::GetAt(int index) const
{
    static const CBitEnumerator empty(_bstr_t(L""), _bstr_t(L""), 0xFFFFFFFFu);
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size() || !m_entries[index])
        return empty;
    return *m_entries[index];
}
