/*
 * Owns deep copies of a control's choices and remembers the selected one by index, with -1 for
 * none. An index outside the list leads to the default choice, so GetSelected has an answer even
 * when nothing is selected.
 */
#include "uiframework/editmodel/ChoiceCollection.h"

CChoiceCollection::CChoiceCollection() : m_defaultChoice(true) {}

CChoiceCollection::CChoiceCollection(const CChoiceCollection& other) : m_defaultChoice(true)
{
    Assign(other);
}

CChoiceCollection& CChoiceCollection::operator=(const CChoiceCollection& other)
{
    Assign(other);
    return *this;
}

void CChoiceCollection::Assign(const CChoiceCollection& other)
{
    // Assigned to itself, the collection would delete the choices it is about to copy.
    if (&other == this)
        return;
    // The copies are made aside and swapped in at the end: if an allocation fails, the old choices
    // and selection stay.
    std::vector<std::unique_ptr<CChoice>> choices;
    choices.reserve(other.m_choices.size());
    for (const std::unique_ptr<CChoice>& choice : other.m_choices)
        choices.push_back(std::make_unique<CChoice>(*choice));
    m_choices.swap(choices);
    m_selectedIndex = other.m_selectedIndex;
}

LONG CChoiceCollection::AddChoice(const CChoice& choice)
{
    m_choices.push_back(std::make_unique<CChoice>(choice));
    return GetCount() - 1;
}

const CChoice& CChoiceCollection::GetAt(LONG index) const
{
    if (index < 0 || index >= GetCount())
        return m_defaultChoice;
    return *m_choices[static_cast<std::size_t>(index)];
}

LONG CChoiceCollection::SelectByTag(const _bstr_t& tag)
{
    // Reset first, so a failed search does not keep the old selection. With the tags A, B, B,
    // selecting B gives 1.
    m_selectedIndex = -1;
    for (LONG i = 0; i < GetCount(); ++i) {
        if (m_choices[static_cast<std::size_t>(i)]->GetTag() == tag) {
            m_selectedIndex = i;
            break;
        }
    }
    return m_selectedIndex;
}

bool CChoiceCollection::IsEqual(const CChoiceCollection& other) const
{
    // Equal counts let one index serve both lists below.
    if (GetCount() != other.GetCount())
        return false;
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i]->GetTag() != other.m_choices[i]->GetTag() ||
            m_choices[i]->GetCaption() != other.m_choices[i]->GetCaption())
            return false;
    return true;
}
