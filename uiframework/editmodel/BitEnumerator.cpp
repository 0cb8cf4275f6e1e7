/*
 * Holds one bit's texts, mask and status by value, and the check box as a plain pointer that
 * copying leaves behind.
 */
#include "uiframework/editmodel/BitEnumerator.h"

CBitEnumerator::CBitEnumerator(const _bstr_t& label, const _bstr_t& tooltip, ULONG mask)
    : m_label(label), m_tooltip(tooltip), m_mask(mask)
{
}

CBitEnumerator::CBitEnumerator(const CBitEnumerator& other)
    : m_label(other.m_label), m_tooltip(other.m_tooltip), m_mask(other.m_mask), m_status(other.m_status)
{
}

CBitEnumerator& CBitEnumerator::operator=(const CBitEnumerator& other)
{
    if (this != &other) {
        m_label = other.m_label;
        m_tooltip = other.m_tooltip;
        m_mask = other.m_mask;
        // The target also loses its own check box; SetCheckBox has to attach one again.
        m_checkBox = nullptr;
        m_status = other.m_status;
    }
    return *this;
}
