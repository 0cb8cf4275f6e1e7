// Base of the parameter update rules: a rule runs when its parameter's value changes and reports
// what the user interfaces must refresh.
#pragma once

#include "platform/com/Types.h"

class IVirtualMemory;
class IOperations;
class IMenuBuilder;

// Result of an update rule: 0 nothing to report, 2 to 7 refresh kinds.
using UpdateScope = LONG;

class CUpdaterBase {
public:
    CUpdaterBase(IVirtualMemory* dataSet, IOperations* operations, LONG context)
        : m_dataSet(dataSet), m_operations(operations), m_context(context)
    {
    }
    CUpdaterBase(const CUpdaterBase&) = delete;
    CUpdaterBase& operator=(const CUpdaterBase&) = delete;
    virtual ~CUpdaterBase() = default;

    // Run after a value was written through a typed setter.
    virtual UpdateScope OnParameterUpdated() = 0;
    // Run after a value was stored from raw bytes.
    virtual UpdateScope OnParameterChanged() = 0;

    // Keeps the menu builder for rules that rebuild menus; answers the scope to report (0: none).
    virtual UpdateScope SetMenuBuilder(IMenuBuilder* menuBuilder)
    {
        m_menuBuilder = menuBuilder;
        return 0;
    }
    IMenuBuilder* GetMenuBuilder() const { return m_menuBuilder; }

    LONG GetContext() const { return m_context; }
    void SetContext(LONG context) { m_context = context; }

protected:
    IVirtualMemory* m_dataSet;
    IOperations* m_operations;
    LONG m_context;
    IMenuBuilder* m_menuBuilder = nullptr;
};
