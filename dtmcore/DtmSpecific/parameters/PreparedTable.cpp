/*
 * Turns the constant rows of a parameter table into shared texts, entry lists and numeric options.
 * Prepare handles one row and fills its single texts first, because PrepareTexts and
 * PrepareOptions read them back from the same PreparedRow. CPreparedTable runs it over a span of
 * rows, and PrepareTables does so for each table of a set. The last two functions keep their
 * results in local statics, built on the first call and handed out as const references.
 */
#include "dtmcore/DtmSpecific/parameters/PreparedTable.h"

#include "DeviceModel/parameters/ParameterFactory.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"

#include <string>

using namespace ParameterTable;

namespace {

std::wstring Text(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

// A row's label or help key: a literal, or one of the rules applied to the name.
_bstr_t ResolveKey(const wchar_t* key, const wchar_t* name, const wchar_t* ruleSuffix, const wchar_t* lowerSuffix)
{
    // The markers are told apart by address, not by their characters, so a row has to name the
    // constant itself. For the name "level" and the label suffixes, RULE gives level_Label,
    // LOWER_RULE gives level_label and NAME gives level.
    if (key == RULE) {
        return _bstr_t((Text(name) + ruleSuffix).c_str());
    }
    if (key == LOWER_RULE) {
        return _bstr_t((Text(name) + lowerSuffix).c_str());
    }
    if (key == NAME) {
        return _bstr_t(name);
    }
    return _bstr_t(Text(key).c_str());
}

// A key of the row's own name, null where the row gives none.
CSharedText RowKey(const wchar_t* key, const wchar_t* name, const wchar_t* ruleSuffix, const wchar_t* lowerSuffix)
{
    // Null has to be caught before ResolveKey, which would turn it into an empty text; a row
    // without a key would then look like one that sets an empty key.
    return key != nullptr ? CSharedText(ResolveKey(key, name, ruleSuffix, lowerSuffix)) : CSharedText();
}

CSharedText Literal(const wchar_t* text)
{
    return text != nullptr ? CSharedText(_bstr_t(text)) : CSharedText();
}

std::wstring ValueRule(const Row& row, const Entry& entry, const wchar_t* suffix)
{
    // The value is written in decimal: name l_volumeUnits, value 240 and suffix _EnumHelp give
    // l_volumeUnits_240_EnumHelp.
    return Text(row.name) + L"_" + std::to_wstring(entry.value) + suffix;
}

// The description key of an entry that is not described at run time.
_bstr_t EntryDescription(const Row& row, const Entry& entry)
{
    if (entry.description == RULE) {
        const bool bit = row.family == Family::BitEnumeration;
        return _bstr_t(ValueRule(row, entry, bit ? L"_BitEnumDescr" : L"_EnumDescr").c_str());
    }
    // RULE was handled above, and with empty suffixes LOWER_RULE gives the bare name, just as NAME
    // does.
    return ResolveKey(entry.description, row.name, L"", L"");
}

_bstr_t EntryHelp(const Row& row, const Entry& entry)
{
    if (entry.help == ENUM_HELP_RULE) {
        return _bstr_t(ValueRule(row, entry, L"_EnumHelp").c_str());
    }
    return _bstr_t(Text(entry.help).c_str());
}

// The options a numeric or index block sets, in its order: the type's display format, the row's
// formats, the default; then the range.
void PrepareOptions(const Row& row, PreparedRow& prepared)
{
    auto options = std::make_shared<CNumericOptions>();
    // The type's format goes in first so that a format of the row's own, set below, replaces it.
    // Index rows start without one.
    if (row.family == Family::Numeric) {
        if (const wchar_t* format = CParameterFactory::DefaultDisplayFormat(row.type)) {
            options->SetDisplayFormat(CSharedText(_bstr_t(format)));
        }
    }
    if (row.displayFormat != nullptr) {
        options->SetDisplayFormat(prepared.displayFormat);
    }
    if (row.editFormat != nullptr) {
        options->SetEditFormat(prepared.editFormat);
    }
    if (row.hasDefault) {
        options->SetDefaultValue(row.defaultValue);
    }
    // A computed bound depends on current parameter values, so one such bound is enough to leave
    // rangedOptions null. The copy is taken after formats and default are set and therefore
    // carries them too, while options itself stays without a range.
    if (row.range.set && row.computedMinimum.form == Limit::Constant && row.computedMaximum.form == Limit::Constant) {
        auto ranged = std::make_shared<CNumericOptions>(*options);
        ranged->SetRanges(new CNumericRange(row.range.minimum, row.range.maximum));
        prepared.rangedOptions = std::move(ranged);
    }
    prepared.options = std::move(options);
}

// The texts the block sets, as the parameter holds them once it has set them all.
CSharedParameterTexts PrepareTexts(const Row& row, const PreparedRow& prepared)
{
    // A constant unit on a row of another family does not count here, and alone it does not cause
    // a block to be made.
    const bool unit = row.constantUnit != nullptr && (row.family == Family::Numeric || row.family == Family::Index);
    if (row.label == nullptr && row.help == nullptr && prepared.contextLabels.empty() && !unit) {
        return {};
    }
    auto* texts = new CParameterTexts(prepared.name.Get());
    CSharedParameterTexts shared(texts);
    if (row.label != nullptr) {
        texts->label = prepared.label.Get();
    }
    for (const auto& [context, label] : prepared.contextLabels) {
        // A context listed twice keeps the label that comes last in the row.
        texts->contextLabels[context] = label.Get();
    }
    if (row.help != nullptr) {
        texts->help = prepared.help.Get();
    }
    if (unit) {
        texts->constantUnit = prepared.constantUnit.Get();
    }
    return shared;
}

PreparedRow Prepare(const Row& row)
{
    PreparedRow prepared;
    prepared.name = CSharedText(_bstr_t(row.name));
    prepared.label = RowKey(row.label, row.name, L"_Label", L"_label");
    prepared.help = RowKey(row.help, row.name, L"_Help", L"_help");
    prepared.constantUnit = Literal(row.constantUnit);
    prepared.displayFormat = Literal(row.displayFormat);
    prepared.editFormat = Literal(row.editFormat);
    prepared.contextLabels.reserve(row.contextLabels.size());
    for (const ContextLabel& context : row.contextLabels) {
        prepared.contextLabels.emplace_back(context.context, CSharedText(_bstr_t(context.label)));
    }
    // Needs the name, label, help, unit and context labels filled above; moved further up, it
    // would copy empty fields into the shared block.
    prepared.texts = PrepareTexts(row, prepared);
    if (!row.entries.empty()) {
        auto entries = std::make_shared<CPossibleEnumValueList::Values>();
        entries->reserve(row.entries.size());
        for (const Entry& entry : row.entries) {
            // Entry 240 of kVolumeUnits takes its description from parameter 382, so it gets an
            // empty description here but still its help key. One such entry marks the whole row.
            const bool atRunTime = entry.descriptionFrom != 0;
            prepared.describedAtRunTime = prepared.describedAtRunTime || atRunTime;
            entries->emplace_back(entry.value, atRunTime ? SharedTexts::Empty() : EntryDescription(row, entry),
                                  EntryHelp(row, entry));
        }
        prepared.entries = std::move(entries);
    }
    if (row.family == Family::Numeric || row.family == Family::Index) {
        PrepareOptions(row, prepared);
    }
    return prepared;
}

} // namespace

CPreparedTable::CPreparedTable(std::span<const Row> rows) : m_rows(rows)
{
    m_prepared.reserve(rows.size());
    for (const Row& row : rows) {
        // One push per row, in row order, keeps At(i) matched to Rows()[i].
        m_prepared.push_back(Prepare(row));
    }
}

// The result holds spans into the rows of the set, so those rows must outlive it.
std::vector<CPreparedTable> PrepareTables(const ParameterTableSet& tables)
{
    std::vector<CPreparedTable> prepared;
    prepared.reserve(tables.parameters.size());
    for (const auto& rows : tables.parameters) {
        prepared.emplace_back(rows);
    }
    return prepared;
}

const std::vector<CSharedParameterTexts>& PreparedDeviceImageTexts()
{
    static const std::vector<CSharedParameterTexts> prepared = [] {
        std::vector<CSharedParameterTexts> texts;
        for (const Image& image : DeviceParameterTables().images) {
            auto* block = new CParameterTexts(CSharedText(_bstr_t(image.name)).Get());
            texts.emplace_back(block);
            // Label and help of an image are taken as they stand; the rule markers are not
            // resolved here as they are for rows.
            block->label = CSharedText(_bstr_t(image.label)).Get();
            block->help = CSharedText(_bstr_t(image.help)).Get();
        }
        return texts;
    }();
    return prepared;
}

const std::vector<CPreparedTable>& PreparedDeviceTables()
{
    static const std::vector<CPreparedTable> prepared = PrepareTables(DeviceParameterTables());
    return prepared;
}
