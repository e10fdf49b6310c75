#pragma once

#include "comm/InstrumentLink.h"
#include "trend/TrendData.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace vk6 {

class TTrendRealtimeThread;
class TTrendThread;

// The trend window's runs of the monitors: the realtime monitor or the record read-out on a
// worker thread, the port of the link held for the whole run, and the trend log written as the
// samples come. Every step of a monitor is handed over to the thread this object lives on and
// waited for; what the window shows of it is told by the signals below, emitted there. One run at
// a time.
class TrendMonitorRun : public QObject {
    Q_OBJECT
public:
    // The runs take the port of `link`, which must outlive this object.
    explicit TrendMonitorRun(InstrumentLink& link, QObject* parent = nullptr);
    // Stops a realtime run and waits for the monitors to end (finish()).
    ~TrendMonitorRun() override;

    bool realtimeActive() const { return m_realtimeActive; }
    bool recordBusy() const { return m_recordBusy; }
    // The samples a realtime log holds before the next begins (60000).
    void setRowsPerLog(int rows);

    enum class Start {
        Started,
        Running,  // a run of this object goes on: nothing was done
        PortBusy, // another user of the program holds the port: nothing was done
    };
    // Each takes the port, emits starting() and starts its monitor.
    Start startRealtime();
    Start readRecords();
    // Nothing runs: nothing to do. Otherwise the realtime monitor ends after the poll in progress.
    void stopRealtime();
    // Stops a realtime run and waits until both monitors have left their threads, serving their
    // steps meanwhile (their signals still come).
    void finish();

signals:
    // The port is taken and a run begins (`records`: the record read-out).
    void starting(bool records);
    // The realtime monitor could not start (TrendStartMessage code); the run has ended.
    void startFailed(int code);
    // A realtime log was made at `start`: the run's first, or the next after a full one (the
    // run goes on). `run` holds the channel names and the cycle, no points.
    void logStarted(const TrendLogContents& run, const QDateTime& start, const std::string& path);
    // A log could not be made (`text` says why): the realtime monitor stops.
    void logNotStarted(const QString& text);
    // A sample logged at `time`, in percent.
    void sampled(const QDateTime& time, const std::array<double, 3>& values);
    // The realtime run ended (Stop, a log that failed, or after linkFailed()).
    void stopped();
    // A poll failed after its repeats; stopped() follows.
    void linkFailed();
    // The instrument's device vanished: the log has ended and the run waits for the device; when
    // it is back, deviceBack() comes, then logStarted() for a new log.
    void deviceLost();
    void deviceBack();
    // A step of the record read-out done.
    void progress();
    // The records read at `readAt` (`path`: their log, empty when it could not be made); the
    // read-out ends as the signal returns.
    void recordsRead(const TrendLogContents& records, const QDateTime& readAt,
                     const std::string& path);
    // The record read-out failed (TrendStartMessage code) and has ended.
    void recordsFailed(int code);
    // A sample or a record could not be logged, or the records' log could not be made (`text`
    // says why): a realtime run stops, a record read-out has ended.
    void logFailed(const QString& text);

private:
    class Sink;
    // The port for a new run, `running` set and starting() emitted; nothing done while a run of
    // this object goes on or another user of the program holds the port.
    Start begin(bool& running, bool records);
    // The port, once the monitors of the runs before have left their threads; false while
    // another user of the program holds it.
    bool takePort();
    // The monitor on `thread`, kept in `slot` until it has ended.
    template <class Thread> void launch(Thread* thread, Thread*& slot);

    // The monitors' steps, on this object's thread.
    void onStartFailed(int code);
    bool onLogStarted(const TrendChannels& channels);
    bool onSampled(const TrendBuffer& buffer);
    void onStopped();
    void onLinkFailed();
    void onDeviceLost();
    void onRecordsRead(const TrendChannels& channels, const TrendBuffer& buffer, int count);
    void onRecordsFailed(int code);

    InstrumentLink& m_link;
    std::unique_ptr<Sink> m_sink;
    bool m_realtimeActive = false;
    bool m_recordBusy = false;
    int m_rowsPerLog = 60000;
    TTrendRealtimeThread* m_realtime = nullptr;
    TTrendThread* m_records = nullptr;
    // The port, held while a monitor or the record read-out runs.
    std::optional<InstrumentLink::Lease> m_lease;
    TrendLog m_log;
};

} // namespace vk6
