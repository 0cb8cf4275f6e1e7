// The online control of the views' test library shown live on an X server (the test command starts
// a virtual one), on the real DTM and the simulated transmitter: a fixture that opens the live back
// end on the frame's thread, takes the control online in a frame window at (100, 40) and activates
// the view of the test.
#pragma once

#include "platform/ui/LiveDisplay.h"
#include "uiviews/tests/ViewsOverFrame.h"

#include "platform/ui/tests/LiveTest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace viewstest {

// Waits, in real time, until ready answers true or 15 seconds have passed.
inline bool WaitUntil(const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class ViewsLiveFixture : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        // The windows belong to the frame's thread, which opens and closes the live back end; the
        // frame is made once the X input lock is held.
        const auto open = [this](std::string* error) {
            if (!frame)
                frame = std::make_unique<testframe::CTestFrame>(WithViewsLibrary());
            return frame->Thread().Run(
                       [&] { return platform::ui::LiveDisplay::Open(nullptr, error) ? S_OK : E_FAIL; }) == S_OK;
        };
        const auto close = [this] {
            if (!frame)
                return;
            if (!id.empty())
                frame->CloseUIControl(id);
            frame->Thread().Run([] {
                platform::ui::LiveDisplay::Close();
                return S_OK;
            });
            frame.reset();
        };
        if (!OpenLive(open, close))
            return;
        PrepareDevice();
        image.InstallOn(frame->Device());
        for (auto kind :
             {testframe::RequestKind::Connect, testframe::RequestKind::Transaction, testframe::RequestKind::Disconnect})
            frame->Communication().SetAnswerMode(kind, testframe::AnswerMode::Inline);
        ASSERT_EQ(frame->CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(frame->InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame->Environment(&result), S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(frame->CallDtm<IDtm>([&](IDtm* dtm) {
            return dtm->Config(_bstr_t(UserInformation(L"maintenance").c_str()), &result);
        }),
                  S_OK);
        testframe::CTestFrame::UIControlOptions place;
        place.placement = testframe::CControlSite::Placement{100, 40, SIZE{1500, 900}};
        ASSERT_EQ(frame->OpenUIControl(kViewsOnlineProgId, FunctionCall(3), &id, &result, place), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(frame->SetCommunication(&result), S_OK);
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
    void TearDown() override { CloseLive(); }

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

    simhart::CPeltoDeviceImage image;
    std::unique_ptr<testframe::CTestFrame> frame;
    std::wstring id;
    HWND view = nullptr;

private:
    LONG m_viewId;
};

} // namespace viewstest
