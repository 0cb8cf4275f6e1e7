/*
 * Checks that equal texts handed to the store come back as holders of one character buffer, and
 * that a write through one holder reaches neither the other holders nor the stored text. Sharing
 * is judged by comparing character pointers, content by comparing _bstr_t values. The last test
 * builds the same enumeration parameter in two data sets and expects its name, label, help and
 * value description to be shared in the same way.
 */
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace model_test;

namespace {

// The cast gives the holder's own pointer rather than a copy, so EXPECT_EQ on two results compares
// addresses, not characters.
const wchar_t* Chars(const _bstr_t& text)
{
    return static_cast<const wchar_t*>(text);
}

TEST(SharedTexts, EqualTextsShareOneCopyThatAWriterDoesNotChange)
{
    const _bstr_t first = SharedTexts::Share(_bstr_t(L"SharedTextsTest_key"));
    // Built separately from the first text, so a match can only come from comparing contents.
    _bstr_t second = SharedTexts::Share(_bstr_t(std::wstring(L"SharedTextsTest_key")));
    EXPECT_EQ(Chars(first), Chars(second));

    // GetBSTR gives write access. Only this holder may turn into "sharedTextsTest_key"; a shared
    // buffer changed in place would corrupt every other holder of the text.
    second.GetBSTR()[0] = L's';
    EXPECT_EQ(second, _bstr_t(L"sharedTextsTest_key"));
    EXPECT_EQ(first, _bstr_t(L"SharedTextsTest_key"));
    EXPECT_EQ(SharedTexts::Share(_bstr_t(L"SharedTextsTest_key")), _bstr_t(L"SharedTextsTest_key"))
        << "the stored text is unchanged";

    // The opposite direction: the caller alters its own text after sharing it.
    _bstr_t given(L"SharedTextsTest_given");
    const _bstr_t shared = SharedTexts::Share(given);
    given.GetBSTR()[0] = L'g';
    EXPECT_EQ(shared, _bstr_t(L"SharedTextsTest_given")) << "the caller's holder stays its own";

    // A holder without a string stays null, while Empty() is a real string of length zero. The two
    // must remain distinguishable.
    EXPECT_EQ(Chars(SharedTexts::Share(_bstr_t())), nullptr);
    ASSERT_NE(Chars(SharedTexts::Empty()), nullptr);
    EXPECT_EQ(SharedTexts::Empty().length(), 0u);
}

// Many distinct texts make the store grow several times; each is found again as its one copy.
TEST(SharedTexts, TextsStoredBeforeTheStoreGrowsAreFoundAgainAsTheirCopy)
{
    // Keeping all holders alive makes the later address comparison meaningful, since no buffer can
    // be freed and its address reused.
    std::vector<_bstr_t> first;
    for (int i = 0; i < 20000; ++i)
        first.push_back(SharedTexts::Share(_bstr_t((L"SharedTextsTest_many_" + std::to_wstring(i)).c_str())));
    for (int i = 0; i < 20000; ++i) {
        const std::wstring text = L"SharedTextsTest_many_" + std::to_wstring(i);
        const _bstr_t again = SharedTexts::Share(_bstr_t(text.c_str()));
        ASSERT_EQ(Chars(again), Chars(first[i])) << i;
        ASSERT_EQ(again.wstr(), text);
    }
}

TEST(SharedTexts, TwoDataSetsShareTheirDefinitionTextsAndStayIndependent)
{
    TestCommonServices services;
    CVirtualMemory offline{nullptr, &services, L"OfflineParameters", false};
    CVirtualMemory online{nullptr, &services, L"OnlineParameters", true};
    CEnumParameter* modes[2] = {};
    CVirtualMemory* dataSets[2] = {&offline, &online};
    for (int i = 0; i < 2; ++i) {
        modes[i] = CParameterFactory(dataSets[i], &services).CreateEnumParameter(1, L"mode", 60);
        ASSERT_NE(modes[i], nullptr);
        modes[i]->SetLabel(_bstr_t(L"mode_Label"));
        modes[i]->SetHelp(_bstr_t(L"mode_Help"));
        // The static_cast is unchecked: it relies on type code 60 having produced a
        // CEnum8Parameter.
        static_cast<CEnum8Parameter*>(modes[i])->AddPossibleValue(1, L"mode_1_EnumDescr", L"mode_1_Help");
    }
    EXPECT_EQ(Chars(modes[0]->GetName()), Chars(modes[1]->GetName()));
    EXPECT_EQ(Chars(modes[0]->GetLabel()), Chars(modes[1]->GetLabel()));
    EXPECT_EQ(Chars(modes[0]->GetHelp()), Chars(modes[1]->GetHelp()));
    EXPECT_EQ(Chars(modes[0]->GetPossibleValues()[0].GetDescriptionKey()),
              Chars(modes[1]->GetPossibleValues()[0].GetDescriptionKey()));

    modes[1]->SetLabel(_bstr_t(L"mode_OtherLabel"));
    // A getter's result may be written to as well; neither data set's help text may follow.
    _bstr_t help = modes[1]->GetHelp();
    help.GetBSTR()[0] = L'M';
    EXPECT_EQ(modes[0]->GetLabel(), _bstr_t(L"mode_Label"));
    EXPECT_EQ(modes[1]->GetLabel(), _bstr_t(L"mode_OtherLabel"));
    EXPECT_EQ(modes[0]->GetHelp(), _bstr_t(L"mode_Help"));
    EXPECT_EQ(modes[1]->GetHelp(), _bstr_t(L"mode_Help"));
}

} // namespace
