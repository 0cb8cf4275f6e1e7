// DrawTextW on a memory bitmap in the dialog font: a label repainted as a window repaints it, once
// left-aligned on a transparent background (nothing to measure) and once centred on an opaque one
// (measured), and texts of 100 and 1,600 characters shortened with "..." into 150 pixels and
// wrapped at spaces into 150 pixels (a few words a line) and into 1,000 (some thirty words a line).
// Every call of the long-text cases draws a text it has not drawn before (its words in an order of
// their own), so that no width is known from an earlier call. The bitmap is one line high, as wide
// as the box: the lines below the first are laid out and drawn, clipped. Each case records the
// processor time of each call (of this thread: a loaded machine disturbs it less than the wall
// clock); the last lines give their medians in microseconds and how much longer the
// 1,600-character texts take than the 100-character ones (16 times the text; the last line
// `ratio=` is the largest of the three ratios).
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kBoxWidth = 150;
constexpr int kWideBoxWidth = 1000;
constexpr int kLineHeight = 24;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A memory context on a bitmap (every drawing operation on a memory bitmap passes over all its
// pixels once: it is no larger than it must be), in the dialog font, black text.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    Canvas(int width, int height) : bitmap(CreateCompatibleBitmap(nullptr, width, height))
    {
        SelectObject(dc, bitmap);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
    }
    ~Canvas()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Words of a device's texts in an order drawn from the seed, up to length characters: each seed
// gives other lines.
std::wstring Words(std::size_t length, unsigned long seed)
{
    static const wchar_t* const kWords[] = {L"Sensor",  L"temperature", L"compensation", L"of",          L"the",
                                            L"primary", L"variable",    L"upper",        L"range",       L"value",
                                            L"loop",    L"current",     L"in",           L"milliamperes"};
    std::wstring text;
    unsigned long state = seed * 2654435761ul + 1;
    while (text.size() < length) {
        state = state * 6364136223846793005ul + 1442695040888963407ul;
        if (!text.empty())
            text += L' ';
        text += kWords[(state >> 33) % std::size(kWords)];
    }
    text.resize(length);
    return text;
}

std::map<std::string, std::vector<double>>& Samples()
{
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

double MedianMicroseconds(const std::string& name)
{
    std::vector<double> v = Samples()[name];
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2] * 1e6;
}

// Times each draw(dc, text) with text the n-th of text(n), made before the clock starts.
template <class Text, class Draw>
void Measure(benchmark::State& state, const std::string& name, int width, Text text, Draw draw)
{
    Canvas canvas(width + 8, kLineHeight);
    std::vector<double>& samples = Samples()[name];
    unsigned long n = 0;
    for (auto _ : state) {
        const std::wstring input = text(n++);
        const double start = CpuSeconds();
        benchmark::DoNotOptimize(draw(canvas.dc, input));
        samples.push_back(CpuSeconds() - start);
    }
}

std::wstring Label(unsigned long)
{
    return L"Primary variable";
}

void BM_PlainLabel(benchmark::State& state)
{
    Measure(state, "plain", kBoxWidth, Label, [](HDC dc, const std::wstring& text) {
        SetBkMode(dc, TRANSPARENT);
        RECT r{4, 4, 4 + kBoxWidth, 20};
        return DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    });
}

void BM_CentredOpaqueLabel(benchmark::State& state)
{
    Measure(state, "centred", kBoxWidth, Label, [](HDC dc, const std::wstring& text) {
        SetBkMode(dc, OPAQUE);
        RECT r{4, 4, 4 + kBoxWidth, 20};
        return DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    });
}

void BM_Ellipsis(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    Measure(
        state, "ellipsis_" + std::to_string(length), kBoxWidth, [&](unsigned long n) { return Words(length, n); },
        [](HDC dc, const std::wstring& text) {
            SetBkMode(dc, TRANSPARENT);
            RECT r{4, 4, 4 + kBoxWidth, 20};
            return DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        });
}

void BM_WordBreak(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    Measure(
        state, "wrap_" + std::to_string(width) + "_" + std::to_string(length), width,
        [&](unsigned long n) { return Words(length, n); },
        [width](HDC dc, const std::wstring& text) {
            SetBkMode(dc, TRANSPARENT);
            RECT r{4, 4, 4 + width, 4000};
            return DrawTextW(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
        });
}

BENCHMARK(BM_PlainLabel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CentredOpaqueLabel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ellipsis)->Arg(100)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordBreak)
    ->Args({100, kBoxWidth})
    ->Args({1600, kBoxWidth})
    ->Args({100, kWideBoxWidth})
    ->Args({1600, kWideBoxWidth})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ellipsis = MedianMicroseconds("ellipsis_1600") / MedianMicroseconds("ellipsis_100");
    std::printf("plain_us=%.2f centred_opaque_us=%.2f\n", MedianMicroseconds("plain"), MedianMicroseconds("centred"));
    std::printf("ellipsis_100_us=%.1f ellipsis_1600_us=%.1f ellipsis_ratio=%.2f\n", MedianMicroseconds("ellipsis_100"),
                MedianMicroseconds("ellipsis_1600"), ellipsis);
    double ratio = ellipsis;
    for (int width : {kBoxWidth, kWideBoxWidth}) {
        const std::string name = "wrap_" + std::to_string(width) + "_";
        const double wrap = MedianMicroseconds(name + "1600") / MedianMicroseconds(name + "100");
        std::printf("wrap_%d_100_us=%.1f wrap_%d_1600_us=%.1f wrap_%d_ratio=%.2f\n", width,
                    MedianMicroseconds(name + "100"), width, MedianMicroseconds(name + "1600"), width, wrap);
        ratio = std::max(ratio, wrap);
    }
    std::printf("ratio=%.2f\n", ratio);
    return 0;
}
