// The views' controls opened by their ProgIDs through the test frame on the real DTM and the
// simulated transmitter: a fixture that installs the views' test library with the DTM, opens a
// control, takes it online and asks it what it holds. Every call into the control runs on the
// frame's thread, where the control lives.
#pragma once

#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/fdt/ControlInterfaces.h"
#include "platform/ui/Render.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"
#include "uiviews/tests/library/ViewsTestControlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace viewstest {

// The function call that opens a control: 3 the online control, 11 the observe control.
inline std::wstring FunctionCall(int functionId)
{
    return L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"" +
           std::to_wstring(functionId) + L"\"/></FDT>";
}
inline constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
// The user information the frame gives the DTM; the level is the placeholder's value.
inline std::wstring UserInformation(const std::wstring& level)
{
    return L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"" + level +
           L"\"/></FDT>";
}

inline testframe::InstallOptions WithViewsLibrary()
{
    testframe::InstallOptions options = testframe::CFrameInstallation::RealDtm();
    options.libraries.push_back(ZELK_VIEWS_CONTROL_LIBRARY);
    // The outside components that the views host (gauge, displays, plot), registered where they are.
    const std::string components = ZELK_COMPONENT_LIBRARIES;
    for (std::size_t start = 0; start < components.size();) {
        const std::size_t end = std::min(components.find('|', start), components.size());
        options.libraries.push_back(components.substr(start, end - start));
        start = end + 1;
    }
    return options;
}

class ViewsOverFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (auto kind :
             {testframe::RequestKind::Connect, testframe::RequestKind::Transaction, testframe::RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, testframe::AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>(
                      [&](IDtm* dtm) { return dtm->Config(_bstr_t(UserInformation(m_userLevel).c_str()), &result); }),
                  S_OK);
    }
    void TearDown() override
    {
        if (!m_control.empty())
            m_frame.CloseUIControl(m_control);
    }

    // Opens the control of the ProgID (kViewsOnlineProgId, kViewsObserveProgId); its invoke id. The
    // DTM offers the observe control only while it is connected (Connect first).
    std::wstring Open(const wchar_t* progId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        std::wstring id;
        const bool observe = std::wstring(progId) == kViewsObserveProgId;
        EXPECT_EQ(m_frame.OpenUIControl(progId, FunctionCall(observe ? 11 : 3), &id, &result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        m_control = id;
        return id;
    }
    // Connects the DTM to the simulated transmitter.
    bool Connect()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        m_connected = m_frame.SetCommunication(&result) == S_OK && result == VARIANT_TRUE;
        return m_connected;
    }
    // Connects the DTM when it is not yet and waits until the open control is online (on a loaded
    // machine the identity check before it can take longer than a plain wait allows).
    bool GoOnline()
    {
        if (!(m_connected || Connect()) ||
            !WaitFor([&] { return State(L"online") == L"true"; }, std::chrono::seconds(90)))
            return false;
        // The identity check and upload that the DTM runs around going online end by selecting the
        // start view: wait until no run has been seen for a while, so that a view the test activates
        // stays current.
        auto quietSince = std::chrono::steady_clock::now();
        return WaitFor(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (State(L"uploadState") != L"0")
                    quietSince = now;
                return now - quietSince >= std::chrono::seconds(3);
            },
            std::chrono::seconds(90));
    }
    // Runs call on the frame's thread with the open control's test interface.
    HRESULT OnControl(const std::function<HRESULT(IViewsTestControl*)>& call)
    {
        return m_frame.CallUIControl<IViewsTestControl>(m_control, call);
    }
    std::wstring State(const wchar_t* name)
    {
        _bstr_t value;
        EXPECT_EQ(OnControl([&](IViewsTestControl* c) { return c->GetState(_bstr_t(name), value.GetAddress()); }),
                  S_OK);
        return value.length() ? value.wstr() : std::wstring();
    }
    // A registered view's window, or custom dialog 700's or 800's (made on this request when missing).
    HWND ViewWindow(LONG id)
    {
        HWND window = nullptr;
        EXPECT_EQ(OnControl([&](IViewsTestControl* c) { return c->GetViewWindow(id, &window); }), S_OK);
        return window;
    }
    bool FireAction(LONG actionId, const wchar_t* text)
    {
        VARIANT_BOOL handled = VARIANT_FALSE;
        EXPECT_EQ(OnControl([&](IViewsTestControl* c) { return c->FireAction(actionId, _bstr_t(text), &handled); }),
                  S_OK);
        return handled == VARIANT_TRUE;
    }
    // Hands the control a notification as the DTM does (the control queues it for its thread).
    HRESULT Notify(LONG code, const std::wstring& text)
    {
        return m_frame.CallUIControl<IUpdateUI>(m_control, [&](IUpdateUI* control) {
            _variant_t data(text.c_str());
            return control->UpdateUI(code, data);
        });
    }
    // Runs work on the frame's thread (where the control's windows live).
    void OnFrameThread(const std::function<void()>& work)
    {
        OnControl([&](IViewsTestControl*) {
            work();
            return S_OK;
        });
    }
    bool RenderToPng(HWND window, const std::string& path)
    {
        bool done = false;
        OnFrameThread([&] { done = platform::RenderWindowToPng(window, path); });
        return done;
    }
    // Waits, in real time, until ready answers true.
    static bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(15))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    simhart::CPeltoDeviceImage m_image;
    testframe::CTestFrame m_frame{WithViewsLibrary()};
    // The user level the frame configures the DTM with; a derived fixture may change it before SetUp.
    std::wstring m_userLevel = L"maintenance";
    std::wstring m_control;
    bool m_connected = false;
};

} // namespace viewstest
