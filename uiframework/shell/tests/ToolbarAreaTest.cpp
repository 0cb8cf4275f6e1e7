// The toolbar area inside the shell: buttons of each kind, clicks with their check state, labels
// in the string pool and the tooltips the shell answers for the toolbar's own tooltip.
#include "uiframework/shell/ToolbarArea.h"

#include "platform/ui/Input.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/IconFiles.h"
#include "uiframework/shell/tests/ShellFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace shelltest;
namespace ui = platform::ui;

// The function call handed to Init: a root element in its namespace with nothing inside.
const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"/>";

// Runs a real shell control with its real toolbar on top of a fake model and a fake DTM. The tests
// thus click and ask for tooltips through window messages, the way a user's input arrives.
class ToolbarAreaTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test runs that go on at the same time out of each
        // other's folder, which TearDown removes as a whole.
        folder = std::filesystem::temp_directory_path() / ("zelk-toolbar-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteIcon((folder / "button.ico").string(), 16, 0x2060C0));
        // LoadImageW reads the icon just written to disk. The path comes from the host's file
        // system and has to be converted to the Windows form first.
        icon =
            static_cast<HICON>(LoadImageW(nullptr, platform::FromSystemPath((folder / "button.ico").string()).c_str(),
                                          IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        ASSERT_NE(icon, nullptr);
        control = new ShellTestControl;
        // The pointer is a plain one, so this reference keeps the control alive for the whole
        // test; the Release in TearDown is its counterpart.
        control->AddRef();
        control->SetEditModel(&edit);
        ASSERT_NE(control->CreateAndInitialise(600, 300), nullptr);
        services = new FakeDtmServices;
        dtm = new FakeDtm(services);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(control->Init(_bstr_t(L"i").GetBSTR(), _bstr_t(kCall).GetBSTR(), dtm, &result), S_OK);
        edit.controller = &control->Controller();
        Pump();
    }
    void TearDown() override
    {
        // The window goes first, while the control object still exists to handle its last
        // messages, and Pump works off what is queued. Only then are the reference and the icon
        // used by the buttons given up.
        control->DestroyWindow();
        Pump();
        control->Release();
        DestroyIcon(icon);
        std::filesystem::remove_all(folder);
    }
    CToolbarArea& Toolbar() { return control->ToolbarArea(); }
    // The tooltip text that the shell answers for the button, as the toolbar's tooltip asks it.
    std::wstring ToolTip(long id, HWND from = nullptr)
    {
        NMTTDISPINFOW info;
        // The shell looks at the sender, so by default the toolbar's own tooltip window is named;
        // a test can pass another window to see the request left alone.
        info.hdr.hwndFrom = from ? from : reinterpret_cast<HWND>(Toolbar().SendMessage(TB_GETTOOLTIPS, 0, 0));
        info.hdr.idFrom = static_cast<UINT_PTR>(id);
        info.hdr.code = TTN_GETDISPINFOW;
        const LRESULT answered = control->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        if (!answered)
            return L"<none>";
        return info.lpszText ? info.lpszText : L"";
    }
    void ClickButton(long id)
    {
        // TB_GETITEMRECT takes a position, not a command id, so the id is converted first. The
        // position changes when buttons before it are deleted, hence the new lookup at each click.
        const LRESULT index = Toolbar().SendMessage(TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
        RECT r{};
        ASSERT_TRUE(Toolbar().SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        ui::Click(Toolbar(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Pump();
    }
    std::vector<long> SecondIds() const { return secondIds; }

    CallLog log;
    FakeEditModel edit{log};
    ShellTestControl* control = nullptr;
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
    HICON icon = nullptr;
    std::filesystem::path folder;
    // Action id and second id of each click packed into one number, 7 and 1 as 71, which works
    // while the second id has a single digit.
    std::vector<long> secondIds;
};

TEST_F(ToolbarAreaTest, ClicksFireTheActionWithTheCheckState)
{
    edit.onEvent = [&](CUIEventBase* event) {
        // The kind is checked before the static_cast, which would not notice an event of another
        // class.
        if (event->GetKind() == kActionEventKind) {
            auto* action = static_cast<CActionEvent*>(event);
            secondIds.push_back(action->GetActionId() * 10 + action->GetSecondId());
        }
        return true;
    };
    // The button starts pressed, so the first click releases it and gives second id 1, the second
    // click presses it and gives 0. The push button sends 2.
    Toolbar().AddButton(7, icon, 0, L"Show navigation"); // checked at first
    Toolbar().AddButton(8, icon, 2, L"Print");
    Toolbar().AddButton(9, icon, 3, L"Factory access"); // disabled
    EXPECT_NE(Toolbar().SendMessage(TB_ISBUTTONCHECKED, 7, 0), 0);
    ClickButton(7);
    ClickButton(7);
    ClickButton(8);
    ClickButton(9);
    EXPECT_EQ(secondIds, (std::vector<long>{71, 70, 82})) << "released, pressed again, a push button; none disabled";
}

TEST_F(ToolbarAreaTest, TooltipsShowTheLabelsOrTheDisabledText)
{
    const std::wstring longLabel(300, L'x');
    Toolbar().AddButton(1, icon, 2, L"Upload");
    Toolbar().AddButton(2, icon, 2, L""); // an empty label keeps its place in the pool
    Toolbar().AddSeparator();
    Toolbar().AddButton(3, icon, 2, longLabel.c_str());
    Toolbar().AddButton(4, icon, 2, L"Download");
    Toolbar().AddButton(5, icon, 3, L"Disabled");
    EXPECT_EQ(ToolTip(1), L"Upload");
    EXPECT_EQ(ToolTip(2), L"");
    // 300 characters are cut to 255, and the three dots come on top, 258 in all.
    EXPECT_EQ(ToolTip(3), std::wstring(255, L'x') + L"...");
    EXPECT_EQ(ToolTip(4), L"Download") << "the labels after an empty one keep theirs";
    EXPECT_EQ(ToolTip(5), L"This button is currently disabled!");
    EXPECT_EQ(ToolTip(99), L"This button is currently disabled!") << "an unknown id";
    // Set after the same tooltip was already asked for: the text has to be fetched at each
    // request, not stored.
    services->texts[L"UI_TEXT_27"] = L"Gesperrt";
    EXPECT_EQ(ToolTip(5), L"Gesperrt") << "the DTM's text";
    Toolbar().EnableButton(5, true);
    // The label was kept while the button was disabled and returns as soon as it is enabled.
    EXPECT_EQ(ToolTip(5), L"Disabled");
    EXPECT_EQ(ToolTip(1, Toolbar().m_hWnd), L"<none>") << "only the toolbar's own tooltip is answered";
}

TEST_F(ToolbarAreaTest, DeletingAnUnknownIdDeletesNothing)
{
    Toolbar().AddButton(1, icon, 2, L"A");
    Toolbar().AddButton(2, icon, 2, L"B");
    // The count must stay at 2: an id that matches no button may not end up removing one of the
    // others.
    Toolbar().DeleteButton(42);
    EXPECT_EQ(Toolbar().SendMessage(TB_BUTTONCOUNT, 0, 0), 2);
    Toolbar().DeleteButton(1);
    EXPECT_EQ(Toolbar().SendMessage(TB_BUTTONCOUNT, 0, 0), 1);
    // Deleting the first button moves the second one forward, but its label must still be found by
    // its id.
    EXPECT_EQ(ToolTip(2), L"B");
    Toolbar().AddButton(3, nullptr, 2, L"No picture");
    Toolbar().AddButtonFromFile(4, L"/nowhere/missing.bmp", 2, L"Missing");
    EXPECT_EQ(Toolbar().SendMessage(TB_BUTTONCOUNT, 0, 0), 1) << "a button without a picture is not added";
}

} // namespace
