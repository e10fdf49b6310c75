#include "trend/TrendLogReader.h"
#include "model/TextEncoding.h"
#include "trend/TrendLog.h"
#include "trend/TrendMonitor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

using namespace vk6;

namespace {

constexpr const char* kNotALogEn = "This file is not a trend log of TWP-VK6.";
constexpr const char* kNotALogJa = "TWP-VK6のトレンドログではありません。";
constexpr const char* kUnreadableEn = "The trend log cannot be read.";
constexpr const char* kUnreadableJa = "トレンドログを読み込めません。";

std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string Replaced(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

using Values = std::array<int16_t, kTrendChannels>;

// What a log was written with.
struct Written {
    std::string path;
    Language language;
    bool realtime;
    std::vector<QDateTime> times;
    std::vector<Values> values;
    // False when the log's code page lacks a character of the system's date and time text (an
    // English log under a Korean locale loses its AM/PM): the times cannot be read back then.
    bool timesKept = true;
};

const int kCycle = 5;

TrendChannels Channels()
{
    TrendChannels channels;
    const uint16_t codes[] = {0x9015 + 7, 0, 0x8000};
    for (std::size_t c = 0; c < 3; ++c)
        channels[c] = {codes[c], TrendChannelName(codes[c])};
    channels[3].code = kCycle;
    return channels;
}

const std::vector<Values> kValues = {
    {0, -1, 32767}, {-32768, 5, 123}, {999, -999, 1}, {10, 20, 30}};

// A realtime log as the monitor writes it, rows across midnight, the times with milliseconds.
Written WriteRealtime(const QString& folder, Language lang)
{
    Written w{{}, lang, true, {}, kValues};
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 52, 250));
    TrendLog log;
    EXPECT_TRUE(log.startRealtime(folder.toStdString(), start, lang, Channels()));
    for (std::size_t k = 0; k < kValues.size(); ++k) {
        w.times.push_back(start.addSecs(static_cast<qint64>(k) * kCycle));
        EXPECT_TRUE(log.writeSample(w.times.back(), kValues[k]));
    }
    w.path = log.path();
    w.timesKept = EncodeInCodePage(TrendTimeText(start), lang).complete;
    return w;
}

// A record log as the record read-out writes it.
Written WriteRecords(const QString& folder, Language lang)
{
    Written w{{}, lang, false, {}, kValues};
    const int count = static_cast<int>(kValues.size());
    TrendBuffer buffer{};
    for (int k = 0; k < count; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            buffer[c][static_cast<std::size_t>(kTrendBufferSize - count + k)] =
                kValues[static_cast<std::size_t>(k)][c];
    std::ostringstream out, err;
    TrendLogSink sink(folder.toStdString(), lang, out, err);
    sink.fixedNow = QDateTime(QDate(2026, 12, 24), QTime(12, 0, 0));
    sink.recordsRead(Channels(), buffer, count);
    for (int k = 0; k < count; ++k)
        w.times.push_back(sink.fixedNow.addSecs(-(count - 1 - k) * kCycle));
    w.path = sink.logPath();
    w.timesKept = EncodeInCodePage(TrendTimeText(sink.fixedNow), lang).complete;
    return w;
}

void ExpectPoints(const std::vector<TrendLogPoint>& points, const Written& w, std::size_t rows)
{
    ASSERT_EQ(points.size(), rows);
    for (std::size_t k = 0; k < rows; ++k) {
        SCOPED_TRACE(k);
        if (w.timesKept) {
            EXPECT_EQ(points[k].msecsSinceEpoch, w.times[k].toSecsSinceEpoch() * 1000);
        }
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(points[k].values[c], w.values[k][c] / 10.0);
    }
}

void ExpectAsWritten(const TrendLogResult& result, const Written& w)
{
    ASSERT_TRUE(result.contents) << result.error;
    const TrendLogContents& c = *result.contents;
    EXPECT_EQ(c.realtime, w.realtime);
    EXPECT_EQ(c.language, w.language);
    EXPECT_EQ(c.cycleSeconds, kCycle);
    EXPECT_EQ(c.names, (std::array<std::string, 3>{"UOV7  ", " ---- ", "SP1   "}));
    EXPECT_FALSE(c.cutShort);
    ExpectPoints(c.points, w, w.times.size());
}

// The first row of a log: after the blank line that ends the header.
std::size_t RowsStart(const std::string& log)
{
    return log.find("\r\n\r\n", log.find("\r\n\r\n") + 4) + 4;
}

// A header as the logs have it (English), for logs made up by hand.
std::string Header(bool realtime, int cycle, int number = 0)
{
    std::string s = realtime ? "TWP-VK6 Realtime monitor\r\n" : "TWP-VK6 Record monitor\r\n";
    s += "Copyright (C) Norvo. All rights reserved.\r\n\r\n";
    if (!realtime)
        s += "Number," + std::to_string(number) + "\r\n";
    return s + "Cycle," + std::to_string(cycle) +
           "\r\nGraph 1,PV1   \r\nGraph 2,PV2   \r\nGraph 3,PV3   \r\n\r\n";
}

qint64 Msecs(int h, int m, int s)
{
    return QDateTime(QDate(2017, 5, 13), QTime(h, m, s)).toMSecsSinceEpoch();
}

class TrendLogReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }
};

} // namespace

TEST_F(TrendLogReaderTest, ALogReadsBackAsWritten)
{
    for (Language lang : {Language::English, Language::Japanese}) {
        for (bool realtime : {true, false}) {
            SCOPED_TRACE(testing::Message() << (lang == Language::Japanese ? "ja " : "en ")
                                            << (realtime ? "realtime" : "records"));
            const Written w =
                realtime ? WriteRealtime(dir.path(), lang) : WriteRecords(dir.path(), lang);
            ExpectAsWritten(ReadTrendLog(w.path, Language::English), w);

            // The same log after an editor has saved it in UTF-8, with or without a byte order
            // mark, with LF line ends; under another name, so that its times come from the rows
            // and not from the log's name.
            const std::string bytes = ReadBytes(w.path);
            const std::string utf8 = lang == Language::Japanese
                                         ? DecodeCp932(bytes).text
                                         : QString::fromLatin1(bytes).toStdString();
            for (const std::string& resaved :
                 {utf8, "\xEF\xBB\xBF" + utf8, Replaced(utf8, "\r\n", "\n")}) {
                WriteBytes(file("resaved.csv"), resaved);
                ExpectAsWritten(ReadTrendLog(file("resaved.csv"), Language::English), w);
            }
        }
    }
}

TEST_F(TrendLogReaderTest, AnEnglishLogInLatin1OrUtf8)
{
    // "µA" as written (Latin-1) and after an editor saved the log in UTF-8: the names come out in
    // UTF-8 either way.
    const std::string latin1 = Replaced(Header(true, 1), "PV1   ", std::string("\xB5") + "A    ");
    const std::string utf8 = Replaced(Header(true, 1), "PV1   ", "µA    ");
    for (const std::string& log : {latin1, utf8, "\xEF\xBB\xBF" + utf8}) {
        WriteBytes(file("names.csv"), log);
        const TrendLogResult r = ReadTrendLog(file("names.csv"), Language::English);
        ASSERT_TRUE(r.contents) << r.error;
        EXPECT_EQ(r.contents->names[0], "µA    ");
    }
}

TEST_F(TrendLogReaderTest, ALogCutAnywhereLoadsItsWholeRows)
{
    // A realtime log and a Japanese record log (its title and labels in CP932), cut after every
    // byte: inside the title the file is no log, inside the header unreadable, after it the
    // whole rows load; the rows are cut short unless the cut falls at the end of a row, and a
    // record log with fewer rows than its "Number" is cut short as well.
    QDir().mkpath(dir.filePath("rt"));
    QDir().mkpath(dir.filePath("rec"));
    for (const Written& w : {WriteRealtime(dir.filePath("rt"), Language::English),
                             WriteRecords(dir.filePath("rec"), Language::Japanese)}) {
        const std::string log = ReadBytes(w.path);
        const std::size_t title = log.find("\r\n");
        const std::size_t rowsStart = RowsStart(log);
        for (std::size_t size = 0; size <= log.size(); ++size) {
            SCOPED_TRACE(testing::Message()
                         << (w.realtime ? "realtime" : "records") << ", " << size << " bytes");
            const std::string cut = log.substr(0, size);
            WriteBytes(file("cut.csv"), cut);
            const TrendLogResult r = ReadTrendLog(file("cut.csv"), Language::English);
            if (size < rowsStart) {
                EXPECT_FALSE(r.contents);
                EXPECT_EQ(r.error, size < title ? kNotALogEn : kUnreadableEn);
                continue;
            }
            ASSERT_TRUE(r.contents) << r.error;
            const auto rows = static_cast<std::size_t>(
                std::count(cut.begin() + static_cast<std::ptrdiff_t>(rowsStart), cut.end(), '\n'));
            ExpectPoints(r.contents->points, w, rows);
            EXPECT_EQ(r.contents->cutShort,
                      cut.back() != '\n' || (!w.realtime && rows < w.times.size()));
        }
    }
}

TEST_F(TrendLogReaderTest, ADamagedRowEndsTheLog)
{
    // After one good row: what follows, then another good row that is only read when nothing
    // before it was damaged.
    const std::string good = "2017-05-13 13:45:07,\t1.0,\t2.0,\t3.0,\t\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t points;
        bool cutShort;
    };
    const Case cases[] = {
        {"two values", "2017-05-13 13:45:08,\t1.0,\t2.0,\t\r\n", 1, true},
        {"four values", "2017-05-13 13:45:08,\t1.0,\t2.0,\t3.0,\t4.0,\t\r\n", 1, true},
        {"not a number", "2017-05-13 13:45:08,\t1.0,\tx,\t3.0,\t\r\n", 1, true},
        {"an exponent", "2017-05-13 13:45:08,\t1.0,\t1e3,\t3.0,\t\r\n", 1, true},
        {"not a number (nan)", "2017-05-13 13:45:08,\t1.0,\tnan,\t3.0,\t\r\n", 1, true},
        {"infinite", "2017-05-13 13:45:08,\tinf,\t2.0,\t3.0,\t\r\n", 1, true},
        {"infinite below", "2017-05-13 13:45:08,\t1.0,\t2.0,\t-infinity,\t\r\n", 1, true},
        {"zero bytes", std::string(40, '\0') + "\r\n", 1, true},
        {"a blank line", "\r\n", 2, false},
        {"commas without tabs", "2017-05-13 13:45:08,1.5,2.5,3.5,\r\n", 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteBytes(file("damaged.csv"), Header(true, 1) + good + k.text + good);
        const TrendLogResult r = ReadTrendLog(file("damaged.csv"), Language::English);
        ASSERT_TRUE(r.contents) << r.error;
        EXPECT_EQ(r.contents->points.size(), k.points);
        EXPECT_EQ(r.contents->cutShort, k.cutShort);
        EXPECT_EQ(r.contents->points[0].values, (std::array<double, 3>{1.0, 2.0, 3.0}));
    }
}

TEST_F(TrendLogReaderTest, RowTimesWrittenUnderOtherLocales)
{
    struct Case {
        const char* text;
        Language language;
    };
    const Case cases[] = {
        {"2017-05-13 13:45:07", Language::English},
        {"2017/05/13 13:45:07", Language::English},
        {"13/05/2017 13:45:07", Language::English},
        {"13.05.2017 13:45:07", Language::English},
        {"13.05.17 13:45:07 MESZ", Language::English},
        {"5/13/17 1:45:07 PM", Language::English},
        {"5/13/17 1:45:07 PM JST", Language::English},
        {"05/13/17 01:45:07 PM GMT+9", Language::English},
        {"5/13/17 1:45:07?PM UTC", Language::English},   // a narrow space Latin-1 lacks
        {"2017/05/13 13?45?07? JST", Language::English}, // under a Japanese locale
        {"2017/05/13 13時45分07秒 JST", Language::Japanese},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::string log = Header(true, 1) + k.text + ",\t1.0,\t2.0,\t3.0,\t\r\n";
        if (k.language == Language::Japanese)
            log =
                EncodeCp932(Replaced(log, "TWP-VK6 Realtime monitor", "TWP-VK6 リアルタイムモニタ"))
                    .text;
        WriteBytes(file("other.csv"), log);
        const TrendLogResult r = ReadTrendLog(file("other.csv"), Language::English);
        ASSERT_TRUE(r.contents) << r.error;
        ASSERT_EQ(r.contents->points.size(), 1u);
        EXPECT_EQ(r.contents->points[0].msecsSinceEpoch, Msecs(13, 45, 7));
    }
}

TEST_F(TrendLogReaderTest, RowsWithoutAReadableTimeFollowTheCycle)
{
    const std::string row = ",\t1.0,\t2.0,\t3.0,\t\r\n";
    // Realtime: one cycle after the row before; the rows before the first time, back from it.
    WriteBytes(file("a.csv"), Header(true, 10) + "junk" + row + "2017-05-13 13:45:07" + row + "?" +
                                  row + "2017-05-13 13:46:00" + row + row);
    TrendLogResult r = ReadTrendLog(file("a.csv"), Language::English);
    ASSERT_TRUE(r.contents) << r.error;
    std::vector<qint64> times;
    for (const TrendLogPoint& p : r.contents->points)
        times.push_back(p.msecsSinceEpoch);
    EXPECT_EQ(times, (std::vector<qint64>{Msecs(13, 44, 57), Msecs(13, 45, 7), Msecs(13, 45, 17),
                                          Msecs(13, 46, 0), Msecs(13, 46, 10)}));

    // Records: as many cycles as the indexes are apart.
    WriteBytes(file("b.csv"), Header(false, 60, 3) + "0,\t" + row + "1,\t2017-05-13 13:45:07" +
                                  row + "4,\t" + row);
    r = ReadTrendLog(file("b.csv"), Language::English);
    ASSERT_TRUE(r.contents) << r.error;
    times.clear();
    for (const TrendLogPoint& p : r.contents->points)
        times.push_back(p.msecsSinceEpoch);
    EXPECT_EQ(times, (std::vector<qint64>{Msecs(13, 44, 7), Msecs(13, 45, 7), Msecs(13, 48, 7)}));

    // No time at all: the log's name gives the start of a realtime log and the end of a record
    // log, also the name of a later log of the same second.
    struct Case {
        const char* name;
        bool realtime;
        std::vector<qint64> times;
    };
    for (const Case& k :
         {Case{"log20170513134507.csv", true, {Msecs(13, 45, 7), Msecs(13, 45, 17)}},
          Case{"log20170513134507.csv", false, {Msecs(13, 44, 57), Msecs(13, 45, 7)}},
          Case{"log20170513134507-12.csv", true, {Msecs(13, 45, 7), Msecs(13, 45, 17)}}}) {
        const std::string rows = k.realtime ? row + row : "0,\t" + row + "1,\t" + row;
        WriteBytes(file(k.name), Header(k.realtime, 10, 2) + rows);
        r = ReadTrendLog(file(k.name), Language::English);
        ASSERT_TRUE(r.contents) << r.error;
        times.clear();
        for (const TrendLogPoint& p : r.contents->points)
            times.push_back(p.msecsSinceEpoch);
        EXPECT_EQ(times, k.times) << k.name << " " << k.realtime;
    }
}

TEST_F(TrendLogReaderTest, TextsTooLongForATimeAreNotSearched)
{
    // More rows than the search for a form goes on for, each with a field of thousands of words
    // where the time goes (every one of which the search would leave out in turn, with every
    // form): they are placed by the cycle back from the first row with a time. A time with a
    // hundred characters of zone after it is no time either.
    std::string many;
    for (int k = 0; k < 2000; ++k)
        many += "x ";
    const std::string row = ",\t1.0,\t2.0,\t3.0,\t\r\n";
    std::string log = Header(true, 10);
    for (int k = 0; k < 40; ++k)
        log += many + row;
    log += "2017-05-13 13:45:07" + row + "2017-05-13 13:46:00 " + std::string(100, 'Z') + row;
    WriteBytes(file("long.csv"), log);
    const TrendLogResult r = ReadTrendLog(file("long.csv"), Language::English);
    ASSERT_TRUE(r.contents) << r.error;
    ASSERT_EQ(r.contents->points.size(), 42u);
    EXPECT_FALSE(r.contents->cutShort);
    for (std::size_t k = 0; k < 42; ++k) {
        const qint64 cycles = static_cast<qint64>(k) - 40;
        EXPECT_EQ(r.contents->points[k].msecsSinceEpoch, Msecs(13, 45, 7) + cycles * 10000) << k;
    }
}

TEST_F(TrendLogReaderTest, RecordsFarApartAreHeldAtTheEndOfTime)
{
    // A damaged record log without a readable time whose indexes jump from 0 to the largest and
    // back, on the longest cycle: placed back from the last row, every jump takes more than four
    // thousand years, and 70 of them go past the earliest time a time stamp holds. The rows stay
    // in order, the earliest held there.
    const std::string row = "x,\t1.0,\t2.0,\t3.0,\t\r\n";
    std::string log = Header(false, 0xFFFF, 140);
    for (int k = 0; k < 70; ++k)
        log += "0,\t" + row + "2147483647,\t" + row;
    WriteBytes(file("far.csv"), log);
    const TrendLogResult r = ReadTrendLog(file("far.csv"), Language::English);
    ASSERT_TRUE(r.contents) << r.error;
    const std::vector<TrendLogPoint>& points = r.contents->points;
    ASSERT_EQ(points.size(), 140u);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.msecsSinceEpoch < b.msecsSinceEpoch;
    }));
    EXPECT_EQ(points.front().msecsSinceEpoch, std::numeric_limits<qint64>::min());
    EXPECT_GT(points.back().msecsSinceEpoch, 0);
}

TEST_F(TrendLogReaderTest, FilesThatAreRefused)
{
    const std::string header = Header(true, 1);
    std::string junk;
    for (int k = 0; k < 4096; ++k)
        junk += static_cast<char>((k * 7919) & 0xFF);
    struct Case {
        const char* what;
        std::string bytes;
        bool unreadable; // else "not a trend log"
    };
    const Case cases[] = {
        {"empty", "", false},
        {"foreign CSV", "Date,Value\r\n2017-05-12,1.0\r\n", false},
        {"binary junk", junk, false},
        {"the title after zero bytes", std::string(3, '\0') + header, false},
        {"the title alone", "TWP-VK6 Realtime monitor\r\n", true},
        {"cut before the names", header.substr(0, header.find("Graph 1")), true},
        {"cut before the rows", header.substr(0, header.size() - 2), true},
        {"no cycle", Replaced(header, "Cycle,1\r\n", ""), true},
        {"a cycle that is no number", Replaced(header, "Cycle,1", "Cycle,x"), true},
        {"a record log without its number", Replaced(Header(false, 1, 2), "Number,2\r\n", ""),
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = file("refused.csv");
        WriteBytes(path, k.bytes);
        for (Language lang : {Language::English, Language::Japanese}) {
            const TrendLogResult r = ReadTrendLog(path, lang);
            EXPECT_FALSE(r.contents);
            const bool ja = lang == Language::Japanese;
            EXPECT_EQ(r.error, k.unreadable ? (ja ? kUnreadableJa : kUnreadableEn)
                                            : (ja ? kNotALogJa : kNotALogEn));
        }
    }

    // A file that is not there and a folder: the file error says why.
    const std::string missing = file("missing.csv");
    EXPECT_EQ(ReadTrendLog(missing, Language::English).error,
              "FILE ERROR.\nThe file was not found\n" + missing);
    EXPECT_EQ(ReadTrendLog(missing, Language::Japanese).error,
              "ファイルエラーが発生しました。\nファイルが見つかりません\n" + missing);
    EXPECT_EQ(ReadTrendLog(dir.path().toStdString(), Language::English).error,
              "FILE ERROR.\nNot a file: a folder or a device is in its place\n" +
                  dir.path().toStdString());

    // A log larger than the reader takes (a sparse file, nothing is read).
    QFile big(dir.filePath("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(header.data(), static_cast<qint64>(header.size()));
    ASSERT_TRUE(big.resize(kMaxTrendLogBytes + 1));
    big.close();
    const TrendLogResult r = ReadTrendLog(dir.filePath("big.csv").toStdString(), Language::English);
    EXPECT_FALSE(r.contents);
    EXPECT_EQ(r.error, kUnreadableEn);
}
