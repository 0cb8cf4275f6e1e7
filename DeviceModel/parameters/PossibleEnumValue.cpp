#include "DeviceModel/parameters/PossibleEnumValue.h"

#include "DeviceModel/parameters/IntegerValueWrappers.h"

#include <algorithm>
#include <utility>

CPossibleEnumValueList::Values& CPossibleEnumValueList::Edit()
{
    if (m_shared) {
        m_own = *m_shared;
        m_shared.reset();
    }
    return m_own;
}

void CPossibleEnumValueList::Clear()
{
    m_shared.reset();
    m_own.clear();
}

void CPossibleEnumValueList::Share(std::shared_ptr<const Values> values, DWORD width)
{
    m_own.clear();
    m_shared = std::move(values);
    if (!m_shared) {
        return;
    }
    const auto fits = [width](const CPossibleEnumValue& entry) {
        return NarrowToWidth(entry.GetValue(), width) == entry.GetValue();
    };
    if (!std::all_of(m_shared->begin(), m_shared->end(), fits)) {
        for (CPossibleEnumValue& entry : Edit()) {
            entry = CPossibleEnumValue(entry, NarrowToWidth(entry.GetValue(), width));
        }
    }
}
