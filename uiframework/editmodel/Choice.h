// One choice of a selection control: its number, the caption shown and the tag that identifies it.
#pragma once

#include "platform/com/Bstr.h"

class CChoice {
public:
    // Empty caption and tag, value 0; the flag marks a choice that stands for no choice.
    explicit CChoice(bool empty);
    CChoice(const _bstr_t& caption, const _bstr_t& tag, ULONG value);
    CChoice(const CChoice& other) = default;
    CChoice& operator=(const CChoice& other) = default;
    virtual ~CChoice() = default;

    _bstr_t GetCaption() const { return m_caption; }
    _bstr_t GetTag() const { return m_tag; }
    ULONG GetValue() const { return m_value; }
    bool IsEmpty() const { return m_empty; }

private:
    ULONG m_value = 0;
    _bstr_t m_caption;
    _bstr_t m_tag;
    bool m_empty;
};
