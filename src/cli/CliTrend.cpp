/*
 * Runs the trend and records commands against the instrument. Each one reads its port options,
 * builds a TrendLogSink over the log folder and the display language, leases the port from the
 * link and hands the port's protocol to the monitor or readout routine. It then turns the sink's
 * failures into the exit status. For trend, a file-wide atomic flag is raised before monitoring
 * starts, the interrupt handler installed for the run lowers it, and the same flag and the sample
 * limit are given to the sink.
 */
#include "cli/Cli.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "model/DisplayLanguage.h"
#include "trend/TrendMonitor.h"

#include <atomic>
#include <ostream>

// The commands on the instrument's trend signals and records: trend and records.

namespace vk6::cli {
namespace {

// Written by the interrupt handler and read by the monitor loop; atomic so the handler's store
// reaches the loop without a data race.
std::atomic<bool> g_trendActive{false};

void OnTrendInterrupt(int)
{
    // The handler does nothing but lower the flag, so RunRealtimeMonitor, which watches that flag,
    // is the one that stops.
    g_trendActive = false;
}

} // namespace

int CommandTrend(const std::vector<std::string>& argsIn, InstrumentLink& link, std::ostream& out,
                 std::ostream& err)
{
    std::vector<std::string> args = argsIn;
    int samples = 0;
    // Looks for the first --samples anywhere except the last word, since its value must follow.
    // The pair is then removed so that PortOptions sees only port options. Without the option,
    // samples stays 0.
    for (std::size_t k = 0; k + 1 < args.size(); ++k) {
        if (args[k] == "--samples") {
            if (!ParseInt(args[k + 1], samples) || samples < 1)
                return Usage(err, "--samples takes a positive number", "trend");
            args.erase(args.begin() + static_cast<long>(k),
                       args.begin() + static_cast<long>(k) + 2);
            break;
        }
    }
    if (!PortOptions(args, 0, link))
        return Usage(err, "trend takes --samples N and --port N or --device PATH", "trend");
    const Language lang = DisplayLanguage();
    // Raised before the handler is installed, so an early Ctrl-C cannot be overwritten by a later
    // store of true.
    g_trendActive = true;
    TrendLogSink sink(TrendLogFolder(), lang, out, err, &g_trendActive, samples);
    TickCounter64 ticks;
    {
        // The handler and the port lease end with this scope, before the sink's counts are read.
        const InterruptSignals interrupts(OnTrendInterrupt);
        const InstrumentLink::Lease port = TakePort(link);
        RunRealtimeMonitor(port.protocol(), sink, g_trendActive, ticks);
    }
    // Succeeds only when the sink counted no failure and saw no link failure.
    return sink.failure() == 0 && !sink.linkFailure() ? CliDone : CliNo;
}

int CommandRecords(const std::vector<std::string>& args, InstrumentLink& link, std::ostream& out,
                   std::ostream& err)
{
    if (!PortOptions(args, 0, link))
        return Usage(err, "records takes --port N or --device PATH", "records");
    // Built without the flag and sample limit that trend passes; only the failure count decides
    // the status.
    TrendLogSink sink(TrendLogFolder(), DisplayLanguage(), out, err);
    const InstrumentLink::Lease port = TakePort(link);
    RunRecordReadout(port.protocol(), sink);
    return sink.failure() == 0 ? CliDone : CliNo;
}

} // namespace vk6::cli
