// The layout that stacks the controls in one column, grouped controls side by side in a row.
#pragma once

#include "uiframework/shell/LayoutManager.h"

#include <list>

class CSingleColumnLayout : public ILayoutManager {
public:
    void AddItem(ILayoutItem* item) override;
    void Arrange(SIZE* scrollOffset) override;
    void SetParent(IApplicationViewLayout* view) override { m_view = view; }

private:
    std::list<ILayoutItem*> m_items;
    IApplicationViewLayout* m_view = nullptr;
};
