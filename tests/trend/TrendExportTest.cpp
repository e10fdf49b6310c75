/*
 * Tests ExportTrendLogRange by writing a small log with TrendLog, reading it with ReadTrendLog,
 * exporting a time range of its points to a new file and reading that back. The checks cover both
 * languages and both log kinds, which point a range starts with, a byte-for-byte copy when the
 * range takes everything, an empty range and a folder that does not exist.
 */
#include "trend/TrendExport.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// Returns a whole file as bytes; it is used to compare an export with the log TrendLog wrote.
std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// The names are six characters wide, the Japanese one in full-width letters. The fourth entry's
// code, 2, matches the two-second spacing of MadeLog's rows and the cycleSeconds the tests expect
// to read back.
TrendChannels Channels(Language lang)
{
    TrendChannels c;
    c[0] = {1, "PV1   "};
    c[1] = {2, lang == Language::Japanese ? "ＭＶ１  " : "MV1   "};
    c[2] = {0, " ---- "};
    c[3] = {2, ""};
    return c;
}

// A log of 12 rows two seconds apart made with TrendLog, read back.
TrendLogContents MadeLog(const std::string& folder, Language lang, bool realtime)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-3);
    TrendLog log;
    // A record log is told its row count, 12, up front and its rows are written by index; a
    // realtime log just takes timed samples.
    const bool started = realtime ? log.startRealtime(folder, start, lang, Channels(lang))
                                  : log.startRecords(folder, start, lang, Channels(lang), 12);
    EXPECT_TRUE(started);
    for (int k = 0; k < 12; ++k) {
        // The first channel runs from -30 up to 47 and the second from 1000 down to 989, so
        // negative values are exported and every row differs from the next.
        const std::array<int16_t, 3> v{int16_t(k * 7 - 30), int16_t(1000 - k), 0};
        EXPECT_TRUE(realtime ? log.writeSample(start.addSecs(2 * k), v)
                             : log.writeRecord(k, start.addSecs(2 * k), v));
    }
    log.close();
    const TrendLogResult read = ReadTrendLog(log.path(), lang);
    // On a failed read the error is reported and an empty log returned, so the callers' size
    // assertions fail instead of indexing past the end.
    EXPECT_TRUE(read.contents) << read.error;
    return read.contents.value_or(TrendLogContents{});
}

} // namespace

TEST(TrendExport, ARangeReadsBackAsTheSamePoints)
{
    for (Language lang : {Language::English, Language::Japanese})
        for (bool realtime : {true, false}) {
            SCOPED_TRACE(testing::Message() << (lang == Language::English ? "en " : "ja ")
                                            << (realtime ? "realtime" : "records"));
            QTemporaryDir dir;
            const TrendLogContents log = MadeLog(dir.path().toStdString(), lang, realtime);
            ASSERT_EQ(log.points.size(), 12u);
            const std::string path = dir.filePath("part.csv").toStdString();
            // Rows 3..8, the range given from its end (both ends included).
            ASSERT_TRUE(ExportTrendLogRange(path, log, log.points[8].msecsSinceEpoch,
                                            log.points[3].msecsSinceEpoch)
                            .ok());
            // The export must keep the log's kind, language, cycle and names, and must read back
            // as a whole log, not cut short.
            const TrendLogResult back = ReadTrendLog(path, lang);
            ASSERT_TRUE(back.contents) << back.error;
            EXPECT_FALSE(back.contents->cutShort);
            EXPECT_EQ(back.contents->realtime, realtime);
            EXPECT_EQ(back.contents->language, lang);
            EXPECT_EQ(back.contents->cycleSeconds, 2);
            EXPECT_EQ(back.contents->names, log.names);
            ASSERT_EQ(back.contents->points.size(), 6u);
            for (std::size_t k = 0; k < 6; ++k) {
                EXPECT_EQ(back.contents->points[k].msecsSinceEpoch,
                          log.points[k + 3].msecsSinceEpoch);
                EXPECT_EQ(back.contents->points[k].values, log.points[k + 3].values);
            }
        }
}

TEST(TrendExport, ARangeStartsWithThePointThatGivesItsStartItsValue)
{
    QTemporaryDir dir;
    const TrendLogContents log = MadeLog(dir.path().toStdString(), Language::English, true);
    ASSERT_EQ(log.points.size(), 12u);
    // The millisecond time of point k plus an offset; the points are 2000 ms apart.
    const auto at = [&](std::size_t k, qint64 plus = 0) {
        return log.points[k].msecsSinceEpoch + plus;
    };
    // Each case gives the index of the first exported point and how many follow. For example, 500
    // ms after point 3 up to point 8 starts with point 3, whose value is held at the range's
    // start, giving points 3 to 8.
    const struct {
        qint64 from, to;
        std::size_t first, count;
    } cases[] = {
        {at(3, 500), at(8), 3, 6},           // between samples: the one before, held there, first
        {at(8), at(3, 1500), 3, 6},          // the same from its end
        {at(3), at(8, 1999), 3, 6},          // at a sample: that one
        {at(11, 5000), at(11, 9000), 11, 1}, // after the last point: its value held
        {at(0, 1), at(0, 2), 0, 1},
        {0, 1000, 0, 0}, // wholly before the first point: nothing
    };
    // Every case overwrites the same file, so each read sees only that case's export.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from - at(0) << " .. " << c.to - at(0));
        const std::string path = dir.filePath("part.csv").toStdString();
        ASSERT_TRUE(ExportTrendLogRange(path, log, c.from, c.to).ok());
        const TrendLogResult back = ReadTrendLog(path, Language::English);
        ASSERT_TRUE(back.contents) << back.error;
        ASSERT_EQ(back.contents->points.size(), c.count);
        for (std::size_t k = 0; k < c.count; ++k)
            EXPECT_EQ(back.contents->points[k].msecsSinceEpoch, at(c.first + k));
    }
}

TEST(TrendExport, TheWholeRealtimeLogIsWrittenAsTrendLogWroteIt)
{
    for (Language lang : {Language::English, Language::Japanese}) {
        QTemporaryDir dir;
        const TrendLogContents log = MadeLog(dir.path().toStdString(), lang, true);
        // MadeLog leaves exactly one log*.csv in the folder, the file to compare against.
        const QStringList logs = QDir(dir.path()).entryList({"log*.csv"}, QDir::Files);
        ASSERT_EQ(logs.size(), 1);
        const std::string path = dir.filePath("all.csv").toStdString();
        // A range from 0 to the largest time takes every point, and the export must then reproduce
        // the realtime log byte for byte, header included.
        ASSERT_TRUE(ExportTrendLogRange(path, log, 0, std::numeric_limits<qint64>::max()).ok());
        EXPECT_EQ(ReadBytes(path), ReadBytes(dir.filePath(logs[0]).toStdString()));
    }
}

TEST(TrendExport, AnEmptyRangeAndAnUnwritableFolder)
{
    QTemporaryDir dir;
    const TrendLogContents log = MadeLog(dir.path().toStdString(), Language::English, true);
    const std::string path = dir.filePath("none.csv").toStdString();
    // 0 to 1000 ms after the epoch lies before every point. The export still succeeds and writes a
    // log with no rows.
    ASSERT_TRUE(ExportTrendLogRange(path, log, 0, 1000).ok());
    const TrendLogResult back = ReadTrendLog(path, Language::English);
    ASSERT_TRUE(back.contents) << back.error;
    EXPECT_TRUE(back.contents->points.empty());

    // A missing folder is reported through the returned FileStatus as FolderNotFound.
    const FileStatus failed =
        ExportTrendLogRange(dir.filePath("no/such/part.csv").toStdString(), log, 0, 1);
    EXPECT_EQ(failed.problem, FileProblem::FolderNotFound);
}
