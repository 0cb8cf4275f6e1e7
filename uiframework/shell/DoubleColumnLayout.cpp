/*
 * Arranges the items in two passes: the first finds the widest item of each column, the second
 * places the items and hands out these widths as label widths. The resulting extent then goes to
 * the view. The items are only pointed to, but the divider window belongs to the layout.
 */
#include "uiframework/shell/DoubleColumnLayout.h"

#include "uiframework/shell/ApplicationViewLayout.h"
#include "uiframework/shell/DividerLine.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/LayoutMetrics.h"

#include <algorithm>

namespace {
// The right column starts this far right of the widest left-column item; the divider half way.
constexpr int kRightColumnGap = 110;
constexpr int kDividerGap = 66;
constexpr int kRightMargin = 100;
} // namespace

CDoubleColumnLayout::~CDoubleColumnLayout()
{
    DestroyDividerLine(m_dividerWindow);
}

void CDoubleColumnLayout::AddItem(ILayoutItem* item)
{
    if (item)
        m_items.push_back(item);
}

// Positions are reduced by the scroll offset, while the extent is counted without it. With a
// widest left item of 200, the right column starts at 310 and the divider stands at 266; a right
// item 150 wide then gives an extent width of 310 + 150 + 100 = 560.
void CDoubleColumnLayout::Arrange(SIZE* scrollOffset)
{
    const SIZE offset = scrollOffset ? *scrollOffset : SIZE{};
    int w0 = 0;
    int w1 = 0;
    for (ILayoutItem* item : m_items) {
        const int column = item->GetColumn();
        if (column == 0)
            w0 = std::max<int>(w0, item->GetSize().cx);
        else if (column == 1)
            w1 = std::max<int>(w1, item->GetSize().cx);
    }
    int y0 = kLayoutTop;
    int y1 = kLayoutTop;
    int rightEdge = kLayoutLeftMargin;
    int height = kLayoutGap;
    for (ILayoutItem* item : m_items) {
        // A new row starts both columns below the longer one: 100 and 140 both become 140.
        if (item->GetNewRow())
            y0 = y1 = std::max(y0, y1);
        const SIZE size = item->GetSize();
        if (item->GetColumn() == 0) {
            item->SetLabelWidth(w0);
            item->SetPosition(kLayoutLeftMargin - offset.cx, y0 - offset.cy);
            item->OnPositioned();
            y0 += size.cy + kLayoutGap;
        } else {
            const int x = w0 + kRightColumnGap;
            item->SetLabelWidth(w1);
            item->SetPosition(x - offset.cx, y1 - offset.cy);
            item->OnPositioned();
            y1 += size.cy + kLayoutGap;
            rightEdge = std::max<int>(rightEdge, x + size.cx);
        }
        height = std::max(height, std::max(y0, y1));
    }
    if (m_divider) {
        // The old line is replaced on every pass, because its place and height follow the items.
        DestroyDividerLine(m_dividerWindow);
        m_dividerWindow = CreateDividerLine(m_view, w0 + kDividerGap - offset.cx, kLayoutTop - offset.cy,
                                            std::max(y0, y1) - kLayoutTop);
    }
    if (m_view)
        m_view->SetScrollSize(SIZE{rightEdge + kRightMargin, height});
}
