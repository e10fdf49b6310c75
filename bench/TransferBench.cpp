// Time of a full configuration write and read against the simulated instrument pacing the line
// at 4800 bit/s (11 bits a byte), set beside the line time of the bytes actually exchanged plus
// the simulator's turnaround. Each transfer is repeated (3 times unless told) and the median ratio
// is the figure: a shared machine now and then stalls a process for tens of milliseconds, which
// the median leaves out and the single runs show. Each run also says where its time beyond the
// limit went: the simulator's own late replies (timer wake-ups) and the loader's turnaround from
// a reply's last byte to the next request's first byte.
// With --network raw or --network rfc2217 the transfers go through Debian's ser2net on loopback,
// joined to the same paced instrument, against the same line limit with the target 1.05. ser2net
// runs as a device server should be set up for a request and reply protocol: no character delay
// (a reply is passed on as it comes) and no Nagle delay on its socket (tcp(nodelay)); with either
// left on, a transfer takes 7 to 30 % longer.
// usage: vk6_bench_transfer [--repetitions N] [--network raw|rfc2217]

#include "LineTime.h"
#include "comm/Transfer.h"
#include "document/UCore.h"
#include "sim/DeviceServer.h"
#include "sim/SimulatedInstrument.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>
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
    // --network KIND is taken out before the repetitions are read.
    std::string network;
    std::vector<char*> rest;
    for (int k = 0; k < argc; ++k) {
        if (k > 0 && std::strcmp(argv[k], "--network") == 0 && k + 1 < argc)
            network = argv[++k];
        else
            rest.push_back(argv[k]);
    }
    if (!network.empty() && network != "raw" && network != "rfc2217") {
        std::fprintf(stderr, "--network: raw or rfc2217\n");
        return 2;
    }
    const int repetitions =
        vk6::bench::Repetitions(static_cast<int>(rest.size()), rest.data(), "vk6_bench_transfer");
    if (repetitions < 1)
        return 2;

    vk6::sim::SimulatedInstrument instrument;
    vk6::sim::SimulatorOptions options;
    if (!vk6::bench::StartPacedInstrument(instrument, options))
        return 1;
    vk6::TProtocol protocol;
    protocol.setDevicePath(instrument.devicePath());
    vk6::sim::DeviceServer server;
    if (!network.empty()) {
        std::string why;
        if (!server.start(instrument.devicePath(), why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        const std::string address =
            network == "raw" ? server.rawAddress() : server.rfc2217Address();
        protocol.setDevicePath(address);
        std::printf("through ser2net: %s\n", address.c_str());
    }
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
    // Through a device server the target is 1.05: a hop over the network and back per request.
    vk6::bench::PrintMedians(repetitions, vk6::bench::Median(writes), vk6::bench::Median(reads),
                             network.empty() ? vk6::bench::kTarget : 1.05);
    return allDone ? 0 : 1;
}
