/*
 * Builds choices; only the constructor with the flag can mark one empty.
 */
#include "uiframework/editmodel/Choice.h"

CChoice::CChoice(bool empty) : m_caption(L""), m_tag(L""), m_empty(empty) {}

CChoice::CChoice(const _bstr_t& caption, const _bstr_t& tag, ULONG value)
    : m_value(value), m_caption(caption), m_tag(tag), m_empty(false)
{
}
