// The contract of the managers that place a view's controls and report its content extent.
#pragma once

#include "platform/ui/Rectangles.h"

class ILayoutItem;
class IApplicationViewLayout;

class ILayoutManager {
public:
    virtual ~ILayoutManager() = default;
    // Appends the item, held but not owned; an empty pointer is ignored.
    virtual void AddItem(ILayoutItem* item) = 0;
    // Places every item for the view's scroll offset and reports the content extent to the view.
    virtual void Arrange(SIZE* scrollOffset) = 0;
    virtual void SetParent(IApplicationViewLayout* view) = 0;
};

// The managers that can draw a divider line between their columns.
class IColumnLayoutManager : public ILayoutManager {
public:
    virtual void SetVerticalDivider(bool divider) = 0;
    virtual bool HasVerticalDivider() = 0;
};
