// One named bit (or group of bits) of a bit enumeration, as a bit-enumerated control shows it with
// a check box.
#pragma once

#include "platform/com/Bstr.h"

class CBitEnumeratedCheckBox;

class CBitEnumerator {
public:
    // No check box, status 0.
    CBitEnumerator(const _bstr_t& label, const _bstr_t& tooltip, ULONG mask);
    // A copy takes label, tooltip, mask and status, never the check box: a copied list shares no
    // window with its source.
    CBitEnumerator(const CBitEnumerator& other);
    CBitEnumerator& operator=(const CBitEnumerator& other);
    // The check box belongs to the control that made it, not to the entry.
    virtual ~CBitEnumerator() = default;

    const _bstr_t& GetLabel() const { return m_label; }
    const _bstr_t& GetTooltip() const { return m_tooltip; }
    ULONG GetMask() const { return m_mask; }
    CBitEnumeratedCheckBox* GetCheckBox() const { return m_checkBox; }
    void SetCheckBox(CBitEnumeratedCheckBox* checkBox) { m_checkBox = checkBox; }
    DWORD GetStatus() const { return m_status; }
    void SetStatus(DWORD status) { m_status = status; }

private:
    _bstr_t m_label;
    _bstr_t m_tooltip;
    ULONG m_mask;
    CBitEnumeratedCheckBox* m_checkBox = nullptr;
    DWORD m_status = 0;
};
