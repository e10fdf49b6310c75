/*
 * Tests TrendLog against the file system: how it picks a fresh name when the name is taken or when
 * several logs start at once, what it leaves when a log cannot be created, and how it stops at its
 * last whole row when the disk fills. The fixture then runs the vk6 program as a child process
 * against a simulated instrument and checks its exit status, its messages and its log. SmallDisk
 * gives a folder with a set amount of room; FileSizeLimit holds this process to that room while in
 * scope, and limitChild does the same for a child. Failure texts are checked in English and
 * Japanese, and Rows recovers a log's rows so their count can be compared with the count the
 * messages report.
 */
#include "trend/TrendLog.h"
#include "sim/SimulatedInstrument.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>
#include <thread>

#include <unistd.h>

using namespace vk6;

namespace {

// The expected file names below, such as log20261213120000.csv, are this time written as
// yyyyMMddhhmmss.
const QDateTime kNoon(QDate(2026, 12, 13), QTime(12, 0, 0));

TrendChannels Channels()
{
    // The fourth entry names no channel; its 1 matches the one-second cycle that the instrument
    // tests put in the fourth assignment register.
    TrendChannels c;
    c[0] = {0x8001, "PV1   "};
    c[1] = {0x8000, "SP1   "};
    c[2] = {0x8018, "MV    "};
    c[3] = {1, ""};
    return c;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so a comparison against it fails instead of the
    // test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Logs(const QString& folder)
{
    // QDir::System lists a dangling link as well, and AllEntries lists folders, so an entry that
    // holds a name counts even when it is not a file; the list comes back sorted by name.
    return QDir(folder).entryList({"log*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// The rows of a log: its lines after the second blank line (the first follows the copyright, the
// second the channel names). A piece of a row after the last line end counts as a row too.
QList<QByteArray> Rows(const QByteArray& log)
{
    // For example, in "c\r\n\r\nA,B\r\n\r\n0,1\r\n" the two blank lines are found in turn, and the
    // rows after them are just "0,1".
    const qsizetype copyright = log.indexOf("\r\n\r\n");
    const qsizetype names = copyright < 0 ? -1 : log.indexOf("\r\n\r\n", copyright + 4);
    if (names < 0)
        return {};
    // Splitting on '\n' alone keeps a final piece that has no line end as a row of its own.
    QList<QByteArray> rows = log.mid(names + 4).split('\n');
    if (rows.back().isEmpty())
        rows.removeLast(); // after the last line end
    // Each "\r" is removed after the split, so rows compare without their CRLF ending.
    for (QByteArray& row : rows)
        if (row.endsWith('\r'))
            row.chop(1);
    return rows;
}

} // namespace

TEST(TrendLogNames, ALogNeverReplacesWhatIsThere)
{
    QTemporaryDir dir;
    const QString described = dir.filePath("log20261213120000.csv");
    // Taken: the described name by the first log, "-2" by a folder, "-3" by a link to nowhere.
    TrendLog first;
    // The last argument appears in the header as "Number,N", which tells the two logs apart.
    ASSERT_TRUE(
        first.startRecords(dir.path().toStdString(), kNoon, Language::English, Channels(), 2));
    ASSERT_TRUE(first.writeRecord(0, kNoon, {1, 2, 3}));
    first.close();
    EXPECT_EQ(first.path(), described.toStdString());
    // The -2 and -3 names are taken by things that are not logs, so the next log must skip past
    // them.
    ASSERT_TRUE(QDir(dir.path()).mkdir("log20261213120000-2.csv"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.csv"), dir.filePath("log20261213120000-3.csv")));
    const QByteArray before = ReadAll(described);

    TrendLog next;
    ASSERT_TRUE(
        next.startRecords(dir.path().toStdString(), kNoon, Language::English, Channels(), 7));
    next.close();
    // The name "-4" shows that every taken name was skipped, whatever kind of entry held it.
    EXPECT_EQ(next.path(), dir.filePath("log20261213120000-4.csv").toStdString());
    EXPECT_TRUE(ReadAll(QString::fromStdString(next.path())).contains("Number,7\r\n"));
    // The first log is unchanged byte for byte, so it was neither opened for writing nor
    // truncated.
    EXPECT_EQ(ReadAll(described), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("nowhere.csv"))); // the link was not followed
}

TEST(TrendLogNames, LogsStartedTogetherTakeAFileEach)
{
    // Eight logs of one second at once, as from eight programs: each gets a file of its own.
    QTemporaryDir dir;
    constexpr int kLogs = 8;
    std::vector<std::thread> starts;
    // Each thread writes only its own slot, and the slots are read only after every join.
    std::array<bool, kLogs> started{};
    for (int k = 0; k < kLogs; ++k)
        starts.emplace_back([&, k] {
            TrendLog log;
            started[static_cast<std::size_t>(k)] =
                log.startRecords(dir.path().toStdString(), kNoon, Language::English, Channels(),
                                 100 + k) &&
                log.writeRecord(0, kNoon, {1, 2, 3});
        });
    for (std::thread& t : starts)
        t.join();
    EXPECT_EQ(std::count(started.begin(), started.end(), true), kLogs);
    // The expected names are the plain name plus -2 through -8, one name for each log.
    QStringList expected{"log20261213120000.csv"};
    for (int n = 2; n <= kLogs; ++n)
        expected << QString("log20261213120000-%1.csv").arg(n);
    expected.sort();
    EXPECT_EQ(Logs(dir.path()), expected);
    QSet<QByteArray> numbers;
    for (const QString& name : Logs(dir.path())) {
        const QByteArray log = ReadAll(dir.filePath(name));
        // Eleven bytes take in, for example, "Number,103\r"; eight different values mean no two
        // logs shared a header.
        numbers << log.mid(log.indexOf("Number,"), 11);
        EXPECT_EQ(Rows(log).size(), 1) << name.toStdString();
    }
    EXPECT_EQ(numbers.size(), kLogs); // every log holds its own header
}

TEST(TrendLogCreate, ALogThatCannotBeCreatedLeavesNoFile)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A disk with no room, so even the header cannot be written.
    const SmallDisk full(0);
    ASSERT_TRUE(full.valid());
    struct Case {
        const char* what;
        QString folder;
        QString en; // the reason
        QString ja;
    };
    const QString noFolder = "The folder was not found";
    const QString noFolderJa = "フォルダーが見つかりません";
    std::vector<Case> cases = {
        {"a folder that is missing", dir.filePath("missing"), noFolder, noFolderJa},
        {"a folder under a plain file", dir.filePath("plain/logs"), noFolder, noFolderJa},
        {"a full disk: the header does not fit", full.path(), full.reason(), full.reason(true)},
    };
    // Under root the permission check is skipped, so the read-only case would not fail and is left
    // out.
    if (::geteuid() != 0) { // root writes into a read-only folder all the same
        ASSERT_TRUE(QDir(dir.path()).mkdir("readonly"));
        QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner);
        cases.push_back({"a read-only folder", dir.filePath("readonly"),
                         "The folder is read-only: no file can be created in it",
                         "フォルダーが読み取り専用です（ファイルを作成できません）"});
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TrendLog log;
        bool started = false;
        {
            // The limit is held only while the log starts, so the checks after it can read the
            // folders freely.
            const FileSizeLimit limit(full);
            started =
                log.startRealtime(k.folder.toStdString(), kNoon, Language::English, Channels());
        }
        EXPECT_FALSE(started);
        EXPECT_FALSE(log.isOpen());
        // Neither the target folder nor the temporary folder has a log left in it; the file
        // "plain" does not match "log*".
        EXPECT_TRUE(Logs(k.folder).isEmpty());
        EXPECT_TRUE(Logs(dir.path()).isEmpty());
        // The message names the path the log would have had, even though no file was made there.
        const QString path = k.folder + "/log20261213120000.csv";
        EXPECT_EQ(TrendLogCreateFailureText(log, Language::English),
                  "The trend log cannot be created (" + k.en.toStdString() + ").\n" +
                      path.toStdString());
        EXPECT_EQ(TrendLogCreateFailureText(log, Language::Japanese),
                  "トレンドログを作成できません（" + k.ja.toStdString() + "）。\n" +
                      path.toStdString());
    }
}

TEST(TrendLogFullDisk, TheLogEndsWithItsLastWholeRow)
{
    const SmallDisk disk(4096);
    ASSERT_TRUE(disk.valid());
    TrendLog log;
    ASSERT_TRUE(
        log.startRecords(disk.path().toStdString(), kNoon, Language::English, Channels(), 200));
    int written = 0;
    bool refused = false;
    {
        const FileSizeLimit limit(disk);
        // The loop stops at the first refused row, or at 200 rows if the disk never fills.
        while (written < 200 && log.writeRecord(written, kNoon, {-1234, 0, 999}))
            ++written;
        // After one write has failed, the log refuses any further row, so a row cannot be written
        // after a gap.
        refused = !log.writeRecord(written + 1, kNoon, {0, 0, 0}); // nothing after a failure
    }
    // With 4096 bytes of room, more than ten rows fit but not all 200, so the disk really did fill
    // partway.
    ASSERT_GT(written, 10);
    ASSERT_LT(written, 200);
    EXPECT_TRUE(refused);
    EXPECT_EQ(log.rows(), written);
    log.close();
    const QByteArray file = ReadAll(QString::fromStdString(log.path()));
    // Every row ends in ",\t\r\n", so this ending shows that no partial row was left at the end of
    // the file.
    EXPECT_TRUE(file.endsWith(",\t\r\n"));
    const QList<QByteArray> rows = Rows(file);
    ASSERT_EQ(rows.size(), written);
    // Rows are numbered from 0, so the last kept row starts with written - 1.
    EXPECT_TRUE(rows.back().startsWith(QByteArray::number(written - 1) + ",\t"));
    const std::string count = std::to_string(written);
    EXPECT_EQ(TrendLogWriteFailureText(log, 200, Language::English),
              "The trend log could not be written (" + disk.reason().toStdString() +
                  "): it holds " + count + " of 200 rows.\n" + log.path());
    EXPECT_EQ(TrendLogWriteFailureText(log, 200, Language::Japanese),
              "トレンドログを書き込めませんでした（" + disk.reason(true).toStdString() +
                  "）。ログには 200 行中 " + count + " 行が記録されています。\n" + log.path());
}

// ---- vk6 trend and vk6 records on the simulated instrument --------------------------------

class TrendLogCliTest : public ::testing::Test {
protected:
    sim::SimulatedInstrument instrument;

    void SetUp() override
    {
        // The three channel slots are all set to PV1; the fourth register is set in each test.
        for (int k = 0; k < 3; ++k)
            instrument.setWord(static_cast<uint16_t>(sim::kTrendAssignmentRegister + k),
                               uint16_t{0x8001});
        std::string error;
        // The instrument must be running before vk6 opens its device path.
        ASSERT_TRUE(instrument.start({}, &error)) << error;
    }

    struct Run {
        int status = -1;
        QByteArray out;
        QString err;
    };
    // vk6 with its logs in `folder`, held to the room of `disk` when it needs to be.
    Run Vk6(const QStringList& args, const QString& folder, const SmallDisk* disk = nullptr)
    {
        QProcess vk6;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The logs go to the given folder through this environment variable, not to the default
        // location.
        env.insert("TWPVK6_LOG_DIR", folder);
        vk6.setProcessEnvironment(env);
        if (disk)
            disk->limitChild(vk6);
        vk6.start(VK6_PATH,
                  args + QStringList{"--device", QString::fromStdString(instrument.devicePath())});
        Run run;
        // A run that has not finished within a minute is returned with status -1 and no output.
        if (!vk6.waitForFinished(60000))
            return run;
        // A crash also gives -1, so it cannot be taken for a normal exit code.
        run.status = vk6.exitStatus() == QProcess::NormalExit ? vk6.exitCode() : -1;
        run.out = vk6.readAllStandardOutput();
        run.err = QString::fromUtf8(vk6.readAllStandardError());
        return run;
    }
};

TEST_F(TrendLogCliTest, RecordsOnAFullDiskSayHowManyRowsTheLogHolds)
{
    // A one-second cycle for the records read-out.
    instrument.setWord(sim::kTrendAssignmentRegister + 3, 1);
    struct Case {
        const char* lang;
        const char* message; // reason, rows, path
    };
    // The captures are the reason, the count of rows and the log's path, in that order.
    const Case cases[] = {
        {"en", "^The trend log could not be written \\((.+)\\): it holds (\\d+) of 200 rows\\.\\n"
               "(.+)\\n$"},
        {"ja", "^トレンドログを書き込めませんでした（(.+)）。ログには 200 行中 (\\d+) "
               "行が記録されています。\\n(.+)\\n$"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lang);
        const SmallDisk disk(4096);
        ASSERT_TRUE(disk.valid());
        const Run run = Vk6({"--lang", k.lang, "records"}, disk.path(), &disk);
        EXPECT_EQ(run.status, 1);
        // On failure vk6 prints nothing on standard output; the log's path appears only in the
        // error text.
        EXPECT_EQ(run.out, ""); // no log to name
        const QRegularExpressionMatch said = QRegularExpression(k.message).match(run.err);
        ASSERT_TRUE(said.hasMatch()) << run.err.toStdString();
        EXPECT_EQ(said.captured(1), disk.reason(std::string_view(k.lang) == "ja"));
        const int rows = said.captured(2).toInt();
        EXPECT_GT(rows, 0);
        // Only one log was made, and it is the one the message names.
        EXPECT_EQ(Logs(disk.path()), QStringList{QFileInfo(said.captured(3)).fileName()});
        EXPECT_EQ(Rows(ReadAll(said.captured(3))).size(), rows);
    }

    // A log that cannot be created: the answer is no, and nothing is left.
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The log folder sits under a plain file, so it cannot be created.
    const Run run = Vk6({"--lang", "en", "records"}, dir.filePath("plain/logs"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("The trend log cannot be created (The folder was not found).\n"))
        << run.err.toStdString();
    // Nothing was created next to "plain", whether a log or a folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"plain"});
}

TEST_F(TrendLogCliTest, TrendOnAFullDiskPrintsOnlyTheRowsTheLogHolds)
{
    // A cycle of 0 s: the rows come as fast as the instrument answers.
    instrument.setWord(sim::kTrendAssignmentRegister + 3, 0);
    const SmallDisk disk(4096);
    ASSERT_TRUE(disk.valid());
    // Far more samples are asked for than 4096 bytes can hold, so the disk fills before the run
    // ends.
    const Run run = Vk6({"--lang", "en", "trend", "--samples", "100000"}, disk.path(), &disk);
    EXPECT_EQ(run.status, 1);
    // The log's name when it starts, then why it ended.
    const QRegularExpressionMatch said =
        QRegularExpression("^(.+)\\nThe trend log could not be written \\((.+)\\): it holds "
                           "(\\d+) rows\\.\\n\\1\\n$")
            .match(run.err);
    ASSERT_TRUE(said.hasMatch()) << run.err.toStdString();
    EXPECT_EQ(said.captured(2), disk.reason());
    const QList<QByteArray> rows = Rows(ReadAll(said.captured(1)));
    EXPECT_GT(rows.size(), 10);
    EXPECT_EQ(said.captured(3).toInt(), rows.size());
    // Every row printed is a row of the log, and none is printed that the log does not hold (the
    // log has them in Latin-1, "?" for a character it lacks).
    QList<QByteArray> printed = run.out.split('\n');
    // This drops the empty piece that follows the last '\n'.
    printed.removeLast();
    for (QByteArray& row : printed)
        row = QString::fromUtf8(row).toLatin1();
    EXPECT_EQ(printed, rows);
}

int main(int argc, char** argv)
{
    // The application object is built before any test, so QProcess and the other Qt classes have
    // one to work with.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
