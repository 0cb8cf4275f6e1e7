// One entry of an enumeration or a bit of a bit enumeration: its value, text keys and status class.
#pragma once

#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CPossibleEnumValue {
public:
    CPossibleEnumValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
        : m_helpKey(SharedTexts::Share(helpKey)), m_descriptionKey(SharedTexts::Share(descriptionKey)), m_value(value)
    {
    }

    DWORD GetValue() const { return m_value; }
    _bstr_t GetHelpKey() const { return m_helpKey; }
    _bstr_t GetDescriptionKey() const { return m_descriptionKey; }
    LONG GetStatusClass() const { return m_statusClass; }
    void SetStatusClass(LONG statusClass) { m_statusClass = statusClass; }
    // The description is a text to show as it is (a text the device holds), not a key: it is
    // never translated and, like every text, escaped wherever it is written into markup.
    bool IsDescriptionText() const { return m_descriptionIsText; }
    void SetDescriptionIsText(bool isText) { m_descriptionIsText = isText; }

private:
    _bstr_t m_helpKey;
    _bstr_t m_descriptionKey;
    DWORD m_value;
    LONG m_statusClass = 0;
    bool m_descriptionIsText = false;
};
