// Time of a full configuration write and read against the simulated instrument pacing the line
// at 4800 bit/s (11 bits a byte), set beside the line time of the bytes actually exchanged plus
// the simulator's turnaround. Each transfer is repeated (3 times unless told) and the median ratio
// is the figure: a shared machine now and then stalls a process for tens of milliseconds, which
// the median leaves out and the single runs show. Each run also says where its time beyond the
// limit went: the simulator's own late replies (timer wake-ups) and the loader's turnaround from
// a reply's last byte to the next request's first byte.
// usage: vk6_bench_transfer [--repetitions N]

#include "comm/Transfer.h"
#include "shell/UCore.h"
#include "sim/SimulatedInstrument.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Quiet : public vk6::TransferObserver {
public:
    void step(int, const std::string&) override {}
    bool cancelled() override { return false; }
};

constexpr double kSecondsPerByte = 11.0 / 4800.0;
constexpr double kTarget = 1.03;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using Clock = std::chrono::steady_clock;

    int repetitions = 3;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--repetitions") == 0 && k + 1 < argc)
            repetitions = std::atoi(argv[++k]);
        else {
            std::fprintf(stderr, "usage: vk6_bench_transfer [--repetitions N]\n");
            return 2;
        }
    }
    if (repetitions < 1 || repetitions > 100) {
        std::fprintf(stderr, "repetitions: 1..100\n");
        return 2;
    }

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
    // Each write sends this image and each read reads the configuration back into it.
    vk6::ConfigImage working = core.image();
    Quiet quiet;

    const double turnaround = std::chrono::duration<double>(options.turnaround).count();
    bool allDone = true;
    const auto run = [&](const char* name, auto&& transfer) {
        const uint64_t bytesBefore = instrument.bytesReceived() + instrument.bytesSent();
        const uint64_t requestsBefore = instrument.requestsReceived();
        const uint64_t lateBefore = instrument.replyLateMicroseconds();
        const uint64_t peerBefore = instrument.peerTurnaroundMicroseconds();
        const auto start = Clock::now();
        const int result = transfer();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t bytes = instrument.bytesReceived() + instrument.bytesSent() - bytesBefore;
        const uint64_t requests = instrument.requestsReceived() - requestsBefore;
        const double late =
            static_cast<double>(instrument.replyLateMicroseconds() - lateBefore) / 1e6;
        const double peer =
            static_cast<double>(instrument.peerTurnaroundMicroseconds() - peerBefore) / 1e6;
        const double line = static_cast<double>(bytes) * kSecondsPerByte;
        const double limit = line + static_cast<double>(requests) * turnaround;
        const double ratio = seconds / limit;
        std::printf("%-5s result %d: %llu requests, %llu bytes, line time %.3f s, limit with the "
                    "simulator's turnaround %.3f s, measured %.3f s, ratio %.4f (simulator late "
                    "%.3f s, loader turnaround %.3f s)\n",
                    name, result, static_cast<unsigned long long>(requests),
                    static_cast<unsigned long long>(bytes), line, limit, seconds, ratio, late,
                    peer);
        std::fflush(stdout);
        allDone = allDone && result == 1;
        return ratio;
    };

    std::vector<double> writes, reads;
    for (int k = 0; k < repetitions; ++k) {
        writes.push_back(run("write", [&] {
            return static_cast<int>(
                core.transfer(working, vk6::Language::English).WriteConfiguration(quiet));
        }));
        reads.push_back(run("read", [&] {
            return static_cast<int>(
                core.transfer(working, vk6::Language::English).ReadConfiguration(quiet));
        }));
    }
    instrument.stop();
    const double write = Median(writes), read = Median(reads);
    std::printf("median of %d: write ratio %.4f, read ratio %.4f; target %.2f: %s\n", repetitions,
                write, read, kTarget, write <= kTarget && read <= kTarget ? "met" : "NOT met");
    return allDone ? 0 : 1;
}
