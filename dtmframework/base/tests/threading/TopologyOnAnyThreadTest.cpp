// The topology operations of the DTM base called on a worker thread: the frame's interfaces are
// fetched for that thread and each frame call runs in the frame's apartment.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/base/tests/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Topology;

namespace {

// A TestDtm that answers the request for its channels with the collection a test has put into the
// public field.
class ChannelDtm : public Testing::TestDtm {
public:
    using TestDtm::TestDtm;
    CComPtr<IChannelCollection> OnCreateChannelCollection() override { return channels; }
    CComPtr<IChannelCollection> channels;
};

TEST(TopologyOnAnyThread, AWorkerThreadReachesTheFrameInItsApartment)
{
    Testing::ScopedCapturingLogger logger;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        Testing::FakeFactory factory;
        ChannelDtm dtm(factory);
        CComPtr<NamedChannels> collection(new NamedChannels);
        // The path given here is what the frame gets: GetChildren(L"HART") has to arrive as
        // GetChildNodes(me,DTM/HART).
        collection->channels[L"HART"] = new PathChannel(L"DTM/HART");
        dtm.channels = collection.p;
        ASSERT_TRUE(dtm.Initialize(nullptr, nullptr));
        CComPtr<TopologyFrame> frame(new TopologyFrame);
        frame->childNodes = L"<FDT><DtmSystemTag systemTag='child'/></FDT>";
        frame->dtms[L"child"] = new ChildDtm;
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(dtm._InitNew(), S_OK);
        ASSERT_EQ(dtm._Environment(_bstr_t(L"me"), frame, &result), S_OK);
        const DWORD frameThread = GetCurrentThreadId();
        // Compared at the end: a child DTM obtained from the frame during the calls has to be
        // given back.
        const LONG obtainedBefore = CDTMBaseImpl::GetObtainedDTMCount();

        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::vector<_bstr_t> tags;
        bool required = false;
        DWORD workerThread = 0;
        std::thread worker([&] {
            // The worker joins the multithreaded apartment, so its calls to the frame have to
            // cross into the apartment of the test's thread.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            workerThread = GetCurrentThreadId();
            dtm.GetChildren(L"HART", tags);
            required = dtm.IsProtocolRequired(L"child", kHart);
            CoUninitialize();
            // Signalled after CoUninitialize, so that this apartment keeps serving calls until the
            // worker has left COM.
            SetEvent(done);
        });
        // The frame's apartment serves the calls while it waits.
        for (int i = 0; i < 500 && WaitForSingleObject(done, 0) != WAIT_OBJECT_0; ++i) {
            DWORD index = 0;
            // Returns early when done is signalled and otherwise after 10 ms, so 500 rounds give
            // the worker about five seconds.
            CoWaitForMultipleHandles(0, 10, 1, &done, &index);
        }
        // Joining before the loop would block this apartment, and the worker's calls into the
        // frame would wait for it forever.
        worker.join();
        CloseHandle(done);

        EXPECT_NE(workerThread, frameThread);
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].wstr(), L"child");
        EXPECT_TRUE(required);
        EXPECT_EQ(frame->Count(L"GetChildNodes(me,DTM/HART)"), 1u);
        // Asking the child whether it needs the protocol obtains it from the frame, and it is
        // released exactly once.
        EXPECT_EQ(frame->Count(L"ReleaseDtmForSystemTag(child)"), 1u);
        for (DWORD thread : frame->threads)
            EXPECT_EQ(thread, frameThread);
        EXPECT_EQ(CDTMBaseImpl::GetObtainedDTMCount(), obtainedBefore);
        dtm.Terminate();
    }
    CoUninitialize();
}

} // namespace
