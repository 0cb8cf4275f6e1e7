/*
 * Holds an unsigned value of one to four bytes together with a list of masks, each with text keys
 * and a status class. The value lives behind the value wrapper: text is parsed for the width and
 * written there, and the default is narrowed and written the same way. The mask list only
 * describes the value; no write here is checked against it. Lookups by mask go through FindBit,
 * and single changes go through Edit because the list may be shared.
 */
#include "DeviceModel/parameters/BitEnumParameter.h"

#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/base/LanguageSupport.h"

#include <stdexcept>
#include <utility>

CBitEnumParameter::CBitEnumParameter(IVirtualMemory* owner, LONG id, DWORD width, LONG valueType, const _bstr_t& name)
    : CPrimitiveParameter(owner, id), m_width(width)
{
    SetByteOrder(0);
    SetValueType(valueType);
    SetName(name);
    // The wrapper takes its place in the owner's buffer now, so the order in which parameters are
    // constructed fixes where the value lies.
    EmplaceUnsignedValueWrapper(width, id, owner);
}

DWORD CBitEnumParameter::GetSize()
{
    return GetWrapperSize();
}

void CBitEnumParameter::ApplyDefaultValue()
{
    // Narrowed only here, because m_defaultValue keeps the number as it was given. No default and
    // a default of 0 both write 0; m_hasDefault tells them apart.
    WriteInWidth(*GetValueWrapper(), m_width, m_hasDefault ? NarrowToWidth(m_defaultValue, m_width) : 0);
}

_bstr_t CBitEnumParameter::GetEngineeringValue()
{
    return GetValueWrapper()->GetValueText();
}

bool CBitEnumParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    if (text.length() == 0) {
        message = GetLanguageText(L"ENUMPARAMETER_EMPTY_STRING");
        return false;
    }
    try {
        // Parsing finishes before the write starts, so text that cannot be parsed leaves the value
        // alone. An exception from the write ends in the same message.
        WriteInWidth(*GetValueWrapper(), m_width, ParseInWidth(text, m_width));
        return true;
    } catch (...) {
        message = GetLanguageText(L"ENUMPARAMETER_INVALID_VALUE");
        return false;
    }
}

void CBitEnumParameter::SetDefaultValue(DWORD value)
{
    m_defaultValue = value;
    m_hasDefault = true;
}

void CBitEnumParameter::AddBit(DWORD mask, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    AddBit(mask, CSharedText(descriptionKey), CSharedText(helpKey));
}

void CBitEnumParameter::AddBit(DWORD mask, const CSharedText& descriptionKey, const CSharedText& helpKey)
{
    // Lookups compare with this narrowed mask, so a caller has to ask with the narrowed one too.
    m_bits.Edit().emplace_back(NarrowToWidth(mask, m_width), descriptionKey, helpKey);
}

void CBitEnumParameter::ShareBits(std::shared_ptr<const CPossibleEnumValueList::Values> bits)
{
    m_bits.Share(std::move(bits), m_width);
}

DWORD CBitEnumParameter::GetBitAtIndex(LONG index) const
{
    const CPossibleEnumValueList::Values& bits = m_bits.Get();
    if (index < 0 || static_cast<size_t>(index) >= bits.size()) {
        throw std::runtime_error("Invalid index");
    }
    return bits[static_cast<size_t>(index)].GetValue();
}

// Searches in list order, so the first of several equal masks wins. With bits 1 and 2 defined,
// mask 3 gives null. The pointer refers into the list and holds only until the bits change.
const CPossibleEnumValue* CBitEnumParameter::FindBit(DWORD mask) const
{
    for (const CPossibleEnumValue& bit : m_bits.Get()) {
        if (bit.GetValue() == mask) {
            return &bit;
        }
    }
    return nullptr;
}

bool CBitEnumParameter::HasBit(DWORD mask) const
{
    return FindBit(mask) != nullptr;
}

_bstr_t CBitEnumParameter::GetDescriptionForBit(DWORD mask) const
{
    const CPossibleEnumValue* bit = FindBit(mask);
    return bit != nullptr ? bit->GetDescriptionKey() : _bstr_t(UNKNOWN_VALUE_KEY);
}

_bstr_t CBitEnumParameter::GetHelpForBit(DWORD mask) const
{
    const CPossibleEnumValue* bit = FindBit(mask);
    return bit != nullptr ? bit->GetHelpKey() : _bstr_t(UNKNOWN_VALUE_KEY);
}

void CBitEnumParameter::SetBitStatusClass(DWORD mask, LONG statusClass)
{
    const CPossibleEnumValue* found = FindBit(mask);
    // An unchanged class is skipped, so a shared list is not copied for nothing. Of duplicate
    // masks only the first is changed.
    if (found != nullptr && found->GetStatusClass() != statusClass) {
        // The index is taken before Edit, which may move the bits into a copy.
        const auto index = static_cast<size_t>(found - m_bits.Get().data());
        m_bits.Edit()[index].SetStatusClass(statusClass);
    }
}

LONG CBitEnumParameter::GetBitStatusClass(DWORD mask) const
{
    const CPossibleEnumValue* bit = FindBit(mask);
    // A bit without entry is shown as an error.
    return bit != nullptr ? bit->GetStatusClass() : 2;
}

_bstr_t BitStatusClassToText(LONG statusClass)
{
    switch (statusClass) {
    case 1:
        return L"warning";
    case 2:
        return L"error";
    case 3:
        return L"normal";
    case 4:
        return L"maintenance_required";
    case 5:
        return L"out_of_specification";
    case 6:
        return L"function_check";
    case 7:
        return L"failure";
    case 8:
        return L"no_effect";
    // Takes class 0, with which an added bit starts, and any number not listed above.
    default:
        return L"ok";
    }
}

// Width in bytes and value type must stand for the same size in these four constructors; the width
// also picks the wrapper and the narrowing of masks.
CBitEnum8Parameter::CBitEnum8Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 1, EBitEnum8, name)
{
}

CBitEnum16Parameter::CBitEnum16Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 2, EBitEnum16, name)
{
}

CBitEnum24Parameter::CBitEnum24Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 3, EBitEnum24, name)
{
}

CBitEnum32Parameter::CBitEnum32Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 4, EBitEnum32, name)
{
}
