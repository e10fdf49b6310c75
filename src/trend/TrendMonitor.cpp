#include "trend/TrendMonitor.h"

#include "comm/Identification.h"

#include <ostream>
#include <thread>

namespace vk6 {
namespace {

// Identification before a trend: only a port, model or loader problem stops it (the image plays
// no part here). 0 when the trend may start.
int IdentifyForTrend(TProtocol& protocol)
{
    return IdentifyConnectedInstrument(protocol).result;
}

// How a run of the monitor ended.
enum class MonitorEnd { NoAssignment, NoReply, Stopped, LinkFailed };

// Waits for a vanished device: the port tried again every `retryMs` until it opens and gives the
// trend assignment again, or the run is stopped (false).
bool AwaitDevice(TProtocol& protocol, TrendChannels& channels, const std::atomic<bool>& active,
                 TickCounter64& ticks, int retryMs)
{
    for (;;) {
        protocol.ClosePort();
        const uint64_t next = ticks.now() + static_cast<uint64_t>(retryMs);
        while (ticks.now() < next) {
            if (!active)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        TrendChannels found;
        if (protocol.OpenPort() == 0 && ReadTrendAssignment(protocol, found) &&
            !(found[0].code == 0 && found[1].code == 0 && found[2].code == 0)) {
            channels = found;
            return true;
        }
    }
}

// The monitor on its own opening of the port: the assignment, then the samples until the run ends.
MonitorEnd Monitor(TProtocol& protocol, TrendSink& sink, const std::atomic<bool>& active,
                   TickCounter64& ticks, int rowsPerFile, int retryMs)
{
    const PortSession port(protocol);
    TrendChannels channels;
    // An assignment that cannot be read is a failure of the link, not an empty assignment.
    if (!port.isOpen() || !ReadTrendAssignment(protocol, channels))
        return MonitorEnd::NoReply;
    if (channels[0].code == 0 && channels[1].code == 0 && channels[2].code == 0)
        return MonitorEnd::NoAssignment;
    TrendBuffer buffer{};
    // Samples are due at fixed offsets from the start of the run, so a slow reply does not shift
    // the later ones, and a new log goes on at the next cycle. A log is started with its first
    // sample: a run stopped just after a log filled up leaves no empty log behind.
    uint64_t start = ticks.now();
    uint64_t taken = 0; // samples since `start`
    int inLog = 0;      // samples in the current log; 0 while none is started
    for (;;) {
        const uint64_t cycleMs = uint64_t{channels[3].code} * 1000;
        if (ticks.now() > start + taken * cycleMs) {
            if (!PollCurrentValues(protocol, buffer)) {
                // A device that is gone may come back; one that is there and silent is a
                // failure of the link.
                if (!protocol.portLost())
                    return MonitorEnd::LinkFailed;
                sink.deviceLost();
                if (!AwaitDevice(protocol, channels, active, ticks, retryMs))
                    return MonitorEnd::Stopped;
                sink.deviceBack();
                // The run goes on in a new log, from now on.
                inLog = 0;
                start = ticks.now();
                taken = 0;
                continue;
            }
            if (inLog == 0 && !sink.logStarted(channels))
                return MonitorEnd::Stopped;
            if (!sink.sampled(buffer))
                return MonitorEnd::Stopped;
            ++taken;
            if (++inLog >= rowsPerFile)
                inLog = 0;
        }
        if (!active)
            return MonitorEnd::Stopped;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

void RunRealtimeMonitor(TProtocol& protocol, TrendSink& sink, const std::atomic<bool>& active,
                        TickCounter64& ticks, int rowsPerFile, int retryMs)
{
    const int r = IdentifyForTrend(protocol);
    if (r != 0) {
        sink.startFailed(r);
        return;
    }
    // The sink hears of the end once the port is closed again.
    switch (Monitor(protocol, sink, active, ticks, rowsPerFile, retryMs)) {
    case MonitorEnd::NoAssignment: sink.startFailed(kNoTrendAssigned); break;
    case MonitorEnd::NoReply: sink.startFailed(identification::kNoReply); break;
    case MonitorEnd::Stopped: sink.stopped(); break;
    case MonitorEnd::LinkFailed: sink.linkFailed(); break;
    }
}

void RunRecordReadout(TProtocol& protocol, TrendSink& sink)
{
    const int r = IdentifyForTrend(protocol);
    if (r != 0) {
        sink.recordsFailed(r);
        return;
    }
    TrendChannels channels;
    TrendBuffer buffer{};
    int count = 0;
    int code = 0;
    if (!ReadRecordData(protocol, channels, buffer, count, code, [&] { sink.progress(); })) {
        sink.recordsFailed(code);
        return;
    }
    sink.recordsRead(channels, buffer, count);
}

TTrendRealtimeThread::TTrendRealtimeThread(TProtocol& protocol, TrendSink& sink, int rowsPerFile)
    : m_protocol(protocol), m_sink(sink), m_rowsPerFile(rowsPerFile)
{
}

void TTrendRealtimeThread::run()
{
    RunRealtimeMonitor(m_protocol, m_sink, m_active, m_ticks, m_rowsPerFile);
}

// ---- The sink of the command line ---------------------------------------------------------------

TrendLogSink::TrendLogSink(std::string folder, Language lang, std::ostream& out, std::ostream& err,
                           std::atomic<bool>* active, int samples)
    : m_folder(std::move(folder)), m_lang(lang), m_out(out), m_err(err), m_active(active),
      m_samples(samples)
{
}

QDateTime TrendLogSink::now() const
{
    return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
}

void TrendLogSink::startFailed(int code)
{
    m_failure = code;
    m_err << TrendStartMessage(code, m_lang) << "\n";
}

bool TrendLogSink::logStarted(const TrendChannels& channels)
{
    if (!m_log.startRealtime(m_folder, now(), m_lang, channels)) {
        m_err << TrendLogCreateFailureText(m_log, m_lang) << "\n";
        m_failure = kTrendLogNotCreated;
        return false;
    }
    m_path = m_log.path();
    m_rows = 0;
    m_err << m_path << "\n";
    return true;
}

bool TrendLogSink::sampled(const TrendBuffer& buffer)
{
    // A row is printed only once the log holds it.
    if (!m_log.writeSample(now(), {buffer[0][200], buffer[1][200], buffer[2][200]})) {
        m_err << TrendLogWriteFailureText(m_log, 0, m_lang) << "\n";
        m_failure = kTrendLogNotWritten;
        return false;
    }
    m_rows = m_log.rows();
    ++m_taken;
    m_out << m_log.lastRow() << "\n" << std::flush;
    if (m_active && m_samples > 0 && m_taken >= m_samples)
        *m_active = false;
    return true;
}

void TrendLogSink::stopped()
{
    m_log.close();
}

void TrendLogSink::linkFailed()
{
    m_linkFailure = true;
    m_err << TrendLinkFailureText(m_lang) << "\n";
    m_log.close();
}

void TrendLogSink::deviceLost()
{
    m_log.close();
    m_err << TrendDeviceLostText(m_lang) << "\n";
}

void TrendLogSink::deviceBack()
{
    m_err << TrendDeviceBackText(m_lang) << "\n";
}

void TrendLogSink::recordsRead(const TrendChannels& channels, const TrendBuffer& buffer, int count)
{
    const QDateTime end = now();
    if (!m_log.startRecords(m_folder, end, m_lang, channels, count)) {
        m_err << TrendLogCreateFailureText(m_log, m_lang) << "\n";
        m_failure = kTrendLogNotCreated;
        return;
    }
    m_path = m_log.path();
    m_rows = 0;
    for (int k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(kTrendBufferSize - count + k);
        const bool written = m_log.writeRecord(k, RecordTime(end, count, channels[3].code, k),
                                               {buffer[0][at], buffer[1][at], buffer[2][at]});
        m_rows = m_log.rows();
        if (!written) {
            // The rows written are good data and stay; the message says how many there are.
            m_log.close();
            m_err << TrendLogWriteFailureText(m_log, count, m_lang) << "\n";
            m_failure = kTrendLogNotWritten;
            return;
        }
    }
    m_log.close();
    m_out << m_path << "\n";
}

void TrendLogSink::recordsFailed(int code)
{
    m_failure = code;
    m_err << TrendStartMessage(code, m_lang) << "\n";
}

} // namespace vk6
