// The five DTM functions of the controls opened as a frame opens them: the ProgID from the DTM, the
// control made by it in a window of the frame and initialised with the function call; the DTM's
// function list marks a function disabled while its control is registered.
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Render.h"
#include "uiframework/shell/UIHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
            if (const char* folder = std::getenv("ZELK_PICTURE_DIR"))
                platform::RenderWindowToPng(Frame().UIControlFrameWindow(id),
                                            std::string(folder) + "/function-" + std::to_string(f.id) + ".png");
            return S_OK;
        });
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(Frame().CloseUIControl(id, &released), S_OK);
        EXPECT_EQ(released, VARIANT_TRUE);
        EXPECT_TRUE(WaitForEnabled(Frame(), f.id, L"1")) << "unregistered at its release";
    }
}

TEST_F(FunctionsOverFrameTest, OnlineAndObserveOpenAtOnceAreBothRegisteredAndEachLeavesAlone)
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
