// The layout that places the controls in a left and a right column, with an optional divider.
#pragma once

#include "platform/win32/Window.h"
#include "uiframework/shell/LayoutManager.h"

#include <vector>

class CDoubleColumnLayout : public IColumnLayoutManager {
public:
    ~CDoubleColumnLayout() override;
    void AddItem(ILayoutItem* item) override;
    void Arrange(SIZE* scrollOffset) override;
    void SetParent(IApplicationViewLayout* view) override { m_view = view; }
    void SetVerticalDivider(bool divider) override { m_divider = divider; }
    bool HasVerticalDivider() override { return m_divider; }
    HWND GetDividerWindow() const { return m_dividerWindow; }

private:
    std::vector<ILayoutItem*> m_items;
    IApplicationViewLayout* m_view = nullptr;
    bool m_divider = false;
    HWND m_dividerWindow = nullptr;
};
