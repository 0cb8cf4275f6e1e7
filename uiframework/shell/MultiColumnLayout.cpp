/*
 * Computes column positions from the items' label widths, then stacks the items top to bottom in
 * the order they were added. Arrange rebuilds its columns on each call: widths first, then
 * positions, divider lines and finally the scroll extent, since each step needs the one before.
 * Positions are shifted by the scroll offset, the extent is not.
 */
#include "uiframework/shell/MultiColumnLayout.h"

#include "uiframework/shell/ApplicationViewLayout.h"
#include "uiframework/shell/DividerLine.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/LayoutMetrics.h"

#include <algorithm>

namespace {

constexpr int kColumnGap = 44;

// An item's column and span kept inside the columns that exist: column 0 to 63, span at least 1
// and ending at the last column at most.
struct Placement {
    int column;
    int span;
};

// Column 63 with span 3 becomes span 1; column 70 becomes 63.
Placement PlacementOf(ILayoutItem* item)
{
    const int column = std::clamp(item->GetColumn(), 0, CMultiColumnLayout::kMaxColumns - 1);
    const int span = std::clamp(item->GetColumnSpan(), 1, CMultiColumnLayout::kMaxColumns - column);
    return {column, span};
}

} // namespace

void CMultiColumnLayout::AddItem(ILayoutItem* item)
{
    if (item)
        m_items.push_back(item);
}

void CMultiColumnLayout::Arrange(SIZE* scrollOffset)
{
    const SIZE offset = scrollOffset ? *scrollOffset : SIZE{};
    int count = 0;
    for (ILayoutItem* item : m_items) {
        const Placement placement = PlacementOf(item);
        count = std::max(count, placement.column + placement.span);
    }
    m_columns.clear();
    if (count == 0) {
        if (m_view)
            m_view->SetScrollSize(SIZE{kLayoutLeftMargin - 1, kLayoutTop});
        return;
    }
    std::vector<int> widths(count);
    for (int k = 0; k < count; ++k) {
        auto column = std::make_unique<CColumn>();
        for (ILayoutItem* item : m_items)
            if (PlacementOf(item).column == k)
                column->AddItem(item);
        widths[k] = column->GetMaxLabelWidth();
        column->SetLabelWidth(widths[k]);
        // With widths 100 and 80 the columns start at 22 and at 22 + 100 + 44 = 166.
        column->x = k == 0 ? kLayoutLeftMargin : m_columns[k - 1]->x + widths[k - 1] + kColumnGap;
        column->bottom = kLayoutTop;
        m_columns.push_back(std::move(column));
    }
    int total = widths[0];
    for (int k = 1; k < count; ++k)
        total += widths[k] + kColumnGap;
    auto lowestBottom = [this] {
        int lowest = kLayoutTop;
        for (const auto& column : m_columns)
            lowest = std::max(lowest, column->bottom);
        return lowest;
    };
    bool spansTwo = false;
    for (ILayoutItem* item : m_items) {
        // A new row starts below the lowest column, so all columns continue from the same height.
        if (item->GetNewRow()) {
            const int lowest = lowestBottom();
            for (const auto& column : m_columns)
                column->bottom = lowest;
        }
        const Placement placement = PlacementOf(item);
        if (placement.span == 2)
            spansTwo = true;
        int width = 0;
        // The gaps between spanned columns belong to the item: over widths 100 and 80 it gets 100
        // + 44 + 80 = 224.
        for (int k = placement.column; k < placement.column + placement.span; ++k)
            width += widths[k] + (k > placement.column ? kColumnGap : 0);
        item->SetLabelWidth(width);
        CColumn& column = *m_columns[placement.column];
        item->SetPosition(column.x - offset.cx, column.bottom - offset.cy);
        item->OnPositioned();
        // The height is read after the width is granted and the item placed. Only the item's first
        // column grows.
        column.bottom += item->GetSize().cy + kLayoutGap;
    }
    const int height = lowestBottom();
    if (m_divider) {
        const int top = spansTwo ? 2 * kLayoutTop : kLayoutTop;
        for (int k = 0; k + 1 < count; ++k) {
            CColumn& column = *m_columns[k];
            // Half the column gap past the column's width: 22 + 100 + 22 = 144, midway between 122
            // and 166.
            column.divider = CreateDividerLine(m_view, column.x + widths[k] + kLayoutLeftMargin - offset.cx,
                                               top - offset.cy, height - top);
        }
    }
    if (m_view)
        m_view->SetScrollSize(SIZE{total + kLayoutLeftMargin - 1, height});
}
