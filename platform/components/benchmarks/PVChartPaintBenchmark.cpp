// The PV chart's paint with 1,000 and with 86,400 samples a channel (the most the chart keeps: a
// day at its fastest rate), a sample a second of a process that swings slowly over a day with a
// little noise: the plot of the build's plot library set up as the
// chart sets it up (five channels, each with a y axis of its own, loop current and pressure shown),
// in a window of the chart's plot size, rendered whole as a repaint renders it. The x axis shows
// the last minute (the chart's start), the last hour (its widest span) or the whole run. Also a
// refresh at the capacity: one sample a channel, which takes the place of the oldest, and the
// paint. The last lines give the paint's median time per span and its ratio at 86,400 samples to
// that at 1,000, the largest last (--benchmark_repetitions=N for the median of N runs). With
// --plot-library=PATH it measures another build of the plot library.
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComError.h"
#include "platform/components/PlotX.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
// About the plot's rectangle in the chart: 420 x 257 dialog units of "MS Shell Dlg 2" 8 pt.
constexpr int kWidth = 630;
constexpr int kHeight = 418;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// The plot library: the build's, or another build's (--plot-library=PATH) to compare with.
std::string g_library = ZELK_PLOT_LIBRARY;

// A plot made from the plot library, without the registry.
CComPtr<IiPlotX> MakePlot()
{
    static HMODULE library = LoadLibraryW(platform::FromSystemPath(g_library).c_str());
    if (!library)
        throw std::runtime_error("the plot library does not load");
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto entry = reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject"));
    CComPtr<IClassFactory> factory;
    if (!entry || FAILED(entry(CLSID_iPlotX, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        throw std::runtime_error("the plot library has no plot");
    CComPtr<IiPlotX> plot;
    if (FAILED(factory->CreateInstance(nullptr, IID_IiPlotX, reinterpret_cast<void**>(&plot))))
        throw std::runtime_error("no plot");
    return plot;
}

// The chart's plot, its channels full of samples.
class Chart {
public:
    Chart(long samples, double span)
    {
        static const bool registered = [] {
            WNDCLASSEXW cls{};
            cls.lpfnWndProc = &ParentProc;
            cls.lpszClassName = L"PVChartPaintBenchmark.Parent";
            return RegisterClassExW(&cls) != 0;
        }();
        (void)registered;
        m_parent = CreateWindowExW(0, L"PVChartPaintBenchmark.Parent", L"chart", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                   kHeight, nullptr, nullptr, nullptr, nullptr);
        m_plot = MakePlot();
        CComQIPtr<IHostedComponent> hosted(m_plot);
        HWND window = nullptr;
        if (!m_parent || !hosted || FAILED(hosted->CreateComponentWindow(m_parent, &window)))
            throw std::runtime_error("no plot window");
        SetUp(span);
        for (long i = 0; i < samples; ++i)
            Sample();
    }
    ~Chart()
    {
        if (CComQIPtr<IHostedComponent> hosted{m_plot})
            hosted->CloseComponent();
        DestroyWindow(m_parent);
    }
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    // One sample a channel, a second after the last: a process that swings slowly over a day,
    // with a measuring noise of a few hundredths.
    void Sample()
    {
        const double x = 45000.0 + static_cast<double>(m_next) * kSecond;
        const double wave = std::sin(2 * M_PI * static_cast<double>(m_next) / 86400.0);
        m_noise = m_noise * 1103515245u + 12345u;
        const double noise = static_cast<double>(m_noise >> 16) / 65536.0 - 0.5;
        for (std::size_t c = 0; c < m_channels.size(); ++c)
            ThrowIfFailed(m_channels[c]->AddXY(x, 12.0 + 4.0 * wave + 0.04 * noise + static_cast<double>(c)));
        ++m_next;
    }
    void Paint() { benchmark::DoNotOptimize(platform::RenderWindow(m_parent)); }

private:
    void SetUp(double span)
    {
        ThrowIfFailed(m_plot->put_FrameVisible(VARIANT_FALSE));
        ThrowIfFailed(m_plot->put_BackColor(0xFFFFFF));
        CComPtr<IiPlotAxisX> x;
        ThrowIfFailed(m_plot->get_XAxis(0, &x));
        ThrowIfFailed(x->put_MajorCount(3));
        ThrowIfFailed(x->put_LabelFormat(CComBSTR(L"hh:nn:ss")));
        ThrowIfFailed(x->put_Tracking(VARIANT_TRUE));
        ThrowIfFailed(x->put_MinorCount(3));
        ThrowIfFailed(x->put_TitleVisible(VARIANT_FALSE));
        ThrowIfFailed(x->put_Span(span));
        CComPtr<IiPlotDataViewX> view;
        ThrowIfFailed(m_plot->get_DataView(0, &view));
        ThrowIfFailed(view->put_GridColor(0x808080));
        ThrowIfFailed(view->put_GridLineStyle(2));
        ThrowIfFailed(view->put_BorderWidth(2));
        ThrowIfFailed(view->put_MinorGridVisible(VARIANT_FALSE));
        CComPtr<IiPlotLegendX> legend;
        ThrowIfFailed(m_plot->get_Legend(0, &legend));
        ThrowIfFailed(legend->put_Visible(VARIANT_FALSE));
        CComPtr<IiPlotLabelX> label;
        ThrowIfFailed(m_plot->get_Label(0, &label));
        ThrowIfFailed(label->put_Visible(VARIANT_FALSE));
        ThrowIfFailed(view->put_GridReferenceName(CComBSTR(L"531")));
        const struct {
            const wchar_t* id;
            OLE_COLOR color;
            double min;
            double span;
            bool shown;
        } channels[] = {{L"531", 0x000000, 4, 20, true},
                        {L"119", 0xFF9E00, 0, 50, true},
                        {L"140", 0x0080FF, 0, 50, false},
                        {L"161", 0x2222AC, 0, 50, false},
                        {L"106", 0xFF0060, 0, 50, false}};
        for (std::size_t i = 0; i < std::size(channels); ++i) {
            LONG index = -1;
            ThrowIfFailed(m_plot->AddChannel(&index));
            ThrowIfFailed(m_plot->AddYAxis(&index));
            CComPtr<IiPlotAxisX> axis;
            ThrowIfFailed(m_plot->get_YAxis(index, &axis));
            CComPtr<IiPlotChannelX> channel;
            ThrowIfFailed(m_plot->get_Channel(static_cast<LONG>(i), &channel));
            ThrowIfFailed(axis->put_Name(CComBSTR(channels[i].id)));
            ThrowIfFailed(axis->put_Min(channels[i].min));
            ThrowIfFailed(axis->put_Span(channels[i].span));
            ThrowIfFailed(axis->put_LineColor(channels[i].color));
            ThrowIfFailed(axis->put_LabelColor(channels[i].color));
            ThrowIfFailed(axis->put_TitleVisible(VARIANT_FALSE));
            ThrowIfFailed(axis->put_Visible(channels[i].shown ? VARIANT_TRUE : VARIANT_FALSE));
            ThrowIfFailed(channel->put_Color(channels[i].color));
            ThrowIfFailed(channel->put_Name(CComBSTR(channels[i].id)));
            ThrowIfFailed(channel->put_LineWidth(2));
            ThrowIfFailed(channel->put_YAxisName(CComBSTR(channels[i].id)));
            ThrowIfFailed(channel->put_Capacity(86400));
            ThrowIfFailed(channel->put_Visible(channels[i].shown ? VARIANT_TRUE : VARIANT_FALSE));
            m_channels.push_back(channel);
        }
    }

    HWND m_parent = nullptr;
    CComPtr<IiPlotX> m_plot;
    std::vector<CComPtr<IiPlotChannelX>> m_channels;
    long m_next = 0;
    std::uint32_t m_noise = 1;
};

// The x spans by the benchmarks' second argument.
enum Span { kMinute, kHour, kWholeRun };
const char* const kSpanNames[] = {"minute", "hour", "whole_run"};

double SpanOf(Span span, long samples)
{
    switch (span) {
    case kMinute:
        return 60 * kSecond;
    case kHour:
        return 3600 * kSecond;
    case kWholeRun:
        break;
    }
    return static_cast<double>(samples) * kSecond;
}

// Each run of a benchmark: its iterations and their mean time in seconds, by samples and span.
using Runs = std::vector<std::pair<benchmark::IterationCount, double>>;
std::map<std::pair<long, int>, Runs> g_paint;
std::map<long, Runs> g_refresh;

// The median time of the runs with the most iterations: those that measure (the runs before them,
// with fewer iterations, find how many to run). 0 without runs.
double Median(const Runs& runs)
{
    benchmark::IterationCount most = 0;
    for (const auto& run : runs)
        most = std::max(most, run.first);
    std::vector<double> times;
    for (const auto& run : runs)
        if (run.first == most)
            times.push_back(run.second);
    if (times.empty())
        return 0.0;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

template <class Step> void Measure(benchmark::State& state, Runs& runs, Step step)
{
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    if (state.iterations() > 0)
        runs.emplace_back(state.iterations(), seconds / static_cast<double>(state.iterations()));
}

void BM_Paint(benchmark::State& state)
{
    const long samples = static_cast<long>(state.range(0));
    const auto span = static_cast<Span>(state.range(1));
    state.SetLabel(kSpanNames[span]);
    Chart chart(samples, SpanOf(span, samples));
    chart.Paint();
    Measure(state, g_paint[{samples, span}], [&] { chart.Paint(); });
}

void BM_SampleAndPaint(benchmark::State& state)
{
    const long samples = static_cast<long>(state.range(0));
    Chart chart(samples, SpanOf(kHour, samples));
    chart.Paint();
    Measure(state, g_refresh[samples], [&] {
        chart.Sample();
        chart.Paint();
    });
}

BENCHMARK(BM_Paint)
    ->ArgsProduct({{1000, 86400}, {kMinute, kHour, kWholeRun}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleAndPaint)->Arg(1000)->Arg(86400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const std::string option = "--plot-library=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(option, 0) == 0)
            g_library = argv[i] + option.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    CoInitialize(nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "PV chart paint: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    const double refreshLarge = Median(g_refresh[86400]);
    const double refreshSmall = Median(g_refresh[1000]);
    if (refreshLarge > 0 && refreshSmall > 0)
        std::printf("refresh samples=86400 ms=%.3f samples=1000 ms=%.3f ratio=%.2f\n", refreshLarge * 1e3,
                    refreshSmall * 1e3, refreshLarge / refreshSmall);
    double largest = 0;
    for (int span = kMinute; span <= kWholeRun; ++span) {
        const double large = Median(g_paint[{86400, span}]);
        const double small = Median(g_paint[{1000, span}]);
        if (large <= 0 || small <= 0)
            continue;
        std::printf("paint span=%s samples=86400 ms=%.3f samples=1000 ms=%.3f ratio=%.2f\n", kSpanNames[span],
                    large * 1e3, small * 1e3, large / small);
        largest = std::max(largest, large / small);
    }
    if (largest > 0)
        std::printf("ratio=%.2f\n", largest);
    CoUninitialize();
    return 0;
}
