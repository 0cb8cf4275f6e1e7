/*
 * Runs the language support and the automatic lock from several threads at once and checks that no
 * text and no increment is lost. The readers cannot know which writer came last, so the tests
 * accept the full set of results that some order of the calls could produce. The threads are
 * joined before the final checks, which then see a settled state.
 */
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/StringUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(LanguageSupportThreading, ConcurrentReadersAndWriters)
{
    CLanguageSupportImpl language;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&language, t] {
            for (int i = 0; i < 200; ++i) {
                const std::wstring key = L"KEY_" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                // The keys carry the thread number, so no thread overwrites another's text and the
                // two checks below have one right answer.
                language.AddText(key.c_str(), L"text");
                EXPECT_TRUE(language.HasText(key.c_str()));
                EXPECT_EQ(language.GetText(key.c_str()), _bstr_t(L"text"));
                // Reads a key that thread 0 may or may not have added yet; the result is ignored
                // because just the overlap with the writers matters.
                language.GetText(L"KEY_0_0");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(language.HasText(L"KEY_3_199"));
}

TEST(AutoLockThreading, SerialisesUpdates)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                CAutoLock lock(&cs);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    DeleteCriticalSection(&cs);
    // Four threads with 1000 increments each; an update lost between read and write would leave
    // less than 4000.
    EXPECT_EQ(counter, 4000);
}

TEST(LanguageSupportThreading, PrefixAndLanguageIdChangeWhileOtherThreadsTranslateAndLoad)
{
    CLanguageSupportImpl language;
    const _bstr_t xml(L"<r><languages><language lcid='1033' code='en'/><language lcid='1031' code='de'/></languages>"
                      L"<t key='OK'><locale code='en'>OK</locale><locale code='de'>Gut</locale></t></r>");
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Even rounds load 1033, where OK reads "OK", and odd rounds load 1031, where it reads
        // "Gut".
        for (int i = 0; i < 100; ++i)
            language.SetLanguageFromString(xml, i % 2 ? L"1031" : L"1033", false);
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 300; ++i) {
            language.SetMissingTextPrefix(i % 2 ? L"" : L"##");
            const std::wstring id = language.GetLanguageId().wstr();
            // The id may still be empty while the first load has not finished.
            EXPECT_TRUE(id.empty() || id == L"1033" || id == L"1031") << id;
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 300; ++i) {
            const std::wstring text = language.GetText(L"OK").wstr();
            // "##OK" is the answer before the first load, when the key is still unknown and the
            // prefix is "##".
            EXPECT_TRUE(text == L"OK" || text == L"Gut" || text == L"##OK") << text;
            const std::wstring missing = language.GetText(L"MISSING").wstr();
            EXPECT_TRUE(missing == L"MISSING" || missing == L"##MISSING") << missing;
        }
    });
    for (auto& thread : threads)
        thread.join();
}
