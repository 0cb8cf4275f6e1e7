// Opening many devices: 1, 10 and 100 instances of the DTM in one process, each created by ProgID
// on the frame's apartment thread, loaded from one saved stream (IPersistStreamInit::Load) and
// given its environment (IDtm::Environment), as a frame opens a project. The stream is saved once
// from an instance set up with this transmitter's device type (InitNew, Environment, IDtm::InitNew,
// Config). One further instance stays open throughout, so that the library stays loaded and its
// process-wide objects are not counted.
//
// Time: the creation, load and environment of all instances, divided by their number; the mean of
// all runs, also step by step. Beside it the processor time, which a loaded machine disturbs less:
// of the frame thread that opens the instances, and of the whole process (the threads that the
// instances wake included). Memory: the heap the loaded instances hold (mallinfo2: bytes in use
// in all arenas plus mmapped blocks, after minus before), the allocations of their opening
// (through the replaced global operator new: the C++ blocks, not the texts and XML nodes of the C
// allocator), each divided by their number; the threads they added; and the heap still held once
// they are released (Config, PrepareToRelease, its event, the last reference, and the end of their
// threads), per instance: what the instances leave behind. The time of the release is not
// measured. Next to them: one plain libxml2 parse (xmlReadMemory) of the device-model document that
// the saved stream holds, in UTF-8, the mean of all runs; and the ratio of the two times, printed as
// the last lines. Before them, for scale, the time of starting one thread (the call that creates
// it), which every instance pays once, since its user-interface notifications run on a thread of
// their own from its creation on.
#include "dtmcore/DtmSpecific/benchmarks/CountingAllocator.h"
#include "dtmframework/documents/StorageHeader.h"
#include "dtmframework/foundation/Repository.h"
#include "dtmframework/foundation/StreamWrapper.h"
#include "platform/com/Activation.h"
#include "platform/com/Stream.h"
#include "platform/com/Text.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"
#include "platform/xml/XmlDom.h"
#include "tools/testframe/TestFrame.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const wchar_t* kProgId = L"ZELK_HART_PELTO.DTMCore";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

// The threads of the process.
std::size_t ThreadCount()
{
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error))
        ++count;
    return count;
}

// Waits, at most ten seconds, until the process has no more than count threads.
void WaitForThreads(std::size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() > count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The answer is read by reference, after the call that fills it.
void Require(HRESULT hr, const VARIANT_BOOL& result, const char* what)
{
    if (FAILED(hr) || result != VARIANT_TRUE) {
        char reason[32];
        std::snprintf(reason, sizeof reason, " (0x%08lX)", static_cast<unsigned long>(hr));
        throw std::runtime_error(what + std::string(reason));
    }
}

// The first device type of the DTM's information document.
std::wstring FirstDeviceType(const std::wstring& information)
{
    CComPtr<IXMLDOMDocument2> document;
    Require(SUCCEEDED(platform::xml::CreateDOMDocument(&document)), "no XML document");
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Require(SUCCEEDED(document->loadXML(_bstr_t(information.c_str()), &loaded)) && loaded == VARIANT_TRUE,
            "the DTM's information does not read");
    CComPtr<IXMLDOMNode> deviceType;
    Require(document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType"), &deviceType) == S_OK && deviceType,
            "the DTM's information names no device type");
    _bstr_t xml;
    deviceType->get_xml(xml.GetAddress());
    return xml.wstr();
}

// The device model's document in a saved data set: the stream holds the header, the device type,
// the data-set state, the modified flag and the repository, then one text per component, of which
// the device model's persistence is the last.
std::string DeviceModelDocument(const std::string& saved)
{
    CComPtr<IStream> stream;
    Require(SUCCEEDED(platform::CreateMemoryStreamOnBytes(saved.data(), saved.size(), &stream)), "no stream");
    CStreamWrapper wrapper(stream);
    CStorageHeader header;
    header.ReadFromStream(stream);
    Require(header.GetFormatVersion() == CStorageHeader::CurrentFormatVersion && header.GetComponentCount() > 0,
            "the saved stream has an unexpected format");
    wrapper.ReadString();
    wrapper.ReadDWORD();
    wrapper.ReadDWORD();
    CRepository repository;
    repository.ReadFromStream(wrapper);
    _bstr_t text;
    for (DWORD i = 0; i < header.GetComponentCount(); ++i)
        text = wrapper.ReadString();
    return platform::ToUtf8(text.wstr());
}

struct Process {
    std::unique_ptr<testframe::CTestFrame> frame;
    std::string saved;
    std::string document;
    std::string documentRoot;
};

Process g_process;

// Installs the DTM, sets one instance up with the first device type of its information and keeps
// its saved stream.
void SetUp()
{
    g_process.frame = std::make_unique<testframe::CTestFrame>(testframe::CFrameInstallation::RealDtm());
    testframe::CTestFrame& frame = *g_process.frame;
    Require(SUCCEEDED(frame.CreateDtm(kProgId)), "the DTM could not be created");
    Require(SUCCEEDED(frame.InitNewPersistence()), "IPersistStreamInit::InitNew failed");
    VARIANT_BOOL result = VARIANT_FALSE;
    Require(frame.Environment(&result), result, "IDtm::Environment failed");
    std::wstring information;
    Require(SUCCEEDED(frame.CallDtm<IDtmInformation>([&](IDtmInformation* dtm) {
                BSTR text = nullptr;
                const HRESULT hr = dtm->GetInformation(&text);
                information = text ? text : L"";
                SysFreeString(text);
                return hr;
            })),
            "IDtmInformation::GetInformation failed");
    const std::wstring deviceType = FirstDeviceType(information);
    result = VARIANT_FALSE;
    Require(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(deviceType.c_str()), &result); }), result,
            "IDtm::InitNew failed");
    frame.Thread().Drain();
    result = VARIANT_FALSE;
    Require(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), result,
            "IDtm::Config failed");
    frame.Thread().Drain();
    Require(SUCCEEDED(frame.Save()), "IPersistStreamInit::Save failed");
    g_process.saved = frame.SavedBytes();
    result = VARIANT_FALSE;
    Require(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&result); }), result,
            "IDtm::PrepareToRelease failed");
    Require(frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", 1, 10000),
            "the DTM did not report that it is prepared to release");
    frame.ReleaseDtm();
    frame.Thread().Drain();

    g_process.document = DeviceModelDocument(g_process.saved);
    xmlDocPtr document =
        xmlReadMemory(g_process.document.data(), static_cast<int>(g_process.document.size()), nullptr, nullptr, 0);
    Require(document != nullptr && xmlDocGetRootElement(document) != nullptr,
            "the device model's document does not parse");
    g_process.documentRoot = reinterpret_cast<const char*>(xmlDocGetRootElement(document)->name);
    xmlFreeDoc(document);
}

// The time of each step of opening, summed over the instances.
struct Steps {
    double create = 0.0;
    double load = 0.0;
    double environment = 0.0;
    double frameCpu = 0.0;
    double processCpu = 0.0;
};

// Instances of the DTM that live on the frame thread.
class Instances {
public:
    explicit Instances(testframe::CTestFrame& frame) : m_frame(frame) {}
    ~Instances() { Release(); }
    Instances(const Instances&) = delete;
    Instances& operator=(const Instances&) = delete;

    // Creates, loads and gives the environment to count further instances; returns the time of
    // each step.
    Steps Open(int count)
    {
        Steps steps;
        const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const HRESULT hr = m_frame.Thread().Run([&]() -> HRESULT {
            const double frameStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            struct FrameCpu {
                double start;
                double& sum;
                ~FrameCpu() { sum += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start; }
            } frameCpu{frameStart, steps.frameCpu};
            CLSID clsid{};
            HRESULT result = CLSIDFromProgID(kProgId, &clsid);
            for (int i = 0; SUCCEEDED(result) && i < count; ++i) {
                auto start = std::chrono::steady_clock::now();
                auto lap = [&start](double& sum) {
                    const auto now = std::chrono::steady_clock::now();
                    sum += std::chrono::duration<double>(now - start).count();
                    start = now;
                };
                CComPtr<IUnknown> dtm;
                result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                          reinterpret_cast<void**>(&dtm));
                lap(steps.create);
                if (FAILED(result))
                    break;
                m_dtms.push_back(dtm);
                CComQIPtr<IPersistStreamInit> persist(dtm.p);
                CComQIPtr<IDtm> environment(dtm.p);
                if (!persist || !environment)
                    return E_NOINTERFACE;
                CComPtr<IStream> stream;
                result = platform::CreateMemoryStreamOnBytes(g_process.saved.data(), g_process.saved.size(), &stream);
                if (SUCCEEDED(result)) {
                    start = std::chrono::steady_clock::now();
                    result = persist->Load(stream);
                    lap(steps.load);
                }
                VARIANT_BOOL done = VARIANT_FALSE;
                if (SUCCEEDED(result)) {
                    const std::wstring tag = L"DTM_" + std::to_wstring(++s_tags);
                    start = std::chrono::steady_clock::now();
                    result = environment->Environment(_bstr_t(tag.c_str()), &m_frame.Container(), &done);
                    lap(steps.environment);
                }
                if (SUCCEEDED(result) && done != VARIANT_TRUE)
                    result = E_FAIL;
            }
            return result;
        });
        m_frame.Thread().Drain();
        steps.processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        Require(SUCCEEDED(hr), "an instance could not be created, loaded or given its environment");
        return steps;
    }

    // Configures every instance with the user level (a loaded instance may be prepared to release
    // only when configured), prepares it to release, waits for the answers, releases them.
    void Release()
    {
        if (m_dtms.empty())
            return;
        m_frame.Recorder().Clear();
        const std::size_t total = m_dtms.size();
        std::size_t prepared = 0;
        m_frame.Thread().Run([&] {
            for (const CComPtr<IUnknown>& dtm : m_dtms) {
                CComQIPtr<IDtm> instance{dtm.p};
                VARIANT_BOOL configured = VARIANT_FALSE;
                VARIANT_BOOL result = VARIANT_FALSE;
                if (instance && SUCCEEDED(instance->Config(_bstr_t(kMaintenance), &configured)) &&
                    configured == VARIANT_TRUE && SUCCEEDED(instance->PrepareToRelease(&result)) &&
                    result == VARIANT_TRUE)
                    ++prepared;
            }
            return S_OK;
        });
        m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", prepared, 30000);
        const std::size_t answered = m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").size();
        m_frame.Thread().Run([&] {
            m_dtms.clear();
            return S_OK;
        });
        m_frame.Thread().Drain();
        m_frame.Recorder().Clear();
        if (prepared != total || answered != total)
            std::fprintf(stderr, "of %zu instances, %zu accepted to prepare their release and %zu reported it\n", total,
                         prepared, answered);
    }

private:
    // Every instance gets a system tag of its own.
    static inline int s_tags = 0;
    testframe::CTestFrame& m_frame;
    std::vector<CComPtr<IUnknown>> m_dtms;
};

struct Result {
    double seconds = 0.0;
    Steps steps;
    std::size_t runs = 0;
    std::size_t bytesPerInstance = 0;
    std::size_t allocationsPerInstance = 0;
    double threadsPerInstance = 0.0;
    // What the released instances leave on the heap, per instance; negative when the heap shrank.
    long long releasedBytesPerInstance = 0;
    double MeanMs() const { return MeanMs(seconds); }
    double MeanMs(double sum) const { return runs ? sum / static_cast<double>(runs) * 1e3 : 0.0; }
};

std::map<int, Result> g_opening;
Result g_parse;
Result g_threadStart;

void BM_OpenDevices(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Result& figures = g_opening[count];
    for (auto _ : state) {
        Instances instances(*g_process.frame);
        const std::size_t threadsBefore = ThreadCount();
        const std::size_t heapBefore = HeapInUse();
        const std::size_t allocationsBefore = bench::Allocations();
        const auto start = std::chrono::steady_clock::now();
        const Steps steps = instances.Open(count);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::size_t heapAfter = HeapInUse();
        figures.allocationsPerInstance = (bench::Allocations() - allocationsBefore) / count;
        state.SetIterationTime(seconds / count);
        figures.seconds += seconds / count;
        figures.steps.create += steps.create / count;
        figures.steps.load += steps.load / count;
        figures.steps.environment += steps.environment / count;
        figures.steps.frameCpu += steps.frameCpu / count;
        figures.steps.processCpu += steps.processCpu / count;
        ++figures.runs;
        figures.threadsPerInstance =
            static_cast<double>(ThreadCount()) / count - static_cast<double>(threadsBefore) / count;
        figures.bytesPerInstance = heapAfter > heapBefore ? (heapAfter - heapBefore) / count : 0;
        state.PauseTiming();
        instances.Release();
        // The end of an instance runs on threads of its own: their end is awaited before the heap
        // is read again.
        WaitForThreads(threadsBefore);
        figures.releasedBytesPerInstance =
            (static_cast<long long>(HeapInUse()) - static_cast<long long>(heapBefore)) / count;
        state.ResumeTiming();
    }
    state.counters["bytes_per_instance"] = static_cast<double>(figures.bytesPerInstance);
    state.counters["released_bytes_per_instance"] = static_cast<double>(figures.releasedBytesPerInstance);
    state.counters["allocations_per_instance"] = static_cast<double>(figures.allocationsPerInstance);
}

void BM_PlainParse(benchmark::State& state)
{
    const std::string& text = g_process.document;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!document) {
            state.SkipWithError("the device model's document does not parse");
            break;
        }
        xmlFreeDoc(document);
        state.SetIterationTime(seconds);
        g_parse.seconds += seconds;
        ++g_parse.runs;
    }
    state.counters["document_bytes"] = static_cast<double>(text.size());
}

unsigned EndAtOnce(void*)
{
    return 0;
}

// Only the creating call is timed; the thread is waited for and closed afterwards.
void BM_ThreadStart(benchmark::State& state)
{
    for (auto _ : state) {
        unsigned id = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::uintptr_t thread = _beginthreadex(nullptr, 0, &EndAtOnce, nullptr, 0, &id);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (thread == 0) {
            state.SkipWithError("no thread could be started");
            break;
        }
        state.SetIterationTime(seconds);
        g_threadStart.seconds += seconds;
        ++g_threadStart.runs;
        state.PauseTiming();
        WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
        CloseHandle(reinterpret_cast<HANDLE>(thread));
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlainParse)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadStart)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDevices)->Arg(1)->Arg(10)->Arg(100)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (HeapInUse() == 0)
        std::fprintf(stderr, "this allocator keeps no statistics: the heap figures below mean nothing\n");
    int status = 0;
    try {
        SetUp();
        // One instance stays open while measuring, as in a frame's project: the library stays
        // loaded and the process-wide objects that its first instance creates are not counted.
        {
            Instances resident(*g_process.frame);
            resident.Open(1);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        std::printf("saved_stream_bytes=%zu document_bytes=%zu document_root=%s\n", g_process.saved.size(),
                    g_process.document.size(), g_process.documentRoot.c_str());
        for (const auto& [count, figures] : g_opening)
            std::printf("instances=%d create_ms=%.3f load_ms=%.3f environment_ms=%.3f frame_cpu_ms=%.3f "
                        "process_cpu_ms=%.3f threads_per_instance=%.1f\n",
                        count, figures.MeanMs(figures.steps.create), figures.MeanMs(figures.steps.load),
                        figures.MeanMs(figures.steps.environment), figures.MeanMs(figures.steps.frameCpu),
                        figures.MeanMs(figures.steps.processCpu), figures.threadsPerInstance);
        std::printf("thread_start_ms=%.3f thread_start_ratio=%.2f\n", g_threadStart.MeanMs(),
                    g_parse.MeanMs() > 0.0 ? g_threadStart.MeanMs() / g_parse.MeanMs() : 0.0);
        for (const auto& [count, figures] : g_opening) {
            const double ratio = g_parse.MeanMs() > 0.0 ? figures.MeanMs() / g_parse.MeanMs() : 0.0;
            std::printf("instances=%d ms_per_instance=%.3f parse_ms=%.3f ratio=%.2f bytes_per_instance=%zu "
                        "allocations_per_instance=%zu threads_per_instance=%.1f released_bytes_per_instance=%lld\n",
                        count, figures.MeanMs(), g_parse.MeanMs(), ratio, figures.bytesPerInstance,
                        figures.allocationsPerInstance, figures.threadsPerInstance, figures.releasedBytesPerInstance);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "opening devices: %s\n", error.what());
        status = 1;
    }
    g_process.frame.reset();
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}
