/*
 * Collects the items of one column and answers or sets their widths as a group. The items are only
 * pointed to, so they must outlive the column, while the divider window is destroyed with it.
 */
#include "uiframework/shell/Column.h"

#include "uiframework/shell/DividerLine.h"
#include "uiframework/shell/LayoutItem.h"

#include <algorithm>

CColumn::~CColumn()
{
    DestroyDividerLine(divider);
}

void CColumn::AddItem(ILayoutItem* item)
{
    if (item)
        m_items.push_back(item);
}

uint16_t CColumn::GetMaxLabelWidth()
{
    // Items 80 and 130 wide beside a caption of 300 give 130.
    int widest = 0;
    for (ILayoutItem* item : m_items) {
        if (item->GetControlKind() == FdtControlKind::Caption || item->GetColumnSpan() >= 2)
            continue;
        widest = std::max<int>(widest, item->GetSize().cx);
    }
    return static_cast<uint16_t>(widest);
}

void CColumn::SetLabelWidth(int width)
{
    for (ILayoutItem* item : m_items)
        item->SetLabelWidth(width);
}
