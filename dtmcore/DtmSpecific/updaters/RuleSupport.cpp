/*
 * Update rules reach their data set through these helpers. Values go through one lookup of the
 * value wrapper and parameter objects through one checked cast, and both throw rather than hand
 * back null. Methods and menu entries are instead null unless the data set is the online one, so
 * callers test those pointers. Notifications depend on the same condition and are dropped silently
 * when it fails, which lets a rule run unchanged on other data sets. For number formats, a span
 * gives a decimal count, the count a format string, and SetFormats applies it.
 */
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"

#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/UIManager.h"

#include <stdexcept>

namespace {

CValueWrapper& WrapperOf(IVirtualMemory* dataSet, LONG id)
{
    if (dataSet == nullptr) {
        throw std::invalid_argument("No data set for the update rule");
    }
    CValueWrapper* wrapper = dataSet->GetPrimitiveParameter(id)->GetValueWrapper();
    if (wrapper == nullptr) {
        throw std::invalid_argument("Parameter carries no value");
    }
    return *wrapper;
}

// The dynamic cast also accepts classes derived from T. An unknown id raises std::runtime_error,
// whereas a missing data set or another kind raises std::invalid_argument, so a handler can tell
// an absent parameter from a mismatched one.
template <typename T> T& Kind(IVirtualMemory* dataSet, LONG id)
{
    if (dataSet == nullptr) {
        throw std::invalid_argument("No data set for the update rule");
    }
    CParameterBase* parameter = dataSet->GetParameter(id);
    if (parameter == nullptr) {
        throw std::runtime_error("Parameter is unknown");
    }
    auto* typed = dynamic_cast<T*>(parameter);
    if (typed == nullptr) {
        throw std::invalid_argument("Parameter is of another kind");
    }
    return *typed;
}

} // namespace

namespace RuleSupport {

BYTE ReadUInt8(IVirtualMemory* dataSet, LONG id)
{
    // Reads the full width and cuts it afterwards, so a wider value is no error here: 0x1234 gives
    // 0x34.
    return static_cast<BYTE>(WrapperOf(dataSet, id).GetUInt32() & 0xFFu);
}

DWORD ReadUInt32(IVirtualMemory* dataSet, LONG id)
{
    return WrapperOf(dataSet, id).GetUInt32();
}

float ReadFloat(IVirtualMemory* dataSet, LONG id)
{
    return WrapperOf(dataSet, id).GetFloat();
}

double ReadDouble(IVirtualMemory* dataSet, LONG id)
{
    return WrapperOf(dataSet, id).GetDouble();
}

_bstr_t ReadText(IVirtualMemory* dataSet, LONG id)
{
    return WrapperOf(dataSet, id).GetValueText();
}

void WriteUInt8(IVirtualMemory* dataSet, LONG id, BYTE value)
{
    WrapperOf(dataSet, id).SetUInt8(value);
}

void WriteFloat(IVirtualMemory* dataSet, LONG id, float value)
{
    WrapperOf(dataSet, id).SetFloat(value);
}

void Commit(IVirtualMemory* dataSet, LONG id)
{
    WrapperOf(dataSet, id).CommitValue();
}

CNumericParameter& Numeric(IVirtualMemory* dataSet, LONG id)
{
    return Kind<CNumericParameter>(dataSet, id);
}

CEnumParameter& Enumeration(IVirtualMemory* dataSet, LONG id)
{
    return Kind<CEnumParameter>(dataSet, id);
}

CBitEnumParameter& BitEnumeration(IVirtualMemory* dataSet, LONG id)
{
    return Kind<CBitEnumParameter>(dataSet, id);
}

CImageParameter& Image(IVirtualMemory* dataSet, LONG id)
{
    return Kind<CImageParameter>(dataSet, id);
}

CStandardCollectionParameter& Record(IVirtualMemory* dataSet, LONG id)
{
    return Kind<CStandardCollectionParameter>(dataSet, id);
}

CHARTIndexArray& ReferenceArray(IVirtualMemory* dataSet, LONG id)
{
    return Kind<CHARTIndexArray>(dataSet, id);
}

// The possible values are added through the class of each width, so the width has to be found by
// trying the casts in turn.
void AddEntry(CEnumParameter& enumeration, DWORD value, const _bstr_t& description, const _bstr_t& help)
{
    if (auto* narrow = dynamic_cast<CEnum8Parameter*>(&enumeration)) {
        // Keeps the lowest byte only: 300 would be added as 44. Callers must pass values that fit
        // the enumeration.
        narrow->AddPossibleValue(static_cast<BYTE>(value), description, help);
    } else if (auto* word = dynamic_cast<CEnum16Parameter*>(&enumeration)) {
        word->AddPossibleValue(static_cast<WORD>(value), description, help);
    } else if (auto* wide = dynamic_cast<CEnum24Parameter*>(&enumeration)) {
        wide->AddPossibleValue(value, description, help);
    } else if (auto* widest = dynamic_cast<CEnum32Parameter*>(&enumeration)) {
        widest->AddPossibleValue(value, description, help);
    } else {
        throw std::invalid_argument("Enumeration of an unknown width");
    }
}

void AddEntries(CEnumParameter& enumeration, std::span<const ParameterTable::Entry> entries)
{
    // Entries are appended in table order. If one throws, those before it remain in the
    // enumeration.
    for (const ParameterTable::Entry& entry : entries) {
        AddEntry(enumeration, entry.value, _bstr_t(entry.description),
                 _bstr_t(entry.help != nullptr ? entry.help : L""));
    }
}

void SetFormats(CNumericParameter& numeric, const _bstr_t& format)
{
    numeric.SetDisplayFormat(format);
    numeric.SetEditFormat(format);
}

// The steps are tested from the largest down, so the first bound reached decides: 500 fails 10000
// and 1000, meets 100 and gives 2. At each of these bounds the number shows five digits, such as
// 1000.0 or 10.000.
unsigned DecimalsOf(double span)
{
    if (span >= 10000.0) {
        return 0;
    }
    if (span >= 1000.0) {
        return 1;
    }
    if (span >= 100.0) {
        return 2;
    }
    if (span >= 10.0) {
        return 3;
    }
    if (span >= 1.0) {
        return 4;
    }
    // Smaller, negative or not a number.
    return 5;
}

_bstr_t FormatOfDecimals(unsigned decimals)
{
    static const wchar_t* const kFormats[] = {L"%.0f", L"%.1f", L"%.2f", L"%.3f", L"%.4f", L"%.5f"};
    // Counts above 5 use the last format, which keeps the index within the six elements.
    return _bstr_t(kFormats[decimals < 5 ? decimals : 5]);
}

bool ShowsOnline(IVirtualMemory* dataSet)
{
    // A null data set counts as not online, so callers can pass one without a check of their own.
    return dataSet != nullptr && dataSet->GetDataSetId() == DATA_SET_ONLINE;
}

IMethod* SharedMethod(IVirtualMemory* dataSet, IOperations* operations, LONG methodId)
{
    // Without operations or outside the online data set the method is not looked up at all, so a
    // rule on another data set cannot change its state.
    if (operations == nullptr || !ShowsOnline(dataSet)) {
        return nullptr;
    }
    return operations->GetMethod(methodId);
}

// The entry is read-only here; a caller that finds a difference gets the changeable one from
// EditSharedEntry.
const MenuEntry* SharedEntry(IVirtualMemory* dataSet, IMenuBuilder* menuBuilder, LONG entryId)
{
    if (menuBuilder == nullptr || !ShowsOnline(dataSet)) {
        return nullptr;
    }
    return menuBuilder->FindEntry(entryId);
}

MenuEntry* EditSharedEntry(IVirtualMemory* dataSet, IMenuBuilder* menuBuilder, LONG entryId)
{
    if (menuBuilder == nullptr || !ShowsOnline(dataSet)) {
        return nullptr;
    }
    return menuBuilder->EditEntry(entryId);
}

void SendControlData(IVirtualMemory* dataSet, LONG id)
{
    // SendToOnlineControl repeats this test, but making it here avoids building a description that
    // nobody receives. ShowsOnline stands first because it rejects a null data set before the sink
    // is asked for.
    if (!ShowsOnline(dataSet) || dataSet->GetNotificationSink() == nullptr) {
        return;
    }
    CParameterDescriptionBuilder builder(dataSet);
    SendToOnlineControl(dataSet, kControlDataChanged, builder.GetParameterDescription(0, id, true));
}

void SendToOnlineControl(IVirtualMemory* dataSet, LONG code, const _bstr_t& text)
{
    // Without a sink the notification is dropped and not kept for later.
    if (!ShowsOnline(dataSet) || dataSet->GetNotificationSink() == nullptr) {
        return;
    }
    dataSet->GetNotificationSink()->NotifyControl(_bstr_t(kOnlineUICtrlProgId), code, text);
}

} // namespace RuleSupport
