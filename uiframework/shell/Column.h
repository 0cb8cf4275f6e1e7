// One column of a multi-column layout: its items in order, its left edge, bottom and divider.
#pragma once

#include "platform/win32/Window.h"

#include <cstdint>
#include <vector>

class ILayoutItem;

class CColumn {
public:
    virtual ~CColumn();
    virtual void AddItem(ILayoutItem* item);
    // The widest item, leaving out captions and items spanning two or more columns; 0 when none.
    uint16_t GetMaxLabelWidth();
    void SetLabelWidth(int width);

    int x = 0;
    int bottom = 0;
    HWND divider = nullptr;

private:
    std::vector<ILayoutItem*> m_items;
};
