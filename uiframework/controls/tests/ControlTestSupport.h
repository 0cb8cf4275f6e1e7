// What the control tests share: a view window that reflects its children's notifications, a view
// that records tooltips and state changes, the real controller over the shell tests' fake edit
// model (which can refuse a value with a text), state icons of one colour per id, and ControlData
// snippets as nodes.
#pragma once

#include "platform/controls/ButtonControl.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/AtlWindow.h"
#include "platform/ui/Images.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"
#include "uiframework/shell/tests/IconFiles.h"
#include "uiframework/shell/tests/ShellFakes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Rectangles compare and print in the tests' messages.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace controltest {

// The window of a view: the face colour, and its children's notifications reflected to them.
class ViewWindow : public ATL::CWindowImpl<ViewWindow> {
public:
    DECLARE_WND_CLASS_EX(L"ControlsTest.View", 0, COLOR_BTNFACE)
    BEGIN_MSG_MAP(ViewWindow)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    ~ViewWindow() override
    {
        if (m_hWnd && ::IsWindow(m_hWnd))
            DestroyWindow();
    }
};

class RecordingView : public IApplicationView {
public:
    explicit RecordingView(HWND window) : m_window(window) {}
    int GetViewId() override { return 7; }
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return true; }
    void Activate() override {}
    void Deactivate() override {}
    void UpdateControlData(const _bstr_t&) override {}
    void SetController(IUIController*) override {}
    bool GetScrollOffset(POINT& offset) override
    {
        offset = POINT{0, 0};
        return true;
    }
    void SetScrollOffset(POINT) override {}
    void AddToolTip(HWND control, const _bstr_t& text) override
    {
        tooltips[control] = text.utf8();
        ++tooltipAdds;
    }
    void RemoveToolTip(HWND control) override { tooltips.erase(control); }
    void UpdateViewState(int controlId) override { stateChanges.push_back(controlId); }
    int GetViewState() override { return 0; }
    void UpdateUI(int, const _bstr_t&) override {}
    _bstr_t GetControlList() override { return L""; }
    void RefreshEnableStates() override {}
    void Close() override {}
    void Relayout() override {}
    ViewSummarizedInfo GetSummarizedInfo() override { return ViewSummarizedInfo(); }
    SIZE GetPreferredSize() override { return SIZE{0, 0}; }
    bool IsLayoutView() override { return true; }

    std::string TooltipOf(HWND window) const
    {
        const auto found = tooltips.find(window);
        return found == tooltips.end() ? std::string() : found->second;
    }

    std::map<HWND, std::string> tooltips;
    int tooltipAdds = 0;
    std::vector<int> stateChanges;

private:
    HWND m_window;
};

// A parsed snippet and its document element.
struct Snippet {
    CComPtr<IXMLDOMDocument2> document;
    CComPtr<IXMLDOMNode> node;
};

inline Snippet Parse(const std::wstring& xml)
{
    Snippet snippet;
    snippet.document = LoadXmlDocument(_bstr_t(xml));
    EXPECT_TRUE(snippet.document) << _bstr_t(xml).utf8();
    if (snippet.document) {
        CComPtr<IXMLDOMElement> root;
        snippet.document->get_documentElement(&root);
        snippet.node = static_cast<IXMLDOMNode*>(root.p);
    }
    return snippet;
}

// A folder of this test process's own under the temporary folder: test processes that run at the
// same time never read each other's half-written files.
inline std::filesystem::path ProcessFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The icon ids the controls show, each an icon of its own colour in the table.
inline const std::map<int, std::uint32_t>& StateIconColours()
{
    static const std::map<int, std::uint32_t> colours = {
        {6, 0x0000C0}, {16, 0x00C000}, {23, 0xC0C000}, {29, 0xC00000}, {30, 0xFF8000}, {31, 0x8000FF}, {34, 0x808080},
    };
    return colours;
}

// Each id that the icon table does not hold yet gets a 16 x 16 icon of its colour, written into a
// process folder of the name and loaded from there; the folder is removed again.
inline ::testing::AssertionResult AddColouredIcons(const std::string& folderName,
                                                   const std::map<int, std::uint32_t>& colours)
{
    const std::filesystem::path folder = ProcessFolder(folderName);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (const auto& [id, rgb] : colours) {
        if (GetIconById(id))
            continue;
        const std::string path = (folder / ("icon" + std::to_string(id) + ".ico")).string();
        if (!shelltest::WriteIcon(path, 16, rgb)) {
            result = ::testing::AssertionFailure() << "cannot write " << path;
            break;
        }
        HICON icon =
            static_cast<HICON>(LoadImageW(nullptr, _bstr_t(path.c_str()).c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        if (!icon) {
            result = ::testing::AssertionFailure() << "cannot load " << path;
            break;
        }
        if (AddIconToTable(icon, id) == 0)
            DestroyIcon(icon);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

class ControlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AcquireIconTable();
        ASSERT_TRUE(AddColouredIcons("zelk-control-icons", StateIconColours()));
        RECT place{0, 0, 640, 480};
        ASSERT_TRUE(window.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
        view = std::make_unique<RecordingView>(window.m_hWnd);
        controller.SetEditModel(&edit);
        controller.SetTextResource(&texts);
        edit.controller = &controller;
    }
    void TearDown() override
    {
        window.DestroyWindow();
        ReleaseIconTable();
    }

    int Events(int kind) const { return static_cast<int>(std::count(edit.events.begin(), edit.events.end(), kind)); }

    shelltest::CallLog log;
    shelltest::FakeEditModel edit{log};
    CTextProvider texts;
    CUIController controller;
    ViewWindow window;
    std::unique_ptr<RecordingView> view;
};

// Runs the thread's queue until it is empty.
inline int Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && ++count < 100000) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return count;
}

// A plain push button that can take the focus.
inline HWND CreatePlainButton(HWND parent, int x, int y)
{
    return CreateWindowExW(0, L"Button", L"other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, 60, 24, parent, nullptr,
                           nullptr, nullptr);
}

// The window's rectangle in the view's client coordinates.
inline RECT PlacedIn(HWND view, HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    POINT a{r.left, r.top};
    POINT b{r.right, r.bottom};
    ::ScreenToClient(view, &a);
    ::ScreenToClient(view, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

} // namespace controltest
