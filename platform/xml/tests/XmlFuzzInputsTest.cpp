/*
 * Replays kept fuzz inputs as ordinary unit tests: each test hands one entry function and its
 * corpus name to a shared helper.
 */
#include "platform/xml/fuzz/XmlDocumentFuzzEntry.h"
#include "platform/xml/fuzz/XmlSelectionFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(XmlFuzzInputs, DocumentsHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::xml::fuzz::XmlDocumentFuzzEntry, ZELK_FUZZ_CORPUS, "XmlDocument");
}

TEST(XmlFuzzInputs, QueriesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::xml::fuzz::XmlSelectionFuzzEntry, ZELK_FUZZ_CORPUS, "XmlSelection");
}
