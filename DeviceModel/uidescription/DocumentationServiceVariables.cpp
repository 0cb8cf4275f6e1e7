// The document variables of parameters: the translated label, the value as the user reads it,
// the unit and the value ranges, or a graphic reference for a picture.
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IndexParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/NumericRange.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/MenuEntry.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/Documentation.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/ModuleRelativePath.h"

#include <cmath>
#include <string>

namespace {

// Both InsertDocumentVariable overloads log under this one text; the id of the parameter goes into
// the details instead.
constexpr const wchar_t* kVariableFailure =
    L"CDocumentationService::InsertDocumentVariable - failed to create <DocumentVariable> for Parameter";

// Both ends count as inside. The callers test whole families of value types with it, which holds
// only while no foreign type is numbered between the first and the last of a family.
bool InRange(LONG value, LONG first, LONG last)
{
    return value >= first && value <= last;
}

bool HasRanges(LONG valueType)
{
    return InRange(valueType, EUInt8, EInt64) || valueType == EFloat || valueType == EDouble;
}

// The text of a bit or an enumeration entry: the language text of its key, or a device text.
_bstr_t TextOfEntry(const CPossibleEnumValue& entry)
{
    return entry.IsDescriptionText() ? entry.GetDescriptionKey() : GetLanguageText(entry.GetDescriptionKey());
}

// Goes through the text of the engineering value and reads it in base 10, so it counts on that
// text being a plain decimal number for index and bit types.
DWORD UnsignedValue(CPrimitiveParameter& parameter)
{
    return CConversions::to_ulong(parameter.GetEngineeringValue().GetBSTR(), 10);
}

} // namespace

// Looks up the element for the current value of an index parameter in its index array and returns
// the element's label key. The result still has to be translated, as WriteVariable does. A wrong
// class, a missing array, no element and an exception alike give an empty text, so the caller
// needs no handler.
_bstr_t GetUiCaptionNlsKeyForCurrentIndex(IVirtualMemory* dataSet, CParameterBase* parameter)
{
    try {
        auto* index = dynamic_cast<CIndexParameter*>(parameter);
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (!dataSet || !index || !primitive)
            return _bstr_t(L"");
        // dynamic_cast turns a null pointer into null, so one test covers both a lookup without a
        // result and a parameter of another class.
        auto* array = dynamic_cast<CHARTIndexArray*>(dataSet->LookupParameter(index->GetIndexArray()));
        if (!array)
            return _bstr_t(L"");
        const ArrayElement element = array->FindElement(static_cast<LONG>(UnsignedValue(*primitive)));
        return element.m_parameterId != 0 ? element.m_label : _bstr_t(L"");
    } catch (...) {
        return _bstr_t(L"");
    }
}

// Joins the texts of the set bits in the order of the parameter's bit list. With masks 1, 2 and 4
// listed as A, B and C, the value 5 gives "A | C", and 0 gives an empty text. Bits of the value
// that no listed mask covers leave no trace.
_bstr_t GetBitEnumText(DWORD value, const CBitEnumParameter& parameter)
{
    std::wstring text;
    for (LONG i = 0; i < parameter.GetBitCount(); ++i) {
        // One common bit is enough: an entry whose mask has several bits is named as soon as one
        // of them is set.
        const DWORD mask = parameter.GetBitAtIndex(i);
        if ((mask & value) == 0)
            continue;
        if (!text.empty())
            text += L" | ";
        text += TextOfEntry(parameter.GetBits()[static_cast<size_t>(i)]).wstr();
    }
    return _bstr_t(text.c_str());
}

bool HasBoundedRange(const CNumericRange* ranges)
{
    for (const CNumericRange* range = ranges; range; range = range->GetNext())
        if (range->GetMinimum() != NO_LOWER_LIMIT || range->GetMaximum() != NO_UPPER_LIMIT)
            return true;
    return false;
}

void AddParameterRanges(CNumericParameter& parameter, CDocumentation& document)
{
    if (!HasRanges(parameter.GetValueType()) || parameter.HasTypeLimitsOnly())
        return;
    const CNumericRange* ranges = parameter.GetRanges();
    if (!ranges || !HasBoundedRange(ranges))
        return;
    for (const CNumericRange* range = ranges; range; range = range->GetNext()) {
        if (range->GetMinimum() == NO_LOWER_LIMIT && range->GetMaximum() == NO_UPPER_LIMIT)
            continue;
        // A range bounded on one side is still written as a pair, so the marker of the open side
        // goes through GetLimitText too.
        document.AddRange(parameter.GetLimitText(range->GetMinimum(), false),
                          parameter.GetLimitText(range->GetMaximum(), true));
    }
}

// An unknown id or a missing data set is passed over silently, and so is an invisible parameter.
// This overload tests visibility only, not validity as the one for menu entries does. Exceptions
// end here as a log entry, so one failing parameter does not stop the caller.
void CDocumentationService::InsertDocumentVariable(LONG parameterId, IVirtualMemory* dataSet, CDocumentation& document)
{
    if (!dataSet || !dataSet->HasParameter(parameterId))
        return;
    try {
        CParameterBase* parameter = dataSet->LookupParameter(parameterId);
        if (parameter->GetKind() == PARAMETER_KIND_PRIMITIVE) {
            auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
            if (primitive && primitive->IsVisible())
                WriteVariable(parameter, document, 0, false);
        } else if (parameter->GetKind() == PARAMETER_KIND_IMAGE) {
            WriteImage(parameter, document);
        }
    } catch (...) {
        const CBaseException error =
            CaptureCurrentException(FRAMEWORK_LOCATION(L"CDocumentationService::InsertDocumentVariable"));
        LogError(kVariableFailure, _bstr_t((std::to_wstring(parameterId) + L": ").c_str()) + error.GetMessage());
    }
}

void CDocumentationService::InsertDocumentVariable(IVirtualMemory* dataSet, CDocumentation& document,
                                                   const MenuEntry& entry)
{
    // For a reference, entry.id is the id of the reference array, so this tests the array and not
    // the parameter it leads to.
    if (!dataSet || !dataSet->HasParameter(entry.id))
        return;
    try {
        CParameterBase* parameter = entry.type == MENU_ENTRY_REFERENCED_PARAMETER
                                        ? ResolveParameterReference(dataSet, entry.id, entry.indexPath)
                                        : dataSet->LookupParameter(entry.id);
        if (!parameter)
            throw std::runtime_error("The reference of the entry selects no parameter");
        if (parameter->GetKind() == PARAMETER_KIND_PRIMITIVE) {
            auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
            if (!primitive)
                return;
            if (!primitive->IsVisible() || !primitive->IsValid()) {
                GetLogger().LogDirect(_bstr_t(L"Documentation: Skipped parameter ") + primitive->GetName() +
                                      _bstr_t(L"(Validity == false)"));
                return;
            }
            // A mask of 0 stands for the whole parameter; a nonzero mask asks for that bit alone.
            WriteVariable(parameter, document, entry.bitMask, entry.bitMask != 0);
        } else if (parameter->GetKind() == PARAMETER_KIND_IMAGE) {
            WriteImage(parameter, document);
        }
    } catch (...) {
        const CBaseException error =
            CaptureCurrentException(FRAMEWORK_LOCATION(L"CDocumentationService::InsertDocumentVariable"));
        LogError(kVariableFailure, _bstr_t((std::to_wstring(entry.id) + L": ").c_str()) + error.GetMessage());
    }
}

// Writes the variable first, then its unit and ranges: AddUnit and AddRange name no variable, so
// they have to follow the one they belong to.
void CDocumentationService::WriteVariable(CParameterBase* parameter, CDocumentation& document, DWORD bitMask,
                                          bool oneBit)
{
    auto& primitive = dynamic_cast<CPrimitiveParameter&>(*parameter);
    const LONG valueType = primitive.GetValueType();
    // A secret (a password, a PIN) is documented without its value.
    const bool secret = primitive.IsSecret();
    if (InRange(valueType, EBitEnum8, EBitEnum32) && oneBit) {
        auto* bits = dynamic_cast<CBitEnumParameter*>(&primitive);
        // A mask the parameter does not list ends the method, so no unit is written without a
        // variable.
        if (!bits || !bits->HasBit(bitMask))
            return;
        const DWORD value = UnsignedValue(primitive);
        // With the value 6, the mask 2 gives 6 & 2 = 2 and the text for a set bit; the mask 1
        // gives 0 and the text for one not set.
        const _bstr_t state = GetLanguageText((value & bitMask) != 0 ? L"BIT_SET_PRINTING" : L"BIT_NOT_SET_PRINTING");
        // The mask takes the place of the value here, so GetBitEnumText returns the label of this
        // bit whether it is set or not.
        document.AddDocumentVariable(GetBitEnumText(bitMask, *bits), secret ? _bstr_t(L"") : state, 0);
    } else {
        _bstr_t display(L"");
        if (secret) {
            display = L"";
        } else if (InRange(valueType, EIndex8, EIndex32)) {
            const _bstr_t key = GetUiCaptionNlsKeyForCurrentIndex(primitive.GetOwner(), &primitive);
            display = key.length() > 0 ? GetLanguageText(key) : _bstr_t(L"");
        } else if (InRange(valueType, EEnum8, EEnum32)) {
            auto* enumeration = dynamic_cast<CEnumParameter*>(&primitive);
            // Where the class does not match the value type, here and for bit enumerations below,
            // the engineering value is shown undecoded.
            display = enumeration ? enumeration->GetValueDescriptionText() : primitive.GetEngineeringValue();
        } else if (InRange(valueType, EBitEnum8, EBitEnum32)) {
            auto* bits = dynamic_cast<CBitEnumParameter*>(&primitive);
            display = bits ? GetBitEnumText(UnsignedValue(primitive), *bits) : primitive.GetEngineeringValue();
        } else {
            display = primitive.GetEngineeringValue();
        }
        document.AddDocumentVariable(GetLanguageText(primitive.GetLabel()), display, 0);
    }
    const _bstr_t unit = primitive.GetUnitText();
    if (unit.length() > 0)
        document.AddUnit(unit);
    if (HasRanges(valueType))
        if (auto* numeric = dynamic_cast<CNumericParameter*>(&primitive))
            AddParameterRanges(*numeric, document);
}

void CDocumentationService::WriteImage(CParameterBase* parameter, CDocumentation& document)
{
    auto& image = dynamic_cast<CImageParameter&>(*parameter);
    // The text comes from the language file: a path that leaves the DTM's folder is not printed.
    const _bstr_t named = GetLanguageText(image.GetImagePath());
    const _bstr_t path = MakeModuleRelativePathInsideModule(named);
    // An empty path means that the named file was refused; nothing is added to the document then.
    if (path.length() == 0) {
        LogError(L"CDocumentationService::InsertDocumentVariable - the picture path leaves the folder of the DTM",
                 _bstr_t((std::to_wstring(image.GetId()) + L": " + named.wstr()).c_str()));
        return;
    }
    document.AddGraphicReference(_bstr_t(L""), path);
}
