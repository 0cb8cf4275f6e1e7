// The context menus of the navigation tree: a handler owns its popup menu and answers the command
// chosen in it; the default one expands or collapses the whole tree.
#pragma once

#include "platform/controls/PopupMenus.h"

class INavigationArea;
class ITextResource;

class CPopupHandler {
public:
    CPopupHandler() = default;
    virtual ~CPopupHandler();
    CPopupHandler(const CPopupHandler&) = delete;
    CPopupHandler& operator=(const CPopupHandler&) = delete;

    virtual void OnCommand(int /*commandId*/, int) {}
    // The menu shown on a right click (null when it could not be made).
    HMENU GetMenu() const { return m_menu; }

protected:
    HMENU m_menu = nullptr;
};

// Command 100 "Collapse" (text 31) collapses the whole tree, command 101 "Expand" (text 32)
// expands it.
class CDefaultPopupHandler : public CPopupHandler {
public:
    static constexpr int kCollapseCommand = 100;
    static constexpr int kExpandCommand = 101;

    // Without a text resource the items take the built-in English texts.
    CDefaultPopupHandler(INavigationArea* target, ITextResource* texts);
    void OnCommand(int commandId, int) override;

private:
    INavigationArea* m_target;
};
