// The documentation model of one function: ordered sections, each a caption and the parameters
// it prints, and the documentation's title. Section 0 is made with the model.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <map>
#include <memory>
#include <vector>

class CDocumentSection {
public:
    CDocumentSection(LONG id, const _bstr_t& caption) : m_id(id), m_caption(caption) {}

    LONG GetId() const { return m_id; }
    // A text key in braces or a plain text.
    _bstr_t GetCaption() const { return m_caption; }
    void SetCaption(const _bstr_t& caption) { m_caption = caption; }
    // Duplicates are kept.
    void AddParameter(LONG parameterId) { m_parameters.push_back(parameterId); }
    // Removes every occurrence; the rest keep their order.
    void RemoveParameter(LONG parameterId);
    const std::vector<LONG>& GetParameters() const { return m_parameters; }

private:
    LONG m_id;
    _bstr_t m_caption;
    std::vector<LONG> m_parameters;
};

class CDMDocumentation {
public:
    // Section 0 with the caption is its only section.
    CDMDocumentation(const _bstr_t& title, const _bstr_t& defaultSectionCaption);
    CDMDocumentation(const CDMDocumentation&) = delete;
    CDMDocumentation& operator=(const CDMDocumentation&) = delete;

    _bstr_t GetTitle() const { return m_title; }
    // False when the id exists (nothing changes).
    bool AddSection(LONG sectionId, const _bstr_t& caption);
    // False when there is no such section.
    bool RemoveSection(LONG sectionId);
    // Null for an unknown id.
    CDocumentSection* FindSection(LONG sectionId) const;
    // The section ids in the order the sections were added.
    const std::vector<LONG>& GetSectionOrder() const { return m_order; }
    size_t GetSectionCount() const { return m_order.size(); }

private:
    std::map<LONG, std::unique_ptr<CDocumentSection>> m_sections;
    std::vector<LONG> m_order;
    _bstr_t m_title;
};
