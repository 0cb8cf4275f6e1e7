#include "dtmframework/base/LanguageSupport.h"

#include <gtest/gtest.h>

TEST(LanguageSupport, ErrorTextKeyIsOnlyBuilt)
{
    CLanguageSupportImpl language;
    EXPECT_EQ(language.GetErrorText(528), _bstr_t(L"ERROR_TEXT_528"));
    EXPECT_EQ(language.GetErrorText(0), _bstr_t(L"ERROR_TEXT_0"));
    EXPECT_EQ(language.GetErrorText(65535), _bstr_t(L"ERROR_TEXT_65535"));
    EXPECT_FALSE(language.HasText(L"ERROR_TEXT_528"));
}

TEST(LanguageSupport, TextsByExactKey)
{
    CLanguageSupportImpl language;
    language.AddText(L"PARAMETER_ID_NOT_FOUND", L"Parameter nicht gefunden");
    language.AddText(L"EMPTY", L"");
    EXPECT_TRUE(language.HasText(L"PARAMETER_ID_NOT_FOUND"));
    EXPECT_FALSE(language.HasText(L"parameter_id_not_found")) << "case-sensitive";
    EXPECT_EQ(language.GetText(L"PARAMETER_ID_NOT_FOUND"), _bstr_t(L"Parameter nicht gefunden"));
    EXPECT_EQ(language.GetText(L"MISSING"), _bstr_t(L"##MISSING"));
    EXPECT_EQ(language.GetText(_bstr_t()), _bstr_t(L"##"));
    EXPECT_TRUE(language.HasText(L"EMPTY"));
    EXPECT_NE(language.GetText(L"EMPTY").GetBSTR(), nullptr);
    language.AddText(L"EMPTY", L"replaced");
    EXPECT_EQ(language.GetText(L"EMPTY"), _bstr_t(L"replaced"));
    language.RemoveText(L"EMPTY");
    EXPECT_FALSE(language.HasText(L"EMPTY"));
    language.Clear();
    EXPECT_FALSE(language.HasText(L"PARAMETER_ID_NOT_FOUND"));
}

TEST(LanguageSupport, ProcessWideTexts)
{
    EXPECT_EQ(&GetLanguageSupport(), &GetLanguageSupport());
    GetLanguageSupport().AddText(L"TEST_LABEL", L"Label");
    EXPECT_EQ(GetLanguageText(L"TEST_LABEL"), _bstr_t(L"Label"));
    GetLanguageSupport().RemoveText(L"TEST_LABEL");
    EXPECT_EQ(GetLanguageText(L"TEST_LABEL"), _bstr_t(L"##TEST_LABEL"));
}
