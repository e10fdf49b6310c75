/*
 * Tests TrendMonitorRun, which takes an InstrumentLink's port for a records read-out or a realtime
 * monitor and reports its progress through signals. Heard connects to each signal and keeps the
 * order of the steps; Await runs the event loop so that queued signals arrive. The tests check
 * three things. The read-out's reported records match the log file read back with ReadTrendLog.
 * Destroying a run mid-monitor stops it and frees the port. A start is refused while another lease
 * holds the port or while a run is active.
 */
#include "trend/TrendMonitorRun.h"

#include "comm/InstrumentLink.h"
#include "sim/SimulatedInstrument.h"
#include "trend/TrendLogReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vk6;

namespace {

// Serves the events until `done`; false when it has not come in a minute.
bool Await(const std::function<bool()>& done)
{
    // Each wait gives up after one minute.
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each pass handles events for up to 20 ms and then checks `done` again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What a run told, in order.
struct Heard {
    QStringList steps;
    int samples = 0;
    TrendLogContents records;
    std::string recordsPath;

    // listen must be called before the run starts; otherwise its first signals are missed.
    void listen(TrendMonitorRun& run)
    {
        QObject::connect(&run, &TrendMonitorRun::starting, [this](bool readOut) {
            steps << (readOut ? "starting records" : "starting realtime");
        });
        QObject::connect(&run, &TrendMonitorRun::logStarted,
                         [this](const TrendLogContents&, const QDateTime&, const std::string&) {
                             steps << "log";
                         });
        QObject::connect(&run, &TrendMonitorRun::sampled,
                         [this](const QDateTime&, const std::array<double, 3>&) { ++samples; });
        QObject::connect(&run, &TrendMonitorRun::stopped, [this] { steps << "stopped"; });
        QObject::connect(
            &run, &TrendMonitorRun::recordsRead,
            [this](const TrendLogContents& read, const QDateTime&, const std::string& path) {
                steps << "records";
                records = read;
                recordsPath = path;
            });
        // Both failure signals carry an int, so one loop connects them; each code becomes a step,
        // so an unexpected failure shows up in the step list.
        for (auto failure : {&TrendMonitorRun::startFailed, &TrendMonitorRun::recordsFailed})
            QObject::connect(&run, failure, [this](int code) { steps << QString::number(code); });
        for (auto failure : {&TrendMonitorRun::logNotStarted, &TrendMonitorRun::logFailed})
            QObject::connect(&run, failure, [this](const QString& text) { steps << text; });
        QObject::connect(&run, &TrendMonitorRun::linkFailed, [this] { steps << "link failed"; });
    }
};

class TrendMonitorRunTest : public ::testing::Test {
protected:
    sim::SimulatedInstrument instrument;
    QTemporaryDir logs;
    InstrumentLink link;

    // PV1, SP1 and MV assigned at a one-second cycle.
    void SetUp() override
    {
        // The fourth code sets the one-second cycle; the first three are PV1, SP1 and MV.
        const uint16_t codes[4] = {0x8001, 0x8000, 0x8018, 1};
        for (uint16_t k = 0; k < 4; ++k)
            instrument.setWord(static_cast<uint16_t>(sim::kTrendAssignmentRegister + k), codes[k]);
        std::string error;
        ASSERT_TRUE(instrument.start({}, &error)) << error;
        ASSERT_TRUE(logs.isValid());
        // Set before any run starts, so the runs' logs go to the temporary folder.
        qputenv("TWPVK6_LOG_DIR", logs.path().toUtf8());
        link.setDevicePath(instrument.devicePath());
    }
};

TEST_F(TrendMonitorRunTest, RecordsAreShownAsTheirLogHoldsThem)
{
    TrendMonitorRun run(link);
    Heard heard;
    heard.listen(run);
    ASSERT_EQ(run.readRecords(), TrendMonitorRun::Start::Started);
    EXPECT_TRUE(run.recordBusy());
    // recordBusy goes false only once the read-out has finished and recordsRead or recordsFailed
    // has been sent.
    ASSERT_TRUE(Await([&] { return !run.recordBusy(); }));
    EXPECT_EQ(heard.steps, QStringList({"starting records", "records"}));

    const TrendLogResult log = ReadTrendLog(heard.recordsPath, Language::English);
    ASSERT_TRUE(log.contents) << log.error;
    EXPECT_FALSE(log.contents->realtime);
    EXPECT_EQ(log.contents->names, heard.records.names);
    EXPECT_EQ(log.contents->cycleSeconds, 1);
    ASSERT_EQ(log.contents->points.size(), heard.records.points.size());
    ASSERT_FALSE(heard.records.points.empty());
    // The same samples at the same times, as far as the log's text keeps them (to the second,
    // one decimal).
    for (std::size_t k = 0; k < heard.records.points.size(); ++k) {
        const TrendLogPoint& logged = log.contents->points[k];
        const TrendLogPoint& shown = heard.records.points[k];
        // The log keeps times to the second, so only whole seconds are compared.
        EXPECT_EQ(logged.msecsSinceEpoch / 1000, shown.msecsSinceEpoch / 1000) << k;
        for (std::size_t n = 0; n < 3; ++n)
            EXPECT_NEAR(logged.values[n], shown.values[n], 1e-9) << k;
    }
    // The port is given up once the read-out has left its thread.
    EXPECT_TRUE(Await([&] { return !link.busy(); }));
}

TEST_F(TrendMonitorRunTest, ARunGoneWhileItsMonitorRunsEndsItAndGivesUpThePort)
{
    Heard heard;
    {
        TrendMonitorRun run(link);
        heard.listen(run);
        ASSERT_EQ(run.startRealtime(), TrendMonitorRun::Start::Started);
        ASSERT_TRUE(Await([&] { return heard.samples >= 1; }));
    }
    EXPECT_EQ(heard.steps.last(), "stopped");
    EXPECT_FALSE(link.busy());
}

TEST_F(TrendMonitorRunTest, OneRunAtATimeAndNoneWhileThePortIsHeld)
{
    TrendMonitorRun run(link);
    Heard heard;
    heard.listen(run);
    {
        // The lease holds the port until the end of this block, so both kinds of start must be
        // refused.
        const std::optional<InstrumentLink::Lease> other = link.take();
        ASSERT_TRUE(other);
        EXPECT_EQ(run.startRealtime(), TrendMonitorRun::Start::PortBusy);
        EXPECT_EQ(run.readRecords(), TrendMonitorRun::Start::PortBusy);
        EXPECT_FALSE(run.realtimeActive() || run.recordBusy());
    }
    ASSERT_EQ(run.startRealtime(), TrendMonitorRun::Start::Started);
    // While the monitor runs, a second start of either kind is answered with Running and starts
    // nothing.
    EXPECT_EQ(run.startRealtime(), TrendMonitorRun::Start::Running);
    EXPECT_EQ(run.readRecords(), TrendMonitorRun::Start::Running);
    ASSERT_TRUE(Await([&] { return heard.samples >= 2; }));
    EXPECT_TRUE(run.realtimeActive());
    run.stopRealtime();
    ASSERT_TRUE(Await([&] { return !run.realtimeActive(); }));
    EXPECT_EQ(heard.steps, QStringList({"starting realtime", "log", "stopped"}));
    // The run's log holds every sample shown.
    const QStringList files = QDir(logs.path()).entryList({"log*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const TrendLogResult log =
        ReadTrendLog((logs.path() + "/" + files[0]).toStdString(), Language::English);
    ASSERT_TRUE(log.contents) << log.error;
    // Every sample that was signalled was also written to the log, one point each.
    EXPECT_EQ(static_cast<int>(log.contents->points.size()), heard.samples);
    // The next run takes the port again.
    EXPECT_EQ(run.readRecords(), TrendMonitorRun::Start::Started);
    EXPECT_TRUE(Await([&] { return !run.recordBusy(); }));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
