// The method pages: one page of each kind against a page written by hand, the answers and the
// page results they give, the sizes that follow the number of lines, the choices of a selection,
// and how the input pages take an answer over.
#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "DeviceModel/methods/BuiltInAcknowledge.h"
#include "DeviceModel/methods/BuiltInDelay.h"
#include "DeviceModel/methods/BuiltInDisplayDeviceStatus.h"
#include "DeviceModel/methods/BuiltInDisplayMessage.h"
#include "DeviceModel/methods/BuiltInDisplayResponseStatus.h"
#include "DeviceModel/methods/BuiltInGetDevVarValue.h"
#include "DeviceModel/methods/BuiltInGetLocalVarValue.h"
#include "DeviceModel/methods/BuiltInInfo.h"
#include "DeviceModel/methods/BuiltInPutMessage.h"
#include "DeviceModel/methods/BuiltInSelectFromList.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace method_test;

namespace {

// Decodes UTF-8 into one wchar_t per code point, so it needs a wchar_t wide enough for the
// characters in the page files. The bytes C3 A4, for example, give 0x03 shifted left by 6, or
// 0x24, which is 0xE4. A byte below 0xC0 in leading position is taken over unchanged.
std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        wchar_t code = c;
        int follow = 0;
        // The tests go from the highest lead byte down, because a four-byte lead such as 0xF0 also
        // meets the two lower limits. The mask keeps the payload bits of the lead byte, and follow
        // says how many continuation bytes are still to come.
        if (c >= 0xF0) {
            code = c & 0x07;
            follow = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            follow = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            follow = 1;
        }
        // The second condition ends the loop at the end of the text, so a sequence cut off there
        // yields the bits read so far instead of an index past the end.
        for (int k = 0; k < follow && i + 1 < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
        wide += code;
        ++i;
    }
    return wide;
}

std::wstring ReadGolden(const char* name)
{
    // The directory comes from a macro set by the build. A name that cannot be opened raises
    // nothing here and gives an empty text, which then shows up as a failed load check in
    // Canonical.
    std::ifstream file(std::string(ZELK_METHOD_PAGES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return Wide(text.str());
}

// Elements with their attributes sorted by name and their children in order; comments and
// white space between elements left out.
void Canonical(IXMLDOMNode* node, std::wstring& out)
{
    // Appends one node and what lies below it to out. As an example, <a y='2' x='1'>t</a> becomes
    // <a x='1' y='2'>#t</>, so two pages compare equal whatever the order of their attributes.
    // Each text node met is written out, so white space drops out because the parser does not keep
    // it as nodes, not because of a test here.
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    if (type == NODE_TEXT) {
        BSTR text = nullptr;
        node->get_text(&text);
        // Passing false hands the BSTR over to the _bstr_t without a copy, and its destructor
        // frees the string. The names and values below are held in the same way.
        _bstr_t held(text, false);
        out += L"#" + held.wstr();
        return;
    }
    // Comments, processing instructions and CDATA sections end here and leave no trace. The
    // document node goes on, adds no tag of its own and just passes its children through.
    if (type != NODE_ELEMENT && type != NODE_DOCUMENT)
        return;
    if (type == NODE_ELEMENT) {
        BSTR name = nullptr;
        node->get_nodeName(&name);
        _bstr_t held(name, false);
        out += L"<" + held.wstr();
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        std::vector<std::wstring> pairs;
        if (SUCCEEDED(node->get_attributes(&attributes)) && attributes) {
            LONG count = 0;
            attributes->get_length(&count);
            for (LONG i = 0; i < count; ++i) {
                CComPtr<IXMLDOMNode> attribute;
                attributes->get_item(i, &attribute);
                BSTR attributeName = nullptr;
                BSTR value = nullptr;
                attribute->get_nodeName(&attributeName);
                attribute->get_text(&value);
                _bstr_t heldName(attributeName, false);
                _bstr_t heldValue(value, false);
                pairs.push_back(heldName.wstr() + L"='" + heldValue.wstr() + L"'");
            }
        }
        // Sorting works on the finished name='value' strings. Attribute names are unique within an
        // element, so the order is the same for equal sets of attributes.
        std::sort(pairs.begin(), pairs.end());
        for (const std::wstring& pair : pairs)
            out += L" " + pair;
        out += L">";
    }
    CComPtr<IXMLDOMNodeList> children;
    node->get_childNodes(&children);
    LONG count = 0;
    if (children)
        children->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> child;
        children->get_item(i, &child);
        Canonical(child, out);
    }
    // The end mark needs no name, since the start tag carries it. It has to be there all the same:
    // without it a child and a following sibling would give the same text.
    if (type == NODE_ELEMENT)
        out += L"</>";
}

std::wstring Canonical(const std::wstring& xml)
{
    // Uses EXPECT because ASSERT needs a function that returns void. After a failed load the
    // function still goes on and returns whatever the document holds, but the test has failed by
    // then, so two unreadable texts that come out equal cannot pass.
    CComPtr<IXMLDOMDocument2> document;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(platform::xml::CreateDOMDocument(&document), S_OK);
    EXPECT_EQ(document->loadXML(_bstr_t(xml.c_str()), &loaded), S_OK);
    EXPECT_EQ(loaded, VARIANT_TRUE) << xml;
    std::wstring out;
    Canonical(document, out);
    return out;
}

std::wstring Text(const CBuiltInUIBase& page, const wchar_t* query)
{
    return CXMLUtilities::GetNodeValue(page.GetPage(), _bstr_t(query), false).wstr();
}

class MethodPages : public ::testing::Test, public MethodBench {
protected:
    // The pages written by hand contain these values, so a change here has to be made in them too.
    // Set throws when a parameter refuses its text, which fails the test before its body starts.
    MethodPages()
    {
        Set(kUInt8, L"42");
        Set(kEnum8, L"1");
    }

    // A method-local store with a text variable marked as password and a number.
    void AddLocals()
    {
        // The two locals cover both ways a local is found: by name, as "code" and "count", and by
        // id, where "count" has id 0. The ASSERT macros leave just this function on failure; the
        // calling test goes on with its next line.
        CParameterFactory factory(&locals, nullptr);
        CStringParameter* code = factory.CreateStringParameter(12345, _bstr_t(L"code"), 81, 8);
        code->SetPassword(true);
        _bstr_t error;
        ASSERT_TRUE(code->SetFromEngineeringValue(_bstr_t(L"s3cret"), error));
        factory.CreateNumericParameter(0, _bstr_t(L"count"), 11);
        ASSERT_TRUE(locals.GetPrimitiveParameter(0)->SetFromEngineeringValue(_bstr_t(L"7"), error));
    }

    // Puts kUInt8 at index 0, the index the %{0} placeholders of the prompts name.
    const VariableIdList ids{kUInt8};
    // Takes the address of common from the base class, which is constructed before this member and
    // destroyed after it.
    CMethodVariableVM locals{nullptr, &common, _bstr_t(L"MethodLocalVariables")};
};

TEST_F(MethodPages, EachKindOfPageIsThePageWrittenByHand)
{
    AddLocals();
    hart_test::HARTTestBench hart;
    MethodDataSet statusSet;
    // The device status page gets an environment and a data set of its own. Its value 0xD3 is 0x80
    // + 0x40 + 0x10 + 0x02 + 0x01, the five bits that MethodDataSet adds to kDeviceStatus, so one
    // page covers each of them.
    CMethodEnvironment statusEnvironment{nullptr, &statusSet.parameters, nullptr, &statusSet.common, nullptr};
    // The language texts are shared by the whole process. Installing them again after both benches
    // are built makes the keys below appear as themselves, whatever the benches have set up.
    InstallIdentityTexts();

    // The page is held as a function so that it is built inside the loop, after SCOPED_TRACE has
    // named the case. A failure or exception during the building can then be told apart by its
    // page name.
    struct Case {
        const char* golden;
        std::function<std::wstring()> page;
    };
    const Case cases[] = {
        {"PutMessage.xml",
         [&] {
             return CBuiltInPutMessage(L"TEST_METHOD", &environment, &locals, L"\nValue: %{0}\ndone", &ids, &online)
                 .GetPageText()
                 .wstr();
         }},
        {"Acknowledge.xml",
         [&] {
             // This page is put together in steps: the layout first, then the control data that
             // goes into it, then the preset response. The info page takes the first two steps as
             // well, while the other pages of the table are read right after their constructor.
             CBuiltInAcknowledge page(L"TEST_METHOD", &environment, &locals, nullptr, &online);
             page.BuildLayout();
             page.BuildControlData(L"1\n2\n3\n4\n5\n6\n7");
             page.PresetResponse();
             return page.GetPageText().wstr();
         }},
        {"Info.xml",
         [&] {
             // This page is given a label but no environment and no list of ids, so there is no
             // parameter here from which %{0} could take a value.
             CBuiltInInfo page(L"TEST_METHOD");
             page.BuildLayout();
             page.BuildControlData(L"\n\nReading %{0}");
             return page.GetPageText().wstr();
         }},
        {"Delay.xml",
         [&] {
             return CBuiltInDelay(L"TEST_METHOD", &environment, &locals, 3, L"a\nb\nc\nd\ne", nullptr, &online)
                 .GetPageText()
                 .wstr();
         }},
        {"SelectFromList.xml",
         [&] {
             return CBuiltInSelectFromList(L"TEST_METHOD", &environment, &locals, L"Choose the variable", nullptr,
                                           L"Pressure;Level;;Volume", &online)
                 .GetPageText()
                 .wstr();
         }},
        {"LocalPassword.xml",
         [&] {
             return CBuiltInGetLocalVarValue(&locals, L"TEST_METHOD", &environment, L"Enter the password", nullptr,
                                             L"code", &online)
                 .GetPageText()
                 .wstr();
         }},
        {"DeviceVariable.xml",
         [&] {
             return CBuiltInGetDevVarValue(L"Set %{0}", L"TEST_METHOD", &environment, &locals, &ids, Parameter(kUInt8),
                                           &online)
                 .GetPageText()
                 .wstr();
         }},
        {"ResponseStatus.xml",
         [&] {
             return CBuiltInDisplayResponseStatus(L"TEST_METHOD", hart.m_service.get(), 34, 16).GetPageText().wstr();
         }},
        {"DeviceStatus.xml",
         [&] { return CBuiltInDisplayDeviceStatus(L"TEST_METHOD", &statusEnvironment, 0xD3).GetPageText().wstr(); }},
        {"DisplayMessage.xml",
         [&] {
             return CBuiltInDisplayMessage(L"TEST_METHOD", &environment, &locals, L"\none\ntwo\nthree", nullptr,
                                           &online)
                 .GetPageText()
                 .wstr();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::wstring page = c.page();
        EXPECT_EQ(Canonical(ReadGolden(c.golden)), Canonical(page)) << page;
        // No page carries a secret's value.
        EXPECT_EQ(page.find(L"s3cret"), std::wstring::npos);
    }
}

// Page results of the answers, with language captions that differ from the fixed words.
class PageAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The identity texts go in first, because the captions that follow replace nine of them.
        // In the opposite order each caption would be overwritten by its own key again.
        InstallIdentityTexts();
        for (const auto& caption : kCaptions)
            GetLanguageSupport().AddText(_bstr_t(caption.first), _bstr_t(caption.second));
    }
    // Puts the keys back for the tests that run later in the same process. This works because the
    // nine keys of kCaptions also stand in the list of InstallIdentityTexts; a key added just here
    // would keep its caption after the test.
    void TearDown() override { InstallIdentityTexts(); }

    static constexpr std::pair<const wchar_t*, const wchar_t*> kCaptions[] = {
        {L"lCancel", L"Abbrechen"}, {L"lOk", L"OK"},       {L"lYes", L"Ja"},
        {L"lNo", L"Nein"},          {L"lAbort", L"Abort"}, {L"lRetry", L"Retry"},
        {L"lContinue", L"Weiter"},  {L"lBack", L"Back"},   {L"BUTTON_LABEL_CLOSE", L"Close"}};
};

TEST_F(PageAnswers, TheClickedTextGivesThePageResult)
{
    // A clicked text reaches its result in two ways. Fixed words are compared exactly: 'cancel' is
    // found although the caption is "Abbrechen", and 'No' gives a result while 'no' does not.
    // Captions are compared without regard to case, so 'NEIN' matches "Nein" and 'CLOSE' matches
    // "Close".
    struct Case {
        const wchar_t* answer;
        LONG result;
    };
    const Case cases[] = {
        {L"<MethodPage><Response clicked='cancel'/></MethodPage>", PAGE_RESULT_CANCEL},
        {L"<Response clicked='ok'/>", PAGE_RESULT_OK},
        {L"<Response clicked='yes'/>", PAGE_RESULT_YES},
        {L"<Response clicked='No'/>", PAGE_RESULT_NO},
        // "no" is no fixed word: it is compared with the captions, and "Nein" is not "no".
        {L"<Response clicked='no'/>", PAGE_RESULT_NONE},
        {L"<Response clicked='NEIN'/>", PAGE_RESULT_NO},
        {L"<Response clicked='abbrechen'/>", PAGE_RESULT_CANCEL},
        {L"<Response clicked='Ok'/>", PAGE_RESULT_OK},
        {L"<Response clicked='ja'/>", PAGE_RESULT_YES},
        {L"<Response clicked='Abort'/>", PAGE_RESULT_ABORT},
        {L"<Response clicked='retry'/>", PAGE_RESULT_RETRY},
        {L"<Response clicked='Weiter'/>", PAGE_RESULT_CONTINUE},
        {L"<Response clicked='back'/>", PAGE_RESULT_BACK},
        {L"<Response clicked='CLOSE'/>", PAGE_RESULT_CLOSE},
        {L"<Response clicked='maybe'/>", PAGE_RESULT_NONE},
        // Without any clicked attribute the empty text matches no caption: a confirmation.
        {L"<MethodPage><Response><Value tag='1' value='2'/></Response></MethodPage>", PAGE_RESULT_NONE},
        // The first clicked attribute in document order counts.
        {L"<MethodPage><ControlData clicked='yes'/><Response clicked='cancel'/></MethodPage>", PAGE_RESULT_YES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case gets a new page, so a result left over from the case before cannot make an
        // expected PAGE_RESULT_NONE fail or hide a text that was not recognized.
        CBuiltInInfo page(L"TEST_METHOD");
        page.SetResponse(_bstr_t(c.answer));
        EXPECT_EQ(page.GetResult(), c.result);
        EXPECT_EQ(page.GetPageText().wstr().find(L"FdtCaptionControl"), std::wstring::npos)
            << "the answer replaces the page";
    }
}

TEST_F(PageAnswers, AnAnswerThatIsNotXMLRaisesAndChangesNothing)
{
    CBuiltInInfo page(L"TEST_METHOD");
    page.BuildLayout();
    const std::wstring before = page.GetPageText().wstr();
    // The three texts are an element that is not closed, plain text without an element, and
    // nothing at all. They go to the same page one after another, so the comparison with the first
    // page text also shows that no earlier refusal left something behind.
    for (const wchar_t* answer : {L"<Response clicked='ok'>", L"clicked=ok", L""}) {
        EXPECT_ANY_THROW(page.SetResponse(_bstr_t(answer))) << answer;
        EXPECT_EQ(page.GetResult(), PAGE_RESULT_NONE);
        EXPECT_EQ(page.GetPageText().wstr(), before);
    }
}

TEST(PageTexts, LineFeedsAndLines)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* stripped;
        LONG lines;
    };
    const Case cases[] = {
        {L"", L"", 1},     {L"a", L"a", 1},       {L"a\nb\n", L"a\nb\n", 3},
        {L"\na", L"a", 2}, {L"\n\na", L"\na", 3}, {L"\n", L"", 2},
    };
    // At most one line feed is stripped, so "\n\na" keeps its second one. The count is the number
    // of line feeds plus one, taken here from the unstripped text: "a\nb\n" has two line feeds and
    // counts as 3, and the empty text counts as 1.
    for (const Case& c : cases) {
        EXPECT_EQ(CBuiltInUIBase::StripLeadingLineFeed(c.text).wstr(), c.stripped);
        EXPECT_EQ(CBuiltInUIBase::CountLines(c.text), c.lines);
    }
}

TEST(PageTexts, ATagNamesAnIdWrittenSignedOrUnsigned)
{
    // The unsigned form is the id modulo 2 to the power of 32: 4294967296 - 254 = 4294967042. The
    // refused texts guard id 0, which words, an empty text or the wrapped value 4294967296 would
    // give if a conversion were taken without a check.
    EXPECT_TRUE(CBuiltInUIBase::TagNamesId(L"4294967042", -254));
    EXPECT_TRUE(CBuiltInUIBase::TagNamesId(L"-254", -254));
    EXPECT_TRUE(CBuiltInUIBase::TagNamesId(L"100", 100));
    EXPECT_FALSE(CBuiltInUIBase::TagNamesId(L"4294967043", -254));
    EXPECT_FALSE(CBuiltInUIBase::TagNamesId(L"user_selection", 0));
    EXPECT_FALSE(CBuiltInUIBase::TagNamesId(L"", 0));
    EXPECT_FALSE(CBuiltInUIBase::TagNamesId(L"4294967296", 0));
}

TEST_F(MethodPages, AnAcknowledgeTextOfMoreThanSixLinesGrowsTheStaticText)
{
    // Up to six lines the height stays at 100. Beyond that the expected values are 16 for each
    // line: 7 * 16 = 112 and 10 * 16 = 160. The third text has six line feeds yet stays at 100, so
    // the leading one has to be stripped before the lines are counted.
    for (const auto& [text, height] : {std::pair<const wchar_t*, const wchar_t*>{L"1\n2\n3\n4\n5\n6", L"100"},
                                       {L"1\n2\n3\n4\n5\n6\n7", L"112"},
                                       {L"\n1\n2\n3\n4\n5\n6", L"100"},
                                       {L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", L"160"}}) {
        CBuiltInAcknowledge page(L"TEST_METHOD", &environment, nullptr, nullptr, &online);
        page.BuildLayout();
        page.BuildControlData(text);
        EXPECT_EQ(Text(page, L"//OverwriteSize/@controlHeight"), height) << text;
        EXPECT_EQ(Text(page, L"//OverwriteSize/@controlWidth"), L"300");
    }
}

TEST_F(MethodPages, ADelayPageKeepsItsSizeUpToFiveLinesOfText)
{
    // A prompt of four lines keeps 300 by 100, and a fifth line switches to 400 by 120. Unlike the
    // acknowledge page, whose width stays at 300, this page changes both sizes.
    CBuiltInDelay five(L"TEST_METHOD", &environment, nullptr, 3, L"a\nb\nc\nd", nullptr, &online);
    EXPECT_EQ(Text(five, L"//OverwriteSize/@controlWidth"), L"300");
    EXPECT_EQ(Text(five, L"//OverwriteSize/@controlHeight"), L"100");
    CBuiltInDelay six(L"TEST_METHOD", &environment, nullptr, 3, L"a\nb\nc\nd\ne", nullptr, &online);
    EXPECT_EQ(Text(six, L"//OverwriteSize/@controlWidth"), L"400");
    EXPECT_EQ(Text(six, L"//OverwriteSize/@controlHeight"), L"120");
}

TEST_F(MethodPages, TheOptionsOfASelectionSkipEmptyPieces)
{
    struct Case {
        const wchar_t* options;
        std::vector<std::wstring> choices;
    };
    // An empty piece takes no index: in "Pressure;Level;;Volume" the last choice gets tag 2, not
    // 3. A text that is empty or made of separators alone gives a selection without choices and
    // raises nothing.
    const Case cases[] = {
        {L"Pressure;Level;;Volume", {L"Pressure=0", L"Level=1", L"Volume=2"}},
        {L";A", {L"A=0"}},
        {L"A;", {L"A=0"}},
        {L"", {}},
        {L";;", {}},
    };
    for (const Case& c : cases) {
        CBuiltInSelectFromList page(L"TEST_METHOD", &environment, nullptr, L"Prompt", nullptr, c.options, &online);
        std::vector<std::wstring> choices;
        CComPtr<IXMLDOMNodeList> nodes;
        page.GetPage()->selectNodes(_bstr_t(L"//Choice"), &nodes);
        LONG count = 0;
        nodes->get_length(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> node;
            nodes->get_item(i, &node);
            choices.push_back(CXMLUtilities::GetAttributeValue(node, L"", L"caption", true).wstr() + L"=" +
                              CXMLUtilities::GetAttributeValue(node, L"", L"tag", true).wstr());
        }
        EXPECT_EQ(choices, c.choices) << c.options;
        // The count has to agree with the nodes on the page, as the indexes that can be answered
        // run from 0 to one below it.
        EXPECT_EQ(page.GetChoiceCount(), c.choices.size());
    }
}

TEST_F(MethodPages, ASelectionTakesOnlyAnIndexOfAnOfferedChoice)
{
    CBuiltInSelectFromList page(L"TEST_METHOD", &environment, nullptr, L"Prompt", nullptr, L"Pressure;Level;;Volume",
                                &online);
    // The text is kept before the first answer, because SetResponse replaces the page and a later
    // answer could no longer be filled into it.
    const std::wstring text = page.GetPageText().wstr();
    page.SetResponse(_bstr_t(Answer(text, L"ok", {{L"user_selection", L"2"}}).c_str()));
    EXPECT_EQ(page.GetSelection(), 2u);
    // Three choices allow the indexes 0 to 2, so 3 is the first one past the end, and 4294967295
    // is what -1 becomes as an unsigned 32-bit number. SetResponse takes each of these answers;
    // the refusal comes when GetSelection reads the index.
    for (const wchar_t* refused : {L"-1", L"", L"two", L"3", L"4294967295"}) {
        page.SetResponse(_bstr_t(Answer(text, L"ok", {{L"user_selection", refused}}).c_str()));
        EXPECT_ANY_THROW(page.GetSelection()) << refused;
    }
}

TEST_F(MethodPages, ADeviceVariablePageTakesTheValueTheParameterAccepts)
{
    Set(kFloat, L"1.5");
    CBuiltInGetDevVarValue page(L"Level", L"TEST_METHOD", &environment, nullptr, nullptr, Parameter(kFloat), &online);
    const std::wstring text = page.GetPageText().wstr();
    // The tag 108 is the id kFloat written out. A text the parameter refuses does not raise:
    // Execute reports it through the status, and the 1.5 set at the start is still there
    // afterwards.
    page.SetResponse(_bstr_t(Answer(text, L"ok", {{L"108", L"abc"}}).c_str()));
    page.Execute();
    EXPECT_EQ(page.GetStatus(), BUILTIN_STATUS_NO_VALUE);
    EXPECT_EQ(Value(kFloat), Parameter(kFloat)->GetEngineeringValue().wstr());
    // Looks for the digits inside the value instead of comparing the whole text, so that decimals
    // added by the number format do not matter.
    EXPECT_NE(Value(kFloat).find(L"1.5"), std::wstring::npos);

    page.SetResponse(_bstr_t(Answer(text, L"ok", {{L"108", L"2.25"}}).c_str()));
    page.Execute();
    EXPECT_EQ(page.GetStatus(), BUILTIN_STATUS_VALUE_TAKEN);
    EXPECT_NE(Value(kFloat).find(L"2.25"), std::wstring::npos);
}

TEST_F(MethodPages, AnAnswerNamesTheParameterByItsIdInEitherForm)
{
    CBuiltInGetDevVarValue page(L"", L"TEST_METHOD", &environment, nullptr, nullptr, Parameter(kNegativeId), &online);
    // The page writes the id -254 in its unsigned form, and the answer below names it in the
    // signed form, so both have to lead to the same parameter. The answer also starts with a value
    // for another tag; the result 17 instead of 9 shows that the tag decides and not the position.
    EXPECT_EQ(Text(page, L"//Response/Value/@tag"), L"4294967042");
    // Without a prompt the control shows the parameter's own label.
    EXPECT_EQ(Text(page, L"//FdtNumericControl/@tag"), L"4294967042");
    page.SetResponse(_bstr_t(L"<Response clicked='ok'><Value tag='user_selection' value='9'/>"
                             L"<Value tag='-254' value='17'/></Response>"));
    page.Execute();
    EXPECT_EQ(page.GetStatus(), BUILTIN_STATUS_VALUE_TAKEN);
    EXPECT_EQ(Value(kNegativeId), L"17");
    // An answer without any value is malformed.
    page.SetResponse(_bstr_t(L"<Response clicked='ok'/>"));
    EXPECT_THROW(page.Execute(), _com_error);
}

TEST_F(MethodPages, APageForASecretParameterCarriesNoValue)
{
    Set(kSecret, L"4711");
    CBuiltInGetDevVarValue page(L"PIN", L"TEST_METHOD", &environment, nullptr, nullptr, Parameter(kSecret), &online);
    // The value could leak through the control as well as through the preset response, so both are
    // checked. The search through the whole text then covers places that the two queries do not
    // reach.
    EXPECT_EQ(Text(page, L"//ControlData/@value"), L"");
    EXPECT_EQ(Text(page, L"//Response/Value/@value"), L"");
    EXPECT_EQ(page.GetPageText().wstr().find(L"4711"), std::wstring::npos);
}

TEST_F(MethodPages, ALocalVariablePageWithoutTheVariableShowsNoInputAndTakesNothing)
{
    AddLocals();
    CBuiltInGetLocalVarValue page(&locals, L"TEST_METHOD", &environment, L"Count", nullptr, L"missing", &online);
    EXPECT_EQ(Text(page, L"//FdtTextControl/@tag"), L"");
    EXPECT_EQ(Text(page, L"//FdtNumericControl/@tag"), L"");
    // The tag 0 that stands in for the variable is also the id of the local "count". The answer
    // with the value 5 therefore names an existing parameter by its number, and the status has to
    // show that it was not taken.
    EXPECT_EQ(Text(page, L"//Response/Value/@tag"), L"0");
    page.SetResponse(_bstr_t(Answer(page.GetPageText().wstr(), L"ok", {{L"0", L"5"}}).c_str()));
    page.Execute();
    EXPECT_EQ(page.GetStatus(), BUILTIN_STATUS_NO_VALUE);
}

TEST_F(MethodPages, ANumericLocalVariableGetsABareNumericField)
{
    AddLocals();
    CBuiltInGetLocalVarValue page(&locals, L"TEST_METHOD", &environment, L"\nCount", nullptr, L"count", &online);
    CComPtr<IXMLDOMNode> control;
    page.GetPage()->selectSingleNode(_bstr_t(L"//FdtNumericControl"), &control);
    // ASSERT ends the test here because the next lines call through the pointer. The exact count
    // of three attributes makes the test fail when the control gains one, such as a limit or a
    // unit.
    ASSERT_TRUE(control);
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    control->get_attributes(&attributes);
    LONG count = 0;
    attributes->get_length(&count);
    EXPECT_EQ(count, 3);
    // The prompt is "\nCount", so the label shows that the leading line feed is stripped here too.
    // The variable was asked for by its name, while the tag and the answer below use its id 0.
    EXPECT_EQ(Text(page, L"//FdtNumericControl/@label"), L"Count");
    EXPECT_EQ(Text(page, L"//FdtNumericControl/@tag"), L"0");
    EXPECT_EQ(Text(page, L"//Response/Value/@value"), L"7");
    page.SetResponse(_bstr_t(Answer(page.GetPageText().wstr(), L"ok", {{L"0", L"9"}}).c_str()));
    page.Execute();
    EXPECT_EQ(page.GetStatus(), BUILTIN_STATUS_VALUE_TAKEN);
    EXPECT_EQ(locals.GetPrimitiveParameter(0)->GetEngineeringValue().wstr(), L"9");
}

TEST(HARTStatusTexts, ResponseCodesOfTheCommandTable)
{
    hart_test::HARTTestBench hart;
    InstallIdentityTexts();
    ICommunication* communication = hart.m_service.get();
    // The text is put together from the two parts of "%s: %s". Code 77 has no entry for command
    // 34, so the second part falls back to "Unknown response code %d" with 77 filled in. A command
    // without an entry, or no communication service at all, gives an empty text and no such
    // fallback.
    EXPECT_EQ(CBuiltInDisplayResponseStatus::StatusText(communication, 34, 16).wstr(), L"Command: Access restricted");
    EXPECT_EQ(CBuiltInDisplayResponseStatus::StatusText(communication, 34, 77).wstr(),
              L"Command: Unknown response code 77");
    EXPECT_EQ(CBuiltInDisplayResponseStatus::StatusText(communication, 4321, 16).wstr(), L"");
    EXPECT_EQ(CBuiltInDisplayResponseStatus::StatusText(nullptr, 34, 16).wstr(), L"");
}

TEST(HARTStatusTexts, DeviceStatusLinesGoByClass)
{
    MethodDataSet dataSet;
    CMethodEnvironment environment{nullptr, &dataSet.parameters, nullptr, &dataSet.common, nullptr};
    // The heading line is there even when no bit is set. 0x41 is 0x40 + 0x01, two bits of status
    // class 1, which gives two WARNING lines. Bit 0x02 has class 9 and adds no line, although the
    // data set has a text for it.
    EXPECT_EQ(CBuiltInDisplayDeviceStatus::StatusText(&environment, 0).wstr(), L"DISPLAY_DEVICE_STATUS: \n");
    EXPECT_EQ(CBuiltInDisplayDeviceStatus::StatusText(&environment, 0x41).wstr(),
              L"DISPLAY_DEVICE_STATUS: \nWARNING: Bit_Low_Battery\nWARNING: Bit_Warning\n");
    EXPECT_EQ(CBuiltInDisplayDeviceStatus::StatusText(&environment, 0x02).wstr(), L"DISPLAY_DEVICE_STATUS: \n");

    // A device status parameter that is no 8-bit bit enumeration gives no text.
    hart_test::HARTTestBench hart;
    // Uses the parameters of the HART bench in place of the method data set. The result is fully
    // empty here, without even the heading that a status of 0 gets from the other environment.
    CMethodEnvironment plain{nullptr, &hart.m_parameters, nullptr, &hart.m_common, nullptr};
    EXPECT_EQ(CBuiltInDisplayDeviceStatus::StatusText(&plain, 0x80).wstr(), L"");
}

} // namespace
