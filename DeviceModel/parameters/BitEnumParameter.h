// Bit-enumeration parameters: an unsigned value of 8, 16, 24 or 32 bits in which each defined bit
// (or mask) has a meaning and a status class of its own. The engineering value is the decimal
// number of the whole value; any number of the width is accepted.
#pragma once

#include "DeviceModel/parameters/IntegerValueWrappers.h"
#include "DeviceModel/parameters/PossibleEnumValue.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"

#include <memory>
#include <vector>

// Presentations the user-interface builders know.
constexpr LONG BIT_ENUM_PRESENTATION_LED = 1;
constexpr LONG BIT_ENUM_PRESENTATION_LED2 = 2;

class CBitEnumParameter : public CPrimitiveParameter {
public:
    DWORD GetSize() override;
    // The default narrowed to the width, or 0 without one.
    void ApplyDefaultValue() override;
    _bstr_t GetEngineeringValue() override;
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;

    virtual void ClearBits() { m_bits.Clear(); }
    virtual LONG GetBitCount() const { return static_cast<LONG>(m_bits.Get().size()); }
    // Stores the default; the current value does not change.
    virtual void SetDefaultValue(DWORD value);
    virtual void SetPresentation(LONG presentation) { m_presentation = presentation; }

    // The mask is narrowed to the member's width; status class 0; duplicates allowed.
    void AddBit(DWORD mask, const _bstr_t& descriptionKey, const _bstr_t& helpKey);
    void AddBit(DWORD mask, const CSharedText& descriptionKey, const CSharedText& helpKey);
    // Replaces the bits with a list that other parameters may share; a mask that does not fit the
    // member's width is narrowed in a copy of the parameter's own.
    void ShareBits(std::shared_ptr<const CPossibleEnumValueList::Values> bits);
    // std::runtime_error "Invalid index" beyond the end.
    DWORD GetBitAtIndex(LONG index) const;
    // Exact mask comparison: a combination of defined bits is not found.
    bool HasBit(DWORD mask) const;
    _bstr_t GetDescriptionForBit(DWORD mask) const;
    _bstr_t GetHelpForBit(DWORD mask) const;
    // No effect for a mask without entry.
    void SetBitStatusClass(DWORD mask, LONG statusClass);
    LONG GetBitStatusClass(DWORD mask) const;
    // The bits in the order added; the reference holds until the bits change.
    const CPossibleEnumValueList::Values& GetBits() const { return m_bits.Get(); }

    bool HasDefaultValue() const { return m_hasDefault; }
    DWORD GetDefaultValue() const { return m_defaultValue; }
    LONG GetPresentation() const { return m_presentation; }

protected:
    // Sets the byte order to 0, the value type and the name, and creates the unsigned value
    // wrapper of the width.
    CBitEnumParameter(IVirtualMemory* owner, LONG id, DWORD width, LONG valueType, const _bstr_t& name);

private:
    const CPossibleEnumValue* FindBit(DWORD mask) const;

    DWORD m_width;
    DWORD m_defaultValue = 0;
    bool m_hasDefault = false;
    CPossibleEnumValueList m_bits;
    LONG m_presentation = 0;
};

// The status text the user interface shows for a set bit of the class.
_bstr_t BitStatusClassToText(LONG statusClass);

class CBitEnum8Parameter : public CBitEnumParameter {
public:
    CBitEnum8Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
};

class CBitEnum16Parameter : public CBitEnumParameter {
public:
    CBitEnum16Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
};

class CBitEnum24Parameter : public CBitEnumParameter {
public:
    CBitEnum24Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
};

class CBitEnum32Parameter : public CBitEnumParameter {
public:
    CBitEnum32Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);
};
