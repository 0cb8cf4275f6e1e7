/*
 * Keeps an unsigned number together with the list of entries that give its values a meaning. Typed
 * text is parsed in the member's width, must match a defined entry and is then written through the
 * value wrapper. When the value changes, the rules run, dependent parameters are marked stale and
 * observers are told. The entry list may be shared with other parameters, so look-ups read it
 * through Get, and Edit is used where entries change. The classes for each width pass their size
 * in bytes to the base class and convert between their own type and DWORD.
 */
#include "DeviceModel/parameters/EnumParameter.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Logger.h"

CEnumParameter::CEnumParameter(IVirtualMemory* owner, LONG id, DWORD width, LONG valueType, const _bstr_t& name)
    : CPrimitiveParameter(owner, id), m_width(width)
{
    SetByteOrder(0);
    SetValueType(valueType);
    SetName(name);
    // The wrapper must have the same width as m_width, because CurrentValue and WriteValue choose
    // the accessor by it.
    EmplaceUnsignedValueWrapper(width, id, owner);
}

DWORD CEnumParameter::GetSize()
{
    return GetWrapperSize();
}

const CPossibleEnumValue* CEnumParameter::FindEntry(DWORD value) const
{
    // The 8 and 16-bit members compare the low bits of the given value; the others all 32 bits.
    const DWORD compared = m_width <= 2 ? NarrowToWidth(value, m_width) : value;
    // The first match wins when several entries have the same value. An 8-bit member finds entry 5
    // for 0x105, a 16-bit one does not. The returned pointer refers into the list and must not be
    // kept once the entries change.
    for (const CPossibleEnumValue& entry : m_entries.Get()) {
        if (entry.GetValue() == compared) {
            return &entry;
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
    // Widths 3 and 4 both read through the 32-bit getter.
    default:
        return wrapper->GetUInt32();
    }
}

void CEnumParameter::WriteValue(DWORD value)
{
    WriteInWidth(*GetValueWrapper(), m_width, value);
}

void CEnumParameter::ApplyDefaultValue()
{
    // The flag is needed because 0 is a valid default. The default is narrowed here, since
    // SetDefaultValue keeps it as given, and it is not checked against the entries.
    if (m_hasDefault) {
        WriteValue(NarrowToWidth(m_defaultValue, m_width));
    } else if (!m_entries.Get().empty()) {
        WriteValue(m_entries.Get().front().GetValue());
    }
}

UpdateScope CEnumParameter::OnValueChanged()
{
    // The rules run before the dependents, the validation and the observers are handled, so these
    // steps see what the rules have changed. The scope from the rules is returned as it is.
    const UpdateScope scope = RunRules(true);
    for (CPrimitiveParameter* dependent : GetDependentParameters()) {
        // Only device parameters are marked stale. Without an owner the mark is still set, but no
        // notification goes out.
        if (dependent != nullptr && dependent->IsDeviceParameter()) {
            dependent->SetValueUpToDate(false);
            if (GetOwner() != nullptr) {
                GetOwner()->Notify(ControlNotification::NotUpToDate, dependent->GetId());
            }
        }
    }
    if (HasValidator()) {
        _bstr_t message = SharedTexts::Empty();
        // A failed validation is only logged: the value stays and the observers are still told.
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
        // An exception from parsing or writing ends in the catch below as
        // ENUMPARAMETER_INVALID_VALUE, separate from a number that parses but has no entry.
        const DWORD value = ParseInWidth(text, m_width);
        // A description that is a text may read like the unknown key and still defines its value.
        const CPossibleEnumValue* entry = FindEntry(value);
        // With entries 0 and 1, "7" parses but is refused as not defined. An entry whose key is
        // UNKNOWN_VALUE_KEY counts as undefined too.
        if (entry == nullptr ||
            (!entry->IsDescriptionText() && entry->GetDescriptionKey() == _bstr_t(UNKNOWN_VALUE_KEY))) {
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
    m_entries.Clear();
}

// Returns the key untranslated; GetValueDescriptionText is the one that translates.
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

_bstr_t CEnumParameter::GetValueDescriptionText()
{
    const CPossibleEnumValue* entry = FindEntry(CurrentValue());
    if (entry == nullptr) {
        return GetLanguageText(UNKNOWN_VALUE_KEY);
    }
    // A description that is already a text must not be looked up as a key.
    return entry->IsDescriptionText() ? entry->GetDescriptionKey() : GetLanguageText(entry->GetDescriptionKey());
}

void CEnumParameter::MarkDescriptionAsText(DWORD value)
{
    const DWORD compared = m_width <= 2 ? NarrowToWidth(value, m_width) : value;
    // Looking first avoids calling Edit on a possibly shared list when there is nothing to change.
    if (FindEntry(compared) == nullptr) {
        return;
    }
    // The loop does not stop at the first match, so duplicates of the value are all marked.
    for (CPossibleEnumValue& entry : m_entries.Edit()) {
        if (entry.GetValue() == compared) {
            entry.SetDescriptionIsText(true);
        }
    }
}

void CEnumParameter::RemoveAllPossibleValues(DWORD value)
{
    const DWORD compared = m_width <= 2 ? NarrowToWidth(value, m_width) : value;
    if (FindEntry(compared) == nullptr) {
        return;
    }
    // The value was narrowed above, so an 8-bit member asked to remove 0x105 removes its entries
    // with value 5.
    std::erase_if(m_entries.Edit(),
                  [compared](const CPossibleEnumValue& entry) { return entry.GetValue() == compared; });
}

_bstr_t CEnumParameter::GetValueHelp()
{
    return GetHelpForValue(CurrentValue());
}

bool CEnumParameter::HasPossibleValue(DWORD value) const
{
    for (const CPossibleEnumValue& entry : m_entries.Get()) {
        // Unlike FindEntry this does not narrow: an 8-bit member answers false for 0x105, although
        // GetDescriptionForValue finds entry 5 for it.
        if (entry.GetValue() == value) {
            return true;
        }
    }
    return false;
}

LONG CEnumParameter::GetSelectedIndex()
{
    const CPossibleEnumValue* selected = FindEntry(CurrentValue());
    // The entries lie in one contiguous array, so the pointer difference is the index. A result of
    // 0 can mean the first entry, no match or an empty list.
    return selected != nullptr ? static_cast<LONG>(selected - m_entries.Get().data()) : 0;
}

LONG CEnumParameter::GetPossibleValueCount() const
{
    return static_cast<LONG>(m_entries.Get().size());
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
    // Narrowing on entry keeps the stored values within the width, which the comparison in
    // FindEntry relies on.
    m_entries.Edit().emplace_back(NarrowToWidth(value, m_width), descriptionKey, helpKey);
}

void CEnumParameter::SharePossibleValues(std::shared_ptr<const CPossibleEnumValueList::Values> values)
{
    // The width goes along so that values too large for this member can be narrowed.
    m_entries.Share(std::move(values), m_width);
}

void CEnumParameter::RemoveFirstPossibleValue(DWORD value)
{
    const CPossibleEnumValue* found = nullptr;
    for (const CPossibleEnumValue& entry : m_entries.Get()) {
        // Compares the value as given and takes the first match only; a later duplicate stays and
        // becomes the entry that look-ups find.
        if (entry.GetValue() == value) {
            found = &entry;
            break;
        }
    }
    if (found != nullptr) {
        // The index is taken before Edit, because Edit may return a different array from the one
        // the pointer refers to. Erasing by index stays correct in both cases.
        const auto index = found - m_entries.Get().data();
        CPossibleEnumValueList::Values& entries = m_entries.Edit();
        entries.erase(entries.begin() + index);
    }
}

// 8 bits.
CEnum8Parameter::CEnum8Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 1, EEnum8, name)
{
}

bool CEnum8Parameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    const bool stored = CEnumParameter::SetFromEngineeringValue(text, message);
    // The status changes only after the base class has stored the value, so refused input does not
    // count as set by the user.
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
    // A BYTE always fits the 8-bit width, so the comparison without narrowing misses nothing here.
    RemoveFirstPossibleValue(value);
}

BYTE CEnum8Parameter::GetValue()
{
    return GetValueWrapper()->GetUInt8();
}

bool CEnum8Parameter::GetValueAtIndex(LONG index, BYTE& value) const
{
    return GetPossibleValueAt(index, value);
}

// 16 bits.
CEnum16Parameter::CEnum16Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 2, EEnum16, name)
{
}

void CEnum16Parameter::AddPossibleValue(WORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    AppendPossibleValue(value, descriptionKey, helpKey);
}

bool CEnum16Parameter::GetValueAtIndex(LONG index, WORD& value) const
{
    return GetPossibleValueAt(index, value);
}

// 24 bits.
CEnum24Parameter::CEnum24Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 3, EEnum24, name)
{
}

void CEnum24Parameter::AddPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    // A DWORD can carry more than 24 bits; AppendPossibleValue narrows it to three bytes before
    // storing it.
    AppendPossibleValue(value, descriptionKey, helpKey);
}

bool CEnum24Parameter::GetValueAtIndex(LONG index, DWORD& value) const
{
    return GetPossibleValueAt(index, value);
}

// 32 bits.
CEnum32Parameter::CEnum32Parameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CEnumParameter(dataSet, id, 4, EEnum32, name)
{
}

void CEnum32Parameter::AddPossibleValue(DWORD value, const _bstr_t& descriptionKey, const _bstr_t& helpKey)
{
    // At four bytes the whole DWORD is the value, so no bits are lost.
    AppendPossibleValue(value, descriptionKey, helpKey);
}

bool CEnum32Parameter::GetValueAtIndex(LONG index, DWORD& value) const
{
    return GetPossibleValueAt(index, value);
}
