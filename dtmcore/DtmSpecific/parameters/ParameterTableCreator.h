// The generic creator of the parameter tables: builds each row's block on one data set by the recipe
// of its family, in the order the definition rules fix (entries before the default is applied, the
// default applied before the range is set, the minimum before the maximum, the update rules last),
// and the records with their members.
#pragma once

#include "DeviceModel/parameters/ParameterFactory.h"
#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"
#include "dtmcore/DtmSpecific/parameters/PreparedTable.h"

#include <span>

class CNumericParameter;
class CPrimitiveParameter;
class CVirtualMemory;
class ICommonServices;
class IOperations;

class CParameterTableCreator {
public:
    // commonServices may be null (then no names are registered); operations go to every rule.
    CParameterTableCreator(CVirtualMemory* dataSet, ICommonServices* commonServices, IOperations* operations);

    // Creates the rows' parameters in order. An id that the data set already holds, a type code
    // outside the row's family or a failing operation throws; the blocks created before stay.
    void CreateParameters(std::span<const ParameterTable::Row> rows);
    // The same from the rows prepared before.
    void CreateParameters(const CPreparedTable& table);
    // Creates the records in order; the device-variable records take their column of members.
    void CreateRecords(std::span<const ParameterTable::Record> records,
                       std::span<const ParameterTable::DeviceVariableMember> deviceVariableMembers);

    // The closing steps: index arrays, images, unit and dependent relations, method links, each
    // in the order of its table. A missing parameter, a duplicate element or a selector whose
    // value picks no record throws.
    void CreateIndexArrays(std::span<const ParameterTable::IndexArray> arrays);
    void CreateImages(std::span<const ParameterTable::Image> images);
    void RelateUnits(std::span<const ParameterTable::UnitRelation> relations);
    void RelateSelectedUnits(std::span<const ParameterTable::SelectedUnitRelation> relations);
    void RelateSelectedDependents(std::span<const ParameterTable::SelectedDependentRelation> relations);
    void RelateDependents(std::span<const ParameterTable::DependentRelation> relations);
    void LinkMethods(std::span<const ParameterTable::MethodLink> links);

private:
    void CreateParameter(const ParameterTable::Row& row, const PreparedRow& prepared);
    CPrimitiveParameter* CreateNumeric(const ParameterTable::Row& row, const PreparedRow& prepared);
    CPrimitiveParameter* CreateEnumeration(const ParameterTable::Row& row, const PreparedRow& prepared);
    CPrimitiveParameter* CreateBitEnumeration(const ParameterTable::Row& row, const PreparedRow& prepared);
    CPrimitiveParameter* CreateString(const ParameterTable::Row& row, const PreparedRow& prepared);
    // Formats, default, label and help, constant unit, range, scale.
    void SetNumericAttributes(CNumericParameter& parameter, const ParameterTable::Row& row,
                              const PreparedRow& prepared);
    // Dynamic, signal type, visible, handling, device parameter, alignment, secret, update rules.
    void SetFlagsAndRules(CPrimitiveParameter& parameter, const ParameterTable::Row& row);
    // A range bound: the constant, or computed from the current values of two parameters.
    double Bound(const ParameterTable::ComputedLimit& limit, double constant) const;
    // The prepared description key, or for an entry described at run time the current text of
    // the parameter it names.
    _bstr_t EntryDescription(const ParameterTable::Entry& entry, const CPossibleEnumValue& prepared);
    // Throws the translated duplicate-id text when the data set already holds the id.
    void RequireFreeId(LONG id) const;

    CVirtualMemory* m_dataSet;
    IOperations* m_operations;
    CParameterFactory m_factory;
};
