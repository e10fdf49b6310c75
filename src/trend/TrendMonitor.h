#pragma once

#include "comm/Protocol.h"
#include "model/Language.h"
#include "trend/TrendData.h"
#include "trend/TrendLog.h"

#include <QThread>

#include <atomic>
#include <iosfwd>

// The realtime monitor and the record read-out. Their port traffic runs in a worker thread; every
// step that touches what the user sees (the chart, the labels, the log file) goes through a
// TrendSink, which the trend window implements by handing the call to its own thread and waiting
// until it has run, and which the command line and the tests implement directly.

namespace vk6 {

class TrendSink {
public:
    virtual ~TrendSink() = default;
    // The monitor could not start (TrendStartMessage code); nothing was created.
    virtual void startFailed(int code) = 0;
    // A new log begins (also after 60000 rows); false when it cannot be created: the monitor
    // then stops.
    virtual bool logStarted(const TrendChannels& channels) = 0;
    // A sample: the latest values sit at index 200 of the buffers. False when it cannot be
    // logged: the monitor then stops.
    virtual bool sampled(const TrendBuffer& buffer) = 0;
    // The monitor ended (Stop, a log that cannot be created or written, or after a link failure).
    virtual void stopped() = 0;
    // A poll failed after its repeats.
    virtual void linkFailed() = 0;
    // The realtime monitor's device vanished (an adapter unplugged, a network connection dropped):
    // the log ends, and the monitor tries the port again every second until it is back or the run
    // is stopped. When it is back, deviceBack comes, then logStarted for a new log.
    virtual void deviceLost() {}
    virtual void deviceBack() {}
    // The record read-out: a step done, the result, or why it failed.
    virtual void progress() {}
    virtual void recordsRead(const TrendChannels& channels, const TrendBuffer& buffer,
                             int count) = 0;
    virtual void recordsFailed(int code) = 0;
};

// The realtime monitor on an idle port: identification, the assignment, then a sample every cycle
// at fixed offsets from the start of each log file, until `active` is cleared or a poll fails. A
// device that vanishes is waited for (TrendSink::deviceLost): tried again every `retryMs`, the
// run goes on in a new log when it is back.
void RunRealtimeMonitor(TProtocol& protocol, TrendSink& sink, const std::atomic<bool>& active,
                        TickCounter64& ticks, int rowsPerFile = 60000, int retryMs = 1000);
// The record read-out.
void RunRecordReadout(TProtocol& protocol, TrendSink& sink);

class TTrendRealtimeThread : public QThread {
public:
    // `rowsPerFile`: the samples a log holds before the next begins.
    TTrendRealtimeThread(TProtocol& protocol, TrendSink& sink, int rowsPerFile = 60000);
    void stop() { m_active = false; }
    bool active() const { return m_active; }

protected:
    void run() override;

private:
    TProtocol& m_protocol;
    TrendSink& m_sink;
    std::atomic<bool> m_active{true};
    TickCounter64 m_ticks;
    int m_rowsPerFile;
};

class TTrendThread : public QThread {
public:
    TTrendThread(TProtocol& protocol, TrendSink& sink) : m_protocol(protocol), m_sink(sink) {}

protected:
    void run() override { RunRecordReadout(m_protocol, m_sink); }

private:
    TProtocol& m_protocol;
    TrendSink& m_sink;
};

// The failures of TrendLogSink besides those of the start: its log could not be created, or a row
// of it could not be written.
inline constexpr int kTrendLogNotCreated = -2;
inline constexpr int kTrendLogNotWritten = -3;

// The sink of the command line and the tests: writes the logs into a folder, prints each row to
// `out` once the log holds it and every failure to `err`; stops the realtime monitor after
// `samples` rows when samples > 0.
class TrendLogSink : public TrendSink {
public:
    TrendLogSink(std::string folder, Language lang, std::ostream& out, std::ostream& err,
                 std::atomic<bool>* active = nullptr, int samples = 0);

    void startFailed(int code) override;
    bool logStarted(const TrendChannels& channels) override;
    bool sampled(const TrendBuffer& buffer) override;
    void stopped() override;
    void linkFailed() override;
    void deviceLost() override;
    void deviceBack() override;
    void recordsRead(const TrendChannels& channels, const TrendBuffer& buffer, int count) override;
    void recordsFailed(int code) override;

    // The last log written, the rows it holds, and the failure code (0: none).
    const std::string& logPath() const { return m_path; }
    int rows() const { return m_rows; }
    int failure() const { return m_failure; }
    bool linkFailure() const { return m_linkFailure; }
    // For the tests: the "now" of the next log and rows (invalid: the clock).
    QDateTime fixedNow;

private:
    QDateTime now() const;

    std::string m_folder;
    Language m_lang;
    std::ostream& m_out;
    std::ostream& m_err;
    std::atomic<bool>* m_active;
    int m_samples;
    TrendLog m_log;
    std::string m_path;
    std::atomic<int> m_rows{0}; // read by the thread that waits for the worker
    int m_taken = 0;            // samples of the whole run, over every log file
    int m_failure = 0;
    bool m_linkFailure = false;
};

} // namespace vk6
