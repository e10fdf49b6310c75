#pragma once

#include "sim/SimulatedInstrument.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The line-time limit of a transfer against the simulated instrument pacing the line at
// 4800 bit/s (11 bits a byte): the line time of the bytes actually exchanged plus the simulator's
// turnaround for each request. A run's figure is its measured time over that limit.

namespace vk6::bench {

inline constexpr double kSecondsPerByte = 11.0 / 4800.0;
inline constexpr double kTarget = 1.03;

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The --repetitions N option (3 unless told); 0 (with the usage printed) when the arguments are
// wrong.
inline int Repetitions(int argc, char** argv, const char* program)
{
    int repetitions = 3;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--repetitions") == 0 && k + 1 < argc) {
            repetitions = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: %s [--repetitions N]\n", program);
            return 0;
        }
    }
    if (repetitions < 1 || repetitions > 100) {
        std::fprintf(stderr, "repetitions: 1..100\n");
        return 0;
    }
    return repetitions;
}

// Starts `instrument` pacing the line at 4800 bit/s; false (with the reason printed) when it
// cannot start. `options` are the ones it runs with (their turnaround goes into the limit).
inline bool StartPacedInstrument(sim::SimulatedInstrument& instrument,
                                 sim::SimulatorOptions& options)
{
    options.lineRate = true;
    std::string error;
    if (instrument.start(options, &error))
        return true;
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return false;
}

// Measures one transfer: construct before it starts, call finish() when it is over.
class LineTimeMeter {
public:
    using Clock = std::chrono::steady_clock;

    LineTimeMeter(const sim::SimulatedInstrument& instrument, std::chrono::milliseconds turnaround)
        : m_instrument(instrument), m_turnaround(std::chrono::duration<double>(turnaround).count()),
          m_bytes(instrument.bytesReceived() + instrument.bytesSent()),
          m_requests(instrument.requestsReceived()), m_late(instrument.replyLateMicroseconds()),
          m_peer(instrument.peerTurnaroundMicroseconds()), m_start(Clock::now())
    {
    }

    // Prints the run's figures (with where its time beyond the limit went: the simulator's late
    // replies and the loader's turnaround) and returns the ratio.
    double finish(const char* name, int result) const
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        const uint64_t bytes = m_instrument.bytesReceived() + m_instrument.bytesSent() - m_bytes;
        const uint64_t requests = m_instrument.requestsReceived() - m_requests;
        const double late =
            static_cast<double>(m_instrument.replyLateMicroseconds() - m_late) / 1e6;
        const double peer =
            static_cast<double>(m_instrument.peerTurnaroundMicroseconds() - m_peer) / 1e6;
        const double line = static_cast<double>(bytes) * kSecondsPerByte;
        const double limit = line + static_cast<double>(requests) * m_turnaround;
        const double ratio = seconds / limit;
        std::printf("%-5s result %d: %llu requests, %llu bytes, line time %.3f s, limit with the "
                    "simulator's turnaround %.3f s, measured %.3f s, ratio %.4f (simulator late "
                    "%.3f s, loader turnaround %.3f s)\n",
                    name, result, static_cast<unsigned long long>(requests),
                    static_cast<unsigned long long>(bytes), line, limit, seconds, ratio, late,
                    peer);
        std::fflush(stdout);
        return ratio;
    }

private:
    const sim::SimulatedInstrument& m_instrument;
    double m_turnaround;
    uint64_t m_bytes, m_requests, m_late, m_peer;
    Clock::time_point m_start;
};

// The closing line: the medians against the target.
inline void PrintMedians(int repetitions, double write, double read, double target = kTarget)
{
    std::printf("median of %d: write ratio %.4f, read ratio %.4f; target %.2f: %s\n", repetitions,
                write, read, target, write <= target && read <= target ? "met" : "NOT met");
}

} // namespace vk6::bench
