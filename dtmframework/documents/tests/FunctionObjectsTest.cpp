#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/FunctionActiveX.h"
#include "dtmframework/documents/FunctionBase.h"
#include "dtmframework/documents/FunctionDocument.h"
#include "dtmframework/documents/tests/FunctionsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace functions_test;

namespace {

// One row of the truth table: the answer expected from IsEnabled in the online states and in the
// remaining states.
struct AvailabilityCase {
    FunctionAvailability availability;
    bool online;
    bool offline;
};

} // namespace

TEST(FunctionBase, AvailabilityDecidesInWhichStatesTheFunctionIsEnabled)
{
    // Value 0 enables the function online, 1 enables it offline, and 2 and 3 both enable it
    // everywhere.
    const AvailabilityCase cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, true, true}};
    for (const AvailabilityCase& c : cases) {
        StateStatus status;
        CFunctionBase function(7);
        function.SetStatus(&status);
        function.SetAvailability(c.availability);
        for (LONG state = 0; state < DtmStateCount; ++state) {
            status.state = static_cast<DtmState>(state);
            // Being online starts as soon as communication is set and lasts until going offline
            // has ended, so the two transitional states count as online too. With availability 1
            // the function is therefore disabled while the DTM is still going online.
            const bool communicationSet = state == DtmStateCommunicationSet || state == DtmStateGoingOnline ||
                                          state == DtmStateOnline || state == DtmStateGoingOffline;
            // The phase never changes the answer.
            for (LONG phase : {0, 3})
                EXPECT_EQ(function.IsEnabled(phase), communicationSet ? c.online : c.offline)
                    << "availability " << c.availability << " state " << state << " phase " << phase;
        }
    }
}

TEST(FunctionBase, MarksAndLabelOfAPlainFunction)
{
    CFunctionBase function(20);
    EXPECT_EQ(function.GetId(), 20);
    EXPECT_TRUE(function.IsVisible(1));
    EXPECT_FALSE(function.IsChecked(1));
    EXPECT_FALSE(function.HasLabel());
    EXPECT_FALSE(function.HasName());
    EXPECT_EQ(function.GetName(), _bstr_t(L""));
    // Without a status the DTM counts as not online.
    function.SetAvailability(FunctionAvailableOnline);
    EXPECT_FALSE(function.IsEnabled(0));

    // A key without a text is returned unchanged as the label, so a literal text also works here.
    function.SetLabel(L"FUNCTION_TEST_UNKNOWN_KEY");
    EXPECT_TRUE(function.HasLabel());
    EXPECT_EQ(function.GetLabel(), _bstr_t(L"FUNCTION_TEST_UNKNOWN_KEY"));
    GetLanguageSupport().AddText(L"FUNCTION_TEST_KEY", L"Reset totalizer");
    function.SetLabel(L"FUNCTION_TEST_KEY");
    EXPECT_EQ(function.GetLabel(), _bstr_t(L"Reset totalizer"));
    // The language support is shared by the tests, so a text left behind could change a later
    // lookup.
    GetLanguageSupport().RemoveText(L"FUNCTION_TEST_KEY");
}

TEST(FunctionActiveX, DisabledWhileItsControlIsRegistered)
{
    StateStatus status;
    ControlsManager controls;
    CFunctionActiveX function(3, L"ZELK_HART_PELTO_Online.UICtrl", &controls);
    function.SetStatus(&status);
    EXPECT_TRUE(function.IsEnabled(0));
    // Registration is matched on the pair of ProgID and function id, here the id 3 given to the
    // constructor.
    controls.registered.insert({L"ZELK_HART_PELTO_Online.UICtrl", 3});
    EXPECT_FALSE(function.IsEnabled(0));
    controls.registered.clear();
    EXPECT_TRUE(function.IsEnabled(0));
    // A control of another function with the same ProgID does not count.
    controls.registered.insert({L"ZELK_HART_PELTO_Online.UICtrl", 4});
    EXPECT_TRUE(function.IsEnabled(0));

    // The availability still applies.
    function.SetAvailability(FunctionAvailableOnline);
    // The registered entry belongs to function 4 and does not block. The refusal comes from the
    // default state of StateStatus, configured, which is not an online state.
    EXPECT_FALSE(function.IsEnabled(0));
    EXPECT_EQ(function.GetProgId(), _bstr_t(L"ZELK_HART_PELTO_Online.UICtrl"));
}

TEST(FunctionActiveX, ExecuteAsksTheFrameToOpenTheControlAndReportsItsAnswer)
{
    ControlsManager controls;
    FinishedSink sink;
    CFunctionActiveX function(10, L"ZELK_HART_PELTO_About.UICtrl", &controls);

    EXPECT_TRUE(function.Execute(L"invoke-1", &sink));
    controls.frameAccepts = false;
    EXPECT_FALSE(function.Execute(L"invoke-2", &sink));
    // Without a sink the call must neither crash nor add an entry; the result is still returned.
    EXPECT_FALSE(function.Execute(L"invoke-3", nullptr));

    // The manager was asked three times, so neither an earlier refusal nor the null sink stops the
    // request.
    EXPECT_EQ(controls.opened, (std::vector<LONG>{10, 10, 10}));
    // An assertion that ends the test, because the lines below index both entries.
    ASSERT_EQ(sink.finished.size(), 2u);
    EXPECT_EQ(sink.finished[0].invokeId, L"invoke-1");
    EXPECT_TRUE(sink.finished[0].success);
    EXPECT_EQ(sink.finished[1].invokeId, L"invoke-2");
    EXPECT_FALSE(sink.finished[1].success);

    // Without a manager nobody can open the control, yet the sink must still hear of the failure.
    CFunctionActiveX withoutManager(10, L"ZELK_HART_PELTO_About.UICtrl", nullptr);
    EXPECT_FALSE(withoutManager.Execute(L"invoke-4", &sink));
    EXPECT_FALSE(sink.finished.back().success);
}

TEST(FunctionDocument, IdIsTheNumberOfTheNodeId)
{
    // The UINT prefix is optional: both UINT252 and a bare 251 give their number.
    EXPECT_EQ(CFunctionDocument(L"UINT252", L"", L"", L"", L"", L"").GetId(), 252);
    EXPECT_EQ(CFunctionDocument(L"251", L"", L"", L"", L"", L"").GetId(), 251);
    // A missing number and a malformed one fail differently: std::invalid_argument is a logic
    // error, so it would not satisfy the std::runtime_error expected below.
    EXPECT_THROW(CFunctionDocument(L"UINT", L"", L"", L"", L"", L"").GetId(), std::invalid_argument);
    EXPECT_THROW(CFunctionDocument(L"UINT25x", L"", L"", L"", L"", L"").GetId(), std::runtime_error);
    EXPECT_THROW(CFunctionDocument(L"UINT251UINT", L"", L"", L"", L"", L"").GetId(), std::runtime_error);
}

TEST(FunctionDocument, TextsComeFromTheLanguageAndThePathJoinsTheFolder)
{
    CLanguageSupportImpl& language = GetLanguageSupport();
    language.AddText(L"FUNCTION_TEST_PATH", L"Documents\\Manual.pdf");
    language.AddText(L"FUNCTION_TEST_HELP", L"Opens the manual");

    CFunctionDocument document(L"UINT252", L"FUNCTION_TEST_UNKNOWN_LABEL", L"FUNCTION_TEST_HELP", L"FUNCTION_TEST_PATH",
                               L"FUNCTION_TEST_UNKNOWN_PROGRAM", L"C:\\Zelk");
    EXPECT_TRUE(document.IsEnabled(0));
    EXPECT_TRUE(document.IsVisible(0));
    EXPECT_TRUE(document.IsChecked(0));
    EXPECT_TRUE(document.HasLabel());
    EXPECT_FALSE(document.HasName());
    // Unlike a plain function, an unknown key reads as the language's answer for it.
    EXPECT_EQ(document.GetLabel(), _bstr_t(L"##FUNCTION_TEST_UNKNOWN_LABEL"));
    EXPECT_EQ(document.GetProgramName(), _bstr_t(L"##FUNCTION_TEST_UNKNOWN_PROGRAM"));
    EXPECT_EQ(document.GetHelp(), _bstr_t(L"Opens the manual"));
    EXPECT_EQ(document.GetPath(), _bstr_t(L"C:\\Zelk\\Documents\\Manual.pdf"));

    // Folder and path meet in exactly one backslash, whichever side brings it, and an empty folder
    // becomes the current directory.
    const struct {
        const wchar_t* folder;
        const wchar_t* path;
        const wchar_t* expected;
    } joins[] = {
        {L"", L"Documents\\Manual.pdf", L".\\Documents\\Manual.pdf"},
        {L"C:\\Zelk\\", L"Documents\\Manual.pdf", L"C:\\Zelk\\Documents\\Manual.pdf"},
        {L"C:\\Zelk", L"\\Documents\\Manual.pdf", L"C:\\Zelk\\Documents\\Manual.pdf"},
        {L"C:\\Zelk\\", L"\\Manual.pdf", L"C:\\Zelk\\Manual.pdf"},
    };
    for (const auto& join : joins) {
        // Adding under a key that is already present must replace its text, or later rows would
        // still see the first path.
        language.AddText(L"FUNCTION_TEST_PATH", join.path);
        EXPECT_EQ(CFunctionDocument(L"UINT252", L"", L"", L"FUNCTION_TEST_PATH", L"", join.folder).GetPath(),
                  _bstr_t(join.expected))
            << _bstr_t(join.folder).utf8();
    }
    language.RemoveText(L"FUNCTION_TEST_PATH");
    language.RemoveText(L"FUNCTION_TEST_HELP");
}
