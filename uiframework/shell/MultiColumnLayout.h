// The layout that places the controls in any number of columns, a control spanning several.
#pragma once

#include "uiframework/shell/Column.h"
#include "uiframework/shell/LayoutManager.h"

#include <memory>
#include <vector>

class CMultiColumnLayout : public IColumnLayoutManager {
public:
    // More columns than this are folded into the last one.
    static constexpr int kMaxColumns = 64;

    void AddItem(ILayoutItem* item) override;
    void Arrange(SIZE* scrollOffset) override;
    void SetParent(IApplicationViewLayout* view) override { m_view = view; }
    void SetVerticalDivider(bool divider) override { m_divider = divider; }
    bool HasVerticalDivider() override { return m_divider; }
    const std::vector<std::unique_ptr<CColumn>>& Columns() const { return m_columns; }

private:
    std::vector<ILayoutItem*> m_items;
    IApplicationViewLayout* m_view = nullptr;
    bool m_divider = false;
    std::vector<std::unique_ptr<CColumn>> m_columns;
};
