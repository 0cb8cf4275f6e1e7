// The bits of a bit-enumerated control: an owning list of entries in the order they were added.
#pragma once

#include "uiframework/editmodel/BitEnumerator.h"

#include <memory>
#include <vector>

class CBitEnumeratorList {
public:
    CBitEnumeratorList() = default;
    virtual ~CBitEnumeratorList() = default;
    CBitEnumeratorList(const CBitEnumeratorList&) = delete;
    CBitEnumeratorList& operator=(const CBitEnumeratorList&) = delete;

    // Appends a copy of the entry (without its check box).
    void Add(const CBitEnumerator& entry);
    // Replaces the destination's entries by copies of these, in order; onto itself it changes nothing.
    void CopyTo(CBitEnumeratorList& destination) const;
    // The entry at the index; for an index outside the list the one shared empty entry of the
    // process: empty label and tooltip, mask 0xFFFFFFFF, no check box, status 0.
    const CBitEnumerator& GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    void Clear() { m_entries.clear(); }

private:
    std::vector<std::unique_ptr<CBitEnumerator>> m_entries;
};
