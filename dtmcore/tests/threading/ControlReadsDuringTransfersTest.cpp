// A control of the frame reads parameter descriptions and view data on the frame's thread while the
// DTM's worker writes the same data set: the consistency upload of the online data set after the
// connection, and uploads of the offline data set. The DTM is installed and driven by the test
// frame against the simulated transmitter; run under the thread sanitizer, an unguarded access of
// either side shows as a data race.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr LONG kOffline = 1;
constexpr LONG kOnline = 0;
// Parameters that the consistency upload and the upload write: descriptor, tag, date, PV unit,
// upper range value, PV percent range, the device status.
constexpr LONG kReadParameters[] = {511, -254, 512, 120, 140, 534, -256};
constexpr const wchar_t* kControls = L"<ListOfControls><Control tag='511'/><Control tag='4294967042'/>"
                                     L"<Control tag='140'/><Control tag='534'/></ListOfControls>";

bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

class ControlReadsDuringTransfersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        VARIANT_BOOL registered = VARIANT_FALSE;
        ASSERT_EQ(m_frame.OpenControl(kOnlineControl, L"<call/>", &m_control.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
    }
    void TearDown() override
    {
        m_frame.Thread().Run([this] {
            m_control.Release();
            return S_OK;
        });
    }

    // Sets the communication: with the online control open the worker checks the device's identity
    // and makes the online data set consistent.
    void Connect()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
    }
    bool ConsistencyFinished() const
    {
        for (const auto& [code, text] : m_control->Notifications())
            if (code == 142)
                return true;
        return false;
    }
    std::wstring ConsistencyOutcome() const
    {
        std::wstring outcome;
        for (const auto& [code, text] : m_control->Notifications())
            if (code == 142)
                outcome = text;
        return outcome;
    }
    bool Upload(const std::wstring& invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* dtm) {
            return dtm->UploadRequest(_bstr_t(invokeId.c_str()), nullptr, &result);
        }),
                  S_OK);
        return result == VARIANT_TRUE;
    }
    size_t UploadsFinished() { return m_frame.Recorder().CallsOf(L"IDtmEvents::OnUploadFinished").size(); }

    // One round of what a control reads while it shows a view: each parameter's description and the
    // view data of a list of controls, every request a call of its own on the frame's thread, so that
    // the worker's calls into the frame run between them. Counts the requests that did not answer.
    void ReadAsAControl(LONG uiKind)
    {
        for (LONG id : kReadParameters) {
            m_frame.Thread().Run([&] {
                LONG kind = -1;
                std::wstring controlData;
                if (FAILED(m_control->GetParameterDescription(uiKind, 0, id, kind, controlData)) ||
                    !Contains(controlData, L"<ControlData"))
                    ++m_failedReads;
                return S_OK;
            });
        }
        m_frame.Thread().Run([&] {
            std::wstring viewData;
            if (FAILED(m_control->GetViewDataForControls(uiKind, kControls, viewData)) ||
                !Contains(viewData, L"<ViewData"))
                ++m_failedReads;
            return S_OK;
        });
        ++m_rounds;
    }
    // Reads as a control until done answers true or the time is up; false when the time ran out.
    bool ReadUntil(LONG uiKind, const std::function<bool()>& done, unsigned timeoutMs = 120000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            ReadAsAControl(uiKind);
        }
        return true;
    }
    std::wstring Describe(LONG uiKind, LONG id)
    {
        std::wstring controlData;
        m_frame.Thread().Run([&] {
            LONG kind = -1;
            EXPECT_EQ(m_control->GetParameterDescription(uiKind, 0, id, kind, controlData), S_OK);
            return S_OK;
        });
        return controlData;
    }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    CComPtr<CFakeControl> m_control;
    int m_rounds = 0;
    int m_failedReads = 0;
};

} // namespace

TEST_F(ControlReadsDuringTransfersTest, TheOnlineDataSetIsReadWhileTheConsistencyUploadWritesIt)
{
    Connect();
    ASSERT_TRUE(ReadUntil(kOnline, [this] { return ConsistencyFinished(); }));
    EXPECT_EQ(ConsistencyOutcome(), L"success");
    EXPECT_GT(m_rounds, 0);
    EXPECT_EQ(m_failedReads, 0);
    // The reads left the values alone: the online data set holds what the device holds.
    EXPECT_TRUE(Contains(Describe(kOnline, 511), L" value=\"TANK 3 LEVEL\"")) << Describe(kOnline, 511);
    EXPECT_TRUE(Contains(Describe(kOnline, -254), L" value=\"PT-4711\"")) << Describe(kOnline, -254);
}

TEST_F(ControlReadsDuringTransfersTest, BothDataSetsAreReadWhileUploadsWriteTheOfflineOne)
{
    Connect();
    ASSERT_TRUE(m_frame.WaitForNotification(L"142", L"success", 60000));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::wstring invokeId = L"up-" + std::to_wstring(round);
        ASSERT_TRUE(Upload(invokeId));
        // Offline and online reads by turns: the upload makes the offline data set the active one.
        bool online = false;
        ASSERT_TRUE(ReadUntil(kOffline, [&] {
            online = !online;
            if (online)
                ReadAsAControl(kOnline);
            return UploadsFinished() >= static_cast<size_t>(round);
        }));
    }
    m_frame.Thread().Drain();
    for (const FrameCall& call : m_frame.Recorder().CallsOf(L"IDtmEvents::OnUploadFinished"))
        EXPECT_EQ(call.arguments.at(1), L"true") << call.arguments.at(0);
    EXPECT_EQ(m_failedReads, 0);
    EXPECT_TRUE(Contains(Describe(kOffline, 511), L" value=\"TANK 3 LEVEL\"")) << Describe(kOffline, 511);
}
