/*
 * Tests trend reading from a simulated instrument: channel names, a 64-bit tick counter, start
 * messages, the realtime monitor loop and the record readout. Results are written as CSV logs
 * through a TrendLogSink into a temporary folder. The fixture starts the simulator with a fault
 * script, points the protocol at its device, and sets the words that assign channels and the
 * cycle. Tests then run RunRealtimeMonitor or RunRecordReadout on the calling thread, or through
 * worker threads, and check the sink's failure code, row count, printed output and the files
 * written. Realtime runs end when the shared active flag is cleared, either by the sink after its
 * sample count or by a helper thread.
 */
#include "sim/SimulatedInstrument.h"
#include "trend/TrendLogReader.h"
#include "trend/TrendMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sstream>
#include <thread>

using namespace vk6;

namespace {

std::string ReadAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

class TrendTest : public ::testing::Test {
protected:
    // Each test gets its own folder, so the file counts there come only from that test.
    QTemporaryDir dir;
    sim::SimulatedInstrument instrument;
    TProtocol protocol;
    // These capture what the sink prints, so tests can count lines or search for messages.
    std::ostringstream out, err;

    void SetUp() override { start(""); }
    void start(const std::string& faults)
    {
        // Stopping first lets a test call start again with a new fault script.
        instrument.stop();
        sim::SimulatorOptions options;
        std::string error;
        // The script lists requests the simulator drops or disconnects at; an empty one gives a
        // fully answering instrument.
        options.faults = *sim::FaultScript::parse(faults, &error);
        ASSERT_TRUE(instrument.start(options, &error)) << error;
        // The protocol must follow the simulator's device path after every start.
        protocol.setDevicePath(instrument.devicePath());
    }
    void assign(uint16_t c1, uint16_t c2, uint16_t c3, uint16_t cycle)
    {
        // Words 4801 to 4803 take the channel codes of graphs 1 to 3, and 4804 the cycle; a code
        // of 0 leaves a graph unassigned, which the log shows as " ---- ".
        instrument.setWord(4801, c1);
        instrument.setWord(4802, c2);
        instrument.setWord(4803, c3);
        instrument.setWord(4804, cycle);
    }
    TrendLogSink sink(std::atomic<bool>* active = nullptr, int samples = 0)
    {
        // active and samples are passed through, so a test can let the sink end a realtime run
        // after that many samples.
        return TrendLogSink(dir.path().toStdString(), Language::English, out, err, active, samples);
    }
};

} // namespace

TEST(TrendChannelName, Names)
{
    struct Case {
        uint16_t code;
        const char* name;
    };
    // Unknown codes and 0 all give " ---- "; every name is six characters, padded with spaces.
    const Case cases[] = {
        {0x9015 + 7, "UOV7  "}, {0x9015 + 12, "UOV12 "}, {0x9015 + 1, "UOV1  "}, {0x8018, "MV    "},
        {0x8010, "RATIO2"},     {0x900F, "MFB   "},      {0x9000, "AIR1  "},     {0, " ---- "},
        {0x1234, " ---- "},     {0x8006, " ---- "},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TrendChannelName(k.code), k.name) << std::hex << k.code;
}

TEST(TickCounter64, ContinuesPastTheWrapOfItsSource)
{
    // raw starts 0x100 ticks before wrapping; after it wraps to 0x10 the counter has moved 0x110
    // on, so the wrap is carried into the high bits.
    uint32_t raw = 0xFFFFFF00u;
    TickCounter64 ticks([&] { return raw; });
    const uint64_t before = ticks.now();
    raw = 0x00000010u; // wrapped
    const uint64_t after = ticks.now();
    EXPECT_EQ(after - before, 0x110u);
    raw = 0x00000020u;
    EXPECT_EQ(ticks.now() - after, 0x10u);
}

TEST(TrendStartMessage, FirstBitDecides)
{
    // -1 means a time-out; otherwise the lowest set bit picks the message, so 0x09 gives the port
    // message and 0x18 gives the no-trend one.
    EXPECT_EQ(TrendStartMessage(-1, Language::English), "TIMEOUT");
    EXPECT_EQ(TrendStartMessage(0x01 | 0x08, Language::English), "Can not open communication port");
    EXPECT_EQ(TrendStartMessage(0x02, Language::Japanese),
              "接続されている計器はＶＫ６２ではありません。\n接続中の計器を確認してください。");
    EXPECT_EQ(TrendStartMessage(0x18, Language::English),
              "No trend assigned for trend data process.\nTrend data cannot be displayed.");
    EXPECT_EQ(TrendStartMessage(0x10, Language::English),
              "No record data is saved in VK62.\nRecord data is not displayed.");
}

TEST_F(TrendTest, StartFailures)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int code;
    };
    // The cases run in order on one fixture and their changes build up: a fresh simulator has no
    // channel assigned (0x08), word 9997 set to 1 is refused at identification (0x02), and a
    // missing path cannot be opened (0x01).
    const Case cases[] = {
        {"no trend assigned", [] {}, 0x08},
        {"not a VK62", [&] { instrument.setWord(9997, 1); }, 0x02},
        {"no port", [&] { protocol.setDevicePath(dir.filePath("none").toStdString()); }, 0x01},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.prepare();
        std::atomic<bool> active{true};
        TrendLogSink s = sink(&active);
        TickCounter64 ticks;
        RunRealtimeMonitor(protocol, s, active, ticks);
        EXPECT_EQ(s.failure(), k.code);
        EXPECT_FALSE(protocol.isOpen());
        // A start that fails leaves no log file behind.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // no log
    }
    // Nothing answers, or only the assignment goes unanswered (requests 9..11: each port session
    // opens with two probes, the identification takes four): a time-out, not an empty assignment.
    for (const char* faults : {"drop 1; drop 2; drop 3", "drop 9; drop 10; drop 11"}) {
        SCOPED_TRACE(faults);
        // The restart clears the earlier changes; the identification word is restored and a
        // channel assigned, so the dropped requests are the only fault left.
        start(faults);
        instrument.setWord(9997, 11445); // a VK62 again
        assign(0x8001, 0, 0, 1);
        err.str("");
        std::atomic<bool> active{true};
        TrendLogSink s = sink(&active);
        TickCounter64 ticks;
        RunRealtimeMonitor(protocol, s, active, ticks);
        EXPECT_EQ(s.failure(), -1);
        // The time-out message must appear and the empty-assignment one must not, so unanswered
        // requests are not taken for an empty assignment.
        EXPECT_NE(err.str().find("TIMEOUT"), std::string::npos);
        EXPECT_EQ(err.str().find("No trend assigned"), std::string::npos);
    }
}

TEST_F(TrendTest, SamplesAreCountedOverEveryLogFileOfTheRun)
{
    assign(0x8000, 0, 0, 1);
    std::atomic<bool> active{true};
    // The sink ends the run after three samples in all, counted across every log.
    TrendLogSink s = sink(&active, 3);
    TickCounter64 ticks;
    // Should the count never be reached, the run is stopped after 10 s instead of hanging.
    std::atomic<bool> finished{false};
    // The watchdog clears active after about 10 s (1000 waits of 10 ms) unless the run has already
    // finished.
    std::thread watchdog([&] {
        for (int k = 0; k < 1000 && !finished; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        active = false;
    });
    // With a new log every 2 rows, three samples fill the first log and put one row in the second;
    // rows() counts only the current log, while out has one line per sample across both.
    RunRealtimeMonitor(protocol, s, active, ticks, 2); // a new log after every 2 rows
    finished = true;
    watchdog.join();
    EXPECT_EQ(s.failure(), 0);
    EXPECT_EQ(s.rows(), 1); // the second log holds the third sample
    std::istringstream lines(out.str());
    int printed = 0;
    for (std::string line; std::getline(lines, line);)
        ++printed;
    EXPECT_EQ(printed, 3);
}

TEST_F(TrendTest, RealtimeLogWithOnlyChannelTwo)
{
    // Only graph 2 is assigned, so graphs 1 and 3 show as " ---- " in the header.
    assign(0, 0x8000, 0, 1);
    std::atomic<bool> active{true};
    TrendLogSink s = sink(&active, 2);
    TickCounter64 ticks;
    RunRealtimeMonitor(protocol, s, active, ticks);
    EXPECT_EQ(s.failure(), 0);
    EXPECT_EQ(s.rows(), 2);
    EXPECT_FALSE(protocol.isOpen());
    const std::string log = ReadAll(s.logPath());
    EXPECT_EQ(log.rfind("TWP-VK6 Realtime monitor\r\n", 0), 0u);
    EXPECT_NE(
        log.find("\r\n\r\nCycle,1\r\nGraph 1, ---- \r\nGraph 2,SP1   \r\nGraph 3, ---- \r\n\r\n"),
        std::string::npos);
    // Two complete rows, each with four fields ending in a comma and a tab: the stop came between
    // samples and left no partial row.
    const std::string rows = log.substr(log.find("\r\n\r\n", log.find("Graph 3")) + 4);
    // Two rows mean two LFs; four tab-ended fields per row give eight tabs, and the last row ends
    // ",\t\r\n".
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\t'), 8);
    EXPECT_EQ(rows.substr(rows.size() - 4), ",\t\r\n");
    // The file name is "log", the start time as 14 digits and ".csv", the same length as the
    // sample name.
    EXPECT_EQ(QFileInfo(QString::fromStdString(s.logPath())).fileName().size(),
              QString("log20170512134507.csv").size());
}

TEST_F(TrendTest, AFullLogIsFollowedByAFreshOne)
{
    // Files of one row each (instead of 60000): every sample starts a new file with its header.
    assign(0x8001, 0, 0, 1);
    std::atomic<bool> active{true};
    TrendLogSink s = sink(&active);
    TickCounter64 ticks;
    // The stopper waits until three files exist, then clears active.
    std::thread stopper([&] {
        while (QDir(dir.path()).entryList(QDir::Files).size() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        active = false;
    });
    RunRealtimeMonitor(protocol, s, active, ticks, 1);
    stopper.join();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_GE(files.size(), 3);
    for (const QString& f : files.mid(0, 2)) {
        const std::string log = ReadAll(dir.filePath(f).toStdString());
        EXPECT_EQ(log.rfind("TWP-VK6 Realtime monitor\r\n", 0), 0u);
        // Four tabs means one row; only the first two files are checked.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 4) << f.toStdString(); // one row
    }
}

TEST_F(TrendTest, ALinkFailureWhilePollingEndsTheMonitor)
{
    // Two probes, the identification (4 requests), two probes, the assignment (1): from the third
    // poll on the instrument is there but answers nothing.
    std::string silent;
    // Every request from 12 to 44 is dropped; the two expected rows come from the polls before
    // them.
    for (int request = 12; request <= 44; ++request)
        silent += "drop " + std::to_string(request) + ";";
    start(silent);
    assign(0x8001, 0, 0, 1);
    std::atomic<bool> active{true};
    TrendLogSink s = sink(&active);
    TickCounter64 ticks;
    RunRealtimeMonitor(protocol, s, active, ticks);
    EXPECT_TRUE(s.linkFailure());
    EXPECT_EQ(s.rows(), 2);
    EXPECT_FALSE(protocol.isOpen());
    EXPECT_NE(err.str().find("COMMUNICATION ERROR.\nCheck connections. Repeat operation."),
              std::string::npos);
}

TEST_F(TrendTest, AVanishedDeviceIsWaitedForAndTheRunGoesOnInANewLog)
{
    // The instrument behind a stable link (as /dev/serial/by-id gives) vanishes at the third poll;
    // a while later a new one appears behind the same link.
    const std::string link = dir.filePath("by-id-loader").toStdString();
    instrument.stop();
    sim::SimulatorOptions options;
    options.linkPath = link;
    // The simulator disconnects at request 12, after two rows have been polled.
    options.faults = *sim::FaultScript::parse("disconnect 12");
    std::string error;
    ASSERT_TRUE(instrument.start(options, &error)) << error;
    protocol.setDevicePath(link);
    assign(0x8001, 0, 0, 1);
    std::atomic<bool> active{true};
    TrendLogSink s = sink(&active);
    TickCounter64 ticks;
    // The monitor runs on its own thread, so the test can replace the instrument under it.
    std::thread monitor([&] { RunRealtimeMonitor(protocol, s, active, ticks, 60000, 100); });
    // Polls for up to about 10 s, then returns the final state of the check.
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int k = 0; k < 1000 && !done(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return instrument.disconnected(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a few tries meet no device
    instrument.stop();
    // The replacement starts without faults and needs its channel assigned again.
    options.faults = {};
    ASSERT_TRUE(instrument.start(options, &error)) << error;
    assign(0x8001, 0, 0, 1);
    const bool resumed = waitFor([&] {
        // The run counts as resumed once a second log exists and the sink holds at least two rows.
        return QDir(dir.path()).entryList({"log*.csv"}, QDir::Files).size() == 2 && s.rows() >= 2;
    });
    active = false;
    monitor.join();
    ASSERT_TRUE(resumed) << err.str();
    EXPECT_FALSE(s.linkFailure());
    EXPECT_NE(err.str().find("Trying it again every second"), std::string::npos);
    EXPECT_NE(err.str().find("The run goes on in a new log"), std::string::npos);
    // The log before the gap ends with its last whole row; the one after it opens as a log.
    const QStringList logs = QDir(dir.path()).entryList({"log*.csv"}, QDir::Files, QDir::Name);
    const TrendLogResult before =
        ReadTrendLog(dir.filePath(logs[0]).toStdString(), Language::English);
    const TrendLogResult after =
        ReadTrendLog(dir.filePath(logs[1]).toStdString(), Language::English);
    ASSERT_TRUE(before.contents && after.contents);
    // The log before the gap holds exactly the two rows polled before the disconnect and is not
    // cut short.
    EXPECT_EQ(before.contents->points.size(), 2u);
    EXPECT_FALSE(before.contents->cutShort);
    EXPECT_GE(after.contents->points.size(), 2u);
    EXPECT_FALSE(protocol.isOpen());
}

TEST_F(TrendTest, ALogThatCannotBeCreatedStopsTheMonitor)
{
    assign(0x8001, 0, 0, 1);
    std::atomic<bool> active{true};
    // The output folder does not exist, so no log can be created.
    TrendLogSink s(dir.filePath("missing/folder").toStdString(), Language::English, out, err,
                   &active, 0);
    TickCounter64 ticks;
    RunRealtimeMonitor(protocol, s, active, ticks); // returns without polling forever
    // -2 is the failure for a log that cannot be created; no rows are written and the port is
    // closed.
    EXPECT_EQ(s.failure(), -2);
    EXPECT_EQ(s.rows(), 0);
    EXPECT_FALSE(protocol.isOpen());
}

TEST_F(TrendTest, RecordsArePlacedNewestLast)
{
    // Graphs 1 and 2 are assigned with a 60 s cycle; word 10601 holds the record count, and the
    // channels' records start at 10001 and 10201.
    assign(0x8001, 0x8000, 0, 60);
    instrument.setWord(10601, 45);
    for (int k = 0; k < 45; ++k) {
        instrument.setWord(static_cast<uint16_t>(10001 + k), static_cast<uint16_t>(k));
        instrument.setWord(static_cast<uint16_t>(10201 + k), static_cast<uint16_t>(1000 + k));
    }
    // Opening and closing once first means the request count below starts from a closed port.
    ASSERT_EQ(protocol.OpenPort(), 0);
    protocol.ClosePort();
    TrendChannels channels;
    TrendBuffer buffer{};
    buffer[2][200] = 77; // an unassigned channel keeps what it had
    int count = 0, code = 0;
    const uint64_t before = instrument.requestsReceived();
    ASSERT_TRUE(ReadRecordData(protocol, channels, buffer, count, code));
    EXPECT_EQ(count, 45);
    // Two probes open the port session; the assignment, the count, then three blocks (20, 20, 5)
    // for each assigned channel.
    EXPECT_EQ(instrument.requestsReceived() - before, 2u + 2u + 3u + 3u);
    for (int k = 0; k < 45; ++k) {
        // Records fill the end of each channel's buffer, so with 45 records, record k lands at
        // index 156 + k and the newest at 200.
        EXPECT_EQ(buffer[0][201 - 45 + k], k);
        EXPECT_EQ(buffer[1][201 - 45 + k], 1000 + k);
    }
    EXPECT_EQ(buffer[2][200], 77);
    EXPECT_FALSE(protocol.isOpen());
}

TEST_F(TrendTest, RecordLogTimesAndCounts)
{
    assign(0x8001, 0, 0, 60);
    instrument.setWord(10601, 3);
    TrendLogSink s = sink();
    // fixedNow pins the readout time, which fixes the file name and the row times.
    s.fixedNow = QDateTime(QDate(2026, 12, 24), QTime(12, 0, 0));
    RunRecordReadout(protocol, s);
    ASSERT_EQ(s.failure(), 0) << err.str();
    EXPECT_EQ(s.rows(), 3);
    EXPECT_EQ(QFileInfo(QString::fromStdString(s.logPath())).fileName(), "log20261224120000.csv");
    const std::string log = ReadAll(s.logPath());
    EXPECT_NE(log.find("TWP-VK6 Record monitor\r\n"), std::string::npos);
    EXPECT_NE(log.find("Number,3\r\nCycle,60\r\nGraph 1,PV1   \r\n"), std::string::npos);
    const auto stamp = [](int h, int m) {
        return TrendTimeText(QDateTime(QDate(2026, 12, 24), QTime(h, m, 0)));
    };
    // With a 60 s cycle and three records, the newest is stamped at fixedNow and each older one 60
    // s earlier: 11:58, 11:59 and 12:00.
    EXPECT_NE(log.find("0,\t" + stamp(11, 58) + ",\t"), std::string::npos);
    EXPECT_NE(log.find("1,\t" + stamp(11, 59) + ",\t"), std::string::npos);
    EXPECT_NE(log.find("2,\t" + stamp(12, 0) + ",\t"), std::string::npos);

    // Counts of 0 and 1 are no record data; 2 gives two rows; a count past the registers is
    // clipped to the 200 records a channel has.
    struct Case {
        uint16_t count;
        int failure;
        int rows;
    };
    // Counts 0 and 1 fail with 0x10, and 250 is clipped to 200 rows.
    for (const Case& k : {Case{0, 0x10, 0}, Case{1, 0x10, 0}, Case{2, 0, 2}, Case{250, 0, 200}}) {
        instrument.setWord(10601, k.count);
        TrendLogSink t = sink();
        RunRecordReadout(protocol, t);
        EXPECT_EQ(t.failure(), k.failure) << k.count;
        EXPECT_EQ(t.rows(), k.rows) << k.count;
    }
}

TEST_F(TrendTest, TwoReadOutsInOneSecondKeepALogEach)
{
    assign(0x8001, 0, 0, 60);
    const QDateTime noon(QDate(2026, 12, 24), QTime(12, 0, 0));
    std::vector<std::string> logs;
    for (uint16_t count : {3, 5}) {
        instrument.setWord(10601, count);
        TrendLogSink s = sink();
        s.fixedNow = noon;
        RunRecordReadout(protocol, s);
        ASSERT_EQ(s.failure(), 0) << err.str();
        logs.push_back(s.logPath());
    }
    // The second readout in the same second gets a "-2" suffix; name order lists it first.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"log20261224120000-2.csv", "log20261224120000.csv"}));
    EXPECT_EQ(logs[0], dir.filePath("log20261224120000.csv").toStdString());
    EXPECT_NE(ReadAll(logs[0]).find("Number,3\r\n"), std::string::npos);
    EXPECT_NE(ReadAll(logs[1]).find("Number,5\r\n"), std::string::npos);
    // out receives each log's path on a line of its own, in the order the logs were written.
    EXPECT_EQ(out.str(), logs[0] + "\n" + logs[1] + "\n");
}

TEST_F(TrendTest, JapaneseHeadersAreCp932)
{
    assign(0x8001, 0, 0, 60);
    instrument.setWord(10601, 2);
    TrendLogSink s(dir.path().toStdString(), Language::Japanese, out, err);
    RunRecordReadout(protocol, s);
    const std::string log = ReadAll(s.logPath());
    // "レコードモニタ" in CP932 starts with 83 8C.
    EXPECT_EQ(log.substr(0, 10), std::string("TWP-VK6 \x83\x8C", 10));
    EXPECT_NE(log.find(std::string("\x8C\xC2\x90\x94,2", 5)), std::string::npos); // 個数,2
}

TEST_F(TrendTest, TheWorkerThreads)
{
    assign(0x8001, 0x8000, 0x8018, 1);
    instrument.setWord(10601, 5);
    {
        TrendLogSink s = sink();
        // The reader thread performs a record readout; waiting up to 30 s, it must write all five
        // records.
        TTrendThread reader(protocol, s);
        reader.start();
        ASSERT_TRUE(reader.wait(30000));
        EXPECT_EQ(s.rows(), 5);
    }
    TrendLogSink s = sink();
    TTrendRealtimeThread monitor(protocol, s);
    monitor.start();
    // Polls until one row is written or the thread ends early.
    while (s.rows() < 1 && monitor.isRunning())
        QThread::msleep(10);
    // stop ends the realtime loop; after the wait the port must be closed.
    monitor.stop();
    ASSERT_TRUE(monitor.wait(30000));
    EXPECT_GE(s.rows(), 1);
    EXPECT_FALSE(protocol.isOpen());
}

int main(int argc, char** argv)
{
    // The application object exists for the whole run, before any test starts.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
