/*
 * Builds the tree's context menu and turns a chosen command into one call on the navigation area;
 * labels come from the text resource or, without one, from the built-in texts.
 */
#include "uiframework/shell/PopupHandler.h"

#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/TextResource.h"

namespace {

_bstr_t MenuText(ITextResource* texts, int number)
{
    if (texts)
        return texts->GetText(number);
    return _bstr_t(CTextProvider::BuiltInText(number));
}

} // namespace

CPopupHandler::~CPopupHandler()
{
    // The menu belongs to no window, so nothing else frees it.
    if (m_menu)
        DestroyMenu(m_menu);
}

CDefaultPopupHandler::CDefaultPopupHandler(INavigationArea* target, ITextResource* texts) : m_target(target)
{
    m_menu = CreatePopupMenu();
    if (!m_menu)
        return;
    AppendMenuW(m_menu, MF_STRING, kCollapseCommand, MenuText(texts, 31));
    AppendMenuW(m_menu, MF_STRING, kExpandCommand, MenuText(texts, 32));
}

void CDefaultPopupHandler::OnCommand(int commandId, int)
{
    if (!m_target)
        return;
    // Every id other than kExpandCommand collapses the tree.
    if (commandId == kExpandCommand)
        m_target->ExpandAll();
    else
        m_target->CollapseAll();
}
