/*
 * Runs the web address fuzz entry over its kept corpus inputs as an ordinary test.
 */
#include "platform/components/fuzz/WebAddressFuzzEntry.h"
#include "platform/fuzz/KeptInputs.h"

TEST(WebAddressFuzzInputs, AddressesHoldTheirProperties)
{
    fuzzing::ExpectKeptInputsHold(platform::components::fuzz::WebAddressFuzzEntry, ZELK_FUZZ_CORPUS, "WebAddress");
}
