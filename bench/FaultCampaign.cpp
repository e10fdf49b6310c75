// A fault campaign against the simulated instrument, and the time the loader takes to give up on
// an instrument that falls silent.
//
// Each run serves a dense program (or, for a write, an instrument that holds something else),
// misbehaving in one of two ways: random faults (drop, truncate, corrupt, junk, delay) at 1 %, 5 %,
// 10 % or 20 % of the requests, or two consecutive replies late by 0.5 to 5 s at a random request,
// sometimes with the request after them lost (--max-delay lowers the 5 s). The run is a read, a
// verified write or a plain write, with the identification before it as the command line does. Each
// outcome is checked against the instrument's own registers: a success must have moved exactly the
// configuration (and a write must have released the instrument), a failure must have said
// truthfully what state the instrument is in. The tally is printed; any success with other data
// makes the exit status 1.
//
// usage: vk6_fault_campaign [--runs N] [--seed S] [--max-delay MS] [--give-up-only]

#include "comm/Transfer.h"
#include "document/UCore.h"
#include "sim/SimulatedInstrument.h"
#include "support/Programs.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Observer : public vk6::TransferObserver {
public:
    void step(int stepNumber, const std::string&) override
    {
        if (stepNumber == m_watched)
            m_watchedAt = Clock::now();
    }
    bool cancelled() override { return false; }
    void watch(int stepNumber) { m_watched = stepNumber; }
    Clock::time_point watchedAt() const { return m_watchedAt; }

private:
    int m_watched = -1;
    Clock::time_point m_watchedAt{};
};

struct Tally {
    int exact = 0;       // success, and the data is the instrument's
    int wrong = 0;       // success with other data, or a release claimed and not done
    int failedTrue = 0;  // a failure that says truthfully what the instrument holds
    int failedFalse = 0; // a failure whose words do not fit the instrument's state
};

bool Serve(vk6::sim::SimulatedInstrument& instrument, const vk6::ConfigImage& config,
           const std::string& faults, uint64_t seed)
{
    instrument.stop();
    instrument.loadConfiguration(config);
    instrument.setWord(vk6::sim::kWriteStatusRegister, 0);
    std::string error;
    const auto script = vk6::sim::FaultScript::parse(faults, &error);
    vk6::sim::SimulatorOptions options;
    options.faults = *script;
    options.seed = seed;
    if (!script || !instrument.start(options, &error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return false;
    }
    return true;
}

// How long after the instrument falls silent (three requests in a row lost) a read gives up: right
// after a block was answered (`afterLateReply` false), or right after a block whose first attempt
// was answered late, by its repeat's time, which leaves the line to be resynchronised.
double GiveUpSeconds(vk6::sim::SimulatedInstrument& instrument, bool afterLateReply = false)
{
    vk6::TCore core; // a line in step
    vk6::TProtocol protocol;
    // The read's session starts with two probes, then block 0 as request 3: block 24 is request
    // 27. After a late reply the silence starts with the next block's probes.
    std::string faults = "drop 27; drop 28; drop 29";
    int watched = 24;
    if (afterLateReply) {
        faults = "delay 27:600; drop 28";
        for (int request = 29; request <= 60; ++request)
            faults += "; drop " + std::to_string(request);
        watched = 25;
    }
    if (!Serve(instrument, core.image(), faults, 1))
        return -1;
    protocol.setDevicePath(instrument.devicePath());
    vk6::ConfigImage working = core.image();
    Observer observer;
    observer.watch(watched);
    auto transfer = vk6::ConfigurationTransfer(protocol, working, vk6::Language::English);
    const auto result = transfer.ReadConfiguration(observer);
    const auto end = Clock::now();
    if (result != vk6::ReadResult::Failed)
        return -1;
    return std::chrono::duration<double>(end - observer.watchedAt()).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // a long campaign shows its findings as they come
    int runs = 100;
    uint64_t seed = 1;
    bool giveUpOnly = false;
    int maxDelay = 5000;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0 && k + 1 < argc) {
            runs = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--seed") == 0 && k + 1 < argc) {
            seed = std::strtoull(argv[++k], nullptr, 10);
        } else if (std::strcmp(argv[k], "--max-delay") == 0 && k + 1 < argc) {
            maxDelay = std::max(500, std::atoi(argv[++k]));
        } else if (std::strcmp(argv[k], "--give-up-only") == 0) {
            giveUpOnly = true;
        } else {
            std::fprintf(stderr, "usage: vk6_fault_campaign [--runs N] [--seed S] "
                                 "[--max-delay MS] [--give-up-only]\n");
            return 2;
        }
    }

    vk6::sim::SimulatedInstrument instrument;
    vk6::TCore core;
    vk6::TProtocol protocol;

    double worst = 0;
    for (const bool afterLateReply : {false, true}) {
        std::vector<double> giveUps;
        for (int k = 0; k < 3; ++k)
            giveUps.push_back(GiveUpSeconds(instrument, afterLateReply));
        std::sort(giveUps.begin(), giveUps.end());
        std::printf("give-up after a silent instrument%s: %.2f s (median of 3; %.2f .. %.2f)\n",
                    afterLateReply ? ", the line out of step" : "", giveUps[1], giveUps[0],
                    giveUps[2]);
        worst = std::min(worst, giveUps[0]);
    }
    if (giveUpOnly)
        return worst < 0 ? 1 : 0;

    const vk6::ConfigImage dense = vk6::DenseProgram();
    // What a write replaces: the start-up configuration with a few values changed, so that a
    // block left out shows.
    vk6::ConfigImage old;
    vk6::ApplyStartupDefaults(old);
    Tally tallies[2][3]; // [random, late pair][read, verified write, plain write]
    std::mt19937_64 random(seed);
    const char* rates[] = {"0.01", "0.05", "0.10", "0.20"};
    for (int run = 0; run < runs; ++run) {
        const int kind = run % 2;
        const int transferKind = (run / 2) % 3;
        std::string faults;
        if (kind == 0) {
            faults = std::string("random ") + rates[(run / 6) % 4];
        } else {
            const int first = 1 + static_cast<int>(random() % 230);
            const int delay =
                500 + static_cast<int>(random() % static_cast<unsigned>(maxDelay - 499));
            faults = "delay " + std::to_string(first) + ":" + std::to_string(delay) + "; delay " +
                     std::to_string(first + 1) + ":" + std::to_string(delay);
            if (random() % 2 == 0)
                faults += "; drop " + std::to_string(first + 2);
        }
        const bool write = transferKind != 0;
        if (!Serve(instrument, write ? old : dense, faults, seed * 100000 + run))
            return 2;
        protocol.setDevicePath(instrument.devicePath());
        Tally& tally = tallies[kind][transferKind];
        Observer observer;
        if (!write) {
            vk6::ConfigImage working = core.image();
            auto transfer = vk6::ConfigurationTransfer(protocol, working, vk6::Language::English);
            const int id = transfer.IdentifyInstrument();
            const bool done = id >= 0 && (id & 0x07) == 0 &&
                              transfer.ReadConfiguration(observer) == vk6::ReadResult::Done &&
                              transfer.transferStatus() == vk6::TransferStatus::Fine;
            if (!done)
                ++tally.failedTrue;
            else if (instrument.configuration(working) == working)
                ++tally.exact;
            else
                ++tally.wrong, std::printf("WRONG read: %s (seed %llu)\n", faults.c_str(),
                                           static_cast<unsigned long long>(seed * 100000 + run));
        } else {
            vk6::ConfigImage working = dense;
            const vk6::ConfigImage before = instrument.configuration(old);
            auto transfer = vk6::ConfigurationTransfer(protocol, working, vk6::Language::English);
            const int id = transfer.IdentifyInstrument();
            if (id < 0 || (id & 0x07) != 0) {
                ++tally.failedTrue;
                continue;
            }
            const auto result = transfer.WriteConfiguration(observer, transferKind == 1);
            const auto status = transfer.transferStatus();
            const uint16_t writeStatus = instrument.word(vk6::sim::kWriteStatusRegister);
            const bool holds = instrument.configuration(dense) == dense;
            bool truthful = false;
            if (result == vk6::WriteResult::Done && status == vk6::TransferStatus::Fine) {
                if (holds && writeStatus == 0)
                    ++tally.exact;
                else
                    ++tally.wrong,
                        std::printf("WRONG write: %s (seed %llu)\n", faults.c_str(),
                                    static_cast<unsigned long long>(seed * 100000 + run));
                continue;
            }
            switch (status) {
            case vk6::TransferStatus::PartlyWritten:
            case vk6::TransferStatus::VerifyMismatch: truthful = writeStatus == 1; break;
            case vk6::TransferStatus::ReleaseNotConfirmed: truthful = holds; break;
            case vk6::TransferStatus::WriteStatusNotConfirmed:
                truthful = writeStatus == 0 && instrument.configuration(old) == before;
                break;
            case vk6::TransferStatus::WriteStatusUncertain:
                truthful = instrument.configuration(old) == before;
                break;
            default: truthful = false; break;
            }
            if (truthful) {
                ++tally.failedTrue;
            } else {
                ++tally.failedFalse;
                std::printf("UNTRUE failure (status %d, write status %u): %s\n",
                            static_cast<int>(status), writeStatus, faults.c_str());
            }
        }
    }
    instrument.stop();

    const char* kinds[] = {"random faults", "two late replies"};
    const char* transfers[] = {"read", "verified write", "plain write"};
    int wrong = 0;
    int untrue = 0;
    std::printf("%-17s %-15s %6s %6s %8s %8s\n", "faults", "transfer", "exact", "WRONG", "failed",
                "untrue");
    for (int kind = 0; kind < 2; ++kind)
        for (int t = 0; t < 3; ++t) {
            const Tally& x = tallies[kind][t];
            std::printf("%-17s %-15s %6d %6d %8d %8d\n", kinds[kind], transfers[t], x.exact,
                        x.wrong, x.failedTrue, x.failedFalse);
            wrong += x.wrong;
            untrue += x.failedFalse;
        }
    std::printf("%d runs: %d successes with wrong data, %d untrue failures\n", runs, wrong, untrue);
    return wrong == 0 && untrue == 0 ? 0 : 1;
}
