// The layout that leaves every control where the control factory put it.
#pragma once

#include "uiframework/shell/LayoutManager.h"

#include <list>

class CDummyLayout : public ILayoutManager {
public:
    void AddItem(ILayoutItem* item) override;
    // Moves nothing, yet tells every item it stays placed (a custom dialog follows its control);
    // the extent covers the farthest control and never shrinks.
    void Arrange(SIZE* scrollOffset) override;
    void SetParent(IApplicationViewLayout* view) override { m_view = view; }

private:
    std::list<ILayoutItem*> m_items;
    IApplicationViewLayout* m_view = nullptr;
    SIZE m_extent;
};
