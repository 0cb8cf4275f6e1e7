/*
 * Turns table rows into the objects of one data set. A parameter row is checked for a free id,
 * built by the branch for its family and then given its flags and update rules; texts, options and
 * entries come from the row's prepared form, shared where the parameter still allows it. Records,
 * index arrays and images are checked and built in the same way. The relation steps look objects
 * up by id, so these must exist already. Computed bounds, borrowed descriptions and selected
 * members read current values, which makes the order of rows and steps part of the result.
 */
#include "dtmcore/DtmSpecific/parameters/ParameterTableCreator.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/PreparedTable.h"
#include "dtmcore/DtmSpecific/parameters/SelectedVariable.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"

#include <memory>
#include <stdexcept>
#include <string>

using namespace ParameterTable;

namespace {

// A null key becomes an empty string, because a std::wstring must not be constructed from a null
// pointer.
std::wstring Text(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

// Puts the record's name in place of each "{V}": the key "{V}_Label" for a record named "REC"
// gives "REC_Label". A null key gives an empty text.
std::wstring ReplaceRecordName(const wchar_t* key, const wchar_t* recordName)
{
    std::wstring text = Text(key);
    static const std::wstring placeholder = L"{V}";
    for (auto at = text.find(placeholder); at != std::wstring::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), recordName);
        // The search goes on behind the inserted name. Starting again at the same place would loop
        // forever with a name that itself contains the placeholder.
        at += wcslen(recordName);
    }
    return text;
}

// A parameter that still has its name alone takes the row's prepared texts, which other data sets
// share; one that set a text of its own (an octet string's unit) sets the row's texts one by one.
void SetTexts(CPrimitiveParameter& parameter, const Row& row, const PreparedRow& prepared)
{
    if (prepared.texts && parameter.GetTexts() == nullptr && parameter.GetName() == prepared.texts->name) {
        parameter.ShareTexts(prepared.texts);
        return;
    }
    // The row decides whether a text is set, the prepared form supplies it. A null key in the row
    // therefore leaves the parameter's present text alone instead of overwriting it with an empty
    // one.
    if (row.label != nullptr) {
        parameter.SetLabel(prepared.label);
    }
    for (const auto& [context, label] : prepared.contextLabels) {
        parameter.SetLabelForContext(context, label);
    }
    if (row.help != nullptr) {
        parameter.SetHelp(prepared.help);
    }
}

// The steps an enumeration and a bit enumeration share after their entries: the default is applied
// after the entries (without default the first entry, or 0), then the texts and the control style.
template <typename ListParameter> void FinishList(ListParameter& parameter, const Row& row, const PreparedRow& prepared)
{
    // The row holds its default as a double for all families. The cast drops a fraction, so 2.7
    // would become 2, and the value has to lie within the range of a DWORD.
    if (row.hasDefault) {
        parameter.SetDefaultValue(static_cast<DWORD>(row.defaultValue));
    }
    if (row.applyDefault) {
        parameter.ApplyDefaultValue();
    }
    SetTexts(parameter, row, prepared);
    // Style 0 is a real setting and is passed on; only a negative value keeps the family's own
    // style.
    if (row.controlStyle >= 0) {
        parameter.SetPresentation(row.controlStyle);
    }
}

// The enumeration's closing steps: those it shares with a bit enumeration, then the option layout.
void FinishEnumeration(CEnumParameter& parameter, const Row& row, const PreparedRow& prepared)
{
    FinishList(parameter, row, prepared);
    if (row.setOptionLayout) {
        parameter.SetOptionLayout(row.optionsHorizontal, row.optionsPerLine);
    }
}

// Names the row by its parameter id, for example "Type code outside the string family in the block
// of parameter 120". Since it does not return, callers can use their pointer after the null check
// without a further branch.
[[noreturn]] void ThrowBadRow(const Row& row, const char* what)
{
    throw std::invalid_argument(std::string(what) + " in the block of parameter " + std::to_string(row.id));
}

} // namespace

// The factory works on the same data set that the lookups by id use, so later steps can find what
// it created.
CParameterTableCreator::CParameterTableCreator(CVirtualMemory* dataSet, ICommonServices* commonServices,
                                               IOperations* operations)
    : m_dataSet(dataSet), m_operations(operations), m_factory(dataSet, commonServices)
{
}

// Called before each object is created, so that a duplicate id stops the run with a localized
// message instead of reaching the factory. What earlier rows built stays in the data set.
void CParameterTableCreator::RequireFreeId(LONG id) const
{
    if (m_dataSet->HasParameter(id)) {
        const _bstr_t text = CStringUtilities::Format(GetLanguageText(L"PARAMETER_ID_DUPLICATE"), L"%d",
                                                      CConversions::to_string(int{id}));
        throw std::runtime_error(text.utf8());
    }
}

void CParameterTableCreator::CreateParameters(std::span<const Row> rows)
{
    // The prepared table is a temporary that lives until the inner call has returned, which covers
    // every use of its rows.
    CreateParameters(CPreparedTable(rows));
}

void CParameterTableCreator::CreateParameters(const CPreparedTable& table)
{
    const std::span<const Row> rows = table.Rows();
    // Rows run strictly in table order, because a computed bound or a borrowed description reads
    // parameters that earlier rows created. Row and prepared row belong together by position.
    for (size_t i = 0; i < rows.size(); ++i) {
        CreateParameter(rows[i], table.At(i));
    }
}

void CParameterTableCreator::CreateParameter(const Row& row, const PreparedRow& prepared)
{
    RequireFreeId(row.id);
    CPrimitiveParameter* parameter = nullptr;
    switch (row.family) {
    case Family::Numeric:
    case Family::Index:
        parameter = CreateNumeric(row, prepared);
        break;
    case Family::Enumeration:
        parameter = CreateEnumeration(row, prepared);
        break;
    case Family::BitEnumeration:
        parameter = CreateBitEnumeration(row, prepared);
        break;
    case Family::String:
        parameter = CreateString(row, prepared);
        break;
    case Family::Date:
    case Family::HartTime:
        parameter = row.family == Family::Date ? m_factory.CreateDateParameter(row.id, prepared.name.Get())
                                               : m_factory.CreateHartTimeParameter(row.id, prepared.name.Get());
        // Dates and times take no default value from the row; applyDefault only decides whether
        // the parameter's own default is applied.
        if (row.applyDefault) {
            parameter->ApplyDefaultValue();
        }
        SetTexts(*parameter, row, prepared);
        break;
    }
    // Null arrives here only from an enumeration row that requires 8 bits and got another width.
    // Such a row ends without flags or rules; a wrong type code has thrown before this point.
    if (parameter != nullptr) {
        SetFlagsAndRules(*parameter, row);
    }
}

// The index family reads two fields differently: type is the width code and length is the id of
// the index array. A numeric parameter gets its options from the factory call, an index parameter
// straight afterwards.
CPrimitiveParameter* CParameterTableCreator::CreateNumeric(const Row& row, const PreparedRow& prepared)
{
    const _bstr_t& name = prepared.name.Get();
    CNumericParameter* parameter =
        row.family == Family::Index
            ? m_factory.CreateIndexParameter(row.id, name, row.type, static_cast<LONG>(row.length))
            : m_factory.CreateNumericParameter(row.id, name, row.type, prepared.options);
    if (parameter == nullptr) {
        ThrowBadRow(row, "Type code outside the numeric family");
    }
    if (row.family == Family::Index) {
        // Has to come before the attributes are set, since that step applies the default held in
        // these options and then compares pointers to see whether they are still shared.
        parameter->ShareOptions(prepared.options);
    }
    SetNumericAttributes(*parameter, row, prepared);
    return parameter;
}

void CParameterTableCreator::SetNumericAttributes(CNumericParameter& parameter, const Row& row,
                                                  const PreparedRow& prepared)
{
    // The formats and the default are the shared options the parameter was made with.
    const CNumericOptions* const sharedOptions = prepared.options.get();
    // Applied before any range is set, so the default is taken over while the parameter still has
    // the options it was made with.
    if (row.applyDefault) {
        parameter.ApplyDefaultValue();
    }
    SetTexts(parameter, row, prepared);
    // Prepared texts hold the constant unit already.
    if (row.constantUnit != nullptr && (!prepared.texts || parameter.GetTexts() != prepared.texts.get())) {
        m_dataSet->GetPrimitiveParameter(row.id)->SetConstantUnit(prepared.constantUnit);
    }
    // While the parameter still shares the options it was made with, a constant range is the
    // prepared block with that range, whose scale is 1 already.
    if (parameter.GetSharedOptions() == sharedOptions && sharedOptions != nullptr) {
        // Swapping in the prepared block replaces both bound setters and the scale. A range
        // without such a block falls through to the setters below, where Bound works out the
        // limits.
        if (row.range.set && prepared.rangedOptions != nullptr) {
            parameter.ShareOptions(prepared.rangedOptions);
            return;
        }
        // With no range to set and the shared scale already 1, nothing remains to be done, and
        // leaving here keeps the options shared.
        if (!row.range.set) {
            return;
        }
    }
    if (row.range.set) {
        // Computed limits count only when the row's range is marked as set. Minimum and maximum
        // are worked out separately, so one can be a constant while the other depends on current
        // values.
        parameter.SetMinimum(Bound(row.computedMinimum, row.range.minimum), 0);
        parameter.SetMaximum(Bound(row.computedMaximum, row.range.maximum), 0);
    }
    parameter.SetScale(1.0);
}

// Fills the entries in one of two ways. Entries known from the tables are shared as one finished
// list; if a description comes from another parameter, the list is built entry by entry for this
// data set alone.
CPrimitiveParameter* CParameterTableCreator::CreateEnumeration(const Row& row, const PreparedRow& prepared)
{
    CEnumParameter* parameter = m_factory.CreateEnumParameter(row.id, prepared.name.Get(), row.type);
    if (parameter == nullptr) {
        ThrowBadRow(row, "Type code outside the enumeration family");
    }
    auto* enum8 = dynamic_cast<CEnum8Parameter*>(parameter);
    // The null return makes the caller skip flags and rules as well, so the row stops right after
    // the factory call.
    if (row.requireEnum8 && enum8 == nullptr) {
        return nullptr;
    }
    if (!prepared.describedAtRunTime) {
        if (prepared.entries != nullptr) {
            parameter->SharePossibleValues(prepared.entries);
        }
        FinishEnumeration(*parameter, row, prepared);
        return parameter;
    }
    // Each width has its own class with its own AddPossibleValue, so the concrete type must be
    // known before entries can be added. At most one of these casts normally succeeds.
    auto* enum16 = dynamic_cast<CEnum16Parameter*>(parameter);
    auto* enum24 = dynamic_cast<CEnum24Parameter*>(parameter);
    auto* enum32 = dynamic_cast<CEnum32Parameter*>(parameter);
    parameter->ReservePossibleValues(row.entries.size());
    for (size_t i = 0; i < row.entries.size(); ++i) {
        const Entry& entry = row.entries[i];
        // Prepared entries match the row's by position, so they must have the same number and
        // order. They supply the help key even when the description is read at run time.
        const CPossibleEnumValue& keys = (*prepared.entries)[i];
        const _bstr_t description = EntryDescription(entry, keys);
        const _bstr_t entryHelp = keys.GetHelpKey();
        if (enum8 != nullptr) {
            // The cast keeps only the low 8 bits: an entry value of 300 would be stored as 44.
            // Table values therefore have to fit the width that the row's type selects.
            enum8->AddPossibleValue(static_cast<BYTE>(entry.value), description, entryHelp);
        } else if (enum16 != nullptr) {
            enum16->AddPossibleValue(static_cast<WORD>(entry.value), description, entryHelp);
        } else if (enum24 != nullptr) {
            enum24->AddPossibleValue(entry.value, description, entryHelp);
        } else if (enum32 != nullptr) {
            enum32->AddPossibleValue(entry.value, description, entryHelp);
        }
        if (entry.descriptionFrom != 0) {
            // Another parameter's text, shown as it is and never read as a key.
            parameter->MarkDescriptionAsText(entry.value);
        }
    }
    FinishEnumeration(*parameter, row, prepared);
    return parameter;
}

// Follows the same two ways as an enumeration, but AddBit takes the full DWORD for every width, so
// no cast to a concrete class is needed. It closes with FinishList alone because the option layout
// belongs to enumerations.
CPrimitiveParameter* CParameterTableCreator::CreateBitEnumeration(const Row& row, const PreparedRow& prepared)
{
    CBitEnumParameter* parameter = m_factory.CreateBitEnumParameter(row.id, prepared.name.Get(), row.type);
    if (parameter == nullptr) {
        ThrowBadRow(row, "Type code outside the bit-enumeration family");
    }
    if (!prepared.describedAtRunTime) {
        if (prepared.entries != nullptr) {
            parameter->ShareBits(prepared.entries);
        }
    } else {
        for (size_t i = 0; i < row.entries.size(); ++i) {
            const CPossibleEnumValue& keys = (*prepared.entries)[i];
            parameter->AddBit(row.entries[i].value, EntryDescription(row.entries[i], keys), keys.GetHelpKey());
        }
    }
    FinishList(*parameter, row, prepared);
    return parameter;
}

// The row's length goes to the factory in characters. As with dates, a default value in the row is
// not read; applyDefault applies the string's own.
CPrimitiveParameter* CParameterTableCreator::CreateString(const Row& row, const PreparedRow& prepared)
{
    CStringParameter* parameter = m_factory.CreateStringParameter(row.id, prepared.name.Get(), row.type, row.length);
    if (parameter == nullptr) {
        ThrowBadRow(row, "Type code outside the string family");
    }
    if (row.applyDefault) {
        parameter->ApplyDefaultValue();
    }
    SetTexts(*parameter, row, prepared);
    // Only strings have this switch. The separate secret mark applies to every family and is set
    // later in SetFlagsAndRules.
    if (row.password) {
        parameter->SetPassword(true);
    }
    return parameter;
}

// With upper 20 and lower 4 the span is 16: a fifth below lower gives 4 - 3.2 = 0.8, a fifth above
// upper gives 20 + 3.2 = 23.2, and factor 0.5 gives 8. The span keeps its sign, so with the two
// values swapped the "below" form gives 20 + 3.2 = 23.2.
double CParameterTableCreator::Bound(const ComputedLimit& limit, double constant) const
{
    if (limit.form == Limit::Constant) {
        return constant;
    }
    // Both parameters must come from earlier rows and already hold their values, since the bound
    // is a plain number that does not follow later changes.
    const double upper = m_dataSet->GetPrimitiveParameter(limit.upper)->GetValueWrapper()->GetDouble();
    const double lower = m_dataSet->GetPrimitiveParameter(limit.lower)->GetValueWrapper()->GetDouble();
    switch (limit.form) {
    case Limit::FifthOfSpanBelowLower:
        return lower - (upper - lower) / 5.0;
    case Limit::FifthOfSpanAboveUpper:
        return upper + (upper - lower) / 5.0;
    case Limit::SpanTimesFactor:
        return (upper - lower) * limit.factor;
    // Already answered by the early return; the case is listed so that the switch names every
    // form.
    case Limit::Constant:
        break;
    }
    return constant;
}

_bstr_t CParameterTableCreator::EntryDescription(const Entry& entry, const CPossibleEnumValue& prepared)
{
    // Id 0 means that no parameter is named, and the prepared key is used. Otherwise the text is
    // taken as it reads now, so the source parameter has to be created and given its value first.
    if (entry.descriptionFrom != 0) {
        return m_dataSet->GetPrimitiveParameter(entry.descriptionFrom)->GetEngineeringValue();
    }
    return prepared.GetDescriptionKey();
}

// Runs last for every family. Visibility and handling are written for each row, while the other
// attributes are touched only when the row departs from their defaults.
void CParameterTableCreator::SetFlagsAndRules(CPrimitiveParameter& parameter, const Row& row)
{
    if (row.dynamic) {
        parameter.SetDynamic(true);
    }
    if (row.signalType != 0) {
        parameter.SetSignalType(row.signalType);
    }
    parameter.SetVisible(row.visible != 0);
    parameter.SetHandling(row.handling);
    if (!row.deviceParameter) {
        parameter.SetDeviceParameter(false);
    }
    if (row.alignment != 0) {
        parameter.SetParameterAlignment(row.alignment);
    }
    if (row.secret) {
        parameter.SetSecret(true);
    }
    for (UpdaterMaker make : row.updaters) {
        // The rule is made afresh for this data set and method layer. The unique_ptr owns it until
        // release hands the pointer to the parameter, and rules are added in table order.
        std::unique_ptr<CUpdaterBase> rule(make(m_dataSet, m_operations));
        parameter.AddUpdater(rule.release());
    }
}

// Adds the common device-variable members first and the record's own members after them, so
// members are added in the same order on every run. Parameters used as selectors must already hold
// their values.
void CParameterTableCreator::CreateRecords(std::span<const Record> records,
                                           std::span<const DeviceVariableMember> deviceVariableMembers)
{
    for (const Record& record : records) {
        RequireFreeId(record.id);
        CStandardCollectionParameter* collection = m_factory.CreateCollection(record.id, record.name);
        // The column indexes an array of four ids, so the test keeps out -1, which means no common
        // members, as well as anything beyond 3. Column 2, for instance, takes parameterIds[2] of
        // each member.
        if (record.deviceVariableColumn >= 0 && record.deviceVariableColumn < 4) {
            for (const DeviceVariableMember& member : deviceVariableMembers) {
                const LONG parameterId = member.parameterIds[static_cast<size_t>(record.deviceVariableColumn)];
                if (parameterId != 0) {
                    collection->AddMember(member.memberId, parameterId,
                                          ReplaceRecordName(member.description, record.name).c_str(),
                                          ReplaceRecordName(member.help, record.name).c_str());
                }
            }
        }
        for (const Member& member : record.members) {
            LONG parameterId = member.parameterId;
            const wchar_t* help = member.help;
            if (member.selectedBy != 0) {
                // The choice is made once, from the value the selector holds while the record is
                // built. The code is a byte, so a choice with a code above 255 cannot match.
                const BYTE code = m_dataSet->GetPrimitiveParameter(member.selectedBy)->GetValueWrapper()->GetUInt8();
                const Choice* chosen = nullptr;
                for (const Choice& choice : member.choices) {
                    if (choice.code == code) {
                        chosen = &choice;
                        // If two choices carry the same code, the first in the table wins.
                        break;
                    }
                }
                if (chosen == nullptr) {
                    // Without a matching choice only this member is left out; the record still
                    // gets the ones that follow.
                    continue;
                }
                parameterId = chosen->parameterId;
                // A choice without a help key of its own falls back to the member's.
                help = chosen->help != nullptr ? chosen->help : help;
            }
            if (member.reference) {
                collection->AddReferenceMember(member.memberId, parameterId, member.index, member.indexFromParameter,
                                               Text(member.description).c_str(), Text(help).c_str());
            } else {
                collection->AddMember(member.memberId, parameterId, Text(member.description).c_str(),
                                      Text(help).c_str());
            }
        }
        // Comes after the last member, so that the complete list is what gets shared.
        collection->ShareMembers();
    }
}

void CParameterTableCreator::CreateIndexArrays(std::span<const IndexArray> arrays)
{
    for (const IndexArray& table : arrays) {
        RequireFreeId(table.id);
        m_factory.CreateIndexArray(table.id, table.name);
        // Fetched back from the data set by id to reach the concrete array type that offers the
        // two ways of adding elements.
        auto* array = dynamic_cast<CHARTIndexArray*>(m_dataSet->GetParameter(table.id));
        for (const ArrayElementRow& element : table.elements) {
            if (element.reference) {
                // Index -1 makes the element stand for the whole record or array, as with a
                // record's reference members.
                array->AddReferenceElement(element.index, element.parameterId, -1, true,
                                           Text(element.description).c_str(), L"");
            } else {
                array->AddElement(element.index, element.parameterId, Text(element.description).c_str(), L"");
            }
        }
        const _bstr_t& none = SharedTexts::Empty();
        // A series with first parameter 1000, step 2 and count 3 maps indexes 0, 1 and 2 to 1000,
        // 1002 and 1004. The default count of 0 adds nothing. All its elements use the one shared
        // empty text.
        for (LONG index = 0; index < table.series.count; ++index) {
            array->AddElement(index, table.series.firstParameter + table.series.step * index, none, none);
        }
        array->ShareElements();
    }
}

void CParameterTableCreator::CreateImages(std::span<const Image> images)
{
    // The device's own images take the texts prepared for them, which other data sets share.
    const std::span<const Image> device = DeviceParameterTables().images;
    // The device's table is recognized by address and length, not by content, because the prepared
    // texts match it by position. A caller's own table, even with equal rows, gets its texts set
    // one by one.
    const std::vector<CSharedParameterTexts>* prepared =
        images.data() == device.data() && images.size() == device.size() ? &PreparedDeviceImageTexts() : nullptr;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& row = images[i];
        RequireFreeId(row.id);
        m_factory.CreateImageParameter(row.id, row.name, row.path, -1);
        CParameterBase* image = m_dataSet->GetParameter(row.id);
        // The same condition as for other parameters: sharing is allowed only while the image has
        // no texts of its own and its name equals the prepared one.
        if (prepared != nullptr && image->GetTexts() == nullptr && image->GetName() == (*prepared)[i]->name) {
            image->ShareTexts((*prepared)[i]);
        } else {
            image->SetLabel(row.label);
            image->SetHelp(row.help);
        }
        image->SetDeviceParameter(false);
    }
}

// Ties each pair in both directions: the value knows its unit, and the unit lists the value among
// its dependents. Both ids must already be in the data set.
void CParameterTableCreator::RelateUnits(std::span<const UnitRelation> relations)
{
    for (const UnitRelation& relation : relations) {
        for (LONG valueId : relation.values) {
            CPrimitiveParameter* value = m_dataSet->GetPrimitiveParameter(valueId);
            CPrimitiveParameter* unit = m_dataSet->GetPrimitiveParameter(relation.unit);
            value->SetUnitParameter(unit);
            unit->AddDependentParameter(value);
        }
    }
}

// Needs the selector, its index array and the records behind it to be complete, since the unit is
// found through the record that the selector's current value picks.
void CParameterTableCreator::RelateSelectedUnits(std::span<const SelectedUnitRelation> relations)
{
    for (const SelectedUnitRelation& relation : relations) {
        RelateToSelectedUnit(*m_dataSet, relation);
    }
}

void CParameterTableCreator::RelateSelectedDependents(std::span<const SelectedDependentRelation> relations)
{
    for (const SelectedDependentRelation& relation : relations) {
        // The record is picked by the selector's value at this moment, so the selector must have
        // its value before this step runs.
        CStandardCollectionParameter& record = SelectedRecord(*m_dataSet, relation.selector, relation.array);
        std::vector<CPrimitiveParameter*> dependents;
        for (LONG memberId : relation.members) {
            // Members are gathered before any is attached. If looking one up throws, the selector
            // has received no dependents from this relation.
            dependents.push_back(RequirePrimitive(record.GetMemberParameter(memberId)));
        }
        for (CPrimitiveParameter* dependent : dependents) {
            m_dataSet->GetPrimitiveParameter(relation.selector)->AddDependentParameter(dependent);
        }
    }
}

// One direction only, unlike units: the parameter lists its dependents, and nothing is set on the
// dependents themselves.
void CParameterTableCreator::RelateDependents(std::span<const DependentRelation> relations)
{
    for (const DependentRelation& relation : relations) {
        for (LONG dependentId : relation.dependents) {
            m_dataSet->GetPrimitiveParameter(relation.parameter)
                ->AddDependentParameter(m_dataSet->GetPrimitiveParameter(dependentId));
        }
    }
}

void CParameterTableCreator::LinkMethods(std::span<const MethodLink> links)
{
    for (const MethodLink& link : links) {
        // The method layer passed to the constructor goes along with the method's id. Several
        // links for one parameter are added in table order.
        m_dataSet->GetPrimitiveParameter(link.parameter)->AddPostEditAction(link.method, m_operations);
    }
}
