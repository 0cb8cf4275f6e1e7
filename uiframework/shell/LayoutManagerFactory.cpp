/*
 * Maps a layout name from the description to a new manager object and wires it to its view. The
 * name is compared exactly, case included, and a null or unknown name yields no manager, so
 * callers must check the result before they add items or arrange.
 */
#include "uiframework/shell/LayoutManagerFactory.h"

#include "uiframework/shell/DoubleColumnLayout.h"
#include "uiframework/shell/DummyLayout.h"
#include "uiframework/shell/MultiColumnLayout.h"
#include "uiframework/shell/SingleColumnLayout.h"

#include <cwchar>

CLayoutManagerFactory& CLayoutManagerFactory::GetInstance()
{
    static CLayoutManagerFactory factory;
    return factory;
}

ILayoutManager* CLayoutManagerFactory::CreateLayoutManager(const _bstr_t& name, IApplicationViewLayout* view,
                                                           bool divider)
{
    const wchar_t* text = static_cast<const wchar_t*>(name);
    if (!text)
        return nullptr;
    ILayoutManager* manager = nullptr;
    IColumnLayoutManager* columns = nullptr;
    if (std::wcscmp(text, L"SingleColumnLayout") == 0) {
        manager = new CSingleColumnLayout;
    } else if (std::wcscmp(text, L"DummyLayout") == 0) {
        manager = new CDummyLayout;
    } else if (std::wcscmp(text, L"DoubleColumnLayout") == 0) {
        manager = columns = new CDoubleColumnLayout;
    } else if (std::wcscmp(text, L"MultiColumnLayout") == 0) {
        manager = columns = new CMultiColumnLayout;
    } else {
        return nullptr;
    }
    // The view is set before the manager is handed out. Only the two column managers take the
    // divider flag; for the others it is dropped.
    manager->SetParent(view);
    if (columns)
        columns->SetVerticalDivider(divider);
    return manager;
}
