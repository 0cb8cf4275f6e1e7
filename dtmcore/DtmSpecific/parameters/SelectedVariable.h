// The record that a variable code selects through its index array, and the unit relation that
// follows the selection. The closing steps make the relation once; the rule of the variable code
// makes it again whenever the code changes.
#pragma once

#include "dtmcore/DtmSpecific/parameters/ParameterTable.h"

class CParameterBase;
class CPrimitiveParameter;
class CStandardCollectionParameter;
class IVirtualMemory;

// The record at the index that the selector's current 8-bit value gives in the array. An index
// without element throws the array's CBaseException; a missing array, or an element that is not a
// record, throws std::logic_error.
CStandardCollectionParameter& SelectedRecord(IVirtualMemory& dataSet, LONG selector, LONG array);

// Gives the values, in order, the unit member of the selected record as unit parameter, then
// appends them to that unit's dependents. A value leaves the dependents of the unit it had before,
// and a unit lists each value once, so the relations after any number of changes of the selector
// equal those after the last one alone.
void RelateToSelectedUnit(IVirtualMemory& dataSet, const ParameterTable::SelectedUnitRelation& relation);

// The object as a value-carrying parameter; std::logic_error when it is none.
CPrimitiveParameter* RequirePrimitive(CParameterBase* object);
