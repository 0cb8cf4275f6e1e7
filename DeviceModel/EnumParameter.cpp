#include "DeviceModel/EnumParameter.h"

#include "DeviceModel/DataSetInterfaces.h"
#include "DeviceModel/ValueType.h"
#include "dtmframework/Conversions.h"
#include "dtmframework/LanguageSupport.h"
#include "dtmframework/Logger.h"

#include <stdexcept>

CEnumParameter::CEnumParameter(IVirtualMemory* owner, LONG id, DWORD width)
    : CPrimitiveParameter(owner, id), m_width(width)
{
    SetByteOrder(0);
}

DWORD CEnumParameter::GetSize()
{
    CValueWrapper* wrapper = GetValueWrapper();
    if (wrapper == nullptr) {
        throw std::logic_error("Parameter without value");
    }
    return wrapper->GetSize();
}

DWORD CEnumParameter::Narrow(DWORD value) const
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

const CPossibleEnumValue* CEnumParameter::FindEntry(DWORD value) const
{
    // The 8 and 16-bit members compare the low bits of the given value; the others all 32 bits.
    const DWORD compared = m_width <= 2 ? Narrow(value) : value;
    for (const auto& entry : m_entries) {
        if (entry->GetValue() == compared) {
            return entry.get();
        }
    }
    return nullptr;
}

DWORD CEnumParameter::CurrentValue()
{
    CValueWrapper* wrapper = GetValueWrapper();
    switch (m_width) {
    case 1:
        return wrapper->GetUInt8();
    case 2:
        return wrapper->GetUInt16();
    default:
        return wrapper->GetUInt32();
    }
}

void CEnumParameter::WriteValue(DWORD value)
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

DWORD CEnumParameter::ParseValue(const _bstr_t& text) const
{
    switch (m_width) {
    case 1:
        return CConversions::to_byte(text, 10);
    case 2:
        return CConversions::to_ushort(text.c_str(), 10);
    default:
        return CConversions::to_ulong(text.c_str(), 10);
    }
}

void CEnumParameter::ApplyDefaultValue()
{
    if (m_hasDefault) {
        WriteValue(Narrow(m_defaultValue));
    } else if (!m_entries.empty()) {
        WriteValue(m_entries.front()->GetValue());
    }
}

UpdateScope CEnumParameter::OnValueChanged()
{
    const UpdateScope scope = RunRules(true);
    for (CPrimitiveParameter* dependent : GetDependentParameters()) {
        if (dependent != nullptr && dependent->IsDeviceParameter()) {
            dependent->SetValueUpToDate(false);
            if (GetOwner() != nullptr) {
                GetOwner()->Notify(100, dependent->GetId());
            }
        }
    }
    if (HasValidator()) {
        _bstr_t message(L"");
        if (!Validate(message)) {
            GetLogger().LogDirect(message);
        }
    }
    NotifyObservers(true);
    return scope;
}

_bstr_t CEnumParameter::GetEngineeringValue()
{
    return GetValueWrapper()->GetValueText();
}

bool CEnumParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    if (text.length() == 0) {
        message = GetLanguageText(L"ENUMPARAMETER_EMPTY_STRING");
        return false;
    }
    try {
        const DWORD value = ParseValue(text);
        if (GetDescriptionForValue(value) == _bstr_t(UNKNOWN_VALUE_KEY)) {
            message = GetLanguageText(L"ENUMPARAMETER_VALUE_NOT_DEFINED");
            return false;
        }
        WriteValue(value);
        return true;
    } catch (...) {
        message = GetLanguageText(L"ENUMPARAMETER_INVALID_VALUE");
        return false;
    }
}

void CEnumParameter::ClearPossibleValues()
{
    m_entries.clear();
}

_bstr_t CEnumParameter::GetDescriptionForValue(DWORD value) const
{
    const CPossibleEnumValue* entry = FindEntry(value);
    return entry != nullptr ? entry->GetDescriptionKey() : _bstr_t(UNKNOWN_VALUE_KEY);
}

_bstr_t CEnumParameter::GetHelpForValue(DWORD value) const
{
    const CPossibleEnumValue* entry = FindEntry(value);
    return entry != nullptr ? entry->GetHelpKey() : _bstr_t(UNKNOWN_VALUE_KEY);
}

_bstr_t CEnumParameter::GetValueDescription()
{
    return GetDescriptionForValue(CurrentValue());
}

_bstr_t CEnumParameter::GetValueHelp()
{
    return GetHelpForValue(CurrentValue());
}

bool CEnumParameter::HasPossibleValue(DWORD value) const
{
    for (const auto& entry : m_entries) {
        if (entry->GetValue() == value) {
            return true;
        }
    }
    return false;
}

LONG CEnumParameter::GetSelectedIndex()
{
    const CPossibleEnumValue* selected = FindEntry(CurrentValue());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == selected) {
            return static_cast<LONG>(i);
        }
    }
    return 0;
}

LONG CEnumParameter::GetPossibleValueCount() const
{
    return static_cast<LONG>(m_entries.size());
}

void CEnumParameter::SetDefaultValue(DWORD value)
{
    m_defaultValue = value;
    m_hasDefault = true;
}

void CEnumParameter::SetOptionLayout(bool horizontal, LONG itemsPerLine)
{
    m_horizontal = horizontal;
    m_itemsPerLine = itemsPerLine;
}

void CEnumParameter::AppendPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    m_entries.push_back(std::make_unique<CPossibleEnumValue>(Narrow(value), descriptionKey, helpKey));
}

bool CEnumParameter::GetPossibleValueAt(LONG index, DWORD& value) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return false;
    }
    value = m_entries[static_cast<size_t>(index)]->GetValue();
    return true;
}

void CEnumParameter::RemoveFirstPossibleValue(DWORD value)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->GetValue() == value) {
            m_entries.erase(it);
            return;
        }
    }
}

// 8 bits.
CEnum8Parameter::CEnum8Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet) : CEnumParameter(dataSet, id, 1)
{
    SetValueType(EEnum8);
    SetName(name);
    SetValueWrapper(new CUInt8ValueWrapper(id, dataSet));
}

bool CEnum8Parameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    const bool stored = CEnumParameter::SetFromEngineeringValue(text, message);
    if (stored) {
        SetStatus(PARAMETER_STATUS_SET_BY_USER);
    }
    return stored;
}

void CEnum8Parameter::AddPossibleValue(BYTE value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    AppendPossibleValue(value, descriptionKey, helpKey);
}

void CEnum8Parameter::RemovePossibleValue(BYTE value)
{
    RemoveFirstPossibleValue(value);
}

BYTE CEnum8Parameter::GetValue()
{
    return GetValueWrapper()->GetUInt8();
}

bool CEnum8Parameter::GetValueAtIndex(LONG index, BYTE& value) const
{
    DWORD found = 0;
    if (!GetPossibleValueAt(index, found)) {
        return false;
    }
    value = static_cast<BYTE>(found);
    return true;
}

// 16 bits.
CEnum16Parameter::CEnum16Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 2)
{
    SetValueType(EEnum16);
    SetName(name);
    SetValueWrapper(new CUInt16ValueWrapper(id, dataSet));
}

void CEnum16Parameter::AddPossibleValue(WORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    AppendPossibleValue(value, descriptionKey, helpKey);
}

bool CEnum16Parameter::GetValueAtIndex(LONG index, WORD& value) const
{
    DWORD found = 0;
    if (!GetPossibleValueAt(index, found)) {
        return false;
    }
    value = static_cast<WORD>(found);
    return true;
}

// 24 bits.
CEnum24Parameter::CEnum24Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 3)
{
    SetValueType(EEnum24);
    SetName(name);
    SetValueWrapper(new CUInt24ValueWrapper(id, dataSet));
}

void CEnum24Parameter::AddPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    AppendPossibleValue(value, descriptionKey, helpKey);
}

bool CEnum24Parameter::GetValueAtIndex(LONG index, DWORD& value) const
{
    return GetPossibleValueAt(index, value);
}

// 32 bits.
CEnum32Parameter::CEnum32Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 4)
{
    SetValueType(EEnum32);
    SetName(name);
    SetValueWrapper(new CUInt32ValueWrapper(id, dataSet));
}

void CEnum32Parameter::AddPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    AppendPossibleValue(value, descriptionKey, helpKey);
}

bool CEnum32Parameter::GetValueAtIndex(LONG index, DWORD& value) const
{
    return GetPossibleValueAt(index, value);
}
