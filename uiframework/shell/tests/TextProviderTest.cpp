// The texts of a control: the DTM's language first, built-in English texts for numbered texts.
#include "uiframework/shell/TextProvider.h"

#include "uiframework/shell/tests/FakeDtmServices.h"

#include <gtest/gtest.h>

namespace {

using shelltest::FakeDtmServices;

// A number is turned into a key and asked of the DTM first. If the DTM has no text for it, the
// built-in table answers, and if that has none either, the marked key comes back.
TEST(TextProvider, NumberedTextsFromTheDtmOrBuiltIn)
{
    CComPtr<FakeDtmServices> dtm(new FakeDtmServices);
    dtm->texts[L"UI_TEXT_17"] = L"In Ordnung";
    dtm->texts[L"UI_TEXT_2"] = L"Zwei";
    CTextProvider provider;
    provider.SetDtmBaseServices(dtm);
    struct Case {
        int number;
        const wchar_t* text;
        const wchar_t* key; // the key asked of the DTM
    };
    // 17 is found in the DTM, 27 falls back to the table, and 12 is in neither and stays marked.
    // For -1 the key asked is formatted as unsigned, 2^32 - 1 = 4294967295, while the marked text
    // keeps the sign.
    const Case cases[] = {
        {17, L"In Ordnung", L"UI_TEXT_17"},
        {27, L"This button is currently disabled!", L"UI_TEXT_27"},
        {2, L"Zwei", L"UI_TEXT_2"},
        {12, L"##UI_TEXT_12", L"UI_TEXT_12"},
        {-1, L"##UI_TEXT_-1", L"UI_TEXT_4294967295"},
        {50, L"OEM Service", L"UI_TEXT_50"},
        {51, L"##UI_TEXT_51", L"UI_TEXT_51"},
        {20, L"Numeric value must be within {min} and {max}", L"UI_TEXT_20"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a size of 1 below proves one question to the DTM per
        // text, even when the built-in text is used in the end.
        dtm->languageKeys.clear();
        EXPECT_EQ(provider.GetText(c.number), _bstr_t(c.text)) << c.number;
        ASSERT_EQ(dtm->languageKeys.size(), 1u);
        EXPECT_EQ(dtm->languageKeys[0], c.key);
    }
}

TEST(TextProvider, ADtmThatAnswersAMissingKeyWithTheKeyItselfGetsTheBuiltInTexts)
{
    CComPtr<FakeDtmServices> dtm(new FakeDtmServices);
    dtm->missingPrefix = L"";
    dtm->texts[L"UI_TEXT_17"] = L"In Ordnung";
    dtm->texts[L"IDS_TITLE"] = L"Title";
    CTextProvider provider;
    provider.SetDtmBaseServices(dtm);
    struct Case {
        int number;
        const wchar_t* text;
    };
    // Here a missing text cannot be told by a marker; the provider has to notice that the answer
    // equals the key. 0 then gets its built-in text, and 2, which has none, is marked by the
    // provider itself.
    const Case cases[] = {
        {0, L"Connected"},   {47, L"Maintenance personnel"}, {10, L"Device"}, {17, L"In Ordnung"},
        {2, L"##UI_TEXT_2"}, {-1, L"##UI_TEXT_-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(provider.GetText(c.number), _bstr_t(c.text)) << c.number;
    EXPECT_EQ(provider.GetText(_bstr_t(L"IDS_TITLE")), _bstr_t(L"Title"));
    EXPECT_EQ(provider.GetText(_bstr_t(L"IDS_OTHER")), _bstr_t(L"IDS_OTHER")) << "a key is given as the DTM answers";
    EXPECT_EQ(provider.TranslateText(L"PELTO 3051"), _bstr_t(L"PELTO 3051"));
}

// One provider goes through four stages: no DTM, a failing one, a working one and none again. Each
// stage must show in the very next answer, so neither a failure nor a found text may be kept.
TEST(TextProvider, WithoutADtmOrWhenItFailsKeysAreMarkedAndNumbersBuiltIn)
{
    CTextProvider provider;
    EXPECT_EQ(provider.GetText(_bstr_t(L"IDS_TITLE")), _bstr_t(L"##IDS_TITLE"));
    EXPECT_EQ(provider.GetText(0), _bstr_t(L"Connected"));
    EXPECT_EQ(provider.GetText(2), _bstr_t(L"##UI_TEXT_2"));
    EXPECT_EQ(provider.TranslateText(L"PELTO 3051"), _bstr_t(L"PELTO 3051"));

    CComPtr<FakeDtmServices> dtm(new FakeDtmServices);
    dtm->texts[L"IDS_TITLE"] = L"Title";
    // The title is present, but the call reports an error. The result code therefore has to be
    // checked before the text is used.
    dtm->languageResult = E_FAIL;
    provider.SetDtmBaseServices(dtm);
    EXPECT_EQ(provider.GetText(_bstr_t(L"IDS_TITLE")), _bstr_t(L"##IDS_TITLE")) << "a failing call finds nothing";
    EXPECT_EQ(provider.GetText(49), _bstr_t(L"Administrator"));
    EXPECT_EQ(provider.TranslateText(L"IDS_TITLE"), _bstr_t(L"IDS_TITLE")) << "a failing lookup gives the input";
    dtm->languageResult = S_OK;
    EXPECT_EQ(provider.GetText(_bstr_t(L"IDS_TITLE")), _bstr_t(L"Title"));
    // Null takes the DTM away again, and the title found a moment ago is marked once more.
    provider.SetDtmBaseServices(nullptr);
    EXPECT_EQ(provider.GetText(_bstr_t(L"IDS_TITLE")), _bstr_t(L"##IDS_TITLE"));
}

TEST(TextProvider, TranslateTextGivesTheDtmsTextOnlyForAKey)
{
    CComPtr<FakeDtmServices> dtm(new FakeDtmServices);
    dtm->texts[L"IDS_DEVICE"] = L"Pressure transmitter";
    dtm->texts[L"IDS_SHORT"] = L"#";
    CTextProvider provider;
    provider.SetDtmBaseServices(dtm);
    struct Case {
        const wchar_t* text;
        const wchar_t* translated;
    };
    // An answer that begins with "##" means that the text was no key, and the input is given back.
    // An answer may be shorter than the marker, as "#" is, so its length matters before two
    // characters are compared.
    const Case cases[] = {
        {L"IDS_DEVICE", L"Pressure transmitter"},
        {L"PELTO 3051", L"PELTO 3051"}, // the DTM answers "##PELTO 3051"
        {L"IDS_SHORT", L"#"},           // one character is never the marker
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(provider.TranslateText(c.text), _bstr_t(c.translated)) << _bstr_t(c.text).utf8();
}

TEST(TextProvider, TheBuiltInTableIsTheSameForEveryProvider)
{
    // Exists just so that a second provider is built while another one lives; the table must still
    // be complete and without doubles.
    const CTextProvider first;
    CTextProvider second;
    EXPECT_EQ(second.GetText(27), _bstr_t(L"This button is currently disabled!"));
    int entries = 0;
    // Adds 1 for each number that has a text. The range reaches past both ends, so numbers below 0
    // and above 50 must give null: 51 numbers from 0 to 50, less two, make 49.
    for (int n = -5; n < 100; ++n)
        entries += CTextProvider::BuiltInText(n) != nullptr;
    EXPECT_EQ(entries, 49) << "0 to 50 without 2 and 12";
    EXPECT_EQ(CTextProvider::BuiltInText(2), nullptr);
    EXPECT_EQ(CTextProvider::BuiltInText(12), nullptr);
    (void)first;
}

} // namespace
