// The online control of the views' test library shown live on an X server (the test command starts
// a virtual one), on the real DTM and the simulated transmitter: a fixture that opens the live back
// end on the frame's thread, takes the control online in a frame window at (100, 40) and activates
// the view of the test.
#pragma once

#include "tools/testframe/LiveFrameTest.h"
#include "uiviews/tests/ViewsOverFrame.h"

#include <chrono>
#include <functional>
#include <string>

namespace viewstest {

class ViewsLiveFixture : public testframe::LiveFrameTest {
protected:
    void SetUp() override
    {
        if (!OpenLiveFrame(WithViewsLibrary()))
            return;
        PrepareDevice();
        OpenOnline({kDTMCoreIndependentProgId, kDeviceType, UserInformation(L"maintenance"), kViewsOnlineProgId,
                    FunctionCall(3), testframe::CControlSite::Placement{100, 40, SIZE{1500, 900}}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitUntil([&] { return State(L"online") == L"true"; }));
        // The identity check and upload around going online end by selecting the start view: the
        // table is activated once no run has been seen for a while.
        auto quietSince = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil([&] {
            const auto now = std::chrono::steady_clock::now();
            if (State(L"uploadState") != L"0")
                quietSince = now;
            return now - quietSince >= std::chrono::seconds(3);
        }));
        ASSERT_EQ(Control([&](IViewsTestControl* c) { return c->ActivateView(m_viewId); }), S_OK);
        ASSERT_EQ(Control([&](IViewsTestControl* c) { return c->GetViewWindow(m_viewId, &view); }), S_OK);
        ASSERT_TRUE(view);
    }

    // The device's image before the DTM reads it.
    virtual void PrepareDevice() {}

    HRESULT Control(const std::function<HRESULT(IViewsTestControl*)>& call)
    {
        return frame->CallUIControl<IViewsTestControl>(id, call);
    }
    std::wstring State(const wchar_t* name)
    {
        _bstr_t value;
        Control([&](IViewsTestControl* c) { return c->GetState(_bstr_t(name), value.GetAddress()); });
        return value.length() ? value.wstr() : std::wstring();
    }
    explicit ViewsLiveFixture(LONG viewId) : m_viewId(viewId) {}

    HWND view = nullptr;

private:
    LONG m_viewId;
};

} // namespace viewstest
