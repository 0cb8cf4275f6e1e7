/*
 * Checks the table of texts that a language object keeps by exact key, and the filling of
 * placeholders in such texts. Texts enter one by one, from XML that holds several languages, or
 * from a binary file that holds one; a load that fails has to leave the previous language and its
 * texts in place. Most tests work on an instance of their own. Those that go through
 * GetLanguageSupport share one process-wide table, so they remove each key they add. Small helpers
 * write temporary files and turn a thrown framework error into its code.
 */
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/fuzz/LanguageFuzzSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

TEST(LanguageSupport, ErrorTextKeyIsOnlyBuilt)
{
    CLanguageSupportImpl language;
    // The answer is the key under which a translation would be stored, given even though the table
    // holds none. Looking it up is a separate step, as the HasText check below shows.
    EXPECT_EQ(language.GetErrorText(528), _bstr_t(L"ERROR_TEXT_528"));
    EXPECT_EQ(language.GetErrorText(0), _bstr_t(L"ERROR_TEXT_0"));
    EXPECT_EQ(language.GetErrorText(65535), _bstr_t(L"ERROR_TEXT_65535"));
    EXPECT_FALSE(language.HasText(L"ERROR_TEXT_528"));
}

TEST(LanguageSupport, TheProcessWideLanguageTranslatesTheFrameworkErrorTexts)
{
    CLanguageSupportImpl& language = GetLanguageSupport();
    language.AddText(L"ERROR_TEXT_528", L"Klasse ist nicht initialisiert");
    // The exception looks its text up in the process-wide table and falls back to the built-in
    // English one when the key is absent, not to the prefixed key that GetText would give.
    EXPECT_EQ(CBaseException(L"", 528, L"").GetErrorText(), _bstr_t(L"Klasse ist nicht initialisiert"));
    language.RemoveText(L"ERROR_TEXT_528");
    EXPECT_EQ(CBaseException(L"", 528, L"").GetErrorText(), _bstr_t(L"Class is not initialized"));
    // Another instance is no process-wide language.
    CLanguageSupportImpl other;
    other.AddText(L"ERROR_TEXT_528", L"other");
    EXPECT_EQ(CBaseException(L"", 528, L"").GetErrorText(), _bstr_t(L"Class is not initialized"));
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
    // A default _bstr_t holds no string at all. It is treated as an empty key, so only the
    // missing-text prefix is left.
    EXPECT_EQ(language.GetText(_bstr_t()), _bstr_t(L"##"));
    EXPECT_TRUE(language.HasText(L"EMPTY"));
    // A stored empty text counts as found: it comes back as a real empty string and not as a null
    // one, and without the prefix of a missing key.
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

namespace {

// A lcid is first mapped to a code, and the code then picks the locale elements: 1031 leads to de
// and so to "Gut" for OK. The odd entries are deliberate: ONLY_EN has no German text, OK and ok
// differ only in case, and the last text has no key.
const wchar_t* const kLanguageXml =
    L"<root><languages><language lcid='1033' code='en'/><language lcid='1031' code='de'/></languages>"
    L"<texts><text key='OK'><locale code='en'>OK</locale><locale code='de'>Gut</locale></text>"
    L"<text key='ONLY_EN'><locale code='en'>English only</locale></text>"
    L"<text key='ok'><locale code='en'>lower</locale><locale code='de'>klein</locale></text>"
    L"<text><locale code='de'>no key</locale></text></texts></root>";

// A temporary file that is removed at the end of the test.
class TempFile {
public:
    // The process id keeps test processes that run at the same time apart. Nothing is created on
    // disk until Write, so an unwritten TempFile also serves as the path of a missing file.
    explicit TempFile(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / ("zelk_language_" + std::to_string(::getpid()) + "_" + name))
    {
    }
    // Removing a path that does not exist is no error for std::filesystem::remove, so unwritten
    // files need no special case.
    ~TempFile() { std::filesystem::remove(m_path); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before a loader opens it.
    void Write(const std::string& bytes) const { std::ofstream(m_path, std::ios::binary) << bytes; }
    _bstr_t Path() const { return _bstr_t(platform::FromUtf8(m_path.string()).c_str()); }

private:
    std::filesystem::path m_path;
};

using base::fuzz::AppendString;
using base::fuzz::AppendUInt32;
using base::fuzz::BinaryLanguage;

// Zero means that the call returned normally. Exceptions of other types are not caught here and
// fail the test.
WORD ErrorCodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CBaseException& error) {
        return error.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST(LanguageSupport, MissingKeyShowsThePrefixUntilItIsCleared)
{
    CLanguageSupportImpl language;
    EXPECT_EQ(language.GetText(L"NOT_LOADED"), _bstr_t(L"##NOT_LOADED"));
    language.SetMissingTextPrefix(L"");
    EXPECT_EQ(language.GetText(L"NOT_LOADED"), _bstr_t(L"NOT_LOADED"));
    language.Clear();
    EXPECT_EQ(language.GetText(L"NOT_LOADED"), _bstr_t(L"NOT_LOADED")) << "the prefix survives Clear";
}

TEST(LanguageSupport, XmlTextGivesTheLanguagesTextsByExactKey)
{
    CLanguageSupportImpl language;
    language.SetLanguageFromString(kLanguageXml, L"1031", false);
    EXPECT_EQ(language.GetLanguageId(), _bstr_t(L"1031"));
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"Gut"));
    EXPECT_EQ(language.GetText(L"ok"), _bstr_t(L"klein"));
    // The entry has no German locale, so it does not enter the table at all; there is no fallback
    // to another language in the file.
    EXPECT_FALSE(language.HasText(L"ONLY_EN"));
    EXPECT_FALSE(language.HasText(L"")) << "a locale without a keyed parent is skipped";

    // keep: a key the new language lacks keeps its text; without keep the table starts again.
    language.SetLanguageFromString(kLanguageXml, L"1033", false);
    // Root and text elements have other names here than in the sample above, so the texts must be
    // found through the locale elements and the key of their parent, not through a fixed path.
    language.SetLanguageFromString(L"<r><languages><language lcid='1031' code='de'/></languages>"
                                   L"<t key='OK'><locale code='de'>Gut</locale></t></r>",
                                   L"1031", true);
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"Gut"));
    EXPECT_EQ(language.GetText(L"ONLY_EN"), _bstr_t(L"English only"));
}

TEST(LanguageSupport, UnknownLanguageOrBrokenXmlKeepsThePreviousTexts)
{
    CLanguageSupportImpl language;
    language.SetLanguageFromString(kLanguageXml, L"1033", false);
    // 1040 is not among the languages listed in the sample, and that is refused before the old
    // table is touched.
    EXPECT_EQ(ErrorCodeOf([&] { language.SetLanguageFromString(kLanguageXml, L"1040", false); }), 520);
    EXPECT_EQ(ErrorCodeOf([&] { language.SetLanguageFromString(kLanguageXml, L"1033' or '1'='1", false); }), 520)
        << "the id is compared as a value, not spliced into a query";
    // Only the presence of an error is checked for malformed XML, not a particular code.
    EXPECT_NE(ErrorCodeOf([&] { language.SetLanguageFromString(L"<unclosed", L"1031", false); }), 0);
    EXPECT_EQ(language.GetLanguageId(), _bstr_t(L"1033"));
    EXPECT_EQ(language.GetText(L"ONLY_EN"), _bstr_t(L"English only"));
}

TEST(LanguageSupport, XmlFileIsReadOncePerLanguage)
{
    TempFile file("texts.xml");
    file.Write(platform::ToUtf8(kLanguageXml));
    CLanguageSupportImpl language;
    language.SetLanguageFromFile(file.Path(), L"1033", false);
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"OK"));
    // The changed text acts as a marker: reading the file again would put "OK" back.
    language.AddText(L"OK", L"changed");
    language.SetLanguageFromFile(file.Path(), L"1033", false);
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"changed")) << "same file and language: not read again";
    // Another language of the same file does cause a read, and without keep the marker is gone.
    language.SetLanguageFromFile(file.Path(), L"1031", false);
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"Gut"));

    TempFile missing("missing.xml");
    EXPECT_EQ(ErrorCodeOf([&] { language.SetLanguageFromFile(missing.Path(), L"1033", false); }), 519);
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"Gut"));
}

TEST(LanguageSupport, BinaryAndXmlFilesGiveTheSameTexts)
{
    TempFile binary("texts.bin");
    // The last character lies outside the basic plane, so it takes a surrogate pair wherever text
    // is held in 16-bit units. It has to come back whole.
    binary.Write(BinaryLanguage(1031, {{L"OK", L"Gut"}, {L"ok", L"klein"}, {L"UMLAUT", L"\u00e4\U0001F600"}}));
    CLanguageSupportImpl fromBinary;
    fromBinary.SetLanguageFromBinaryFile(binary.Path(), false);
    CLanguageSupportImpl fromXml;
    fromXml.SetLanguageFromString(kLanguageXml, L"1031", false);
    for (const wchar_t* key : {L"OK", L"ok"})
        EXPECT_EQ(fromBinary.GetText(key), fromXml.GetText(key)) << key;
    EXPECT_EQ(fromBinary.GetText(L"UMLAUT"), _bstr_t(L"\u00e4\U0001F600"));
    EXPECT_EQ(fromBinary.GetLanguageId(), _bstr_t(L"1031"));
    EXPECT_EQ(fromBinary.GetCurrentFile(), binary.Path());
}

TEST(LanguageSupport, BinaryFileOfOnlyALanguageIdChangesNothing)
{
    TempFile binary("four.bin");
    binary.Write(BinaryLanguage(1031, {}));
    CLanguageSupportImpl language;
    language.SetLanguageFromString(kLanguageXml, L"1033", false);
    // The load raises no error, yet even the language id stays 1033 although the file says 1031.
    language.SetLanguageFromBinaryFile(binary.Path(), true);
    EXPECT_EQ(language.GetLanguageId(), _bstr_t(L"1033"));
    EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"OK"));
}

TEST(LanguageSupport, TruncatedOrCraftedBinaryFileIsRefusedAndThePreviousLanguageStays)
{
    const std::string good = BinaryLanguage(1031, {{L"OK", L"Gut"}, {L"NEXT", L"Weiter"}});
    std::string huge;
    AppendUInt32(huge, 1031);
    AppendUInt32(huge, 0x7FFFFFFF); // key length that wraps a 32-bit bound check
    huge += std::string(8, 'x');
    std::string wrapping;
    AppendUInt32(wrapping, 1031);
    // With a 32-bit sum this length wraps: position 8 plus 0xFFFFFFFF gives 7, which looks as if
    // it were inside the file. The length has to be held against the bytes that remain.
    AppendUInt32(wrapping, 0xFFFFFFFF);
    wrapping += std::string(12, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"last record cut off", good.substr(0, good.size() - 3)},
        {"text length beyond the end", good.substr(0, good.size() - 10)},
        {"huge key length", huge},
        {"key length of 0xFFFFFFFF", wrapping},
    };
    for (const auto& c : cases) {
        TempFile binary("bad.bin");
        binary.Write(c.bytes);
        CLanguageSupportImpl language;
        language.SetLanguageFromString(kLanguageXml, L"1033", false);
        EXPECT_EQ(ErrorCodeOf([&] { language.SetLanguageFromBinaryFile(binary.Path(), false); }), 581) << c.name;
        EXPECT_EQ(language.GetLanguageId(), _bstr_t(L"1033")) << c.name;
        // In the first two cases the OK record is complete and says "Gut". Still finding "OK"
        // shows that no record is taken over until the whole file has been read.
        EXPECT_EQ(language.GetText(L"OK"), _bstr_t(L"OK")) << c.name;
        EXPECT_EQ(language.GetText(L"NEXT"), _bstr_t(L"##NEXT")) << c.name;
    }
    TempFile missing("none.bin");
    CLanguageSupportImpl language;
    // A binary file that cannot be opened reports the system's errno value, unlike the XML loader
    // with its 519.
    EXPECT_EQ(ErrorCodeOf([&] { language.SetLanguageFromBinaryFile(missing.Path(), false); }), ENOENT);
}

TEST(LanguageSupport, RecordReaderStaysInsideTheData)
{
    std::string bytes;
    AppendString(bytes, L"K");
    AppendString(bytes, L"T");
    std::wstring key;
    std::wstring text;
    // Each proper prefix of the record is tried, from no bytes up to one byte short. The reader
    // must refuse it and leave the position untouched, so a half-read key never moves the caller
    // forward.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::size_t position = 0;
        EXPECT_FALSE(CLanguageSupportImpl::ReadBinaryRecord(reinterpret_cast<const unsigned char*>(bytes.data()), size,
                                                            position, key, text))
            << size;
        EXPECT_EQ(position, 0u);
    }
    std::size_t position = 0;
    ASSERT_TRUE(CLanguageSupportImpl::ReadBinaryRecord(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                       bytes.size(), position, key, text));
    EXPECT_EQ(key, L"K");
    EXPECT_EQ(text, L"T");
    // After a complete record the position stands just behind it, where the next record would
    // start.
    EXPECT_EQ(position, bytes.size());
}

TEST(LanguageSupport, PlaceholdersAreFilledAsPlainText)
{
    // An inserted value is not scanned again, so the percent signs inside it survive.
    EXPECT_EQ(SubstitutePlaceholders(L"%d of %s", {L"3", L"%s%n"}), _bstr_t(L"3 of %s%n"));
    // The one value fills the first %s. The second has none left and stays as written, %n is no
    // placeholder, and %% becomes a single percent sign.
    EXPECT_EQ(SubstitutePlaceholders(L"%s %s %n %%", {L"a"}), _bstr_t(L"a %s %n %"));
    // Length modifiers belong to the placeholder and vanish with it; the surplus third value is
    // ignored.
    EXPECT_EQ(SubstitutePlaceholders(L"%ld%lu", {L"1", L"2", L"3"}), _bstr_t(L"12"));
    GetLanguageSupport().AddText(L"TEST_EXPORT", L"Written to %s");
    EXPECT_EQ(FormatLanguageText(L"TEST_EXPORT", {L"C:\\a%d.xml"}), _bstr_t(L"Written to C:\\a%d.xml"));
    GetLanguageSupport().RemoveText(L"TEST_EXPORT");
}

// FillPlaceholders differs from SubstitutePlaceholders when values run out: the placeholder is
// replaced by nothing. "%s %s %n %s" with the single value x gives x, two spaces, %n and a
// trailing space.
TEST(LanguageSupport, PlaceholdersAreFilledWithoutUsingTheTextAsFormat)
{
    struct Case {
        const wchar_t* text;
        std::vector<_bstr_t> values;
        const wchar_t* result;
    } cases[] = {
        {L"Reading %s failed.", {_bstr_t(L"PV")}, L"Reading PV failed."},
        {L"%d/%u", {_bstr_t(L"1"), _bstr_t(L"2")}, L"1/2"},
        {L"%ls %5d %%", {_bstr_t(L"a"), _bstr_t(L"b")}, L"a b %"},
        {L"%s %s %n %s", {_bstr_t(L"x")}, L"x  %n "},
        {L"100%", {}, L"100%"},
    };
    for (const Case& c : cases) {
        // Widths are dropped and not applied, so %5d with the value b gives just b. A lone percent
        // sign at the end stays.
        EXPECT_EQ(FillPlaceholders(_bstr_t(c.text), c.values), _bstr_t(c.result)) << c.text;
    }
    // A NUL character is text, not a part of a conversion.
    const std::wstring withNul(L"a%\0s", 4);
    // The NUL stands between the percent sign and the s, so there is nothing to fill: X goes
    // unused and all four characters come back.
    EXPECT_EQ(FillPlaceholders(_bstr_t(withNul), {_bstr_t(L"X")}).wstr(), withNul);
}
