// An upload that fails half-way leaves the saved instance of the DTM byte for byte as it was, also
// when the DTM holds changes that were never saved: after an online write that timed out, the
// online data set holds what the device was read back to hold, and the device's tag, read by the
// failed upload, is not the DTM's. The failed upload puts the offline data set and the tag back and
// publishes nothing, so that the next save gives the frame the data set as it saved it.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/win32/FilePaths.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr LONG kDescriptor = 511;
constexpr int kWriteDescriptor = 18;
constexpr int kReadDescriptor = 13;
// The command after the one that reads the tag and the descriptor.
constexpr int kStopsAnswering = 16;
// "PT-4712 " in packed ASCII.
const std::vector<BYTE> kRenamedTag{0x41, 0x4B, 0x74, 0xDF, 0x1C, 0xA0};

class AbortedUploadSavedInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (const RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        VARIANT_BOOL registered = VARIANT_FALSE;
        ASSERT_EQ(m_frame.OpenControl(kOnlineControl, L"<call/>", nullptr, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnInvokedFunctionFinished", 1, 60000)) << Log();
    }

    std::string Log() { return platform::ToSystemPath(m_frame.Recorder().Format()); }

    bool Upload(const std::wstring& invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* dtm) {
            return dtm->UploadRequest(_bstr_t(invokeId.c_str()), nullptr, &result);
        }),
                  S_OK);
        return result == VARIANT_TRUE;
    }

    // Until no call has reached the frame for half a second.
    void WaitUntilQuiet()
    {
        std::size_t calls = m_frame.Recorder().Count();
        for (int i = 0; i < 240; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::size_t now = m_frame.Recorder().Count();
            if (now == calls)
                return;
            calls = now;
        }
    }

    bool ReachedTheDevice(int command)
    {
        for (int i = 0; i < 600; ++i) {
            for (int sent : m_frame.Device().Commands())
                if (sent == command)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The online control reads the descriptor, which the write marked as not up to date, back from
    // the device: the online data set holds the device's new descriptor, which nothing has saved.
    void ReadTheDescriptorBack()
    {
        m_frame.Device().ClearRequests();
        VARIANT_BOOL posted = VARIANT_FALSE;
        ASSERT_EQ(m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
            return access->RequestParameterRead(0, _bstr_t(kOnlineControl), kDescriptor, VARIANT_FALSE, &posted);
        }),
                  S_OK);
        ASSERT_EQ(posted, VARIANT_TRUE);
        ASSERT_TRUE(ReachedTheDevice(kReadDescriptor)) << "the read did not reach the device";
        WaitUntilQuiet();
    }

    // The online control writes the descriptor; the device takes it, but its answer never comes,
    // so that the write times out.
    void WriteThatTimesOut()
    {
        m_frame.Device().ClearRequests();
        m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::Never);
        VARIANT_BOOL posted = VARIANT_FALSE;
        ASSERT_EQ(m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
            return access->RequestApplyData(0, _bstr_t(L"<ApplyData parameterId='511' newValue='TANK 9'/>"),
                                            kDescriptor, _bstr_t(L"TANK 9"), VARIANT_FALSE, &posted);
        }),
                  S_OK);
        ASSERT_EQ(posted, VARIANT_TRUE);
        ASSERT_TRUE(ReachedTheDevice(kWriteDescriptor)) << "the write did not reach the device";
        // The DTM's wait for the answer times out (10 s), then the answers come again.
        std::this_thread::sleep_for(std::chrono::seconds(11));
        m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::Inline);
        WaitUntilQuiet();
    }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
};

TEST_F(AbortedUploadSavedInstanceTest, AnUploadThatFailsHalfWayAfterATimedOutWriteLeavesTheSavedInstanceAsItWas)
{
    ASSERT_TRUE(Upload(L"up-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    WaitUntilQuiet();
    ASSERT_EQ(m_frame.Save(), S_OK);
    const std::string before = m_frame.SavedBytes();
    ASSERT_FALSE(before.empty());

    ASSERT_NO_FATAL_FAILURE(WriteThatTimesOut());
    ASSERT_NO_FATAL_FAILURE(ReadTheDescriptorBack());
    // The device is renamed on site: the upload reads a tag that is not the DTM's.
    m_image.SetField("tag", kRenamedTag);

    // The device stops answering half-way through the upload, after the tag was read, and the
    // upload fails.
    m_frame.Recorder().Clear();
    m_frame.Device().TimeOut(1000, kStopsAnswering);
    ASSERT_TRUE(Upload(L"up-2"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    m_frame.Device().TimeOut(0, kStopsAnswering);
    WaitUntilQuiet();
    const auto finished = m_frame.Recorder().CallsOf(L"IDtmEvents::OnUploadFinished");
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_EQ(finished[0].arguments, (std::vector<std::wstring>{L"up-2", L"false"})) << Log();

    ASSERT_EQ(m_frame.Save(), S_OK);
    const std::string after = m_frame.SavedBytes();
    ASSERT_EQ(after.size(), before.size()) << "the saved instance changed its length";
    std::size_t differing = 0;
    std::size_t first = before.size();
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            ++differing;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(differing, 0u) << "bytes of the saved instance changed, the first at offset " << first;
}

} // namespace
