// The DTM's cost per HART transaction against the time the transaction takes on the wire.
//
// The full upload of the device model runs against the simulated transmitter through the real HART
// access object, the communication provider and the test frame's communication channel, which
// answers from its message loop without delay. The time per transaction is the wall time of the
// upload divided by its transactions; it holds the frame thread's share (reading the request
// document, building the reply document, delivering it), so it is an upper bound of the DTM's own.
//
// The wire time of each transaction of the upload, HART FSK at 1200 bit/s with 11 bits per
// character (start bit, 8 data bits, odd parity, stop bit), long frames (the connection addresses
// the device by its unique address):
//
//   request characters = request preambles + delimiter 1 + address 5 + command 1 + byte count 1
//                        + request data + checksum 1
//   reply characters   = response preambles + delimiter 1 + address 5 + command 1 + byte count 1
//                        + response code 1 + device status 1 + reply data + checksum 1
//   wire time          = (request characters + reply characters + RT2) * 11 / 1200 s
//
// The data fields count as sent: an extended command (command 31) carries its 16-bit number in
// front of the request and of the reply data. The preamble counts are the device's (command 0).
// Turnaround: the data link layer lets the master start its next request only after the link
// grant time RT2 = 8 character times once the reply has ended; the slave's own turnaround is only
// bounded from above (slave time-out STO = 28 character times) and counts as 0 here, so that the
// wire time is a lower bound and the ratio an upper bound.
//
// The upload's fixed pause of 20 ms before its first command is a wait of the upload service, not
// work per transaction: it passes at once on the benchmark's manual clock and is printed apart.
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/services/UploadService.h"
#include "dtmcore/DtmSpecific/benchmarks/BenchmarkDeviceModel.h"
#include "dtmframework/communication/tests/FrameLink.h"
#include "tools/simhart/PeltoDeviceImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kBitsPerSecond = 1200.0;
constexpr double kBitsPerCharacter = 11.0;
constexpr int kAddressBytes = 5;
constexpr int kLinkGrantCharacters = 8; // RT2
constexpr int kSlaveTurnaroundCharacters = 0;
constexpr double kUploadPauseSeconds = 0.020;

struct WireTransaction {
    int command = 0;
    int requestData = 0;
    int replyData = 0;
    double seconds = 0.0;
};

// Characters of a request and of its reply on the wire, and the transaction's time with the turnaround.
WireTransaction OnTheWire(int command, int requestData, int replyData, int requestPreambles, int responsePreambles)
{
    const int request = requestPreambles + 1 + kAddressBytes + 1 + 1 + requestData + 1;
    const int reply = responsePreambles + 1 + kAddressBytes + 1 + 1 + 2 + replyData + 1;
    const int characters = request + reply + kLinkGrantCharacters + kSlaveTurnaroundCharacters;
    return {command, requestData, replyData, characters * kBitsPerCharacter / kBitsPerSecond};
}

struct Upload {
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    simhart::CPeltoDeviceImage image;
    comm_test::FrameLink link;
    bench::DeviceModelHost host;
    std::unique_ptr<CZelkPeltoDeviceModel> model;

    Upload()
    {
        image.InstallOn(link.Device());
        link.Channel().SetAnswerMode(testframe::RequestKind::Transaction, testframe::AnswerMode::Later);
        model = host.Start(&link.m_access);
    }
    ~Upload()
    {
        model.reset();
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    // One upload as the worker runs it; aborts on a failure. Returns its transactions.
    size_t Run()
    {
        IUploadService* upload = model->GetUploadService();
        bool cancelled = true;
        if (!upload->PrepareUpload() || !upload->PerformUploadFromDevice(cancelled) || cancelled) {
            std::fprintf(stderr, "the upload failed\n");
            std::abort();
        }
        return link.Device().Requests().size();
    }

    // The uploaded serial number is the device's: the replies went into the offline data set.
    void CheckSerialNumber()
    {
        const std::vector<BYTE> field = image.Field("serial_number");
        const std::wstring expected(field.begin(), field.end());
        const std::wstring uploaded = model->GetParameters()
                                          ->GetDataSet(DATA_SET_OFFLINE)
                                          ->GetPrimitiveParameter(417)
                                          ->GetEngineeringValue()
                                          .wstr();
        if (uploaded != expected) {
            std::fprintf(stderr, "the upload did not store the device's serial number\n");
            std::abort();
        }
    }

    void Forget()
    {
        link.Device().ClearRequests();
        link.Frame().Recorder().Clear();
    }

    // The wire time of every transaction the device received since the last Forget.
    std::vector<WireTransaction> Wire()
    {
        const int requestPreambles = image.Field("request_preambles").at(0);
        const int responsePreambles = image.Field("response_preambles").at(0);
        std::vector<WireTransaction> wire;
        for (const simhart::SimRequest& request : link.Device().Requests()) {
            std::vector<BYTE> data = simhart::FromHex(request.requestHex);
            const bool extended = request.commandByte == 31;
            if (extended)
                data.erase(data.begin(), data.begin() + 2);
            int transaction = -1;
            const std::optional<simhart::SimAnswer> answer = image.Answer(request.command, data, transaction);
            if (!answer) {
                std::fprintf(stderr, "the image does not answer command %d\n", request.command);
                std::abort();
            }
            const int replyData = static_cast<int>(answer->data.size()) + (extended ? 2 : 0);
            wire.push_back(OnTheWire(request.command, static_cast<int>(request.requestHex.size() / 2), replyData,
                                     requestPreambles, responsePreambles));
        }
        return wire;
    }
};

// Made by main before the benchmarks run and released before the process's singletons go.
std::unique_ptr<Upload> g_upload;
// Summed over every run of the benchmark (repetitions included).
double g_dtmSeconds = 0.0;
size_t g_dtmTransactions = 0;

void BM_UploadPerTransaction(benchmark::State& state)
{
    Upload& upload = *g_upload;
    upload.Forget();
    upload.Run(); // connects, and the first pass of every lazy cache
    double seconds = 0.0;
    size_t transactions = 0;
    for (auto _ : state) {
        upload.Forget();
        const auto start = std::chrono::steady_clock::now();
        const size_t sent = upload.Run();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        transactions += sent;
    }
    g_dtmSeconds += seconds;
    g_dtmTransactions += transactions;
    state.counters["transactions"] = static_cast<double>(transactions) / static_cast<double>(state.iterations());
    state.counters["per_transaction_us"] = seconds / static_cast<double>(transactions) * 1e6;
}

BENCHMARK(BM_UploadPerTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_upload = std::make_unique<Upload>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Upload& upload = *g_upload;
    upload.Forget();
    upload.Run();
    upload.CheckSerialNumber();
    const std::vector<WireTransaction> wire = upload.Wire();
    double wireSeconds = 0.0;
    double shortest = 1e9;
    std::printf("command request_bytes reply_bytes wire_ms\n");
    for (const WireTransaction& t : wire) {
        std::printf("%7d %13d %11d %7.1f\n", t.command, t.requestData, t.replyData, t.seconds * 1e3);
        wireSeconds += t.seconds;
        shortest = std::min(shortest, t.seconds);
    }
    const double wirePerTransaction = wireSeconds / static_cast<double>(wire.size());
    const double dtmPerTransaction = g_dtmTransactions ? g_dtmSeconds / static_cast<double>(g_dtmTransactions) : 0.0;
    std::printf("transactions=%zu\n", wire.size());
    std::printf("upload_pause_per_transaction_us=%.1f\n", kUploadPauseSeconds / static_cast<double>(wire.size()) * 1e6);
    std::printf("dtm_per_transaction_us=%.1f\n", dtmPerTransaction * 1e6);
    std::printf("wire_per_transaction_ms=%.1f\n", wirePerTransaction * 1e3);
    std::printf("ratio_to_shortest_transaction=%.6f\n", dtmPerTransaction / shortest);
    std::printf("ratio_with_upload_pause=%.6f\n",
                (dtmPerTransaction * static_cast<double>(wire.size()) + kUploadPauseSeconds) / wireSeconds);
    std::printf("ratio=%.6f\n", dtmPerTransaction / wirePerTransaction);
    g_upload.reset();
    return 0;
}
