// What device methods change on the worker while the frame's thread reads the same data: the
// values that built-ins and method bodies set, and the text of a menu entry that the export writes
// for its summary page. The controls' requests read under the locks of the parameter set and of the
// UI service; the worker changes the same data under them, or the thread sanitizer reports it.
#include "dtmcore/tests/threading/OnlineControlFixture.h"
#include "platform/com/Apartment.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

using namespace core_test;
using namespace testframe;

namespace {

constexpr LONG kPointsToUse = 303;
constexpr LONG kFactoryAccessMethod = 20005;
constexpr LONG kExportMethod = 20102;
constexpr LONG kSummaryMenu = 1005110;

class WorkerChangesUnderTheLocks : public OnlineControlFixture<CoreAnswering> {
protected:
    WorkerChangesUnderTheLocks()
        : OnlineControlFixture(IdentityLanguage({L"TEST_METHOD", L"METHOD_LABEL_OK", L"METHOD_LABEL_CANCEL", L"lOk",
                                                 L"lCancel", L"COMMUNICATION_SUMMARY_OPTIONS"}))
    {
        m_core.m_state = DtmStateOnline;
    }
    // Reads as a control does, on this thread, until the method has ended.
    template <class Ended, class Read> void ReadUntil(Ended ended, Read read)
    {
        for (int i = 0; i < 20000 && !ended(); ++i)
            read();
        EXPECT_TRUE(ended());
        EXPECT_TRUE(WorkerIdle());
    }
};

} // namespace

TEST_F(WorkerChangesUnderTheLocks, TheAssignmentsOfAMethodMeetTheControlsDescriptionsUnderTheParameterSetsLock)
{
    std::atomic<bool> assigned{false};
    Add(20901, L"count_points", [&](FrameMethod& m) {
        for (LONG i = 0; i < 200; ++i)
            EXPECT_EQ(m.Library().AssignInt(kPointsToUse, i % 32), 1);
        assigned = true;
    });
    ASSERT_TRUE(m_core.PostMethodCall(20901, _bstr_t(kOnlineControl)));
    ReadUntil([&] { return assigned.load(); },
              [&] {
                  LONG kind = 0;
                  BSTR description = nullptr;
                  EXPECT_EQ(m_core.GetParameterDescription(2, 0, kPointsToUse, &kind, &description), S_OK);
                  SysFreeString(description);
              });
    EXPECT_EQ(Value(kPointsToUse), L"7");
}

TEST_F(WorkerChangesUnderTheLocks, TheAccessLevelThatTheMethodSetsMeetsTheAccessStatesUnderTheParameterSetsLock)
{
    m_core.Model().GetMethodSettings().SetAccessCodes(L"3617", L"5026");
    // Each run sets the level back to 0, then to the level of the code entered on its page.
    const struct {
        const wchar_t* code;
        const wchar_t* level;
    } runs[] = {{L"3617", L"1"}, {L"5026", L"2"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.code);
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_script->Expect(PageStep::Answer(L"").Value(L"12345", run.code));
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        ASSERT_TRUE(m_core.PostMethodCall(kFactoryAccessMethod, _bstr_t(kOnlineControl)));
        ReadUntil([&] { return m_script->Ended(); },
                  [&] {
                      VARIANT_BOOL result = VARIANT_TRUE;
                      EXPECT_EQ(m_core._ManageEditSession(0, 18, _bstr_t(L""), &result), S_OK);
                  });
        EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
        EXPECT_EQ(Value(80001), run.level);
    }
}

TEST_F(WorkerChangesUnderTheLocks, TheExportsSummaryTextMeetsTheLayoutOfItsMenuUnderTheLocksOfTheLayouts)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-export-locks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        m_script->Expect(PageStep::Answer(L"", L"COMMUNICATION_SUMMARY_OPTIONS").InView(L"1005110"));
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        const std::wstring path = (folder / ("data" + std::to_string(run) + ".xml")).wstring();
        VARIANT_BOOL queued = VARIANT_FALSE;
        ASSERT_EQ(m_core._ManageEditSession(0, 28, _bstr_t(path.c_str()), &queued), S_OK);
        ASSERT_EQ(queued, VARIANT_TRUE);
        ReadUntil([&] { return m_script->Ended(); },
                  [&] {
                      BSTR layout = nullptr;
                      EXPECT_EQ(m_core.GetMenuLayoutDescription(_bstr_t(kOnlineControl), 2, kSummaryMenu, &layout),
                                S_OK);
                      SysFreeString(layout);
                  });
        EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
