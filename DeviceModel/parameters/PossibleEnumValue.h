// One entry of an enumeration or a bit of a bit enumeration: its value, text keys and status class;
// and the list of them a parameter holds.
#pragma once

#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>
#include <vector>

class CPossibleEnumValue {
public:
    CPossibleEnumValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
        : CPossibleEnumValue(value, CSharedText(descriptionKey), CSharedText(helpKey))
    {
    }
    CPossibleEnumValue(DWORD value, const CSharedText& descriptionKey, const CSharedText& helpKey)
        : m_helpKey(helpKey.Get()), m_descriptionKey(descriptionKey.Get()), m_value(value)
    {
    }
    // The same entry with another value.
    CPossibleEnumValue(const CPossibleEnumValue& other, DWORD value) : CPossibleEnumValue(other) { m_value = value; }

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

// The entries of one parameter in the order added. A list made once for many parameters is shared
// by them unchanged and is never changed through any of them: the first change through one gives
// that one a copy of its own, so that the change shows on no other parameter.
class CPossibleEnumValueList {
public:
    using Values = std::vector<CPossibleEnumValue>;

    const Values& Get() const { return m_values ? *m_values : None(); }
    // The list to change: a copy of the shared list is made first.
    Values& Edit();
    void Clear();
    // Replaces the entries with a list that others may share; values that do not fit the width
    // (1 to 4 bytes) are narrowed in a copy of this list's own.
    void Share(std::shared_ptr<const Values> values, DWORD width);
    bool IsShared() const { return m_shared; }

private:
    static const Values& None();

    // Null until the first entry; shared with other lists while m_shared is set, otherwise this
    // list's own.
    std::shared_ptr<const Values> m_values;
    bool m_shared = false;
};
