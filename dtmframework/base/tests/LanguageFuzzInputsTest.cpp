/*
 * Replays the kept inputs of the XML and binary language fuzz entries as ordinary tests, each
 * entry with its own named set from ZELK_FUZZ_CORPUS.
 */
#include "dtmframework/base/fuzz/LanguageBinaryFuzzEntry.h"
#include "dtmframework/base/fuzz/LanguageXmlFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(LanguageFuzzInputs, XmlLanguageFilesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(base::fuzz::LanguageXmlFuzzEntry, ZELK_FUZZ_CORPUS, "LanguageXml");
}

TEST(LanguageFuzzInputs, BinaryLanguageFilesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(base::fuzz::LanguageBinaryFuzzEntry, ZELK_FUZZ_CORPUS, "LanguageBinary");
}
