// Destroying a large layout: a shown top-level window holding a view with the rest of the windows
// side by side in rows, as a generic view holds its controls (every window shown, painted once),
// 250 and 8,000 windows in all, destroyed with the top-level window. Only DestroyWindow is timed; the
// layout is built again, shown and painted before each run.
//
// Printed per size: the time of one destruction and its time per window (medians of all runs); the
// last line: the time per window at 8,000 windows against that at 250, which stays near 1 when the
// destruction grows linearly with the windows.
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/Messages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kColumns = 8;
constexpr int kCellWidth = 90;
constexpr int kCellHeight = 22;

const wchar_t* ClassName()
{
    static const bool registered = [] {
        WNDCLASSEXW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        cls.lpszClassName = L"ZelkBench.LayoutWindow";
        return RegisterClassExW(&cls) != 0;
    }();
    return registered ? L"ZelkBench.LayoutWindow" : nullptr;
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// The top-level window of a layout of count windows, shown and painted.
HWND BuildLayout(int count)
{
    const int cells = count - 2;
    const int rows = (cells + kColumns - 1) / kColumns;
    HWND top = CreateWindowExW(0, ClassName(), L"Layout", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kColumns * kCellWidth + 20,
                               std::min(rows * kCellHeight + 20, 30000), nullptr, nullptr, nullptr, nullptr);
    HWND view = CreateWindowExW(0, ClassName(), L"", WS_CHILD | WS_VISIBLE, 10, 10, kColumns * kCellWidth,
                                rows * kCellHeight, top, nullptr, nullptr, nullptr);
    for (int i = 0; i < cells; ++i) {
        const int x = (i % kColumns) * kCellWidth;
        const int y = (i / kColumns) * kCellHeight;
        CreateWindowExW(0, ClassName(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x + 2, y + 2, kCellWidth - 4,
                        kCellHeight - 4, view, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(1000 + i)), nullptr,
                        nullptr);
    }
    ShowWindow(top, SW_SHOW);
    Pump();
    return top;
}

std::map<int, std::vector<double>> g_seconds;

void BM_DestroyLayout(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        HWND top = BuildLayout(count);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const BOOL destroyed = DestroyWindow(top);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!destroyed || IsWindow(top)) {
            state.SkipWithError("the layout was not destroyed");
            break;
        }
        g_seconds[count].push_back(seconds);
        state.PauseTiming();
        Pump();
        state.ResumeTiming();
    }
    state.counters["windows"] = count;
}

BENCHMARK(BM_DestroyLayout)->Arg(250)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!ClassName()) {
        std::fprintf(stderr, "the layout's window class could not be registered\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::map<int, double> perWindow;
    for (const auto& [count, seconds] : g_seconds) {
        const double median = Median(seconds);
        perWindow[count] = median / count;
        std::printf("windows=%d destroy_ms=%.3f us_per_window=%.3f runs=%zu\n", count, median * 1e3,
                    median / count * 1e6, seconds.size());
    }
    if (perWindow.count(250) && perWindow.count(8000) && perWindow[250] > 0.0)
        std::printf("us_per_window_250=%.3f us_per_window_8000=%.3f ratio=%.2f\n", perWindow[250] * 1e6,
                    perWindow[8000] * 1e6, perWindow[8000] / perWindow[250]);
    return 0;
}
