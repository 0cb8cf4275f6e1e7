// The frame gives up its last reference to the DTM inside a call that the DTM makes into the frame:
// an event fired from the worker, the shut-down thread, the progress ticker or the release thread,
// or a call on the frame's own thread. The frame's thread goes on, what the DTM had started still
// ends, and the DTM ends with its threads so that its library unloads.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/com/Activation.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Threads.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace testframe;

namespace {

constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

// The steps of the frame's walk with the DTM, in order.
enum class Phase { LifeCycle, Upload, Download, CommunicationShutDown, Release };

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
    }
    return L"";
}

std::ostream& operator<<(std::ostream& out, Phase phase)
{
    return out << platform::ToSystemPath(PhaseName(phase));
}

// A call of the DTM into the frame, in the step of the walk in which the frame releases the DTM.
struct ReleasePoint {
    Phase phase;
    const wchar_t* call;
};

std::ostream& operator<<(std::ostream& out, const ReleasePoint& point)
{
    return out << platform::ToSystemPath(point.call) << " during the " << point.phase;
}

// Every call into the frame's container that the DTM makes in the walk, by step.
const ReleasePoint kReleasePoints[] = {
    {Phase::LifeCycle, L"IFdtContainer::GetXMLSchemaPath"},
    {Phase::LifeCycle, L"IDtmEvents::OnFunctionChanged"},
    {Phase::Upload, L"IFdtContainer::LockDataSet"},
    {Phase::Upload, L"IDtmEvents::OnProgress"},
    {Phase::Upload, L"IDtmEvents::OnOnlineStateChanged"},
    {Phase::Upload, L"IDtmEvents::OnFunctionChanged"},
    {Phase::Upload, L"IDtmEvents::OnParameterChanged"},
    {Phase::Upload, L"IFdtContainer::SaveRequest"},
    {Phase::Upload, L"IDtmEvents::OnUploadFinished"},
    {Phase::Upload, L"IFdtContainer::UnlockDataSet"},
    {Phase::Download, L"IDtmEvents::OnErrorMessage"},
    {Phase::Download, L"IDtmEvents::OnProgress"},
    {Phase::Download, L"IDtmEvents::OnDownloadFinished"},
    {Phase::CommunicationShutDown, L"IDtmEvents::OnProgress"},
    {Phase::CommunicationShutDown, L"IDtmEvents::OnOnlineStateChanged"},
    {Phase::CommunicationShutDown, L"IDtmEvents::OnFunctionChanged"},
    {Phase::CommunicationShutDown, L"IDtmEvents::OnPreparedToReleaseCommunication"},
    {Phase::Release, L"IFdtContainer::LockDataSet"},
    {Phase::Release, L"IFdtContainer::UnlockDataSet"},
    {Phase::Release, L"IDtmEvents::OnPreparedToRelease"},
};

class ReleaseInsideEventsTest : public ::testing::Test {
protected:
    ReleaseInsideEventsTest()
    {
        m_image.InstallOn(m_frame.Device());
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
                m_frame.ReleaseDtm();
            }
        });
    }

    // The frame's walk with the DTM: created, given its device type, user and communication, an
    // upload and a download, the communication shut down and released, the DTM released. The
    // steps after the frame has dropped the DTM are left out; work the DTM had started runs on.
    void Walk()
    {
        Enter(Phase::LifeCycle);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->InitNew(_bstr_t(kDeviceType), done); });
        Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->Config(_bstr_t(kMaintenance), done); });
        if (m_frame.HasDtm())
            m_frame.SetCommunication(&result);

        Enter(Phase::Upload);
        if (Order(true, L"up-1")) {
            ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
            // The data set is given back after the frame heard of the end (once the frame has saved
            // what was read, which it cannot do once it has dropped the DTM).
            if (m_frame.HasDtm()) {
                ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IFdtContainer::UnlockDataSet", 1, 60000)) << Log();
            }
        }
        Settle();

        Enter(Phase::Download);
        if (Order(false, L"down-1")) {
            ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnDownloadFinished", 1, 60000)) << Log();
        }
        Settle();

        Enter(Phase::CommunicationShutDown);
        if (Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->PrepareToReleaseCommunication(done); })) {
            ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToReleaseCommunication", 1, 60000)) << Log();
            Settle();
            Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->ReleaseCommunication(done); });
        }
        Settle();

        Enter(Phase::Release);
        if (Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->PrepareToRelease(done); })) {
            ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", 1, 30000)) << Log();
        }
        Settle();
        m_frame.ReleaseDtm();
    }

    void Enter(Phase phase) { m_phase = phase; }

    // The frame's thread has served everything queued for it; a frame's thread that hangs ends the
    // test run, since nothing could release it.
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

    // Frees the unused libraries on the frame's thread until the DTM library is gone (or 30 s passed).
    bool LibraryUnloads()
    {
        const std::wstring path = platform::FromSystemPath(m_frame.Installation().InstalledDtm().string());
        for (int attempt = 0; attempt < 3000; ++attempt) {
            Settle();
            m_frame.Thread().Run([] {
                CoFreeUnusedLibraries();
                return S_OK;
            });
            if (!platform::IsLibraryLoaded(path))
                return true;
            Sleep(10);
        }
        return false;
    }

    std::string Log() { return platform::ToSystemPath(m_frame.Recorder().Format()); }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    std::atomic<Phase> m_phase{Phase::LifeCycle};
    std::atomic<bool> m_released{false};
    std::atomic<DWORD> m_releaseThread{0};
};

class ReleaseInsideEachEvent : public ReleaseInsideEventsTest, public ::testing::WithParamInterface<ReleasePoint> {};

TEST_P(ReleaseInsideEachEvent, TheFrameGoesOnAndTheDtmEndsWithItsWork)
{
    const ReleasePoint point = GetParam();
    ReleaseInside(point);
    ASSERT_NO_FATAL_FAILURE(Walk());
    Settle();

    ASSERT_TRUE(m_released.load()) << "the DTM made no such call\n" << Log();
    EXPECT_EQ(m_releaseThread.load(), m_frame.Thread().ThreadId());
    EXPECT_FALSE(m_frame.HasDtm());
    // An order accepted before the release still ends with its invoke id.
    const wchar_t* const ending = point.phase == Phase::Upload     ? L"IDtmEvents::OnUploadFinished"
                                  : point.phase == Phase::Download ? L"IDtmEvents::OnDownloadFinished"
                                  : point.phase == Phase::CommunicationShutDown
                                      ? L"IDtmEvents::OnPreparedToReleaseCommunication"
                                      : nullptr;
    if (ending) {
        EXPECT_EQ(m_frame.Recorder().CallsOf(ending).size(), 1u) << Log();
    }
    // No thread of the DTM is left and nothing holds its library.
    EXPECT_TRUE(LibraryUnloads()) << Log();
}

INSTANTIATE_TEST_SUITE_P(EveryCallOfTheWalk, ReleaseInsideEachEvent, ::testing::ValuesIn(kReleasePoints),
                         [](const ::testing::TestParamInfo<ReleasePoint>& info) {
                             std::string name = platform::ToSystemPath(info.param.call);
                             name = name.substr(name.find("::") + 2) + "_" + std::to_string(info.index);
                             return name;
                         });

TEST_F(ReleaseInsideEventsTest, TheTableNamesEveryCallTheDtmMakesIntoTheContainerInTheWalk)
{
    std::mutex lock;
    std::set<std::pair<Phase, std::wstring>> made;
    m_frame.Container().SetObserver([&](const FrameCall& call) {
        std::lock_guard<std::mutex> guard(lock);
        made.emplace(m_phase.load(), call.Name());
    });
    ASSERT_NO_FATAL_FAILURE(Walk());
    Settle();
    EXPECT_TRUE(LibraryUnloads());
    m_frame.Container().SetObserver(nullptr);

    std::set<std::pair<Phase, std::wstring>> listed;
    for (const ReleasePoint& point : kReleasePoints)
        listed.emplace(point.phase, point.call);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(made, listed) << Log();
}

} // namespace
