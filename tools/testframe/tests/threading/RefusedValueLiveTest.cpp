// The main job with --show online on an X server: an upper range value outside the limits that the
// DTM gives it, typed into its box through X and handed over with Return, is marked beside the box
// with the invalid-value icon of the frame's library, whose tooltip (shown when the pointer rests on
// it) is the DTM's text with those limits; the DTM and the device keep the value they had.
#include "platform/controls/StaticControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/Render.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/LiveControlWindow.h"
#include "tools/testframe/tests/FrameIcons.h"
#include "tools/testframe/tests/threading/ShowJobLiveTest.h"

#include <X11/extensions/XTest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

using namespace testframe;
using namespace showlive;

namespace {

constexpr LONG kUpperRangeValue = 536;
constexpr int kInvalidIcon = 30;

// The state icon of a labelled control: the icon window on the box's left in the same parent.
HWND StateIconOf(HWND box)
{
    RECT boxRect{};
    GetWindowRect(box, &boxRect);
    HWND found = nullptr;
    LONG nearest = 0;
    for (HWND child = GetWindow(GetParent(box), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        RECT r{};
        GetWindowRect(child, &r);
        if (wcscasecmp(name, L"Static") != 0 || (GetWindowLongPtrW(child, GWL_STYLE) & 0x1F) != SS_ICON ||
            r.right > boxRect.left || r.bottom <= boxRect.top || r.top >= boxRect.bottom)
            continue;
        if (!found || r.right > nearest) {
            found = child;
            nearest = r.right;
        }
    }
    return found;
}

// The tooltip control that holds a tool for the window, among the top-level windows.
HWND ToolTipOf(HWND window)
{
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(top, name, 64);
        if (wcscasecmp(name, TOOLTIPS_CLASSW) != 0)
            continue;
        TOOLINFOW tool;
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = GetParent(window);
        tool.uId = reinterpret_cast<UINT_PTR>(window);
        if (SendMessageW(top, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
            return top;
    }
    return nullptr;
}

// The text of the window's tool in the tooltip control; "(none)" without one.
std::wstring ToolText(HWND tip, HWND window)
{
    TOOLINFOW tool;
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent(window);
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    wchar_t text[512] = {};
    tool.lpszText = text;
    if (!tip || !SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
        return L"(none)";
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
    return text;
}

// The upper range value the simulated transmitter holds (command 15, bytes 3 to 6).
float DeviceUpperRange(simhart::CSimulatedHartDevice& device)
{
    const simhart::SimReply reply = device.Exchange(15, {});
    if (!reply.answered || reply.data.size() < 7)
        return -1.0f;
    const std::uint32_t bits = (static_cast<std::uint32_t>(reply.data[3]) << 24) |
                               (static_cast<std::uint32_t>(reply.data[4]) << 16) |
                               (static_cast<std::uint32_t>(reply.data[5]) << 8) | reply.data[6];
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class RefusedValueLiveTest : public ShowJobTest {};

} // namespace

TEST_F(RefusedValueLiveTest, AnUpperRangeValueOutsideTheDtmsLimitsShowsTheInvalidIconWithTheDtmsTextAndNothingIsWritten)
{
    StartJob(CLiveControlWindow::ParseFunction("online"));
    ASSERT_TRUE(WaitForShown()) << Output(m_err);
    HWND window = FrameWindow();
    ASSERT_NE(window, nullptr);
    HWND tree = nullptr;
    OnFrame([&] {
        tree = FindClass(window, L"ZelkNavigationArea");
        return S_OK;
    });
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(WaitUntilTreeSettles(tree));

    // The basic setup below the root shows the upper range value in its box.
    POINT entry{};
    ASSERT_TRUE(EntryPoint(tree, 1, entry));
    ClickAt(entry.x, entry.y);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        OnFrame([&] {
            box = FindBoxShowing(window, L"5.000");
            return S_OK;
        });
        return box != nullptr;
    })) << "no box shows the upper range value";
    HWND icon = nullptr;
    OnFrame([&] {
        icon = StateIconOf(box);
        return S_OK;
    });
    ASSERT_NE(icon, nullptr) << "the box has no state icon";
    const float deviceBefore = DeviceUpperRange(m_frame->Device());
    EXPECT_FLOAT_EQ(deviceBefore, 5.0f);

    EXPECT_TRUE(ClickIntoBox(box)) << "the click puts the focus into the box";
    // What the view reads when it shows comes first: the box takes keys once the device is quiet.
    EXPECT_TRUE(WaitUntilDeviceQuiet());
    Keys({XK_End});
    Keys(std::vector<KeySym>(12, XK_BackSpace));
    Keys({XK_9, XK_9, XK_9, XK_9, XK_9});
    EXPECT_TRUE(WaitUntil([&] { return BoxText(box) == L"99999"; })) << _bstr_t(BoxText(box).c_str()).utf8();
    const std::size_t requestsBefore = m_frame->Device().Requests().size();
    Keys({XK_Return});

    // The icon beside the box becomes the library's invalid-value icon.
    HICON expected = frameicons::LoadFrameIcon(kInvalidIcon);
    ASSERT_NE(expected, nullptr);
    int shownId = 0;
    EXPECT_TRUE(WaitUntil([&] {
        bool shown = false;
        OnFrame([&] {
            const auto current = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
            shown = frameicons::SameIcon(current, expected);
            shownId = frameicons::FrameIconId(current);
            return S_OK;
        });
        return shown;
    })) << "the state icon shows icon "
        << shownId;
    // And the window shows it there: in the picture and on the X server.
    Window xwindow = 0;
    RECT inPicture{};
    platform::RenderedImage headless;
    OnFrame([&] {
        platform::ui::LiveDisplay::Sync();
        xwindow = static_cast<Window>(platform::ui::LiveDisplay::XWindowOf(window));
        RECT r{}, outer{};
        GetWindowRect(icon, &r);
        GetWindowRect(window, &outer);
        inPicture = RECT{r.left - outer.left, r.top - outer.top, r.right - outer.left, r.bottom - outer.top};
        headless = platform::RenderWindow(window);
        return S_OK;
    });
    EXPECT_TRUE(frameicons::PictureShowsIcon(headless, inPicture, expected));
    platform::RenderedImage live;
    EXPECT_TRUE(WaitUntil([&] {
        XSync(probe, False);
        live = livetest::Screenshot(probe, xwindow, headless.Width(), headless.Height());
        return !live.Empty() && frameicons::PictureShowsIcon(live, inPicture, expected);
    })) << "the X window does not show the icon";
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
        live.WritePng(std::string(folder) + "/refused-value-live.png");

    // Its tooltip is the DTM's text for a number outside the limits, with the limits the DTM gives
    // the value, and shows when the pointer rests on the icon.
    std::wstring refusal;
    ASSERT_EQ(m_frame->CallDtm<IDTMBaseServices>([&](IDTMBaseServices* services) {
        BSTR text = nullptr;
        _bstr_t key(L"UI_TEXT_20");
        const HRESULT hr = services->GetLanguageText(key.GetBSTR(), &text);
        refusal = text ? text : L"";
        SysFreeString(text);
        return hr;
    }),
              S_OK);
    const std::wstring data = OnlineControlData(kUpperRangeValue);
    for (const wchar_t* limit : {L"min", L"max"}) {
        const std::wstring attribute = std::wstring(L" ") + limit + L"=\"";
        const std::size_t at = data.find(attribute);
        ASSERT_NE(at, std::wstring::npos) << _bstr_t(data.c_str()).utf8();
        wchar_t number[32] = {};
        std::swprintf(number, 32, L"%g", std::wcstod(data.c_str() + at + attribute.size(), nullptr));
        const std::wstring placeholder = std::wstring(L"{") + limit + L"}";
        ASSERT_NE(refusal.find(placeholder), std::wstring::npos) << _bstr_t(refusal.c_str()).utf8();
        refusal.replace(refusal.find(placeholder), placeholder.size(), number);
    }
    HWND tip = nullptr;
    std::wstring text;
    OnFrame([&] {
        tip = ToolTipOf(icon);
        text = ToolText(tip, icon);
        return S_OK;
    });
    EXPECT_EQ(text, refusal) << _bstr_t(text.c_str()).utf8() << " / " << _bstr_t(refusal.c_str()).utf8();
    POINT iconMiddle{};
    OnFrame([&] {
        iconMiddle = POINT{8, 8};
        return ClientToScreen(icon, &iconMiddle) ? S_OK : E_FAIL;
    });
    XTestFakeMotionEvent(probe, -1, iconMiddle.x - 2, iconMiddle.y - 2, CurrentTime);
    XTestFakeMotionEvent(probe, -1, iconMiddle.x, iconMiddle.y, CurrentTime);
    XFlush(probe);
    std::wstring shownText;
    EXPECT_TRUE(WaitUntil([&] {
        OnFrame([&] {
            TOOLINFOW current;
            current.cbSize = TTTOOLINFOW_V2_SIZE;
            wchar_t buffer[512] = {};
            current.lpszText = buffer;
            if (tip && IsWindowVisible(tip) &&
                SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)) &&
                current.uId == reinterpret_cast<UINT_PTR>(icon))
                shownText = ToolText(tip, icon);
            return S_OK;
        });
        return !shownText.empty();
    })) << "no tooltip shows while the pointer rests on the icon";
    EXPECT_EQ(shownText, refusal);

    // The box keeps the refused text for correction; the DTM and the device keep 5.
    EXPECT_EQ(BoxText(box), L"99999");
    EXPECT_NE(OnlineControlData(kUpperRangeValue).find(L"value=\"5.000\""), std::wstring::npos)
        << _bstr_t(OnlineControlData(kUpperRangeValue).c_str()).utf8();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<simhart::SimRequest> requests = m_frame->Device().Requests();
    for (std::size_t i = requestsBefore; i < requests.size(); ++i)
        EXPECT_NE(requests[i].command, 35) << "a range write reached the device";
    EXPECT_FLOAT_EQ(DeviceUpperRange(m_frame->Device()), 5.0f);

    EndJob();
    EXPECT_EQ(m_status, 0) << Output(m_out) << Output(m_err);
    std::fclose(m_out);
    std::fclose(m_err);
    DestroyIcon(expected);
}
