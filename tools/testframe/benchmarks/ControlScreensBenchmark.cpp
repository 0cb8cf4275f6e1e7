// The screens of the DTM's five controls over the real DTM and the simulated transmitter: the main
// job with its pictures (--pictures), which opens the online, about, observe, diagnosis and
// simulation controls in turn after the upload and selects each navigation entry and tab page, run
// a few times. On the frame thread, headless, it times
// - the opening of each control to its first complete paint: the opening call (the control's
//   creation, siting and Init), the messages it left waiting and one render of the frame window;
// - each screen's switch: its selection (a tree item selected, a tab clicked), the messages it left
//   waiting and one render of the frame window, the new screen's first complete paint;
// - each screen's render once it has settled: RenderWindow of the frame window, kRenders times.
// Wall time; for the renders also the frame thread's processor time, which a loaded machine disturbs
// less. The first opening of a control in a run loads its library.
//
// Printed per screen (as the pictures name them) and per control: the medians of all samples; the
// last lines: the slowest screen's render, the slowest switch and the slowest opening, each next to
// its target (2 ms, 8 ms, one frame at 60 Hz) with their ratio.
#include "platform/ui/Render.h"
#include "tools/testframe/MainJob.h"
#include "tools/testframe/TerminationCleanup.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRenders = 15;
constexpr double kRenderTargetMs = 2.0;
constexpr double kSwitchTargetMs = 8.0;
constexpr double kFrameMs = 1000.0 / 60.0;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Samples {
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(double seconds, double cpuSeconds)
    {
        wall.push_back(seconds);
        cpu.push_back(cpuSeconds);
    }
    static double MedianMs(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle * 1e3;
    }
    double WallMs() const { return MedianMs(wall); }
    double CpuMs() const { return MedianMs(cpu); }
};

struct Screen {
    Samples render;
    Samples switching;
};

// By the picture's name, in the order of the walk.
std::vector<std::string> g_order;
std::map<std::string, Screen> g_screens;
std::vector<std::string> g_controls;
std::map<std::string, Samples> g_openings;

std::string Name(const testframe::ControlScreen& screen)
{
    std::string name = testframe::CControlPictures::FileName(screen);
    return name.substr(0, name.size() - 4);
}

// One render of the frame window: wall and processor seconds.
std::pair<double, double> Render(HWND frame)
{
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const platform::RenderedImage image = platform::RenderWindow(frame);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(image.Pixels().data());
    return {seconds, ThreadCpuSeconds() - cpu};
}

void TimeStep(testframe::WalkStep step, const testframe::ControlScreen& screen, HWND frame, double seconds)
{
    const double render = Render(frame).first;
    if (step == testframe::WalkStep::Opened) {
        if (!g_openings.count(screen.control))
            g_controls.push_back(screen.control);
        g_openings[screen.control].Add(seconds + render, 0.0);
        return;
    }
    g_screens[Name(screen)].switching.Add(seconds + render, 0.0);
}

void InspectScreen(const testframe::ControlScreen& screen, HWND frame)
{
    const std::string name = Name(screen);
    if (std::find(g_order.begin(), g_order.end(), name) == g_order.end())
        g_order.push_back(name);
    for (int i = 0; i < kRenders; ++i) {
        const auto [seconds, cpu] = Render(frame);
        g_screens[name].render.Add(seconds, cpu);
    }
}

void BM_ControlScreens(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-screens-benchmark-" + std::to_string(getpid()));
    testframe::CTerminationCleanup::RemoveAtSignal(folder);
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        testframe::MainJobOptions options;
        options.picturesFolder = folder;
        options.inspectPicture = InspectScreen;
        options.timeStep = TimeStep;
        const auto start = std::chrono::steady_clock::now();
        const int status = testframe::RunMainJob(options, out ? out : stderr, stderr);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 0) {
            state.SkipWithError("the main job failed");
            break;
        }
    }
    if (out)
        std::fclose(out);
    testframe::CTerminationCleanup::RemoveNow(folder);
}

BENCHMARK(BM_ControlScreens)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The slowest of the medians, and whose it is.
struct Worst {
    double ms = 0.0;
    std::string name;
    void Take(double value, const std::string& who)
    {
        if (value > ms) {
            ms = value;
            name = who;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    testframe::CTerminationCleanup::Start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_order.empty()) {
        std::fprintf(stderr, "no screen was walked\n");
        return 1;
    }
    Worst render;
    Worst switching;
    Worst opening;
    std::vector<double> renders;
    std::vector<double> switches;
    for (const std::string& name : g_order) {
        const Screen& screen = g_screens[name];
        std::printf("screen=%s render_ms=%.3f render_cpu_ms=%.3f", name.c_str(), screen.render.WallMs(),
                    screen.render.CpuMs());
        render.Take(screen.render.WallMs(), name);
        renders.push_back(screen.render.WallMs() / 1e3);
        if (!screen.switching.wall.empty()) {
            std::printf(" switch_ms=%.3f", screen.switching.WallMs());
            switching.Take(screen.switching.WallMs(), name);
            switches.push_back(screen.switching.WallMs() / 1e3);
        }
        std::printf("\n");
    }
    for (const std::string& control : g_controls) {
        const Samples& samples = g_openings[control];
        std::printf("control=%s open_ms=%.3f\n", control.c_str(), samples.WallMs());
        opening.Take(samples.WallMs(), control);
    }
    std::printf("screens=%zu render_median_ms=%.3f switch_median_ms=%.3f\n", g_order.size(),
                Samples::MedianMs(renders), Samples::MedianMs(switches));
    std::printf("render_max_ms=%.3f screen=%s target_ms=%.1f ratio=%.2f\n", render.ms, render.name.c_str(),
                kRenderTargetMs, render.ms / kRenderTargetMs);
    std::printf("switch_max_ms=%.3f screen=%s target_ms=%.1f ratio=%.2f\n", switching.ms, switching.name.c_str(),
                kSwitchTargetMs, switching.ms / kSwitchTargetMs);
    std::printf("open_max_ms=%.3f control=%s target_ms=%.1f ratio=%.2f\n", opening.ms, opening.name.c_str(), kFrameMs,
                opening.ms / kFrameMs);
    return 0;
}
