// The control class of a control library in the tests' own thread: its COM identity, the frame's
// usual order (window first, then Init) and the other one (Init first, the user interface started
// once the window exists).
#include "uiframework/shell/UICtrl.h"

#include "platform/ui/AxHost.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/ShellTestWindows.h"
#include "uiframework/shell/tests/library/ShellTestUICtrl.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";

class UICtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Registers the host window class that Site creates its window from, so it has to come
        // before any siting.
        ASSERT_TRUE(AtlAxWinInit());
        ASSERT_EQ(
            platform::CreateModuleObject<CShellTestUICtrl>(nullptr, IID_IUnknown, reinterpret_cast<void**>(&control)),
            S_OK);
        ASSERT_EQ(control->QueryInterface(IID_IShellTestControl, reinterpret_cast<void**>(&test)), S_OK);
        services = new FakeDtmServices;
        // The source of the values the tests expect later: the user level handed to the edit model
        // and the device name shown by the shell.
        services->dtmInfo = L"<DTMInfo name='PELTO' userLevel='operator'/>";
        dtm = new FakeDtm(services);
        frame = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 900, 600);
    }
    // Destroying the frame takes the host and the control's window with it. This happens while the
    // test still holds its references, so the control outlives its window; only then are they
    // released.
    void TearDown() override
    {
        if (IsWindow(frame))
            DestroyWindow(frame);
        Pump();
        test = nullptr;
        control = nullptr;
    }
    // Attaches the control to a host window, which sites it and makes it create its own window.
    // That window is the host's child with id 0, so null means that the control has none.
    HWND Site()
    {
        host = CreateWindowExW(0, CAXWIN_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 800, 500, frame, nullptr, nullptr,
                               nullptr);
        EXPECT_EQ(AtlAxAttachControl(control, host, nullptr), S_OK);
        return GetDlgItem(host, 0);
    }
    std::string Calls()
    {
        _bstr_t calls;
        EXPECT_EQ(test->TakeEditModelCalls(calls.GetAddress()), S_OK);
        return calls.length() ? std::string(calls.utf8()) : std::string();
    }
    HRESULT Init(VARIANT_BOOL& result)
    {
        CComQIPtr<IDtmActiveXControl> fdt(control);
        // The temporary strings live until the end of this statement, so the raw BSTRs stay valid
        // for the whole call.
        return fdt->Init(_bstr_t(L"invoke-1").GetBSTR(), _bstr_t(kCall).GetBSTR(), dtm, &result);
    }
    std::wstring State(const wchar_t* name)
    {
        _bstr_t value;
        EXPECT_EQ(test->GetShellState(_bstr_t(name).GetBSTR(), value.GetAddress()), S_OK);
        return value.length() ? value.wstr() : std::wstring();
    }

    CComPtr<IUnknown> control;
    CComPtr<IShellTestControl> test;
    CComPtr<FakeDtmServices> services;
    CComPtr<FakeDtm> dtm;
    HWND frame = nullptr;
    HWND host = nullptr;
};

// COM requires that asking for IUnknown through any interface of an object gives the same pointer.
// The control implements many interfaces, so each is asked in turn and compared with the pointer
// from its creation.
TEST_F(UICtrlTest, TheControlAnswersItsInterfacesAsOneObject)
{
    const IID interfaces[] = {IID_IUICtrl,          IID_IDtmActiveXControl, IID_IUpdateUI,        IID_IOleObject,
                              IID_IHostedComponent, IID_IDispatch,          IID_IShellTestControl};
    for (const IID& iid : interfaces) {
        CComPtr<IUnknown> asked;
        ASSERT_EQ(control->QueryInterface(iid, reinterpret_cast<void**>(&asked)), S_OK);
        CComPtr<IUnknown> identity;
        ASSERT_EQ(asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity.p, control.p) << "one identity";
    }
    CComPtr<IUnknown> none;
    // An interface that belongs to the DTM, not to the control, must be refused.
    EXPECT_EQ(control->QueryInterface(IID_IDTMBaseServices, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(State(L"deferred"), L"0");
    _bstr_t value;
    EXPECT_EQ(test->GetShellState(_bstr_t(L"nothing").GetBSTR(), value.GetAddress()), E_INVALIDARG);
    EXPECT_EQ(test->SetEditModelAnswer(_bstr_t(L"nothing").GetBSTR(), VARIANT_TRUE), E_INVALIDARG);
}

TEST_F(UICtrlTest, SitedFirstTheControlStartsItsUserInterfaceInInit)
{
    HWND window = Site();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Calls(), "") << "nothing starts before Init";
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // The order matters: the level is set before the model is initialized, the function call
    // follows, and Start comes last.
    EXPECT_EQ(Calls(), "edit:SetUserLevel operator\nedit:Initialize dtm invoke-1 ZelkShellTest.UICtrl\n"
                       "edit:SetFunctionCall\nedit:Start\n");
    EXPECT_EQ(State(L"deviceName"), L"PELTO");
    HWND splitter = nullptr;
    ASSERT_EQ(test->GetShellWindow(_bstr_t(L"splitter").GetBSTR(), 0, &splitter), S_OK);
    RECT place{};
    GetClientRect(splitter, &place);
    // The host is 800 wide; the bound of 700 leaves room for borders while still failing for a
    // splitter that was never laid out.
    EXPECT_GT(place.right, 700) << "laid out over the host's width";
    EXPECT_GT(place.bottom, 0);
}

// Init without a window splits the start in two. The registration with the DTM happens at once,
// but the edit model waits until Site has created the areas; then the same four calls follow in
// the same order as when the window came first.
TEST_F(UICtrlTest, InitialisedBeforeItsWindowTheControlStartsOnceTheAreasExist)
{
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(Init(result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE) << "registered at once";
    EXPECT_EQ(services->calls.front(), L"RegisterActiveXControl ZelkShellTest.UICtrl invoke-1 control lock");
    EXPECT_EQ(Calls(), "") << "the edit model waits for the windows";
    HWND window = Site();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Calls(), "edit:SetUserLevel operator\nedit:Initialize dtm invoke-1 ZelkShellTest.UICtrl\n"
                       "edit:SetFunctionCall\nedit:Start\n");
    EXPECT_EQ(State(L"deviceName"), L"PELTO");
    // The host's end ends the window; the release still reaches the DTM.
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(window));
    CComQIPtr<IDtmActiveXControl> fdt(control);
    // The window is already gone here, so the release must not depend on it: the control still
    // unregisters under the id that Init received.
    ASSERT_EQ(fdt->PrepareToRelease(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(services->calls.back(), L"UnregisterActiveXControl invoke-1 true");
}

} // namespace
