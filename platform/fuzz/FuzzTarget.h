// What every fuzz target shares: the libFuzzer entry that runs a target's entry function and stops
// on a broken property, and the reading of kept inputs for the regression tests, which run the same
// entry function on every seed and on every input that once crashed.
//
// An entry function takes the input bytes and answers an empty text when every property held, or
// what went wrong. Refused input is not a failure; a crash, a sanitizer report or an exception that
// the interface does not promise is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzzing {

using EntryFunction = std::string (*)(const std::uint8_t* data, std::size_t size);

// Runs the entry; a broken property is reported and aborts, so that libFuzzer keeps the input.
inline int RunEntry(EntryFunction entry, const std::uint8_t* data, std::size_t size)
{
    const std::string problem = entry(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz property broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

struct KeptInput {
    std::string name;
    std::string bytes;
};

// Every regular file of the folders (those that exist), in name order within each folder.
inline std::vector<KeptInput> ReadKeptInputs(const std::vector<std::string>& folders)
{
    std::vector<KeptInput> inputs;
    for (const std::string& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            inputs.push_back({file.string(), std::string(std::istreambuf_iterator<char>(in), {})});
        }
    }
    return inputs;
}

// The seed folder of a target and the folder of its kept crash inputs.
inline std::vector<std::string> InputFolders(const std::string& corpusRoot, const std::string& testData,
                                             const std::string& target)
{
    return {corpusRoot + "/" + target, testData + "/fuzz/" + target};
}

} // namespace fuzzing

// Defines the libFuzzer entry of a fuzz program.
#define ZELK_FUZZ_TARGET(entry)                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                                  \
    {                                                                                                                  \
        return ::fuzzing::RunEntry(entry, data, size);                                                                 \
    }
