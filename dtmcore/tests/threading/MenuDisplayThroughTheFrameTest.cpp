// The menu display of a device method through the test frame: the real DTM's device model with the
// device's menus, a method run by the core's worker and a fake control whose page script answers
// the menu page as a control does.
#include "dtmcore/tests/threading/OnlineControlFixture.h"
#include "dtmframework/foundation/BaseException.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

using namespace core_test;
using namespace testframe;

namespace {

// These ids come back as text below: the tags L"557", L"547", L"538" and L"80001" in the page
// steps, and 1005104 in the view name and the golden file's name. A changed id has to be changed
// there as well.
constexpr LONG kSimulatePressureMenu = 1005104;
constexpr LONG kVariableCode = 538;
constexpr LONG kSimulatedUnit = 547;
constexpr LONG kSimulatedValue = 557;
constexpr LONG kFactoryAccess = 80001;
constexpr LONG kLastClockDate = 550;
constexpr LONG kLastClockTime = 551;

// A file that cannot be opened is not reported here: the stream yields no bytes, the function
// returns an empty string, and the comparison with the page then fails. Without ZELK_TEST_DATA the
// name is looked up in the working directory.
std::wstring ReadGolden(const char* name)
{
    const char* folder = std::getenv("ZELK_TEST_DATA");
    std::ifstream file(std::string(folder != nullptr ? folder : ".") + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    const std::string bytes = text.str();
    // The golden page is ASCII.
    return std::wstring(bytes.begin(), bytes.end());
}

// The page without its page id, which differs from run to run, and without line ends.
std::wstring Normalised(const std::wstring& page)
{
    // The test passes both the shown page and the golden one through here, so the golden file may
    // keep whatever page id and line ends it was saved with. The blank before the attribute goes
    // with it: `<a pageId="17" b="1">` becomes `<a b="1">`.
    std::wstring text = std::regex_replace(page, std::wregex(L" pageId=\"[0-9]+\""), L"");
    text = std::regex_replace(text, std::wregex(L"[\r\n]+"), L"");
    return text;
}

class MenuDisplayThroughTheFrame : public OnlineControlFixture<LayerAnswering> {
protected:
    MenuDisplayThroughTheFrame()
        : OnlineControlFixture(
              IdentityLanguage({L"TEST_METHOD", L"lCancel", L"lOk", L"lYes", L"lNo", L"lAbort", L"lRetry", L"lContinue",
                                L"lBack", L"BUTTON_LABEL_CLOSE", L"BUTTON_LABEL_BACK", L"BUTTON_LABEL_CANCEL"}))
    {
    }

    // A method that shows the simulation menu with the options and records what it got.
    void AddMenuMethod(const wchar_t* options)
    {
        // The body runs later on the worker and captures the options as a bare pointer, so callers
        // must pass a string that outlives the run, such as a literal.
        Add(20001, L"show_menu", [this, options](FrameMethod& m) {
            try {
                ULONG selection = 99;
                EXPECT_EQ(m.Library().MenuDisplay(kSimulatePressureMenu, _bstr_t(options), selection), 0);
                // Reached only when MenuDisplay returns. After a cancel or a failure m_selection
                // keeps its earlier value, which is how a test tells that no option was delivered.
                m_selection = selection;
            } catch (const cancel_exception&) {
                // The cancel is noted and thrown on so that the run still ends as cancelled. An
                // error caught by the next handler stops there: its text is kept for the test and
                // the body returns normally.
                m_cancelled = true;
                throw;
            } catch (const CBaseException& error) {
                m_failure = error.GetMessage().wstr();
            }
        });
    }
    void Run() { ASSERT_TRUE(m_core.PostMethodCall(20001, _bstr_t(kOnlineControl))); }
    // True when the value and its working copy agree, so no entered value is left pending. After
    // an accepted answer this shows the commit, after a refused one that nothing was half taken.
    bool Committed(LONG id) { return Parameter(id)->GetValueWrapper()->IsEqualToWorkingCopy(); }

    // The worker writes these three fields without a lock. The tests read them only after
    // WaitForEnd and WorkerIdle, and that order has to stay.
    ULONG m_selection = 99;
    std::wstring m_failure;
    bool m_cancelled = false;
};

TEST_F(MenuDisplayThroughTheFrame, TheSimulationMenuIsTheGoldenPageAndItsOfferedValuesAreTakenOverAndCommitted)
{
    AddMenuMethod(L"Back;Next");
    m_script->Expect(PageStep::Answer(L"TEST_METHOD", L"Next").InView(L"1005104").Value(L"557", L"12.5"));
    Run();
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(WorkerIdle());
    ASSERT_EQ(m_script->Pages().size(), 1u);
    const std::wstring page = Normalised(m_script->Pages()[0]);
    EXPECT_EQ(page, Normalised(ReadGolden("menu_display_1005104.xml"))) << page;
    // Checked apart from the golden comparison, so it still holds if the golden file is replaced
    // by one that contains the word.
    EXPECT_EQ(page.find(L"GenericView"), std::wstring::npos);
    EXPECT_TRUE(m_failure.empty()) << m_failure;
    // The selection is the option's position counted from zero: in "Back;Next", Back is 0 and Next
    // is 1.
    EXPECT_EQ(m_selection, 1u);
    EXPECT_NE(Value(kSimulatedValue).find(L"12.5"), std::wstring::npos) << Value(kSimulatedValue);
    EXPECT_TRUE(Committed(kSimulatedValue));
}

TEST_F(MenuDisplayThroughTheFrame, AnAnswerNamingAParameterThePageDoesNotOfferOrABadValueChangesNothing)
{
    // Each case joins one entry that must be refused with the valid 12.5 for 557. The valid entry
    // comes first in two cases and last in the third, so taking values one by one until the bad
    // one would show up either way.
    struct Case {
        const wchar_t* name;
        std::vector<PageValue> values;
    };
    const std::vector<Case> cases = {
        {L"factory access", {{L"557", L"12.5"}, {L"80001", L"1"}}},
        {L"the read-only variable code", {{L"557", L"12.5"}, {L"538", L"3"}}},
        {L"a bad value", {{L"547", L"not a unit"}, {L"557", L"12.5"}}},
    };
    for (const Case& c : cases) {
        // The fixture lives through all the cases, so a text left by the previous case would
        // satisfy the check on the failure below.
        m_failure.clear();
        // The state before the run is the reference: the values are compared with what this case
        // found, not with fixed texts.
        const std::wstring value = Value(kSimulatedValue);
        const std::wstring unit = Value(kSimulatedUnit);
        const std::wstring code = Value(kVariableCode);
        const std::wstring access = Value(kFactoryAccess);
        m_script = std::make_unique<CMethodPageScript>(*m_answering);
        // The control gets a plain pointer while m_script keeps the ownership, so the script has
        // to stay alive as long as the control may use it. The script's work is handed to the
        // frame through Post.
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        AddMenuMethod(L"Back;Next");
        PageStep step = PageStep::Answer(L"TEST_METHOD", L"Next");
        for (const PageValue& entered : c.values)
            step.Value(entered.tag, entered.value);
        m_script->Expect(step);
        Run();
        EXPECT_TRUE(m_script->WaitForEnd()) << c.name << m_script->Report();
        EXPECT_TRUE(WorkerIdle());
        // The refusal reaches the method as an exception from MenuDisplay, whose text
        // AddMenuMethod stored.
        EXPECT_NE(m_failure.find(L"no value was taken"), std::wstring::npos) << c.name << L": " << m_failure;
        EXPECT_EQ(Value(kSimulatedValue), value) << c.name;
        EXPECT_EQ(Value(kSimulatedUnit), unit) << c.name;
        EXPECT_EQ(Value(kVariableCode), code) << c.name;
        EXPECT_EQ(Value(kFactoryAccess), access) << c.name;
        // Equal display texts alone would not reveal a 12.5 left behind in the working copy.
        EXPECT_TRUE(Committed(kSimulatedValue)) << c.name;
    }
}

TEST_F(MenuDisplayThroughTheFrame, ADateAndTimeAnswerFillsTheLastClockDateAndTime)
{
    AddMenuMethod(L"ok");
    m_script->Expect(PageStep::Answer(L"TEST_METHOD", L"ok")
                         .WithResponseAttribute(L"year", L"2024")
                         .WithResponseAttribute(L"month", L"5")
                         .WithResponseAttribute(L"day", L"17")
                         .WithResponseAttribute(L"hour", L"8")
                         .WithResponseAttribute(L"minute", L"5")
                         .WithResponseAttribute(L"second", L"0"));
    Run();
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(WorkerIdle());
    EXPECT_TRUE(m_failure.empty()) << m_failure;
    // "ok" is the only option, hence position 0.
    EXPECT_EQ(m_selection, 0u);
    CValueWrapper* date = Parameter(kLastClockDate)->GetValueWrapper();
    EXPECT_EQ(date->GetYear(), 2024);
    EXPECT_EQ(date->GetMonth(), 5);
    EXPECT_EQ(date->GetDay(), 17);
    // The time counts 32000 units a second: 08:05:00 is 29100 s, or 931200000. The product is
    // formed as an int before the cast, so a test time after 18:38:28 would need unsigned
    // arithmetic.
    EXPECT_EQ(Parameter(kLastClockTime)->GetValueWrapper()->GetHartTime(),
              static_cast<DWORD>((8 * 3600 + 5 * 60) * 32000));
    EXPECT_TRUE(Committed(kLastClockDate));
    EXPECT_TRUE(Committed(kLastClockTime));
}

TEST_F(MenuDisplayThroughTheFrame, TheOptionWordCancelCancelsTheRun)
{
    const std::wstring value = Value(kSimulatedValue);
    AddMenuMethod(L"Next;cancel");
    // The word is the second option, yet it must not come back as selection 1: MenuDisplay throws
    // instead, and the 12.5 sent with the answer has to be dropped.
    m_script->Expect(PageStep::Answer(L"TEST_METHOD", L"cancel").Value(L"557", L"12.5"));
    Run();
    EXPECT_TRUE(m_script->WaitForEnd()) << m_script->Report();
    EXPECT_TRUE(WorkerIdle());
    // The body did not go on after the page.
    EXPECT_TRUE(m_cancelled);
    // Still the initial value, since the assignment after MenuDisplay was skipped.
    EXPECT_EQ(m_selection, 99u);
    EXPECT_TRUE(m_failure.empty()) << m_failure;
    EXPECT_EQ(Value(kSimulatedValue), value);
}

} // namespace
