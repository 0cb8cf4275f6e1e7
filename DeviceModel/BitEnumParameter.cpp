#include "DeviceModel/BitEnumParameter.h"

#include "DeviceModel/EnumParameter.h"
#include "DeviceModel/ValueType.h"
#include "dtmframework/Conversions.h"
#include "dtmframework/LanguageSupport.h"

#include <stdexcept>

CBitEnumParameter::CBitEnumParameter(IVirtualMemory* owner, LONG id, DWORD width)
    : CPrimitiveParameter(owner, id), m_width(width)
{
    SetByteOrder(0);
}

DWORD CBitEnumParameter::GetSize()
{
    CValueWrapper* wrapper = GetValueWrapper();
    if (wrapper == nullptr) {
        throw std::logic_error("Parameter without value");
    }
    return wrapper->GetSize();
}

DWORD CBitEnumParameter::Narrow(DWORD value) const
{
    switch (m_width) {
    case 1:
        return value & 0xFFu;
    case 2:
        return value & 0xFFFFu;
    case 3:
        return value & 0xFFFFFFu;
    default:
        return value;
    }
}

void CBitEnumParameter::WriteValue(DWORD value)
{
    CValueWrapper* wrapper = GetValueWrapper();
    switch (m_width) {
    case 1:
        wrapper->SetUInt8(static_cast<BYTE>(value));
        break;
    case 2:
        wrapper->SetUInt16(static_cast<WORD>(value));
        break;
    default:
        wrapper->SetUInt32(value);
        break;
    }
}

void CBitEnumParameter::ApplyDefaultValue()
{
    WriteValue(m_hasDefault ? Narrow(m_defaultValue) : 0);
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
        DWORD value = 0;
        switch (m_width) {
        case 1:
            value = CConversions::to_byte(text, 10);
            break;
        case 2:
            value = CConversions::to_ushort(text.c_str(), 10);
            break;
        default:
            value = CConversions::to_ulong(text.c_str(), 10);
            break;
        }
        WriteValue(value);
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
    m_bits.push_back(std::make_unique<CPossibleEnumValue>(Narrow(mask), descriptionKey, helpKey));
}

DWORD CBitEnumParameter::GetBitAtIndex(LONG index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_bits.size()) {
        throw std::runtime_error("Invalid index");
    }
    return m_bits[static_cast<size_t>(index)]->GetValue();
}

const CPossibleEnumValue* CBitEnumParameter::FindBit(DWORD mask) const
{
    for (const auto& bit : m_bits) {
        if (bit->GetValue() == mask) {
            return bit.get();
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
    for (const auto& bit : m_bits) {
        if (bit->GetValue() == mask) {
            bit->SetStatusClass(statusClass);
            return;
        }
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
    default:
        return L"ok";
    }
}

CBitEnum8Parameter::CBitEnum8Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 1)
{
    SetValueType(EBitEnum8);
    SetName(name);
    SetValueWrapper(new CUInt8ValueWrapper(id, dataSet));
}

CBitEnum16Parameter::CBitEnum16Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 2)
{
    SetValueType(EBitEnum16);
    SetName(name);
    SetValueWrapper(new CUInt16ValueWrapper(id, dataSet));
}

CBitEnum24Parameter::CBitEnum24Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 3)
{
    SetValueType(EBitEnum24);
    SetName(name);
    SetValueWrapper(new CUInt24ValueWrapper(id, dataSet));
}

CBitEnum32Parameter::CBitEnum32Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CBitEnumParameter(dataSet, id, 4)
{
    SetValueType(EBitEnum32);
    SetName(name);
    SetValueWrapper(new CUInt32ValueWrapper(id, dataSet));
}
