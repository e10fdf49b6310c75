#include "trend/TrendMonitorRun.h"

#include "model/DisplayLanguage.h"
#include "trend/TrendMonitor.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <functional>

namespace vk6 {
namespace {

// Waits for a monitor's thread to end, serving the steps it hands over meanwhile.
void AwaitThread(QThread* thread)
{
    if (thread)
        while (!thread->wait(10))
            QCoreApplication::processEvents();
}

// A run of the monitor as its logs describe it: its kind, language, cycle and channel names.
TrendLogContents RunOf(const TrendChannels& channels, bool realtime, Language lang)
{
    TrendLogContents run;
    run.realtime = realtime;
    run.language = lang;
    run.cycleSeconds = channels[3].code;
    for (std::size_t n = 0; n < 3; ++n)
        run.names[n] = channels[n].name;
    return run;
}

} // namespace

// The monitors' steps, handed over from their worker thread to the run's and waited for.
class TrendMonitorRun::Sink : public TrendSink {
public:
    explicit Sink(TrendMonitorRun& run) : m_run(run) {}

    void startFailed(int code) override
    {
        step([&] { m_run.onStartFailed(code); });
    }
    bool logStarted(const TrendChannels& channels) override
    {
        bool ok = false;
        step([&] { ok = m_run.onLogStarted(channels); });
        return ok;
    }
    bool sampled(const TrendBuffer& buffer) override
    {
        bool ok = false;
        step([&] { ok = m_run.onSampled(buffer); });
        return ok;
    }
    void stopped() override
    {
        step([&] { m_run.onStopped(); });
    }
    void linkFailed() override
    {
        step([&] { m_run.onLinkFailed(); });
    }
    void deviceLost() override
    {
        step([&] { m_run.onDeviceLost(); });
    }
    void deviceBack() override
    {
        step([&] { emit m_run.deviceBack(); });
    }
    void progress() override
    {
        step([&] { emit m_run.progress(); });
    }
    void recordsRead(const TrendChannels& channels, const TrendBuffer& buffer, int count) override
    {
        step([&] { m_run.onRecordsRead(channels, buffer, count); });
    }
    void recordsFailed(int code) override
    {
        step([&] { m_run.onRecordsFailed(code); });
    }

private:
    // On the run's thread, directly; from a worker, handed over and waited for.
    void step(const std::function<void()>& body)
    {
        if (QThread::currentThread() == m_run.thread())
            body();
        else
            QMetaObject::invokeMethod(&m_run, body, Qt::BlockingQueuedConnection);
    }

    TrendMonitorRun& m_run;
};

TrendMonitorRun::TrendMonitorRun(InstrumentLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_sink(std::make_unique<Sink>(*this))
{
}

TrendMonitorRun::~TrendMonitorRun()
{
    finish();
}

void TrendMonitorRun::setRowsPerLog(int rows)
{
    m_rowsPerLog = std::max(1, rows);
}

TrendMonitorRun::Start TrendMonitorRun::startRealtime()
{
    const Start start = begin(m_realtimeActive, false);
    if (start == Start::Started)
        launch(new TTrendRealtimeThread(m_lease->protocol(), *m_sink, m_rowsPerLog), m_realtime);
    return start;
}

void TrendMonitorRun::stopRealtime()
{
    if (m_realtime)
        m_realtime->stop();
}

TrendMonitorRun::Start TrendMonitorRun::readRecords()
{
    const Start start = begin(m_recordBusy, true);
    if (start == Start::Started)
        launch(new TTrendThread(m_lease->protocol(), *m_sink), m_records);
    return start;
}

TrendMonitorRun::Start TrendMonitorRun::begin(bool& running, bool records)
{
    if (m_realtimeActive || m_recordBusy)
        return Start::Running;
    if (!takePort())
        return Start::PortBusy;
    running = true;
    emit starting(records);
    return Start::Started;
}

template <class Thread> void TrendMonitorRun::launch(Thread* thread, Thread*& slot)
{
    slot = thread;
    thread->setParent(this); // a thread that ended with this object goes with it
    connect(thread, &QThread::finished, this, [this, thread, &slot] {
        // The port is given up once the monitor has left its thread.
        if (slot == thread) {
            slot = nullptr;
            m_lease.reset();
        }
        thread->deleteLater();
    });
    thread->start();
}

void TrendMonitorRun::finish()
{
    stopRealtime();
    AwaitThread(m_realtime);
    AwaitThread(m_records);
}

bool TrendMonitorRun::takePort()
{
    // A monitor that has reported its end may not have left its thread yet: it still holds the
    // port until it has.
    AwaitThread(m_realtime);
    AwaitThread(m_records);
    m_realtime = nullptr;
    m_records = nullptr;
    m_lease.reset();
    m_lease = m_link.take();
    return m_lease.has_value();
}

void TrendMonitorRun::onStartFailed(int code)
{
    emit startFailed(code);
    m_realtimeActive = false;
}

bool TrendMonitorRun::onLogStarted(const TrendChannels& channels)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Language lang = DisplayLanguage();
    if (!m_log.startRealtime(TrendLogFolder(), now, lang, channels)) {
        emit logNotStarted(QString::fromStdString(TrendLogCreateFailureText(m_log, lang)));
        return false; // the monitor stops
    }
    emit logStarted(RunOf(channels, true, lang), now, m_log.path());
    return true;
}

bool TrendMonitorRun::onSampled(const TrendBuffer& buffer)
{
    const QDateTime t = QDateTime::currentDateTime();
    const std::array<int16_t, 3> raw = {buffer[0][200], buffer[1][200], buffer[2][200]};
    // A sample the log cannot hold ends the run; the chart ends with the log's last row.
    if (!m_log.writeSample(t, raw)) {
        emit logFailed(
            QString::fromStdString(TrendLogWriteFailureText(m_log, 0, DisplayLanguage())));
        return false; // the monitor stops
    }
    emit sampled(t, {raw[0] * 0.1, raw[1] * 0.1, raw[2] * 0.1});
    return true;
}

void TrendMonitorRun::onStopped()
{
    m_log.close();
    m_realtimeActive = false;
    emit stopped();
}

void TrendMonitorRun::onLinkFailed()
{
    emit linkFailed();
    onStopped();
}

void TrendMonitorRun::onDeviceLost()
{
    // The log ends with its last whole row; the run waits for the port.
    m_log.close();
    emit deviceLost();
}

void TrendMonitorRun::onRecordsRead(const TrendChannels& channels, const TrendBuffer& buffer,
                                    int count)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Language lang = DisplayLanguage();
    TrendLogContents records = RunOf(channels, false, lang);
    // The window shows every record read; the log holds them up to a row it cannot write.
    const bool created = m_log.startRecords(TrendLogFolder(), now, lang, channels, count);
    bool logged = created;
    for (int k = 0; k < count; ++k) {
        const QDateTime t = RecordTime(now, count, records.cycleSeconds, k);
        const auto at = static_cast<std::size_t>(kTrendBufferSize - count + k);
        const std::array<int16_t, 3> raw = {buffer[0][at], buffer[1][at], buffer[2][at]};
        if (logged)
            logged = m_log.writeRecord(k, t, raw);
        records.points.push_back(
            {t.toMSecsSinceEpoch(), {raw[0] * 0.1, raw[1] * 0.1, raw[2] * 0.1}});
    }
    m_log.close();
    emit recordsRead(records, now, created ? m_log.path() : std::string());
    m_recordBusy = false;
    if (!created)
        emit logFailed(QString::fromStdString(TrendLogCreateFailureText(m_log, lang)));
    else if (!logged)
        emit logFailed(QString::fromStdString(TrendLogWriteFailureText(m_log, count, lang)));
}

void TrendMonitorRun::onRecordsFailed(int code)
{
    emit recordsFailed(code);
    m_recordBusy = false;
}

} // namespace vk6
