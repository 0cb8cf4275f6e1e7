/*
 * Keeps items in the order they were added and places them downwards, with neighbours of the same
 * nonzero group side by side. Arrange places them in one pass, then gives the view the content
 * size, which ignores the scroll offset. The layout never deletes the items.
 */
#include "uiframework/shell/SingleColumnLayout.h"

#include "uiframework/shell/ApplicationViewLayout.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/LayoutMetrics.h"

#include <algorithm>

void CSingleColumnLayout::AddItem(ILayoutItem* item)
{
    if (item)
        m_items.push_back(item);
}

void CSingleColumnLayout::Arrange(SIZE* scrollOffset)
{
    const SIZE offset = scrollOffset ? *scrollOffset : SIZE{};
    int previousY = 0;
    int previousRowHeight = 12;
    int previousX = 0;
    int previousWidth = 0;
    int currentGroup = 0;
    bool inRow = false;
    SIZE extent{kLayoutLeftMargin, kLayoutGap};
    for (ILayoutItem* item : m_items) {
        const SIZE size = item->GetSize();
        const int group = item->GetGroupType();
        // An ungrouped item between two members of a group ends the row, so the later member
        // starts a new one.
        const bool joinsRow = group != 0 && group == currentGroup && inRow;
        int x = kLayoutLeftMargin;
        int y = previousY + previousRowHeight + kLayoutGap;
        if (group == 0) {
            if (item->GetControlKind() != FdtControlKind::Caption)
                extent.cx = std::max<LONG>(extent.cx, x + size.cx);
            extent.cy = std::max<LONG>(extent.cy, y + size.cy);
            inRow = false;
        } else {
            if (joinsRow) {
                x = previousX + previousWidth + kLayoutLeftMargin;
                y = previousY;
            } else {
                currentGroup = group;
                inRow = true;
            }
            extent.cx = std::max<LONG>(extent.cx, x + size.cx);
            extent.cy = std::max<LONG>(extent.cy, y + size.cy);
        }
        item->SetLabelWidth(extent.cx);
        item->SetPosition(x - offset.cx, y - offset.cy);
        item->OnPositioned();
        // The tallest member so far counts: members 20 and 35 high at y 50 put the next row at 85
        // plus kLayoutGap.
        previousRowHeight = joinsRow ? std::max<int>(previousRowHeight, size.cy) : size.cy;
        previousY = y;
        previousX = x;
        previousWidth = size.cx;
    }
    // Later items may have widened the extent, so earlier ones need the final value.
    for (ILayoutItem* item : m_items)
        item->SetLabelWidth(extent.cx);
    if (m_view)
        m_view->SetScrollSize(extent);
}
