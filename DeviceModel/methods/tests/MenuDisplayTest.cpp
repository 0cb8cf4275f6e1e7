// The menu display: a menu of the menu builder shown as a method page with option buttons, the
// values it takes over (only those it offers for writing, all or none), the pressed option, the
// date and time of the answer, and the page's texts.
#include "DeviceModel/methods/BuiltInMenuDisplay.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace method_test;
using testframe::PageValue;

namespace {

constexpr const wchar_t* kControl = L"Test.UICtrl";
constexpr LONG kMenu = 1005104;
constexpr LONG kDate = CBuiltInMenuDisplay::kLastClockDate;
constexpr LONG kTime = CBuiltInMenuDisplay::kLastClockTime;

// Builds a menu with a caption, four parameters and a static text, and makes the menu builder the
// UI service of the environment, because the page looks its menu up there. A test creates a page,
// gives it an answer as XML, executes it and then compares the online data set.
class MenuDisplay : public ::testing::Test, public MethodBench {
protected:
    MenuDisplay()
    {
        // The prefix makes a translated label differ from its bare key, so a key that was left
        // untranslated shows up.
        for (const wchar_t* key : {L"BUTTON_LABEL_BACK", L"BUTTON_LABEL_OK", L"BUTTON_LABEL_CANCEL", L"MENU_CAPTION"})
            GetLanguageSupport().AddText(_bstr_t(key), _bstr_t((std::wstring(L"Text of ") + key).c_str()));
        GetLanguageSupport().AddText(_bstr_t(L"lBack"), _bstr_t(L"Back"));
        CParameterFactory factory(&online, &common);
        // The data set needs these two parameters because TakeOverDateTime() writes the answer's
        // date and time into them.
        factory.CreateDateParameter(kDate, _bstr_t(L"last_clock_date"));
        factory.CreateHartTimeParameter(kTime, _bstr_t(L"last_clock_time"));
        Set(kFloat, L"1.5");
        Set(kUInt8, L"7");
        // A device text in braces, which the page must show as it stands.
        _bstr_t error;
        EXPECT_TRUE(online.GetPrimitiveParameter(kAscii)->SetFromEngineeringValue(_bstr_t(L"{lOk}"), error));

        UIServiceCollaborators collaborators;
        collaborators.parameters = &parameters;
        collaborators.commonServices = &common;
        builder = std::make_unique<CMenuBuilder>(collaborators);
        // The layout is registered under kControl; a page has to name the same UI id to find the
        // menu.
        builder->BeginLayout(_bstr_t(kControl), false);
        builder->BeginMenu(kMenu, _bstr_t(L"ONLINE_SIMULATE_DV_PRES_MENU"), _bstr_t(L"SIMULATE_DV_PRES_MENU"), false,
                           -1);
        builder->AddCaption(_bstr_t(L"{MENU_CAPTION}"), true);
        builder->AddParameter(kFloat, true, false, false, -1, -1, false);
        // The one parameter entered as read-only; it must be shown and still be missing from the
        // writable ids.
        builder->AddParameter(kUInt8, true, true, false, -1, -1, false);
        builder->AddParameter(kAscii, true, false, false, -1, -1, false);
        builder->AddParameter(kSecret, true, false, false, -1, -1, false);
        // A text that the device model sets, which may hold braces.
        builder->AddStaticEdit(1006045, _bstr_t(L"{lOk}"), true);
        builder->EndMenu();
        environment.SetUIService(builder.get());
    }

    // The options are separated by semicolons, and their position from 0 is the later selection.
    // Each call builds a new page, so no answer carries over from an earlier one.
    std::unique_ptr<CBuiltInMenuDisplay> Page(const wchar_t* options = L"Back;Next", const wchar_t* uiId = kControl)
    {
        return std::make_unique<CBuiltInMenuDisplay>(_bstr_t(L"TEST_METHOD"), &environment, kMenu, _bstr_t(options),
                                                     _bstr_t(uiId), &online);
    }
    static std::wstring Text(CBuiltInMenuDisplay& page) { return page.GetPageText().wstr(); }
    // The answer is made from the page's own text, with the clicked option and the given values
    // put in, as a real page would send it back.
    static void AnswerWith(CBuiltInMenuDisplay& page, const std::wstring& clicked, std::vector<PageValue> values = {})
    {
        page.SetResponse(_bstr_t(Answer(Text(page), clicked, values).c_str()));
    }
    static std::wstring Attr(CBuiltInMenuDisplay& page, const wchar_t* query, const wchar_t* name)
    {
        return CXMLUtilities::GetAttributeValue(page.GetPage(), _bstr_t(query), _bstr_t(name), false).wstr();
    }
    // Gives the value only when the edit buffer and the working copy agree. Otherwise it gives a
    // marker that matches no expected value, so a value that was typed but not committed fails the
    // comparison.
    std::wstring Committed(LONG id)
    {
        CPrimitiveParameter* parameter = online.GetPrimitiveParameter(id);
        return parameter->GetValueWrapper()->IsEqualToWorkingCopy() ? parameter->GetEngineeringValue().wstr()
                                                                    : L"(not committed)";
    }

    std::unique_ptr<CMenuBuilder> builder;
};

TEST_F(MenuDisplay, ThePageHoldsTheMenusControlsTheirControlDataTheButtonsAndThePresetAnswer)
{
    auto page = Page();
    const std::wstring text = Text(*page);
    EXPECT_EQ(Attr(*page, L"//GenericView", L"viewId"), L"1005104");
    EXPECT_EQ(Attr(*page, L"//GenericView", L"layoutManager"), L"SingleColumnLayout");
    // The first element of the view is labelled with the method's name, ahead of the menu's own
    // controls.
    EXPECT_EQ(Attr(*page, L"//GenericView/*[0]", L"label"), L"TEST_METHOD");
    // The menu's caption key is translated; the device's text in braces is not.
    EXPECT_NE(text.find(L"label=\"Text of MENU_CAPTION\""), std::wstring::npos) << text;
    EXPECT_EQ(Attr(*page, L"//FdtStaticEditControl", L"label"), L"{lOk}") << text;
    // 'Back' is the language's text of lBack; 'Next' names no standard button.
    EXPECT_EQ(Attr(*page, L"//GenericView/*[@tag='Back']", L"label"), L"Text of BUTTON_LABEL_BACK");
    EXPECT_EQ(Attr(*page, L"//GenericView/*[@tag='Back']", L"controlId"), L"2");
    EXPECT_EQ(Attr(*page, L"//GenericView/*[@tag='Next']", L"label"), L"Next");
    EXPECT_EQ(Attr(*page, L"//GenericView/*[@tag='Next']", L"controlId"), L"3");
    EXPECT_EQ(page->GetButtonTags(), (std::vector<std::wstring>{L"Back", L"Next"}));

    const std::set<ULONG> shown{kUInt8, kFloat, kAscii, kSecret};
    // The static text has an id of its own but is no parameter, so it does not appear in this set.
    EXPECT_EQ(page->GetParameterIds(), shown);
    // The read-only entry is shown but takes no value.
    EXPECT_EQ(page->GetWritableParameterIds(), (std::set<ULONG>{kFloat, kAscii, kSecret}));
    EXPECT_EQ(Attr(*page, L"/MethodPage/ControlData[@tag='108']", L"tag"), L"108");
    // The preset answer names the first option, so an answer sent back unchanged counts as a click
    // on it.
    EXPECT_EQ(Attr(*page, L"//Response", L"clicked"), L"Back");
    // Tags are parameter ids in decimal: 108 is kFloat, 100 kUInt8, 112 kAscii and 113 kSecret.
    EXPECT_EQ(Attr(*page, L"//Response/Value[@tag='108']", L"value"),
              online.GetPrimitiveParameter(kFloat)->GetEngineeringValue().wstr());
    // A secret is not preset in clear.
    EXPECT_EQ(Attr(*page, L"//Response/Value[@tag='113']", L"value"), L"");
}

TEST_F(MenuDisplay, TheViewsAreRenamedAsElementsOnly)
{
    Set(kAscii, L"GenView");
    auto page = Page();
    page->RenameViewsToMethodViews();
    const std::wstring text = Text(*page);
    // The search includes the opening bracket, so it looks at element names and not at values or
    // attributes.
    EXPECT_EQ(text.find(L"<GenericView"), std::wstring::npos);
    // The view keeps its attributes and its buttons under the new name.
    EXPECT_EQ(Attr(*page, L"//MethodView", L"viewId"), L"1005104");
    EXPECT_EQ(Attr(*page, L"//MethodView/*[@tag='Next']", L"controlId"), L"3");
}

TEST_F(MenuDisplay, OfferedValuesAreTakenOverAndCommittedAndTheSelectionIsExact)
{
    struct Case {
        const wchar_t* clicked;
        ULONG selection;
    };
    // The comparison respects case: "next" matches no option and gives 0, the same number as a
    // click on the first option. A selection of 0 alone therefore does not prove that Back was
    // pressed.
    for (const Case& c : {Case{L"Next", 1}, Case{L"next", 0}, Case{L"Back", 0}}) {
        auto page = Page();
        AnswerWith(*page, c.clicked, {{L"108", L"2.25"}, {L"112", L"abc"}});
        try {
            page->Execute();
        } catch (const CBaseException& error) {
            ADD_FAILURE() << error.GetMessage().wstr() << L"\n" << Text(*page);
        }
        EXPECT_EQ(page->GetSelectedButton(), c.selection) << c.clicked;
        // A search and not an exact comparison, since the display format of a float may add
        // digits.
        EXPECT_NE(Committed(kFloat).find(L"2.25"), std::wstring::npos);
        EXPECT_EQ(Committed(kAscii), L"abc");
    }
}

TEST_F(MenuDisplay, AnAnswerWithAnyValueThatIsNotOfferedOrRefusedChangesNothing)
{
    struct Case {
        const wchar_t* name;
        std::vector<PageValue> values;
    };
    // Each case pairs a faulty value with another one, mostly a good 3.5 for kFloat placed first.
    // A page that took values over one by one would have stored the 3.5 before it met the fault.
    // The last case turns the order round, so that the good text after a refused number must not
    // be stored either. The signed tag must not be read as 112.
    const std::vector<Case> cases = {
        {L"a parameter the page does not show", {{L"108", L"3.5"}, {L"80001", L"1"}}},
        {L"a parameter shown read-only, changed", {{L"108", L"3.5"}, {L"100", L"9"}}},
        {L"a tag that is no number", {{L"108", L"3.5"}, {L"ok", L"1"}}},
        {L"a signed tag", {{L"108", L"3.5"}, {L"-112", L"x"}}},
        {L"a value the parameter refuses", {{L"108", L"3.5"}, {L"112", L"far too long for eight"}}},
        {L"a refused value first", {{L"108", L"not a number"}, {L"112", L"abc"}}},
    };
    for (const Case& c : cases) {
        const std::wstring floatBefore = Value(kFloat);
        const std::wstring asciiBefore = Value(kAscii);
        const std::wstring uint8Before = Value(kUInt8);
        auto page = Page();
        AnswerWith(*page, L"Next", c.values);
        EXPECT_THROW(page->Execute(), CBaseException) << c.name;
        EXPECT_EQ(Value(kFloat), floatBefore) << c.name;
        EXPECT_EQ(Value(kAscii), asciiBefore) << c.name;
        EXPECT_EQ(Value(kUInt8), uint8Before) << c.name;
        // The edit buffer has to be clean as well: a refused answer that left its 3.5 there would
        // keep it for a later commit.
        EXPECT_TRUE(online.GetPrimitiveParameter(kFloat)->GetValueWrapper()->IsEqualToWorkingCopy()) << c.name;
    }
}

TEST_F(MenuDisplay, AnOptionThatReadsAsCancelCancelsThePage)
{
    struct Case {
        const wchar_t* clicked;
        LONG result;
    };
    // The language text of lCancel is "lCancel" here; the comparison ignores case.
    for (const Case& c :
         {Case{L"cancel", PAGE_RESULT_CANCEL}, Case{L"LCANCEL", PAGE_RESULT_CANCEL}, Case{L"Next", PAGE_RESULT_NONE}}) {
        auto page = Page(L"Next;LCANCEL;cancel");
        AnswerWith(*page, c.clicked);
        // The result is known as soon as the answer is set, without Execute().
        EXPECT_EQ(page->GetResult(), c.result) << c.clicked;
    }
}

TEST_F(MenuDisplay, AnAnswerWithoutValuesChangesNothingAndStillGivesTheOption)
{
    const std::wstring before = Value(kFloat);
    auto page = Page();
    // An answer may leave out the values altogether; that is no fault, unlike a value that is not
    // offered.
    page->SetResponse(_bstr_t(L"<MethodPage><Response clicked='Next'/></MethodPage>"));
    page->Execute();
    EXPECT_EQ(page->GetSelectedButton(), 1u);
    EXPECT_EQ(Value(kFloat), before);
}

TEST_F(MenuDisplay, TheDateAndTimeOfTheAnswerFillTheLastClockParameters)
{
    auto page = Page();
    page->SetResponse(_bstr_t(L"<MethodPage><Response clicked='Back' year='2024' month='5' day='17' hour='8' "
                              L"minute='5' second='0'/></MethodPage>"));
    // Called on its own, so the test covers the date and time without the take-over of values.
    page->TakeOverDateTime();
    CPrimitiveParameter* date = online.GetPrimitiveParameter(kDate);
    CPrimitiveParameter* time = online.GetPrimitiveParameter(kTime);
    EXPECT_EQ(date->GetValueWrapper()->GetYear(), 2024);
    EXPECT_EQ(date->GetValueWrapper()->GetMonth(), 5);
    EXPECT_EQ(date->GetValueWrapper()->GetDay(), 17);
    // 8:05:00 in 1/32 ms.
    EXPECT_EQ(time->GetValueWrapper()->GetHartTime(), static_cast<DWORD>((8 * 3600 + 5 * 60) * 32000));

    // A missing or malformed part leaves the parameter as it is.
    const std::wstring dateBefore = Value(kDate);
    const std::wstring timeBefore = Value(kTime);
    // The first answer has no day and no time at all, so the year 2025 must not be stored by
    // itself. The second has text in place of numbers and an hour out of range.
    for (const wchar_t* answer : {L"<MethodPage><Response clicked='Back' year='2025' month='6'/></MethodPage>",
                                  L"<MethodPage><Response year='x' month='y' day='z' hour='99' minute='a' "
                                  L"second='b'/></MethodPage>"}) {
        auto other = Page();
        other->SetResponse(_bstr_t(answer));
        other->TakeOverDateTime();
        EXPECT_EQ(Value(kDate), dateBefore) << answer;
        EXPECT_EQ(Value(kTime), timeBefore) << answer;
    }
}

TEST_F(MenuDisplay, TheConstructionFailsClearlyWithoutOptionsMenuBuilderOrMenu)
{
    // The constructor reads the options, so a page without one fails before it can be shown.
    // Separators alone, as in the next line, count as no option.
    EXPECT_THROW(Page(L""), CBaseException);
    EXPECT_THROW(Page(L";;"), CBaseException);
    try {
        Page(L"ok", L"");
        ADD_FAILURE() << "a run without UI id finds no menu";
    } catch (const std::runtime_error& error) {
        // The exact text is compared, because both failures below have the same exception type and
        // differ in nothing else.
        EXPECT_STREQ(error.what(), "Menu item not found!");
    }
    // Puts the bench's plain UI service back in place of the menu builder that the fixture had
    // set.
    environment.SetUIService(&uiService);
    try {
        Page();
        ADD_FAILURE() << "a UI service that is not the menu builder shows no menu";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Menu Layer is not available!");
    }
}

TEST_F(MenuDisplay, TheControlsAndValuesComeFromTheRunsDataSet)
{
    // A control's last layout request left the offline data set current.
    builder->GetMenuLayoutDescription(nullptr, _bstr_t(kControl), 1, kMenu);
    auto page = Page();
    EXPECT_EQ(page->GetParameterIds(), (std::set<ULONG>{kUInt8, kFloat, kAscii, kSecret}));
    // The page was created for the online data set, so the preset for kUInt8 must be the value
    // held there.
    EXPECT_EQ(Attr(*page, L"//Response/Value[@tag='100']", L"value"), Value(kUInt8));
}

} // namespace
