// Time of a full configuration write and read against the simulated instrument pacing the line
// at 4800 bit/s (11 bits a byte), set beside the line time of the bytes actually exchanged.
// usage: vk6_bench_transfer

#include "comm/Transfer.h"
#include "shell/UCore.h"
#include "sim/SimulatedInstrument.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {

class Quiet : public vk6::TransferObserver {
public:
    void step(int, const std::string&) override {}
    bool cancelled() override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using Clock = std::chrono::steady_clock;
    constexpr double kSecondsPerByte = 11.0 / 4800.0;

    vk6::sim::SimulatedInstrument instrument;
    vk6::sim::SimulatorOptions options;
    options.lineRate = true;
    std::string error;
    if (!instrument.start(options, &error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    vk6::TCore core;
    core.protocol().setDevicePath(instrument.devicePath());
    Quiet quiet;

    const double turnaround = std::chrono::duration<double>(options.turnaround).count();
    const auto run = [&](const char* name, auto&& transfer) {
        const uint64_t before = instrument.bytesReceived() + instrument.bytesSent();
        const uint64_t requestsBefore = instrument.requestsReceived();
        const auto start = Clock::now();
        const int result = transfer();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t bytes = instrument.bytesReceived() + instrument.bytesSent() - before;
        const uint64_t requests = instrument.requestsReceived() - requestsBefore;
        const double line = static_cast<double>(bytes) * kSecondsPerByte;
        const double limit = line + static_cast<double>(requests) * turnaround;
        std::printf("%-5s result %d: %llu requests, %llu bytes, line time %.3f s, with the "
                    "simulator's turnaround %.3f s, measured %.3f s, ratio %.4f\n",
                    name, result, static_cast<unsigned long long>(requests),
                    static_cast<unsigned long long>(bytes), line, limit, seconds, seconds / limit);
        return result;
    };
    const int written = run(
        "write", [&] { return core.transfer(vk6::Language::English).WriteConfiguration(quiet); });
    const int read =
        run("read", [&] { return core.transfer(vk6::Language::English).ReadConfiguration(quiet); });
    instrument.stop();
    return written == 1 && read == 1 ? 0 : 1;
}
