// The five DTM functions of the controls opened as a frame opens them: the ProgID from the DTM, the
// control made by it in a window of the frame and initialised with the function call; the DTM's
// function list marks a function disabled while its control is registered.
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/components/WebBrowser.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Render.h"
#include "platform/ui/RenderedImage.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "uiframework/shell/UIHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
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

class FunctionsOverFrameTest : public ::testing::Test {
protected:
    FunctionsOverFrameTest() : m_dtm(WithLibraries({L"About", L"Online", L"Observe", L"Simulation", L"Diagnosis"})) {}
    void SetUp() override { ASSERT_TRUE(m_dtm.Ready()); }
    CTestFrame& Frame() { return m_dtm.Frame(); }

    DtmOnFrame m_dtm;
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
        // The pictures, probed where the layout puts what each control shows.
        Frame().Thread().Run([&] {
            Pump();
            HWND frame = Frame().UIControlFrameWindow(id);
            HWND control = Frame().UIControlWindow(id);
            const platform::RenderedImage picture = platform::RenderWindow(frame);
            HWND tree = FindDescendantOfClass(control, L"ZelkNavigationArea");
            HWND splitter = tree ? GetParent(tree) : nullptr;
            if (f.id == 3) {
                // The tree's entries: letters on the navigation area, black on white, or grey on the
                // face colour while the tree is disabled for the identity check.
                const RECT area = RectIn(frame, tree);
                EXPECT_GT(CountPixels(picture, area, [](COLORREF c) { return IsLetter(c); }), 300);
                const COLORREF background = IsWindowEnabled(tree) ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
                EXPECT_EQ(picture.Pixel(area.right - 10, area.bottom - 10), background);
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
