// The regression test of a fuzz target: runs its entry function on every seed and every input kept
// from fuzzing (tests/data/fuzz/<target>), each of which must hold every property.
#pragma once

#include "platform/fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fuzzing {

inline void ExpectKeptInputsHold(EntryFunction entry, const std::string& corpusRoot, const std::string& target)
{
    const char* testData = std::getenv("ZELK_TEST_DATA");
    ASSERT_NE(testData, nullptr) << "ZELK_TEST_DATA is not set";
    const std::vector<KeptInput> inputs = ReadKeptInputs(InputFolders(corpusRoot, testData, target));
    ASSERT_FALSE(inputs.empty()) << "no seeds for " << target << " under " << corpusRoot;
    for (const KeptInput& input : inputs) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.bytes.data());
        EXPECT_EQ(std::string(), entry(bytes, input.bytes.size())) << input.name;
    }
}

} // namespace fuzzing
