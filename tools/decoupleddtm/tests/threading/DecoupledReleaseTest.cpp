// A DTM whose release runs through its message decoupler, driven by the test frame: created by
// ProgID on the frame's thread and walked to Configured; PrepareToRelease returns first, the
// announcement comes later from the decoupler's window while the frame's thread pumps, and once
// released the DTM's library unloads with no thread of it left.
#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "platform/win32/Threads.h"
#include "tools/decoupleddtm/DecoupledDtmIdentifiers.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testframe;

namespace {

constexpr const wchar_t* kAnnouncement = L"IDtmEvents::OnPreparedToRelease";
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_DECOUPLED\" dtmDevTypeIDVersion=\"1\"/>";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

std::wstring InstalledPath(CTestFrame& frame)
{
    return platform::FromSystemPath(frame.Installation().InstalledDtm().string());
}

// The load address of the installed DTM library while it is loaded (no reference is kept).
HMODULE LoadAddress(CTestFrame& frame)
{
    HMODULE module = LoadLibraryW(InstalledPath(frame).c_str());
    if (module)
        FreeLibrary(module);
    return module;
}

void FreeUnusedLibraries(CTestFrame& frame)
{
    frame.Thread().Run([] {
        CoFreeUnusedLibraries();
        return S_OK;
    });
}

std::vector<std::wstring> Names(const std::vector<FrameCall>& calls)
{
    std::vector<std::wstring> names;
    for (const FrameCall& call : calls)
        names.push_back(call.Name());
    return names;
}

// Creates the decoupled DTM, walks it to Configured through the frame and saves its data set;
// module receives the load address of its library.
void CreateConfigured(CTestFrame& frame, HMODULE& module)
{
    ASSERT_EQ(frame.CreateDtm(kDecoupledDtmProgId), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.Environment(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    result = VARIANT_FALSE;
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    result = VARIANT_FALSE;
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    frame.Thread().Drain();
    ASSERT_EQ(frame.Save(), S_OK);
    frame.Recorder().Clear();
    module = LoadAddress(frame);
    ASSERT_NE(module, nullptr);
}

} // namespace

TEST(DecoupledRelease, AnnouncedFromTheWindowAfterPrepareToReleaseAndTheLibraryUnloads)
{
    // The frame gives up its reference inside the same step as PrepareToRelease, before the
    // announcement, or only after the announcement, as a frame usually does.
    for (const bool releaseEarly : {true, false}) {
        SCOPED_TRACE(releaseEarly ? "released before the announcement" : "released after the announcement");
        CTestFrame frame(CFrameInstallation::DecoupledDtm());
        HMODULE module = nullptr;
        ASSERT_NO_FATAL_FAILURE(CreateConfigured(frame, module));

        VARIANT_BOOL result = VARIANT_FALSE;
        std::size_t announcedInside = 0;
        std::size_t threadsInside = 0;
        bool loadedBeforePumping = false;
        ASSERT_EQ(frame.Thread().Run([&] {
            CComQIPtr<IDtm> dtm;
            frame.CallDtm<IDtm>([&](IDtm* target) {
                dtm = target;
                return S_OK;
            });
            const HRESULT hr = dtm->PrepareToRelease(&result);
            announcedInside = frame.Recorder().CallsOf(kAnnouncement).size();
            // No release thread waits for the frame: the announcement is left to the window.
            threadsInside = platform::ThreadsRunningIn(module);
            dtm = nullptr;
            if (releaseEarly) {
                frame.ReleaseDtm();
                // The DTM holds on to itself until its window has run: nothing unloads yet.
                CoFreeUnusedLibraries();
                loadedBeforePumping = platform::IsLibraryLoaded(InstalledPath(frame));
            }
            return hr;
        }),
                  S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(announcedInside, 0u) << "never inside PrepareToRelease";
        EXPECT_EQ(threadsInside, 0u);
        EXPECT_EQ(loadedBeforePumping, releaseEarly);

        ASSERT_TRUE(frame.Recorder().WaitFor(kAnnouncement));
        frame.Thread().Drain();
        const std::vector<FrameCall> calls = frame.Recorder().Calls();
        // The data set of the configured DTM is published under the frame's lock before the end.
        EXPECT_EQ(Names(calls), (std::vector<std::wstring>{L"IFdtContainer::LockDataSet",
                                                           L"IFdtContainer::UnlockDataSet", kAnnouncement}))
            << platform::ToSystemPath(frame.Recorder().Format());
        for (const FrameCall& call : calls)
            EXPECT_EQ(call.threadId, frame.Thread().ThreadId()) << platform::ToSystemPath(call.Name());
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().arguments, std::vector<std::wstring>{frame.SystemTag()});

        if (!releaseEarly)
            frame.ReleaseDtm();
        // Nothing of the library runs any more: the first attempt unloads it.
        EXPECT_EQ(platform::ThreadsRunningIn(module), 0u);
        FreeUnusedLibraries(frame);
        EXPECT_FALSE(platform::IsLibraryLoaded(InstalledPath(frame)));
        // The frame's thread goes on serving its queue with the library gone.
        frame.Thread().Drain();
        EXPECT_EQ(frame.Recorder().CallsOf(kAnnouncement).size(), 1u);
    }
}

TEST(DecoupledRelease, ReleasedWithoutPrepareToReleaseTheLibraryUnloads)
{
    // The frame frees its unused libraries in a later step, or in the same step as the release,
    // before its thread has served anything the DTM left queued.
    for (const bool sameStep : {false, true}) {
        SCOPED_TRACE(sameStep ? "freed in the release's step" : "freed in a later step");
        CTestFrame frame(CFrameInstallation::DecoupledDtm());
        HMODULE module = nullptr;
        ASSERT_NO_FATAL_FAILURE(CreateConfigured(frame, module));

        bool loadedInStep = false;
        frame.Thread().Run([&] {
            frame.ReleaseDtm();
            if (sameStep) {
                CoFreeUnusedLibraries();
                loadedInStep = platform::IsLibraryLoaded(InstalledPath(frame));
            }
            return S_OK;
        });
        if (sameStep) {
            // The DTM's window still has its close queued: the library stays until it has run.
            EXPECT_TRUE(loadedInStep);
        }
        frame.Thread().Drain();
        EXPECT_EQ(platform::ThreadsRunningIn(module), 0u);
        FreeUnusedLibraries(frame);
        EXPECT_FALSE(platform::IsLibraryLoaded(InstalledPath(frame)));
        frame.Thread().Drain();
        EXPECT_TRUE(frame.Recorder().CallsOf(kAnnouncement).empty())
            << platform::ToSystemPath(frame.Recorder().Format());
    }
}
