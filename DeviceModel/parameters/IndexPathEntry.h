// Parameter references: a starting parameter id and the steps through index arrays and collections
// that lead to the parameter meant.
#pragma once

#include "platform/com/Types.h"

#include <vector>

class CParameterBase;
class IVirtualMemory;

// One step: a constant, or (from parameter, value not -1) the current value of the parameter whose
// id is the value. -1 selects the referenced parameter itself where a step selects inside a
// reference element or member.
struct IndexPathEntry {
    IndexPathEntry() = default;
    IndexPathEntry(LONG value, bool fromParameter) : m_value(value), m_fromParameter(fromParameter ? 1 : 0) {}

    LONG m_value = -1;
    BYTE m_fromParameter = 0;
};

using IndexPath = std::vector<IndexPathEntry>;

constexpr LONG INDEX_STEP_NONE = -1;

// The value of one step. A parameter-valued step whose parameter is unknown or has no value throws
// std::runtime_error "Parameter is unknown".
LONG GetIndexStepValue(IVirtualMemory* dataSet, const IndexPathEntry& step);
// The parameter reached from the starting parameter by the path; null when the starting id or a
// step's parameter is unknown. A missing element or member fails as its array or collection does.
CParameterBase* ResolveParameterReference(IVirtualMemory* dataSet, LONG startId, const IndexPath& path);
