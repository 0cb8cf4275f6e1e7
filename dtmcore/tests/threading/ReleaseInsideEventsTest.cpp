// The frame gives up its last reference to the DTM inside a call that the DTM makes into the frame:
// an event fired from the worker, the shut-down thread, the progress ticker or the release thread,
// or a call on the frame's own thread. The frame's thread goes on, what the DTM had started still
// ends, and the DTM ends with its threads so that its library unloads. Two walks bring the calls:
// one with an upload, a download and the end of the communication and of the DTM, and one in which
// the online control is open and the device connected is of another type.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/com/Activation.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Threads.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/LibraryUnload.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

enum class Walk { Transfers, Identity };

// The steps of the frame's walks with the DTM, in order.
enum class Phase { LifeCycle, Upload, Download, CommunicationShutDown, Release, OnlinePreparation };

const wchar_t* PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::LifeCycle:
        return L"life cycle";
    case Phase::Upload:
        return L"upload";
    case Phase::Download:
        return L"download";
    case Phase::CommunicationShutDown:
        return L"shut-down of the communication";
    case Phase::Release:
        return L"release";
    case Phase::OnlinePreparation:
        return L"online preparation";
    }
    return L"";
}

std::ostream& operator<<(std::ostream& out, Phase phase)
{
    return out << platform::ToSystemPath(PhaseName(phase));
}

std::ostream& operator<<(std::ostream& out, Walk walk)
{
    return out << (walk == Walk::Identity ? "identity walk" : "transfer walk");
}

// A call of the DTM into the frame, in the walk and step in which the frame releases the DTM.
struct ReleasePoint {
    Walk walk;
    Phase phase;
    const wchar_t* call;
};

std::ostream& operator<<(std::ostream& out, const ReleasePoint& point)
{
    return out << platform::ToSystemPath(point.call) << " during the " << point.phase << " of the " << point.walk;
}

// Every call into the frame's container that the DTM makes in the walks, by step.
const ReleasePoint kReleasePoints[] = {
    {Walk::Transfers, Phase::LifeCycle, L"IFdtContainer::GetXMLSchemaPath"},
    {Walk::Transfers, Phase::LifeCycle, L"IDtmEvents::OnFunctionChanged"},
    {Walk::Transfers, Phase::Upload, L"IFdtContainer::LockDataSet"},
    {Walk::Transfers, Phase::Upload, L"IDtmEvents::OnProgress"},
    {Walk::Transfers, Phase::Upload, L"IDtmEvents::OnOnlineStateChanged"},
    {Walk::Transfers, Phase::Upload, L"IDtmEvents::OnFunctionChanged"},
    {Walk::Transfers, Phase::Upload, L"IDtmEvents::OnParameterChanged"},
    {Walk::Transfers, Phase::Upload, L"IFdtContainer::SaveRequest"},
    {Walk::Transfers, Phase::Upload, L"IDtmEvents::OnUploadFinished"},
    {Walk::Transfers, Phase::Upload, L"IFdtContainer::UnlockDataSet"},
    {Walk::Transfers, Phase::Download, L"IDtmEvents::OnErrorMessage"},
    {Walk::Transfers, Phase::Download, L"IDtmEvents::OnProgress"},
    {Walk::Transfers, Phase::Download, L"IDtmEvents::OnDownloadFinished"},
    {Walk::Transfers, Phase::CommunicationShutDown, L"IDtmEvents::OnProgress"},
    {Walk::Transfers, Phase::CommunicationShutDown, L"IDtmEvents::OnOnlineStateChanged"},
    {Walk::Transfers, Phase::CommunicationShutDown, L"IDtmEvents::OnFunctionChanged"},
    {Walk::Transfers, Phase::CommunicationShutDown, L"IDtmEvents::OnPreparedToReleaseCommunication"},
    {Walk::Transfers, Phase::Release, L"IFdtContainer::LockDataSet"},
    {Walk::Transfers, Phase::Release, L"IFdtContainer::UnlockDataSet"},
    {Walk::Transfers, Phase::Release, L"IDtmEvents::OnPreparedToRelease"},
    {Walk::Identity, Phase::LifeCycle, L"IFdtContainer::GetXMLSchemaPath"},
    {Walk::Identity, Phase::LifeCycle, L"IDtmEvents::OnFunctionChanged"},
    {Walk::Identity, Phase::LifeCycle, L"IFdtContainer::LockDataSet"},
    {Walk::Identity, Phase::OnlinePreparation, L"IDtmEvents::OnFunctionChanged"},
    {Walk::Identity, Phase::OnlinePreparation, L"IDtmEvents::OnOnlineStateChanged"},
    {Walk::Identity, Phase::OnlinePreparation, L"IFdtDialog::UserDialog"},
    {Walk::Identity, Phase::OnlinePreparation, L"IDtmEvents::OnInvokedFunctionFinished"},
    {Walk::Identity, Phase::Release, L"IDtmEvents::OnFunctionChanged"},
    {Walk::Identity, Phase::Release, L"IDtmEvents::OnParameterChanged"},
    {Walk::Identity, Phase::Release, L"IFdtContainer::SaveRequest"},
    {Walk::Identity, Phase::Release, L"IFdtContainer::UnlockDataSet"},
    {Walk::Identity, Phase::Release, L"IDtmEvents::OnApplicationClosed"},
};

class ReleaseInsideEventsTest : public ::testing::Test {
protected:
    ReleaseInsideEventsTest()
    {
        for (const RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
    }

    // The frame releases the DTM inside the first call of the name in the phase, on the thread the
    // call arrives on (the frame's thread), and then answers the call as usual.
    void ReleaseInside(const ReleasePoint& point)
    {
        m_frame.Container().SetObserver([this, point](const FrameCall& call) {
            if (call.Name() == point.call && m_phase.load() == point.phase && !m_released.exchange(true)) {
                m_releaseThread = GetCurrentThreadId();
                ReleaseAll();
            }
        });
    }

    // The frame closes its controls, which let go of the DTM, and drops its own reference.
    void ReleaseAll()
    {
        for (const CComPtr<CFakeControl>& control : m_frame.Controls())
            m_frame.CloseControl(control->InvokeId());
        m_frame.ReleaseDtm();
    }

    void RunWalk(Walk walk)
    {
        if (walk == Walk::Identity)
            m_image.SetField("device_type", {0x6B, 0x01});
        m_image.InstallOn(m_frame.Device());
        Enter(Phase::LifeCycle);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->InitNew(_bstr_t(kDeviceType), done); });
        Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->Config(_bstr_t(kMaintenance), done); });
        if (walk == Walk::Identity)
            ASSERT_NO_FATAL_FAILURE(WalkIdentity());
        else
            ASSERT_NO_FATAL_FAILURE(WalkTransfers());
        Settle();
        Enter(Phase::Release);
        ReleaseAll();
    }

    // With the online control open, setting the communication makes the DTM check the identity of
    // the device, which is of another type: the user is told, the connection closed.
    void WalkIdentity()
    {
        VARIANT_BOOL registered = VARIANT_FALSE;
        if (m_frame.HasDtm()) {
            ASSERT_EQ(m_frame.OpenControl(L"ZELK_HART_PELTO_Online.UICtrl", L"<call/>", nullptr, &registered), S_OK);
        }
        Enter(Phase::OnlinePreparation);
        VARIANT_BOOL result = VARIANT_FALSE;
        if (!m_frame.HasDtm() || m_frame.SetCommunication(&result) != S_OK || result != VARIANT_TRUE)
            return;
        // Once the communication is set with the control still open, the preparation runs and
        // ends, whenever the frame lets go of the DTM.
        if (!m_released.load()) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheEnd(L"IDtmEvents::OnInvokedFunctionFinished"));
        }
    }

    // An upload and a download, the communication shut down and released, the DTM prepared for its
    // release. The steps after the frame has dropped the DTM are left out; work the DTM had started
    // runs on.
    void WalkTransfers()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        if (m_frame.HasDtm())
            m_frame.SetCommunication(&result);

        Enter(Phase::Upload);
        if (Order(true, L"up-1")) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheEnd(L"IDtmEvents::OnUploadFinished"));
            // The data set is given back after the frame heard of the end (once the frame has saved
            // what was read, which it cannot do once it has dropped the DTM).
            if (m_frame.HasDtm()) {
                ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IFdtContainer::UnlockDataSet", 1, 60000)) << Log();
            }
        }
        // What the upload changed reaches the frame after its end (the rules' re-evaluation, the data
        // set's change with its own lock): the download starts once the DTM is quiet.
        WaitUntilQuiet();
        Settle();

        Enter(Phase::Download);
        if (Order(false, L"down-1")) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheEnd(L"IDtmEvents::OnDownloadFinished"));
        }
        Settle();

        Enter(Phase::CommunicationShutDown);
        if (Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->PrepareToReleaseCommunication(done); })) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheEnd(L"IDtmEvents::OnPreparedToReleaseCommunication"));
            Settle();
            Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->ReleaseCommunication(done); });
        }
        Settle();

        Enter(Phase::Release);
        if (Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->PrepareToRelease(done); })) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheEnd(L"IDtmEvents::OnPreparedToRelease"));
        }
    }

    void Enter(Phase phase) { m_phase = phase; }

    // Work the DTM accepted ends with the event, also when the frame drops the DTM meanwhile.
    void WaitForTheEnd(const wchar_t* event)
    {
        m_endings.push_back(event);
        ASSERT_TRUE(m_frame.Recorder().WaitFor(event, 1, 60000)) << Log();
    }

    // The frame's thread has served everything queued for it; a frame's thread that hangs ends the
    // test run, since nothing could release it.
    // Until no call has reached the frame for half a second (at most a minute).
    void WaitUntilQuiet()
    {
        std::size_t calls = m_frame.Recorder().Calls().size();
        for (int i = 0; i < 120; ++i) {
            Sleep(500);
            const std::size_t now = m_frame.Recorder().Calls().size();
            if (now == calls)
                return;
            calls = now;
        }
    }
    void Settle()
    {
        std::atomic<bool> served{false};
        m_frame.Thread().Post([&served] { served = true; });
        for (int i = 0; i < 6000 && !served.load(); ++i)
            Sleep(10);
        if (!served.load()) {
            std::fprintf(stderr, "The frame's thread hangs after the release of the DTM:\n%s\n", Log().c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    bool Call(const std::function<HRESULT(IDtm*, VARIANT_BOOL*)>& call)
    {
        if (!m_frame.HasDtm())
            return false;
        VARIANT_BOOL result = VARIANT_FALSE;
        const HRESULT hr = m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return call(dtm, &result); });
        return hr == S_OK && result == VARIANT_TRUE;
    }

    bool Order(bool upload, const wchar_t* invokeId)
    {
        if (!m_frame.HasDtm())
            return false;
        VARIANT_BOOL result = VARIANT_FALSE;
        m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* dtm) {
            return upload ? dtm->UploadRequest(_bstr_t(invokeId), nullptr, &result)
                          : dtm->DownloadRequest(_bstr_t(invokeId), nullptr, &result);
        });
        return result == VARIANT_TRUE;
    }

    // Whether the DTM library goes within 30 s, the frame settling before each attempt.
    bool LibraryUnloads()
    {
        return WaitUntilDtmUnloads(m_frame, std::chrono::seconds(30), [this] { Settle(); });
    }

    std::string Log() { return platform::ToSystemPath(m_frame.Recorder().Format()); }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    std::atomic<Phase> m_phase{Phase::LifeCycle};
    std::atomic<bool> m_released{false};
    std::atomic<DWORD> m_releaseThread{0};
    // The events that ended work the DTM had accepted, in the order the walk waited for them.
    std::vector<std::wstring> m_endings;
};

TEST_F(ReleaseInsideEventsTest, TheFrameEndsTheCommunicationAndTheDtmInsideTheEventThatTheCommunicationMayGo)
{
    // As a frame closes a project: the communication is released, the DTM prepared for its release
    // and released, all inside the event of the shut-down thread.
    std::atomic<VARIANT_BOOL> communicationReleased{VARIANT_FALSE};
    std::atomic<VARIANT_BOOL> prepared{VARIANT_FALSE};
    m_frame.Container().SetObserver([&](const FrameCall& call) {
        if (call.Name() != L"IDtmEvents::OnPreparedToReleaseCommunication" || m_released.exchange(true))
            return;
        m_frame.CallDtm<IDtm>([&](IDtm* dtm) {
            VARIANT_BOOL done = VARIANT_FALSE;
            const HRESULT hr = dtm->ReleaseCommunication(&done);
            communicationReleased = done;
            return hr;
        });
        m_frame.CallDtm<IDtm>([&](IDtm* dtm) {
            VARIANT_BOOL done = VARIANT_FALSE;
            const HRESULT hr = dtm->PrepareToRelease(&done);
            prepared = done;
            return hr;
        });
        ReleaseAll();
    });
    ASSERT_NO_FATAL_FAILURE(RunWalk(Walk::Transfers));
    Settle();

    EXPECT_EQ(communicationReleased.load(), VARIANT_TRUE);
    EXPECT_EQ(prepared.load(), VARIANT_TRUE);
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", 1, 30000)) << Log();
    Settle();
    EXPECT_EQ(m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").size(), 1u) << Log();
    EXPECT_TRUE(LibraryUnloads()) << Log();
}

TEST_F(ReleaseInsideEventsTest, TheFrameEndsTheCommunicationAndTheDtmInsideTheProgressOfAnUpload)
{
    // The worker waits in its progress event while the frame ends the communication and the DTM on
    // its thread: the frame's thread goes on at once, and the DTM ends once the worker has.
    std::atomic<long long> insideMs{-1};
    std::vector<VARIANT_BOOL> answers;
    m_frame.Container().SetObserver([&](const FrameCall& call) {
        if (call.Name() != L"IDtmEvents::OnProgress" || m_phase.load() != Phase::Upload || m_released.exchange(true))
            return;
        const auto begin = std::chrono::steady_clock::now();
        for (const auto& step : std::vector<std::function<HRESULT(IDtm*, VARIANT_BOOL*)>>{
                 [](IDtm*dtm, VARIANT_BOOL*done) { return dtm->PrepareToReleaseCommunication(done); },
                 [](IDtm*dtm, VARIANT_BOOL*done) { return dtm->ReleaseCommunication(done); },
                 [](IDtm*dtm, VARIANT_BOOL*done) { return dtm->PrepareToRelease(done); }}) {
            VARIANT_BOOL done = VARIANT_FALSE;
            m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return step(dtm, &done); });
            answers.push_back(done);
        }
        ReleaseAll();
        insideMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    });
    ASSERT_NO_FATAL_FAILURE(RunWalk(Walk::Transfers));
    Settle();

    ASSERT_TRUE(m_released.load()) << Log();
    EXPECT_FALSE(m_frame.HasDtm());
    EXPECT_EQ(answers, (std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE})) << Log();
    EXPECT_LT(insideMs.load(), 10000) << "the frame's thread waited for the worker that waits for it";
    EXPECT_EQ(m_frame.Recorder().CallsOf(L"IDtmEvents::OnUploadFinished").size(), 1u) << Log();
    EXPECT_TRUE(LibraryUnloads()) << Log();
}

class ReleaseInsideEachEvent : public ReleaseInsideEventsTest, public ::testing::WithParamInterface<ReleasePoint> {};

TEST_P(ReleaseInsideEachEvent, TheFrameGoesOnAndTheDtmEndsWithItsWork)
{
    const ReleasePoint point = GetParam();
    ReleaseInside(point);
    ASSERT_NO_FATAL_FAILURE(RunWalk(point.walk));
    Settle();

    ASSERT_TRUE(m_released.load()) << "the DTM made no such call\n" << Log();
    EXPECT_EQ(m_releaseThread.load(), m_frame.Thread().ThreadId());
    EXPECT_FALSE(m_frame.HasDtm());
    // Each piece of work the DTM had accepted ended once.
    for (const std::wstring& ending : m_endings)
        EXPECT_EQ(m_frame.Recorder().CallsOf(ending).size(), 1u) << platform::ToSystemPath(ending) << "\n" << Log();
    // No thread of the DTM is left and nothing holds its library.
    EXPECT_TRUE(LibraryUnloads()) << Log();
}

INSTANTIATE_TEST_SUITE_P(EveryCallOfTheWalks, ReleaseInsideEachEvent, ::testing::ValuesIn(kReleasePoints),
                         [](const ::testing::TestParamInfo<ReleasePoint>& info) {
                             std::string name = platform::ToSystemPath(info.param.call);
                             name = name.substr(name.find("::") + 2) + "_" + std::to_string(info.index);
                             return name;
                         });

class TheCallsOfEachWalk : public ReleaseInsideEventsTest, public ::testing::WithParamInterface<Walk> {};

TEST_P(TheCallsOfEachWalk, AreTheCallsOfTheTable)
{
    const Walk walk = GetParam();
    std::mutex lock;
    std::set<std::pair<Phase, std::wstring>> made;
    m_frame.Container().SetObserver([&](const FrameCall& call) {
        std::lock_guard<std::mutex> guard(lock);
        made.emplace(m_phase.load(), call.Name());
    });
    ASSERT_NO_FATAL_FAILURE(RunWalk(walk));
    Settle();
    EXPECT_TRUE(LibraryUnloads());
    m_frame.Container().SetObserver(nullptr);

    std::set<std::pair<Phase, std::wstring>> listed;
    for (const ReleasePoint& point : kReleasePoints)
        if (point.walk == walk)
            listed.emplace(point.phase, point.call);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(made, listed) << Log();
}

INSTANTIATE_TEST_SUITE_P(BothWalks, TheCallsOfEachWalk, ::testing::Values(Walk::Transfers, Walk::Identity),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             return info.param == Walk::Identity ? std::string("Identity") : std::string("Transfers");
                         });

} // namespace
