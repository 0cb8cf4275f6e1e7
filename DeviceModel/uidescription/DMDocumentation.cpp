/*
 * Keeps sections in a map that owns them by id, beside a vector that remembers the order of
 * adding. AddSection and RemoveSection update both, so an id in the map stands exactly once in the
 * vector.
 */
#include "DeviceModel/uidescription/DMDocumentation.h"

#include <algorithm>

void CDocumentSection::RemoveParameter(LONG parameterId)
{
    // std::remove moves the kept ids forward and erase cuts off the tail: removing 5 from 5, 7, 5,
    // 9 leaves 7, 9.
    m_parameters.erase(std::remove(m_parameters.begin(), m_parameters.end(), parameterId), m_parameters.end());
}

CDMDocumentation::CDMDocumentation(const _bstr_t& title, const _bstr_t& defaultSectionCaption) : m_title(title)
{
    AddSection(0, defaultSectionCaption);
}

bool CDMDocumentation::AddSection(LONG sectionId, const _bstr_t& caption)
{
    if (m_sections.count(sectionId) != 0)
        return false;
    m_sections.emplace(sectionId, std::make_unique<CDocumentSection>(sectionId, caption));
    m_order.push_back(sectionId);
    return true;
}

bool CDMDocumentation::RemoveSection(LONG sectionId)
{
    const auto found = m_sections.find(sectionId);
    if (found == m_sections.end())
        return false;
    // This destroys the section, so pointers to it from FindSection become invalid.
    m_sections.erase(found);
    const auto position = std::find(m_order.begin(), m_order.end(), sectionId);
    if (position != m_order.end())
        m_order.erase(position);
    return true;
}

CDocumentSection* CDMDocumentation::FindSection(LONG sectionId) const
{
    const auto found = m_sections.find(sectionId);
    return found == m_sections.end() ? nullptr : found->second.get();
}
