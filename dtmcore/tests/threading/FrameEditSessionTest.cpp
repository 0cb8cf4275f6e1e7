// The edit sessions of the online and the observe control through the DTM's parameter access, with
// the DTM installed and driven by the test frame against the simulated transmitter: each control
// gets the notifications meant for it, and a control's single HART command runs on its thread.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr const wchar_t* kObserveControl = L"ZELK_HART_PELTO_Observe.UICtrl";

// Each test starts with both controls registered and the online access finished, so a test can
// tell which control a notification reached by comparing the two lists. The waits search all
// notifications since a control was opened, because nothing clears them.
class FrameEditSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        // The HART command test reads the device's requests as soon as the session call returns,
        // without a wait, so it relies on answers that come within the call.
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        VARIANT_BOOL registered = VARIANT_FALSE;
        ASSERT_EQ(m_frame.OpenControl(kOnlineControl, L"<call/>", &m_online.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
        ASSERT_EQ(m_frame.OpenControl(kObserveControl, L"<call/>", &m_observe.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // The online control starts its online access: identity check and consistency upload.
        ASSERT_TRUE(Session(*m_online, 0, 0));
        // The upload goes on after the session call has returned. Waiting for its success keeps
        // its commands out of the request list that a test clears and counts.
        ASSERT_TRUE(WaitFor(*m_online, 142, L"success"));
    }
    void TearDown() override
    {
        // The controls are released on the frame's thread, where they are also used. Left to the
        // member destructors, the release would run on the test's thread.
        m_frame.Thread().Run([this] {
            m_online.Release();
            m_observe.Release();
            return S_OK;
        });
    }

    // Runs one operation on the frame's thread. The outcome travels through hr and not through the
    // answer of Run, so a control without parameter access shows as E_NOINTERFACE. The returned
    // flag is separate from the HRESULT, and a caller that expects a failure can still check it.
    bool Session(CFakeControl& control, LONG uiKind, LONG operation, const std::wstring& text = L"",
                 HRESULT expected = S_OK)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        HRESULT hr = E_FAIL;
        m_frame.Thread().Run([&] {
            CComPtr<IZelkParameterAccess> access = control.ParameterAccess();
            hr = access ? access->ManageEditSession(uiKind, operation, _bstr_t(text.c_str()), &result) : E_NOINTERFACE;
            return S_OK;
        });
        EXPECT_EQ(hr, expected) << operation;
        return result == VARIANT_TRUE;
    }
    // The texts of the notifications of a code that the control received, in order.
    static std::vector<std::wstring> Received(const CFakeControl& control, LONG code)
    {
        std::vector<std::wstring> texts;
        for (const auto& [received, text] : control.Notifications())
            if (received == code)
                texts.push_back(text);
        return texts;
    }
    // Polls up to 400 times with pauses of 25 ms, so it gives up after about 10 seconds. A
    // notification received before the call counts too, and an empty text accepts any text of that
    // code.
    bool WaitFor(const CFakeControl& control, LONG code, const std::wstring& text = L"")
    {
        for (int i = 0; i < 400; ++i) {
            m_frame.Thread().Drain();
            for (const std::wstring& received : Received(control, code))
                if (text.empty() || received == text)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::vector<int> Commands()
    {
        std::vector<int> commands;
        for (const simhart::SimRequest& request : m_frame.Device().Requests())
            commands.push_back(request.command);
        return commands;
    }

    // Declared before the frame and so destroyed after it, since it is installed on the frame's
    // device.
    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    CComPtr<CFakeControl> m_online;
    CComPtr<CFakeControl> m_observe;
};

} // namespace

TEST_F(FrameEditSessionTest, EachChartTellsItsOwnControlAndTheDashboardTellsBoth)
{
    EXPECT_TRUE(Session(*m_online, 0, 22));
    EXPECT_TRUE(Session(*m_observe, 2, 23));
    ASSERT_TRUE(WaitFor(*m_online, 1900));
    ASSERT_TRUE(WaitFor(*m_observe, 1900));
    // Both charts report with code 1900. If each went to both controls, each list could grow to
    // two, so exactly one entry shows the separation.
    EXPECT_EQ(Received(*m_online, 1900).size(), 1u);
    EXPECT_EQ(Received(*m_observe, 1900).size(), 1u);
    EXPECT_NE(Received(*m_online, 1900)[0].find(L"<PvChartParameters>"), std::wstring::npos);

    // Only the observe control asks here, yet both must hear 1930.
    EXPECT_TRUE(Session(*m_observe, 2, 31));
    ASSERT_TRUE(WaitFor(*m_online, 1930));
    ASSERT_TRUE(WaitFor(*m_observe, 1930));
    // rfind with position 0 matches only at the start of the text, so this is a prefix test.
    EXPECT_EQ(Received(*m_observe, 1930)[0].rfind(L"<DashboardData PvUnit=", 0), 0u) << Received(*m_observe, 1930)[0];

    EXPECT_TRUE(Session(*m_online, 0, 21));
    EXPECT_TRUE(WaitFor(*m_online, 1910));
    EXPECT_TRUE(WaitFor(*m_observe, 1910));
}

TEST_F(FrameEditSessionTest, AControlsHartCommandRunsOnItsThread)
{
    // Drops the commands of the consistency upload, leaving only command 13 to be counted.
    m_frame.Device().ClearRequests();
    EXPECT_TRUE(
        Session(*m_online, 0, 20, L"<CommandInfo commandType='read' commandNumber='13' transactionNumber='0'/>"));
    EXPECT_EQ(Commands(), std::vector<int>{13});
    m_frame.Device().ClearRequests();
    // A command number that is not numeric fails with E_FAIL, although the result flag is still
    // VARIANT_TRUE, and nothing is sent to the device.
    EXPECT_TRUE(Session(*m_online, 0, 20, L"<CommandInfo commandType='read' commandNumber='x' transactionNumber='0'/>",
                        E_FAIL));
    EXPECT_TRUE(Commands().empty());
}
