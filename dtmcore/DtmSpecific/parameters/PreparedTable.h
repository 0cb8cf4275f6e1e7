// The constant part of a parameter table, made once: each row's texts as shared texts (the name,
// the label and help keys by their rules, the context labels, the constant unit and the formats)
// and its entries with their keys. Every data set created from the table takes these instead of
// building and looking up the same texts again; what a block reads when it runs (an entry
// described by the current text of another parameter) is left to the block.
#pragma once

#include "DeviceModel/parameters/NumericOptions.h"
#include "DeviceModel/parameters/ParameterTexts.h"
#include "DeviceModel/parameters/PossibleEnumValue.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

struct ParameterTableSet;

struct PreparedRow {
    CSharedText name;
    // Null where the row sets no such text.
    CSharedText label;
    CSharedText help;
    CSharedText constantUnit;
    CSharedText displayFormat;
    CSharedText editFormat;
    std::vector<std::pair<LONG, CSharedText>> contextLabels;
    // The texts the block gives the parameter (the name, the label and help keys, the context
    // labels and, for numeric and index rows, the constant unit) as one block that data sets share
    // until a change of their own; null for a row that gives the name alone.
    CSharedParameterTexts texts;
    // The entries or bits with their keys and the values as the row gives them; an entry
    // described at run time has an empty description here. Null for a row without entries.
    std::shared_ptr<const CPossibleEnumValueList::Values> entries;
    // True when some entry is described at run time: then the list cannot be shared as it is.
    bool describedAtRunTime = false;
    // Numeric and index rows: the options as the block sets them before its range (the type's
    // display format, the row's formats and default), and with the range when its bounds are
    // constants; null otherwise. Data sets share them until a change of their own.
    std::shared_ptr<const CNumericOptions> options;
    std::shared_ptr<const CNumericOptions> rangedOptions;
};

class CPreparedTable {
public:
    // The rows must outlive the prepared table.
    explicit CPreparedTable(std::span<const ParameterTable::Row> rows);

    std::span<const ParameterTable::Row> Rows() const { return m_rows; }
    // The prepared form of Rows()[index].
    const PreparedRow& At(size_t index) const { return m_prepared[index]; }

private:
    std::span<const ParameterTable::Row> m_rows;
    std::vector<PreparedRow> m_prepared;
};

// The parameter tables of the set, each prepared, in the set's order.
std::vector<CPreparedTable> PrepareTables(const ParameterTableSet& tables);

// The texts of each image of the device's own tables (DeviceParameterTables().images, in their
// order): name, label and help key in one block per image. Made once per process and never changed
// after, like the prepared tables below.
const std::vector<CSharedParameterTexts>& PreparedDeviceImageTexts();

// The device's own tables (DeviceParameterTables), prepared on first use. Made once per process
// (safely when several threads ask at once) and never changed after, so data sets on any thread
// read them; kept while the library is loaded.
const std::vector<CPreparedTable>& PreparedDeviceTables();
