/*
 * Lets parameters share one list of enumeration entries and copies it only when one of them has to
 * change it.
 */
#include "DeviceModel/parameters/PossibleEnumValue.h"

#include "DeviceModel/parameters/IntegerValueWrappers.h"

#include <algorithm>
#include <utility>

const CPossibleEnumValueList::Values& CPossibleEnumValueList::None()
{
    // Static, so that the reference Get returns for a list without entries stays valid.
    static const Values none;
    return none;
}

CPossibleEnumValueList::Values& CPossibleEnumValueList::Edit()
{
    if (m_values == nullptr || m_shared) {
        m_values = m_values != nullptr ? std::make_shared<Values>(*m_values) : std::make_shared<Values>();
        m_shared = false;
    }
    // The list's own block, made above as a changeable one.
    return const_cast<Values&>(*m_values);
}

void CPossibleEnumValueList::Clear()
{
    // A shared block is only let go; clearing it would empty the lists of its other holders.
    if (m_shared) {
        m_values.reset();
        m_shared = false;
    } else if (m_values != nullptr) {
        const_cast<Values&>(*m_values).clear();
    }
}

void CPossibleEnumValueList::Share(std::shared_ptr<const Values> values, DWORD width)
{
    m_values = std::move(values);
    m_shared = m_values != nullptr;
    if (!m_shared) {
        return;
    }
    const auto fits = [width](const CPossibleEnumValue& entry) {
        return NarrowToWidth(entry.GetValue(), width) == entry.GetValue();
    };
    // With width 1, a value of 300 fails the test, so Edit copies the whole block and its values
    // are narrowed there. If all values fit, the block stays shared.
    if (!std::all_of(m_values->begin(), m_values->end(), fits)) {
        for (CPossibleEnumValue& entry : Edit()) {
            // Rebuilt from the old entry, which keeps its texts and status class.
            entry = CPossibleEnumValue(entry, NarrowToWidth(entry.GetValue(), width));
        }
    }
}
