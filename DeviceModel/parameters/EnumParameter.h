// Enumeration parameters: an unsigned value of 8, 16, 24 or 32 bits whose meaningful values are
// listed as entries with description and help keys. Texts are keys; whoever shows them translates.
// The engineering value is the decimal number of the value.
#pragma once

#include "DeviceModel/parameters/IntegerValueWrappers.h"
#include "DeviceModel/parameters/PossibleEnumValue.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"

#include <memory>
#include <vector>

// The key of a value without entry.
inline constexpr const wchar_t* UNKNOWN_VALUE_KEY = L"UNKNOWN_VALUE";

// Presentations the user-interface builders know.
constexpr LONG ENUM_PRESENTATION_OPTIONS = 2;
constexpr LONG ENUM_PRESENTATION_TEXT = 3;

class CEnumParameter : public CPrimitiveParameter {
public:
    DWORD GetSize() override;
    // Writes the default value, or without one the first entry's value; nothing without either.
    void ApplyDefaultValue() override;
    // The primitive handling; dependents are also re-announced (100) and a failed validation
    // goes to the direct log.
    UpdateScope OnValueChanged() override;

    _bstr_t GetEngineeringValue() override;
    // Decimal text of a defined value; false with a translated message otherwise.
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;

    virtual void ClearPossibleValues();
    // Keys of the current value ("UNKNOWN_VALUE" without entry).
    virtual _bstr_t GetValueDescription();
    virtual _bstr_t GetValueHelp();
    // What the user reads for the current value: the translated description, or a description
    // that is a text as it is.
    _bstr_t GetValueDescriptionText();
    // The entries with the value (compared in the member's width) describe it by a text, not a key.
    void MarkDescriptionAsText(DWORD value);
    // Removes every entry with the value (compared in the member's width).
    void RemoveAllPossibleValues(DWORD value);
    // Compares all 32 bits.
    virtual bool HasPossibleValue(DWORD value) const;
    // Index of the first entry with the current value; 0 when none matches.
    virtual LONG GetSelectedIndex();
    virtual LONG GetPossibleValueCount() const;
    // Stores the default; the current value does not change.
    virtual void SetDefaultValue(DWORD value);
    virtual void SetPresentation(LONG presentation) { m_presentation = presentation; }

    void SetOptionLayout(bool horizontal, LONG itemsPerLine);
    bool HasDefaultValue() const { return m_hasDefault; }
    DWORD GetDefaultValue() const { return m_defaultValue; }
    LONG GetPresentation() const { return m_presentation; }
    bool IsOptionLayoutHorizontal() const { return m_horizontal; }
    LONG GetItemsPerLine() const { return m_itemsPerLine; }

    // Keys of a value, compared in the member's width; "UNKNOWN_VALUE" when no entry has it.
    _bstr_t GetDescriptionForValue(DWORD value) const;
    _bstr_t GetHelpForValue(DWORD value) const;
    // The entries in the order added; the reference holds until the entries change.
    const CPossibleEnumValueList::Values& GetPossibleValues() const { return m_entries.Get(); }
    // Replaces the entries with a list that other parameters may share; a value that does not fit
    // the member's width is narrowed in a copy of the parameter's own.
    void SharePossibleValues(std::shared_ptr<const CPossibleEnumValueList::Values> values);
    // Room for that many entries in all.
    void ReservePossibleValues(size_t count) { m_entries.Edit().reserve(count); }

protected:
    // Sets the byte order to 0, the value type and the name, and creates the unsigned value
    // wrapper of the width.
    CEnumParameter(IVirtualMemory* owner, LONG id, DWORD width, LONG valueType, const _bstr_t& name);
    DWORD CurrentValue();
    // Writes the (narrowed) value through the wrapper's setter of the width.
    void WriteValue(DWORD value);
    void AppendPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey);
    // The value of the entry at the index, converted to the member's type; false (value
    // unchanged) beyond the end.
    template <typename T> bool GetPossibleValueAt(LONG index, T& value) const
    {
        const CPossibleEnumValueList::Values& entries = m_entries.Get();
        if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
            return false;
        }
        value = static_cast<T>(entries[static_cast<size_t>(index)].GetValue());
        return true;
    }
    void RemoveFirstPossibleValue(DWORD value);

    CPossibleEnumValueList m_entries;

private:
    const CPossibleEnumValue* FindEntry(DWORD value) const;

    DWORD m_width;
    DWORD m_defaultValue = 0;
    bool m_hasDefault = false;
    LONG m_presentation = 0;
    bool m_horizontal = false;
    LONG m_itemsPerLine = -1;
};

class CEnum8Parameter : public CEnumParameter {
public:
    CEnum8Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;
    void AddPossibleValue(BYTE value, const _bstr_t& descriptionKey, const _bstr_t& helpKey);
    void RemovePossibleValue(BYTE value);
    BYTE GetValue();
    bool GetValueAtIndex(LONG index, BYTE& value) const;
};

class CEnum16Parameter : public CEnumParameter {
public:
    CEnum16Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
    void AddPossibleValue(WORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey);
    bool GetValueAtIndex(LONG index, WORD& value) const;
};

class CEnum24Parameter : public CEnumParameter {
public:
    CEnum24Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
    void AddPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey);
    bool GetValueAtIndex(LONG index, DWORD& value) const;
};

class CEnum32Parameter : public CEnumParameter {
public:
    CEnum32Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
    void AddPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey);
    bool GetValueAtIndex(LONG index, DWORD& value) const;
};
