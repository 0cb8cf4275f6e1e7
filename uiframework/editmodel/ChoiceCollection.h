// The choices that a selection control offers, with the one selected.
#pragma once

#include "uiframework/editmodel/Choice.h"

#include <memory>
#include <vector>

class CChoiceCollection {
public:
    // No choices, nothing selected (-1).
    CChoiceCollection();
    CChoiceCollection(const CChoiceCollection& other);
    // Assign: copies of the other's choices in order and its selected index; onto itself nothing changes.
    CChoiceCollection& operator=(const CChoiceCollection& other);
    void Assign(const CChoiceCollection& other);
    virtual ~CChoiceCollection() = default;

    // Appends a copy; answers its index.
    LONG AddChoice(const CChoice& choice);
    LONG GetCount() const { return static_cast<LONG>(m_choices.size()); }
    // The choice at the index; for an index outside the list the collection's default choice (empty
    // caption and tag, value 0, the empty flag set).
    const CChoice& GetAt(LONG index) const;
    const CChoice& GetSelected() const { return GetAt(m_selectedIndex); }
    // Selects the first choice whose tag is the text (a missing and an empty text are equal) and
    // answers its index; -1, and nothing selected, when none has it.
    LONG SelectByTag(const _bstr_t& tag);

    // The same captions and tags position by position; values, empty flags and selections aside.
    bool IsEqual(const CChoiceCollection& other) const;
    bool operator!=(const CChoiceCollection& other) const { return !IsEqual(other); }

private:
    std::vector<std::unique_ptr<CChoice>> m_choices;
    LONG m_selectedIndex = -1;
    CChoice m_defaultChoice;
};
