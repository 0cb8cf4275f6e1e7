// One allowed interval of a numeric parameter; ranges form a chain that owns its rest.
#pragma once

#include <cfloat>

// Bounds that mean "no limit".
constexpr double NO_LOWER_LIMIT = -DBL_MAX;
constexpr double NO_UPPER_LIMIT = DBL_MAX;

class CNumericRange {
public:
    CNumericRange(double minimum, double maximum) : m_minimum(minimum), m_maximum(maximum) {}
    CNumericRange(const CNumericRange&) = delete;
    CNumericRange& operator=(const CNumericRange&) = delete;
    // Deletes the rest of the chain (iteratively, so a long chain cannot exhaust the stack).
    virtual ~CNumericRange()
    {
        CNumericRange* next = m_next;
        while (next != nullptr) {
            CNumericRange* after = next->m_next;
            next->m_next = nullptr;
            delete next;
            next = after;
        }
    }

    double GetMinimum() const { return m_minimum; }
    void SetMinimum(double minimum) { m_minimum = minimum; }
    double GetMaximum() const { return m_maximum; }
    void SetMaximum(double maximum) { m_maximum = maximum; }
    const CNumericRange* GetNext() const { return m_next; }
    CNumericRange* GetNext() { return m_next; }
    // Takes ownership of the rest of the chain.
    void SetNext(CNumericRange* next) { m_next = next; }

private:
    double m_minimum;
    double m_maximum;
    CNumericRange* m_next = nullptr;
};
