// Start-up of one device model of this transmitter: both data sets with all their parameters, the
// HART command table and the services, as the DTM builds them when the device type is set; and,
// to see where it goes, one data set with all its parameters and the command table alone.
//
// Time: the construction and start-up of the model (its release is not timed), the mean of all runs;
// beside it the processor time of the thread, which a loaded machine disturbs less.
// Memory: the heap the started model holds, measured with the C library's allocator statistics
// (bytes in use in the arenas plus mmapped blocks, mallinfo2) before the start-up and after it,
// which counts every allocation, also the XML library's; the number of allocations of the start-up
// is counted through the replaced global operator new. Process-wide objects that the first start-up
// creates (texts, XML loader, logger) are made before measuring.
#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "dtmcore/DtmSpecific/benchmarks/BenchmarkDeviceModel.h"
#include "dtmcore/DtmSpecific/benchmarks/CountingAllocator.h"
#include "dtmcore/DtmSpecific/commands/CommandInitializer.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "dtmframework/foundation/CommonServices.h"
#include "tools/simhart/PeltoDeviceImage.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace {

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Figures {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    std::size_t bytes = 0;
    std::size_t allocations = 0;
    LONG offlineParameters = 0;
    LONG onlineParameters = 0;
};

LONG ParameterCount(CZelkPeltoDeviceModel& model, LONG dataSet)
{
    return static_cast<LONG>(model.GetParameters()->GetDataSet(dataSet)->GetParameterIds().size());
}

// Time, heap and allocations of build(), which returns what it built; the result is released
// after measuring.
template <class Build> Figures Measure(Build build)
{
    Figures figures;
    const std::size_t heapBefore = HeapInUse();
    const std::size_t allocationsBefore = bench::Allocations();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto built = build();
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    figures.allocations = bench::Allocations() - allocationsBefore;
    figures.bytes = HeapInUse() - heapBefore;
    return figures;
}

Figures StartOnce(bench::DeviceModelHost& host, simhart::CSimulatedHartDevice& device)
{
    LONG offline = 0;
    LONG online = 0;
    Figures figures = Measure([&] {
        std::unique_ptr<CZelkPeltoDeviceModel> model = host.Start(&device);
        offline = ParameterCount(*model, DATA_SET_OFFLINE);
        online = ParameterCount(*model, DATA_SET_ONLINE);
        return model;
    });
    figures.offlineParameters = offline;
    figures.onlineParameters = online;
    return figures;
}

// The online data set with the standard HART parameters and the device's, as the device model fills it.
struct DataSet {
    CCommonServices services;
    CVirtualMemory dataSet{nullptr, &services, L"OnlineParameters", true};
    CParameters parameters;

    DataSet()
    {
        CStandardHartParameterInitializer(&dataSet, &services, nullptr).Initialize();
        CParameterInitializerCustom(&dataSet, &services, nullptr).Initialize();
        parameters.AddDataSet(&dataSet, DATA_SET_ONLINE);
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
    }
};

// The command table over a data set.
struct CommandTable {
    explicit CommandTable(DataSet& over)
        : assembler(nullptr, &over.services, &over.parameters), selector(&over.services)
    {
        CCommandInitializerCustom(&assembler, &selector).Initialize();
    }
    CCommandAssembler assembler;
    CCommandSelector selector;
};

// The last measurement of each benchmark (heap and allocations do not vary), and the mean time of
// all its iterations.
struct Result {
    Figures last;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    std::size_t runs = 0;
    void Add(const Figures& figures)
    {
        last = figures;
        seconds += figures.seconds;
        cpuSeconds += figures.cpuSeconds;
        ++runs;
    }
    double MeanMs() const { return MeanMs(seconds); }
    double MeanCpuMs() const { return MeanMs(cpuSeconds); }
    double MeanMs(double sum) const { return runs ? sum / static_cast<double>(runs) * 1e3 : 0.0; }
};

Result g_startUp;
Result g_dataSet;
Result g_commandTable;

void BM_DeviceModelStartUp(benchmark::State& state)
{
    bench::DeviceModelHost host;
    simhart::CSimulatedHartDevice device;
    simhart::CPeltoDeviceImage image;
    image.InstallOn(device);
    StartOnce(host, device); // the process-wide objects
    for (auto _ : state) {
        g_startUp.Add(StartOnce(host, device));
        state.SetIterationTime(g_startUp.last.seconds);
    }
    state.counters["heap_bytes"] = static_cast<double>(g_startUp.last.bytes);
    state.counters["allocations"] = static_cast<double>(g_startUp.last.allocations);
}

void BM_OneDataSet(benchmark::State& state)
{
    Measure([] { return std::make_unique<DataSet>(); });
    for (auto _ : state) {
        g_dataSet.Add(Measure([] { return std::make_unique<DataSet>(); }));
        state.SetIterationTime(g_dataSet.last.seconds);
    }
    state.counters["heap_bytes"] = static_cast<double>(g_dataSet.last.bytes);
    state.counters["allocations"] = static_cast<double>(g_dataSet.last.allocations);
}

void BM_CommandTable(benchmark::State& state)
{
    DataSet dataSet;
    Measure([&] { return std::make_unique<CommandTable>(dataSet); });
    for (auto _ : state) {
        g_commandTable.Add(Measure([&] { return std::make_unique<CommandTable>(dataSet); }));
        state.SetIterationTime(g_commandTable.last.seconds);
    }
    state.counters["heap_bytes"] = static_cast<double>(g_commandTable.last.bytes);
    state.counters["allocations"] = static_cast<double>(g_commandTable.last.allocations);
}

BENCHMARK(BM_OneDataSet)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandTable)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceModelStartUp)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (HeapInUse() == 0)
        std::fprintf(stderr, "this allocator keeps no statistics: the heap figures below mean nothing\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("data_set_ms=%.3f data_set_cpu_ms=%.3f data_set_heap_bytes=%zu\n", g_dataSet.MeanMs(),
                g_dataSet.MeanCpuMs(), g_dataSet.last.bytes);
    std::printf("command_table_ms=%.3f command_table_cpu_ms=%.3f command_table_heap_bytes=%zu\n",
                g_commandTable.MeanMs(), g_commandTable.MeanCpuMs(), g_commandTable.last.bytes);
    std::printf("offline_parameters=%ld online_parameters=%ld\n", static_cast<long>(g_startUp.last.offlineParameters),
                static_cast<long>(g_startUp.last.onlineParameters));
    std::printf("startup_cpu_ms=%.3f\n", g_startUp.MeanCpuMs());
    std::printf("startup_ms=%.3f heap_bytes=%zu allocations=%zu\n", g_startUp.MeanMs(), g_startUp.last.bytes,
                g_startUp.last.allocations);
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}
