// The views' test library through the test frame: the online and the observe control start on the
// real DTM with the views' factory and go online with the simulated transmitter.
#include "uiviews/tests/ViewsOverFrame.h"
#include "tools/testframe/ControlSettling.h"

#include "platform/controls/StaticControl.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/WindowManager.h"

#include <functional>
#include <string>
#include <vector>

namespace viewstest {
namespace {

class ViewsOverFrameTest : public ViewsOverFrame {
protected:
    void Starts(const wchar_t* progId, const wchar_t* variant)
    {
        Open(progId);
        EXPECT_EQ(State(L"variant"), variant);
        EXPECT_EQ(State(L"userLevel"), L"maintenance");
        EXPECT_EQ(State(L"exportRunning"), L"false");
        EXPECT_EQ(State(L"privateDialogs"), L"false");
    }
    void Close()
    {
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CloseUIControl(m_control, &released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
        m_control.clear();
    }
};

TEST_F(ViewsOverFrameTest, TheOnlineControlStartsAndGoesOnline)
{
    Starts(kViewsOnlineProgId, L"online");
    EXPECT_TRUE(GoOnline());
    Close();
}

// The DTM offers the observe control while it is connected; the online control takes it online.
TEST_F(ViewsOverFrameTest, TheObserveControlStartsOnAConnectedDtm)
{
    ASSERT_TRUE(Connect());
    Starts(kViewsObserveProgId, L"observe");
    EXPECT_EQ(State(L"online"), L"false");
    Close();
}

// A view's title that spans both columns: the divider between the columns starts below it, and
// the title's line reaches over both columns.
TEST_F(ViewsOverFrameTest, TheDividerOfApplicationPressureStartsBelowItsTitle)
{
    constexpr LONG kApplicationPressure = 1005004;
    Open(kViewsOnlineProgId);
    ASSERT_TRUE(GoOnline());
    // The entry chosen in the navigation tree, as the user does.
    OnFrameThread([&] {
        HWND tree = testframe::NavigationTree(m_frame.UIControlWindow(m_control));
        ASSERT_TRUE(tree);
        std::vector<HTREEITEM> items;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM parent) {
            auto item = reinterpret_cast<HTREEITEM>(
                SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
            for (; item; item = reinterpret_cast<HTREEITEM>(
                             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
                items.push_back(item);
                SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
                walk(item);
            }
        };
        walk(nullptr);
        for (HTREEITEM item : items) {
            wchar_t text[64] = {};
            TVITEMW read{};
            read.mask = TVIF_HANDLE | TVIF_TEXT;
            read.hItem = item;
            read.pszText = text;
            read.cchTextMax = 64;
            if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) &&
                std::wstring(text) == L"Application pressure")
                SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        }
    });
    HWND view = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (view = ViewWindow(kApplicationPressure)) != nullptr; }));
    OnFrameThread([&] {
        HWND title = nullptr;
        std::vector<HWND> dividers;
        for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[64] = {};
            GetWindowTextW(child, text, 64);
            if (std::wstring(text) == L"Application pressure")
                title = child;
            if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ETCHEDVERT)
                dividers.push_back(child);
        }
        ASSERT_TRUE(title);
        ASSERT_EQ(dividers.size(), 1u);
        RECT caption{};
        RECT divider{};
        GetWindowRect(title, &caption);
        GetWindowRect(dividers[0], &divider);
        EXPECT_LT(caption.left, divider.left);
        EXPECT_GE(divider.top, caption.bottom) << "the line does not run through the title";
        EXPECT_GT(caption.right, divider.right) << "the title spans both columns";
    });
}

} // namespace
} // namespace viewstest
