// The layout side of a view whose controls a layout manager places.
#pragma once

#include "platform/ui/Rectangles.h"

class ILayoutManager;

class IApplicationViewLayout {
public:
    virtual ~IApplicationViewLayout() = default;
    virtual ILayoutManager* GetLayoutManager() = 0;
    // Takes ownership of the manager; none leaves the view unarranged.
    virtual void SetLayoutManager(ILayoutManager* manager) = 0;
    // Resets the scroll offset to (0, 0) and makes the extent the scrollable content size.
    virtual void SetScrollSize(SIZE extent) = 0;
};
