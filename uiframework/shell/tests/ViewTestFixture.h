// The fixture of the parser and view tests: a control window with the splitter, a tree and a
// placeholder view, the controller with the tests' edit model, navigation area and custom control
// factory; layout descriptions parsed as the controller loads them.
#pragma once

#include "uiframework/shell/LayoutDescriptionParser.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/tests/FakeControls.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/TreeNavigation.h"

#include <gtest/gtest.h>

namespace shelltest {

class ViewTestFixture : public testing::Test {
protected:
    void SetUp() override
    {
        control = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 800, 600);
        RECT place{0, 0, 800, 500};
        ASSERT_NE(splitter.Create(control, place, nullptr, 0x56010000, 0x10200), nullptr);
        tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 200, 400, splitter,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
        right = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, splitter);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_LEFT, tree);
        splitter.SetSplitterPane(WTL::SPLIT_PANE_RIGHT, right);
        splitter.SetSplitterPos(200);
        navigation = TreeNavigation(tree);
        controller.SetSplitter(&splitter);
        controller.SetDialogMessageHook(&key);
        controller.SetEditModel(&edit);
        controller.SetNavigationArea(&navigation);
        controller.SetCustomControlFactory(&factory);
        edit.controller = &controller;
    }
    void TearDown() override
    {
        controller.Reset();
        if (IsWindow(control))
            DestroyWindow(control);
        Pump();
    }
    void Parse(const wchar_t* xml)
    {
        CLayoutDescriptionParser parser;
        parser.Initialize(splitter, &controller, &navigation, tree, nullptr);
        parser.Parse(_bstr_t(xml));
    }
    // A description with the views in its application area.
    void LoadViews(const std::wstring& views)
    {
        controller.LoadLayout(_bstr_t(
            (L"<UILayoutDescription><ApplicationArea>" + views + L"</ApplicationArea></UILayoutDescription>").c_str()));
    }
    template <class View> View* ViewOf(long viewId) { return dynamic_cast<View*>(controller.GetView(viewId)); }
    int SelectedViewId()
    {
        TreeItemInfo* info = navigation.GetItemData(navigation.Selected());
        return info ? info->viewId : -1;
    }

    CallLog log;
    FakeControlFactory factory{log};
    HWND control = nullptr;
    HWND tree = nullptr;
    HWND right = nullptr;
    CFdtSplitterWindow splitter;
    CDialogMessageHook key;
    FakeEditModel edit{log};
    CUIController controller;
    TreeNavigation navigation{nullptr};
};

} // namespace shelltest
