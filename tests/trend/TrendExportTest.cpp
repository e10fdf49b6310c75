#include "trend/TrendExport.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk6;

namespace {

std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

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
    const bool started = realtime ? log.startRealtime(folder, start, lang, Channels(lang))
                                  : log.startRecords(folder, start, lang, Channels(lang), 12);
    EXPECT_TRUE(started);
    for (int k = 0; k < 12; ++k) {
        const std::array<int16_t, 3> v{int16_t(k * 7 - 30), int16_t(1000 - k), 0};
        EXPECT_TRUE(realtime ? log.writeSample(start.addSecs(2 * k), v)
                             : log.writeRecord(k, start.addSecs(2 * k), v));
    }
    log.close();
    const TrendLogResult read = ReadTrendLog(log.path(), lang);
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

TEST(TrendExport, TheWholeRealtimeLogIsWrittenAsTrendLogWroteIt)
{
    for (Language lang : {Language::English, Language::Japanese}) {
        QTemporaryDir dir;
        const TrendLogContents log = MadeLog(dir.path().toStdString(), lang, true);
        const QStringList logs = QDir(dir.path()).entryList({"log*.csv"}, QDir::Files);
        ASSERT_EQ(logs.size(), 1);
        const std::string path = dir.filePath("all.csv").toStdString();
        ASSERT_TRUE(ExportTrendLogRange(path, log, 0, std::numeric_limits<qint64>::max()).ok());
        EXPECT_EQ(ReadBytes(path), ReadBytes(dir.filePath(logs[0]).toStdString()));
    }
}

TEST(TrendExport, AnEmptyRangeAndAnUnwritableFolder)
{
    QTemporaryDir dir;
    const TrendLogContents log = MadeLog(dir.path().toStdString(), Language::English, true);
    const std::string path = dir.filePath("none.csv").toStdString();
    ASSERT_TRUE(ExportTrendLogRange(path, log, 0, 1000).ok());
    const TrendLogResult back = ReadTrendLog(path, Language::English);
    ASSERT_TRUE(back.contents) << back.error;
    EXPECT_TRUE(back.contents->points.empty());

    const FileStatus failed =
        ExportTrendLogRange(dir.filePath("no/such/part.csv").toStdString(), log, 0, 1);
    EXPECT_EQ(failed.problem, FileProblem::FolderNotFound);
}
