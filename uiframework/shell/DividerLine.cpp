/*
 * Creates and destroys the line as a static child window of the view, whose handle the calling
 * layout keeps.
 */
#include "uiframework/shell/DividerLine.h"

#include "platform/controls/StaticControl.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/ApplicationViewLayout.h"

#include <algorithm>

HWND CreateDividerLine(IApplicationViewLayout* view, int x, int y, int height)
{
    auto* owner = dynamic_cast<IApplicationView*>(view);
    HWND parent = owner ? owner->GetHwnd() : nullptr;
    if (!parent || !IsWindow(parent))
        return nullptr;
    // A negative height becomes 0.
    return CreateWindowExW(0, WC_STATIC, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_ETCHEDVERT, x, y, 1,
                           std::max(height, 0), parent, nullptr, nullptr, nullptr);
}

// The line may already have gone with its parent window, hence the IsWindow test before destroying
// it.
void DestroyDividerLine(HWND& line)
{
    if (line && IsWindow(line))
        DestroyWindow(line);
    line = nullptr;
}
