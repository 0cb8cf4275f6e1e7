// The process-wide factory that makes a view's layout manager by its name.
#pragma once

#include "platform/com/Bstr.h"

class ILayoutManager;
class IApplicationViewLayout;

class CLayoutManagerFactory {
public:
    virtual ~CLayoutManagerFactory() = default;
    static CLayoutManagerFactory& GetInstance();
    // "SingleColumnLayout", "DummyLayout", "DoubleColumnLayout" or "MultiColumnLayout", exactly;
    // the manager, owned by the caller, or none for any other name.
    ILayoutManager* CreateLayoutManager(const _bstr_t& name, IApplicationViewLayout* view, bool divider);
};
