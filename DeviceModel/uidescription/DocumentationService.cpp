#include "DeviceModel/uidescription/DocumentationService.h"

#include "dtmframework/foundation/Logger.h"

bool CDocumentationService::AddDocumentation(LONG id, LONG uiKind, const _bstr_t& headlineKey,
                                             const _bstr_t& defaultSectionKey)
{
    Entry entry;
    entry.uiKind = uiKind;
    entry.online = uiKind == 0 || uiKind == 2 || uiKind == 4 || uiKind == 12;
    entry.headline = headlineKey;
    entry.section = defaultSectionKey;
    return m_documentations.emplace(id, entry).second;
}

bool CDocumentationService::AddFixedDocumentation(LONG id, const _bstr_t& title, const _bstr_t& sectionText)
{
    Entry entry;
    entry.fixed = true;
    entry.headline = title;
    entry.section = sectionText;
    return m_documentations.emplace(id, entry).second;
}

const CDocumentationService::Entry* CDocumentationService::FindDocumentation(LONG id) const
{
    const auto found = m_documentations.find(id);
    return found == m_documentations.end() ? nullptr : &found->second;
}

void CDocumentationService::RequestPrinting(LONG id)
{
    try {
        m_printRequests.insert(id);
    } catch (...) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", L"CDocumentationService::RequestPrinting", L"Error requesting printing.",
                        L"");
    }
}
