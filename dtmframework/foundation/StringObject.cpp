/*
 * Keeps a text and its changed flag under one mutex, so that each call sees the two in step.
 * SetValue raises the flag; loading and ResetDirty clear it.
 */
#include "dtmframework/foundation/StringObject.h"

#include <cwchar>

bool CStringObject::SetValue(const _bstr_t& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Equal lengths are established first, so the comparison stays inside both texts.
    if (text.length() == m_value.length() && std::wmemcmp(text.c_str(), m_value.c_str(), text.length()) == 0)
        return false;
    m_value = text.length() ? text : _bstr_t(L"");
    m_dirty = true;
    return true;
}

void CStringObject::ReadFromXML(const _bstr_t& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_value = text.length() ? text : _bstr_t(L"");
    // A value just loaded has no change to save.
    m_dirty = false;
}

_bstr_t CStringObject::WriteToXML()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_value;
}

bool CStringObject::IsDirty()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dirty;
}

void CStringObject::ResetDirty()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_dirty = false;
}
