// The five DTM functions of the controls opened as a frame opens them: the ProgID from the DTM, the
// control made by it in a window of the frame and initialised with the function call; the DTM's
// function list marks a function disabled while its control is registered; the online and the observe
// control open at once each get the PV chart samples addressed to their own ProgID.
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/components/PlotX.h"
#include "platform/components/WebBrowser.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Render.h"
#include "platform/ui/RenderedImage.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "tools/testframe/ControlSettling.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace libtest;
using namespace testframe;

namespace {

std::wstring Functions(CTestFrame& frame)
{
    std::wstring text;
    EXPECT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) {
        BSTR answer = nullptr;
        const HRESULT hr = dtm->GetFunctions(
            _bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='engineering'/>"), &answer);
        text = answer ? answer : L"";
        SysFreeString(answer);
        return hr;
    }),
              S_OK);
    return text;
}

// The enabled mark of the function in the DTM's function list; empty when it is not listed.
std::wstring Enabled(CTestFrame& frame, int functionId)
{
    const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(Functions(frame).c_str()));
    if (!document)
        return L"";
    const std::wstring path = L"//*[@functionId='" + std::to_wstring(functionId) + L"']/Status/@enabled";
    return GetNodeValueByXPath(document, _bstr_t(path.c_str()), L"").wstr();
}

// Waits (real time, at most 15 s) until the mark is the given one.
bool WaitForEnabled(CTestFrame& frame, int functionId, const std::wstring& mark)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (Enabled(frame, functionId) != mark) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        frame.Thread().Run([] {
            Pump();
            return S_OK;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct Function {
    int id;
    const wchar_t* library;
    const wchar_t* progId;
    const wchar_t* enabledBeforeCommunication;
};
constexpr Function kFunctions[] = {
    {3, L"Online", kOnlineUICtrlProgId, L"1"},          {10, L"About", kAboutUICtrlProgId, L"1"},
    {11, L"Observe", kObserveUICtrlProgId, L"0"},       {12, L"Diagnosis", kDiagnosisUICtrlProgId, L"0"},
    {13, L"Simulation", kSimulationUICtrlProgId, L"0"},
};

// The window's rectangle in the client coordinates of root.
RECT RectIn(HWND root, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A pixel of a letter: black or grey, not the white around it.
bool IsLetter(COLORREF c)
{
    return GetRValue(c) < 170 && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

// How many pixels of the picture inside the rectangle pass the test.
template <class Test> int CountPixels(const platform::RenderedImage& picture, const RECT& r, Test test)
{
    int count = 0;
    for (int y = std::max<int>(r.top, 0); y < r.bottom && y < picture.Height(); ++y)
        for (int x = std::max<int>(r.left, 0); x < r.right && x < picture.Width(); ++x)
            count += test(picture.Pixel(x, y)) ? 1 : 0;
    return count;
}

// On the frame thread: the shown plot of the control's PV chart; none while no chart is shown.
CComPtr<IiPlotX> ShownPlot(HWND root, HWND* host = nullptr)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        CComPtr<IUnknown> component;
        CComPtr<IiPlotX> plot;
        if (std::wstring(name) == CAXWINLIC_CLASS && SUCCEEDED(AtlAxGetControl(child, &component)) && component &&
            SUCCEEDED(component->QueryInterface(IID_IiPlotX, reinterpret_cast<void**>(&plot))) && plot) {
            if (host)
                *host = child;
            return plot;
        }
        if (CComPtr<IiPlotX> found = ShownPlot(child, host))
            return found;
    }
    return nullptr;
}

// On the frame thread: the samples of the channel in the plot; -1 without that channel.
LONG Samples(IiPlotX* plot, const wchar_t* channelName)
{
    CComPtr<IiPlotChannelX> channel;
    LONG count = -1;
    if (plot && SUCCEEDED(plot->get_ChannelByName(_bstr_t(channelName).GetBSTR(), &channel)) && channel)
        channel->get_Count(&count);
    return count;
}

// On the frame thread: selects the navigation entry that opens the view, as a click in the tree
// does; whether the tree took it.
bool SelectView(HWND control, long viewId)
{
    HWND tree = NavigationTree(control);
    std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM parent) -> HTREEITEM {
        auto item = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
        for (; item; item = reinterpret_cast<HTREEITEM>(
                         SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            TVITEMW read{};
            read.mask = TVIF_HANDLE | TVIF_PARAM;
            read.hItem = item;
            SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
            if (const auto* entry = reinterpret_cast<const TreeItemInfo*>(read.lParam);
                entry && entry->viewId == viewId)
                return item;
            SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            if (HTREEITEM found = find(item))
                return found;
        }
        return nullptr;
    };
    HTREEITEM item = tree ? find(nullptr) : nullptr;
    if (!item)
        return false;
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    Pump();
    return SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) == reinterpret_cast<LRESULT>(item);
}

// Waits (real time) until ready answers true; its last answer.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ready();
}

InstallOptions AllLibraries()
{
    return WithLibraries({L"About", L"Online", L"Observe", L"Simulation", L"Diagnosis"});
}

class FunctionsOverFrameTest : public ::testing::Test {
protected:
    explicit FunctionsOverFrameTest(const InstallOptions& options = AllLibraries()) : m_dtm(options) {}
    void SetUp() override { ASSERT_TRUE(m_dtm.Ready()); }
    CTestFrame& Frame() { return m_dtm.Frame(); }

    DtmOnFrame m_dtm;
};

// With the components that the built-in views host, so that the charts have their plots.
class ChartsOverFrameTest : public FunctionsOverFrameTest {
protected:
    ChartsOverFrameTest() : FunctionsOverFrameTest(WithComponents(AllLibraries())) {}
};

} // namespace

TEST_F(FunctionsOverFrameTest, EachFunctionOpensItsControlWhichRegistersAtTheDtmAndUnregistersOnRelease)
{
    for (const Function& f : kFunctions)
        EXPECT_EQ(Enabled(Frame(), f.id), f.enabledBeforeCommunication) << f.id;
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Frame().SetCommunication(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    for (const Function& f : kFunctions)
        EXPECT_EQ(Enabled(Frame(), f.id), L"1") << f.id;

    for (const Function& f : kFunctions) {
        SCOPED_TRACE(f.id);
        const std::wstring call = FunctionCall(f.id);
        EXPECT_EQ(Frame().ControlProgId(call), f.progId);
        std::wstring id;
        ASSERT_EQ(Frame().OpenUIControl(Frame().ControlProgId(call), call, &id, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_TRUE(WaitForEnabled(Frame(), f.id, L"0")) << "registered: not offered again";
        Frame().Thread().Run([&] {
            Pump();
            HWND control = Frame().UIControlWindow(id);
            HWND tree = FindDescendantOfClass(control, L"ZelkNavigationArea");
            const bool treeShown = tree && IsWindowVisible(tree);
            // The online control shows its tree with the DTM's entries; the simulation and about
            // controls hide theirs.
            if (f.id == 3) {
                EXPECT_TRUE(treeShown);
                EXPECT_GT(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
            }
            if (f.id == 13 || f.id == 10) {
                EXPECT_FALSE(treeShown);
            }
            return S_OK;
        });
        // The pictures, probed where the layout puts what each control shows, once the control has
        // settled: while the identity check runs its tree is disabled and drawn on the face colour.
        EXPECT_EQ(WaitUntilSettled(Frame(), id, kSettleAfterOpening), Settling::Settled);
        Frame().Thread().Run([&] {
            Pump();
            HWND frame = Frame().UIControlFrameWindow(id);
            HWND control = Frame().UIControlWindow(id);
            const platform::RenderedImage picture = platform::RenderWindow(frame);
            HWND tree = FindDescendantOfClass(control, L"ZelkNavigationArea");
            HWND splitter = tree ? GetParent(tree) : nullptr;
            if (f.id == 3) {
                // The tree's entries: letters on the white of the navigation area.
                const RECT area = RectIn(frame, tree);
                EXPECT_GT(CountPixels(picture, area, [](COLORREF c) { return IsLetter(c); }), 300);
                EXPECT_EQ(picture.Pixel(area.right - 10, area.bottom - 10), RGB(255, 255, 255));
            }
            if (f.id == 13 && splitter) {
                // No navigation area: the pane's left edge shows the view area, not the tree's white.
                const RECT pane = RectIn(frame, splitter);
                const int middle = (pane.top + pane.bottom) / 2;
                EXPECT_NE(picture.Pixel(pane.left + 10, middle), RGB(255, 255, 255));
                EXPECT_EQ(picture.Pixel(pane.left + 10, middle), picture.Pixel((pane.left + pane.right) / 2, middle));
            }
            if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
                picture.WritePng(std::string(folder) + "/function-" + std::to_string(f.id) + ".png");
            return S_OK;
        });
        // PrepareToRelease alone unregisters the control at the DTM; the control is still open.
        VARIANT_BOOL prepared = VARIANT_FALSE;
        EXPECT_EQ(Frame().CallUIControl<IDtmActiveXControl>(
                      id, [&](IDtmActiveXControl* control) { return control->PrepareToRelease(&prepared); }),
                  S_OK);
        EXPECT_EQ(prepared, VARIANT_TRUE);
        EXPECT_TRUE(WaitForEnabled(Frame(), f.id, L"1")) << "unregistered by PrepareToRelease";
        Frame().Thread().Run([&] {
            EXPECT_TRUE(IsWindow(Frame().UIControlWindow(id)));
            return S_OK;
        });
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(Frame().CloseUIControl(id, &released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
        EXPECT_EQ(Enabled(Frame(), f.id), L"1");
    }
}

TEST_F(FunctionsOverFrameTest, AComponentHostedInAWindowOfALibraryKeepsTheLibraryLoaded)
{
    const std::filesystem::path file = ControlLibraryFile(L"Observe");
    Frame().Thread().Run([&] {
        HMODULE module = LoadLibraryW(platform::FromSystemPath(file.string()).c_str());
        EXPECT_TRUE(module);
        auto canUnload =
            module ? reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow")) : nullptr;
        EXPECT_TRUE(canUnload);
        if (!canUnload)
            return E_FAIL;
        EXPECT_EQ(canUnload(), S_OK);
        AtlAxWinInit();
        // A window of the library (made with its module handle) and a host inside it.
        HWND window =
            CreateWindowExW(0, CAXWIN_CLASS, nullptr, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, module, nullptr);
        HWND host = CreateWindowExW(0, CAXWINLIC_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, window, nullptr,
                                    nullptr, nullptr);
        EXPECT_TRUE(window && host);
        EXPECT_EQ(AtlAxCreateControl(kWebBrowserProgId, host, nullptr, nullptr), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE) << "a component hosted in the library's window";
        DestroyWindow(host);
        EXPECT_EQ(canUnload(), S_OK) << "its host is gone";
        // A host that the library made itself holds it too; a host of the frame's does not.
        EXPECT_EQ(AtlAxCreateControl(kWebBrowserProgId, window, nullptr, nullptr), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE);
        HWND frameHost =
            CreateWindowExW(0, CAXWIN_CLASS, nullptr, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(AtlAxCreateControl(kWebBrowserProgId, frameHost, nullptr, nullptr), S_OK);
        DestroyWindow(window);
        EXPECT_EQ(canUnload(), S_OK) << "the frame's host holds nothing of the library";
        DestroyWindow(frameHost);
        FreeLibrary(module);
        return S_OK;
    });
}

TEST_F(FunctionsOverFrameTest, OnlineAndObserveOpenAtOnceAreBothRegisteredWithClassesOfTheirOwnAndEachLeavesAlone)
{
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Frame().SetCommunication(&result), S_OK);
    std::wstring online, observe;
    ASSERT_EQ(Frame().OpenUIControl(kOnlineUICtrlProgId, FunctionCall(3), &online, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(Frame().OpenUIControl(kObserveUICtrlProgId, FunctionCall(11), &observe, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    EXPECT_TRUE(WaitForEnabled(Frame(), 3, L"0"));
    EXPECT_TRUE(WaitForEnabled(Frame(), 11, L"0"));
    Frame().Thread().Run([&] {
        // Each library has its own class of one name, made for its module, and makes its windows of it.
        std::vector<HMODULE> modules;
        for (const std::wstring& control : {online, observe}) {
            const HMODULE module = GetModuleHandleW(
                platform::FromSystemPath(ControlLibraryFile(control == online ? L"Online" : L"Observe").string())
                    .c_str());
            WNDCLASSEXW info;
            EXPECT_TRUE(GetClassInfoExW(module, L"ZelkNavigationArea", &info));
            EXPECT_EQ(info.hInstance, module);
            HWND tree = FindDescendantOfClass(Frame().UIControlWindow(control), L"ZelkNavigationArea");
            EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrW(tree, GWLP_HINSTANCE)), module);
            modules.push_back(module);
        }
        EXPECT_NE(modules[0], modules[1]);
        return S_OK;
    });
    VARIANT_BOOL released = VARIANT_FALSE;
    EXPECT_EQ(Frame().CloseUIControl(online, &released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
    EXPECT_TRUE(WaitForEnabled(Frame(), 3, L"1"));
    EXPECT_EQ(Enabled(Frame(), 11), L"0") << "the observe control stays registered";
    Frame().Thread().Run([&] {
        Pump();
        EXPECT_TRUE(Frame().UIControlWindow(observe));
        return S_OK;
    });
}

TEST_F(ChartsOverFrameTest, OnlineAndObserveOpenAtOnceEachGetThePVChartSamplesAddressedToTheirOwnProgId)
{
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Frame().SetCommunication(&result), S_OK);
    std::wstring online, observe;
    ASSERT_EQ(Frame().OpenUIControl(kOnlineUICtrlProgId, FunctionCall(3), &online, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(Frame().OpenUIControl(kObserveUICtrlProgId, FunctionCall(11), &observe, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    // Going online runs the identity check and upload with the tree out of use, and the start view
    // then replaces what was selected: each chart is selected once its control has settled.
    for (const std::wstring& control : {online, observe}) {
        ASSERT_EQ(WaitUntilSettled(Frame(), control, kSettleAfterOpening), Settling::Settled);
        bool selected = false;
        Frame().Thread().Run([&] {
            selected = SelectView(Frame().UIControlWindow(control), kPVChartViewId);
            return S_OK;
        });
        ASSERT_TRUE(selected);
    }
    struct Chart {
        std::wstring control;
        HWND view = nullptr;
    };
    Chart charts[] = {{online}, {observe}};
    for (Chart& chart : charts)
        ASSERT_TRUE(WaitUntil(
            [&] {
                Frame().Thread().Run([&] {
                    Pump();
                    HWND host = nullptr;
                    if (ShownPlot(Frame().UIControlWindow(chart.control), &host))
                        chart.view = GetParent(host);
                    return S_OK;
                });
                return chart.view != nullptr;
            },
            std::chrono::seconds(30)));
    auto samples = [&](const Chart& chart) {
        LONG count = -1;
        Frame().Thread().Run([&] {
            Pump();
            count = Samples(ShownPlot(chart.view), L"531");
            return S_OK;
        });
        return count;
    };
    auto click = [&](const Chart& chart, int button) {
        Frame().Thread().Run([&] {
            SendMessageW(chart.view, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return S_OK;
        });
    };
    Frame().Thread().Run([&] {
        // The shortest update rate, one sample a second.
        for (const Chart& chart : charts) {
            HWND rate = GetDlgItem(chart.view, 603);
            SendMessageW(rate, CB_SETCURSEL, 0, 0);
            SendMessageW(chart.view, WM_COMMAND, MAKEWPARAM(603, CBN_SELCHANGE), reinterpret_cast<LPARAM>(rate));
        }
        return S_OK;
    });
    for (const Chart& chart : charts)
        ASSERT_TRUE(WaitUntil([&] { return samples(chart) >= 2; }, std::chrono::seconds(60)));

    // One chart stopped asks for no samples; the DTM's samples for the other chart, addressed to
    // the other control's ProgID, keep coming and never reach it.
    for (std::size_t stopped = 0; stopped < 2; ++stopped) {
        const Chart& quiet = charts[stopped];
        const Chart& running = charts[1 - stopped];
        SCOPED_TRACE(stopped == 0 ? "online stopped" : "observe stopped");
        click(running, 251);
        click(quiet, 252);
        // A sample asked for before the stop may still come.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const LONG before = samples(quiet);
        const LONG from = samples(running);
        EXPECT_TRUE(WaitUntil([&] { return samples(running) >= from + 3; }, std::chrono::seconds(30)));
        EXPECT_EQ(samples(quiet), before);
    }
}
