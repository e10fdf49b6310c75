// Time of a full configuration write and read against the simulated instrument pacing the line
// at 4800 bit/s (11 bits a byte), set beside the line time of the bytes actually exchanged plus
// the simulator's turnaround. Each transfer is repeated (3 times unless told) and the median ratio
// is the figure: a shared machine now and then stalls a process for tens of milliseconds, which
// the median leaves out and the single runs show. Each run also says where its time beyond the
// limit went: the simulator's own late replies (timer wake-ups) and the loader's turnaround from
// a reply's last byte to the next request's first byte.
// usage: vk6_bench_transfer [--repetitions N]

#include "LineTime.h"
#include "comm/Transfer.h"
#include "document/UCore.h"
#include "sim/SimulatedInstrument.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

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
    const int repetitions = vk6::bench::Repetitions(argc, argv, "vk6_bench_transfer");
    if (repetitions < 1)
        return 2;

    vk6::sim::SimulatedInstrument instrument;
    vk6::sim::SimulatorOptions options;
    if (!vk6::bench::StartPacedInstrument(instrument, options))
        return 1;
    vk6::TProtocol protocol;
    protocol.setDevicePath(instrument.devicePath());
    // Each write sends this image and each read reads the configuration back into it.
    vk6::ConfigImage working;
    vk6::MakeStartupImage(working);
    Quiet quiet;

    bool allDone = true;
    const auto run = [&](const char* name, auto&& transfer) {
        const vk6::bench::LineTimeMeter meter(instrument, options.turnaround);
        const int result = transfer();
        allDone = allDone && result == 1;
        return meter.finish(name, result);
    };

    std::vector<double> writes, reads;
    for (int k = 0; k < repetitions; ++k) {
        writes.push_back(run("write", [&] {
            return static_cast<int>(
                vk6::ConfigurationTransfer(protocol, working, vk6::Language::English)
                    .WriteConfiguration(quiet));
        }));
        reads.push_back(run("read", [&] {
            return static_cast<int>(
                vk6::ConfigurationTransfer(protocol, working, vk6::Language::English)
                    .ReadConfiguration(quiet));
        }));
    }
    instrument.stop();
    vk6::bench::PrintMedians(repetitions, vk6::bench::Median(writes), vk6::bench::Median(reads));
    return allDone ? 0 : 1;
}
