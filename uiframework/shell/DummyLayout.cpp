/*
 * Measures the items where they stand and reports the farthest right and bottom edges to the view,
 * if one is set.
 */
#include "uiframework/shell/DummyLayout.h"

#include "uiframework/shell/ApplicationViewLayout.h"
#include "uiframework/shell/LayoutItem.h"

#include <algorithm>

void CDummyLayout::AddItem(ILayoutItem* item)
{
    if (item)
        m_items.push_back(item);
}

void CDummyLayout::Arrange(SIZE*)
{
    for (ILayoutItem* item : m_items) {
        const POINT position = item->GetPosition();
        const SIZE size = item->GetSize();
        // An item at x 40 with a width of 100 needs an extent of 140.
        m_extent.cx = std::max<LONG>(m_extent.cx, position.x + size.cx);
        m_extent.cy = std::max<LONG>(m_extent.cy, position.y + size.cy);
        item->OnPositioned();
    }
    if (m_view)
        m_view->SetScrollSize(m_extent);
}
