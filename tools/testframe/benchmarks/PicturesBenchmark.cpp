// The main job's pictures: the time from the end of the upload to the last of the 29 pictures of the
// five controls (each control opened, every navigation entry and tab page selected, settled and
// written), taken from the job's own output: from its line "connected, ..." to its line "wrote ...".
// The whole job runs as --pictures runs it (installation, upload, save, reload and release included);
// only that stretch is timed. Last line: pictures= pictures_ms= ms_per_picture=.
#include "tools/testframe/MainJob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The job's output, line by line, with the times of the two lines that frame the pictures.
struct Output {
    std::string line;
    Clock::time_point uploaded{};
    Clock::time_point written{};
    int pictures = 0;
};

ssize_t WriteOutput(void* cookie, const char* data, std::size_t size)
{
    auto* output = static_cast<Output*>(cookie);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\n' && data[i] != '\r') {
            output->line += data[i];
            continue;
        }
        if (output->line.rfind("connected, ", 0) == 0)
            output->uploaded = Clock::now();
        if (output->line.rfind("wrote ", 0) == 0) {
            output->written = Clock::now();
            output->pictures = std::atoi(output->line.c_str() + std::strlen("wrote "));
        }
        output->line.clear();
    }
    return static_cast<ssize_t>(size);
}

double g_milliseconds = 0;
int g_pictures = 0;
int g_runs = 0;

void BM_Pictures(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-pictures-benchmark-" + std::to_string(getpid()));
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        Output output;
        std::FILE* out = fopencookie(&output, "w", cookie_io_functions_t{nullptr, &WriteOutput, nullptr, nullptr});
        setvbuf(out, nullptr, _IONBF, 0);
        testframe::MainJobOptions options;
        options.picturesFolder = folder;
        const int status = testframe::RunMainJob(options, out, stderr);
        std::fclose(out);
        if (status != 0 || output.pictures == 0) {
            state.SkipWithError("the main job failed");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(output.written - output.uploaded).count();
        state.SetIterationTime(ms / 1000.0);
        g_milliseconds += ms;
        g_pictures = output.pictures;
        ++g_runs;
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_Pictures)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_runs == 0)
        return 1;
    const double ms = g_milliseconds / g_runs;
    std::printf("pictures=%d pictures_ms=%.0f ms_per_picture=%.1f\n", g_pictures, ms, ms / g_pictures);
    return 0;
}
