/*
 * Tests how timestamped text notes are saved to and loaded from a CSV file beside a trend log. The
 * shared kNotes set mixes non-ASCII text, embedded quotes, commas, LF and CRLF breaks, an empty
 * note, a repeated time and a time earlier than the rest. A SaveNotes then LoadNotes round trip
 * therefore checks CSV quoting and that file order is kept, in both languages. Other tests write
 * raw bytes with WriteBytes to check that damaged records are skipped with a per-line message, and
 * that missing, foreign, oversized and folder paths give the stated results.
 */
#include "trend/TrendNotes.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// The 123 ms fraction makes the saved time text carry milliseconds, which the round-trip pattern
// checks as ".123".
constexpr qint64 kT = 1'800'000'000'123; // an afternoon in 2027, to the millisecond

std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // Reads the whole file as raw bytes, so headers, BOMs and line endings can be compared
    // exactly.
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    // Inside this void helper, ASSERT_TRUE returns only from the helper, not from the calling
    // test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Two notes share kT + 61'000 and the last is an hour before kT, so a loader that sorted by time
// or dropped duplicates would fail the equality check.
const std::vector<TrendNote> kNotes = {
    {kT, "ゲイン変更 P=120%, I=30s"},
    {kT + 60'000, "He said \"overshoot 12%\", then \"settled\""},
    {kT + 61'000, "line one\nline two\r\nline three, with a comma"},
    {kT + 61'000, ""},
    {kT - 3'600'000, "\"\",,\"\n"},
};

} // namespace

TEST(TrendNotes, RoundTripKeepsTextTimeAndOrder)
{
    QTemporaryDir dir;
    for (Language lang : {Language::English, Language::Japanese}) {
        // Both languages use the same path, so the second save overwrites the first and each pass
        // checks only its own output.
        const std::string path = dir.filePath("run.notes.csv").toStdString();
        ASSERT_TRUE(SaveNotes(path, kNotes, lang).ok());
        const std::string bytes = ReadBytes(path);
        // The header is everything before the first CRLF, and its wording depends on the language.
        EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")),
                  lang == Language::English ? "Time,Note" : "時刻,メモ");
        // ISO 8601 with milliseconds and an offset.
        const QString second = QString::fromStdString(bytes).split("\r\n").at(1);
        // The first record's time must be ISO 8601 with ".123" milliseconds and either a numeric
        // offset or Z, followed by the comma before the note.
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.123([+-]\d\d:\d\d|Z),)")
                        .match(second)
                        .hasMatch())
            << second.toStdString();
        const NotesResult loaded = LoadNotes(path, lang);
        EXPECT_EQ(loaded.error, "");
        EXPECT_TRUE(loaded.skipped.empty());
        // Vector equality compares time and text element by element, so a reordered, merged or
        // altered note fails.
        EXPECT_EQ(loaded.notes, kNotes);
    }
}

TEST(TrendNotes, NotesBesideEnglishAndJapaneseLogsLeaveTheLogAsItWas)
{
    QTemporaryDir dir;
    TrendChannels channels;
    // Channel names are padded to six characters as the log header writes them; index 3 has an
    // empty name.
    channels[0] = {1, "PV1   "};
    channels[1] = {2, "SP1   "};
    channels[2] = {3, " ---- "};
    channels[3] = {1, ""};
    // The log starts at kT without its 123 ms, on a whole second.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(kT - 123);
    for (Language lang : {Language::English, Language::Japanese}) {
        const std::string folder =
            dir.filePath(lang == Language::English ? "en" : "ja").toStdString();
        QDir().mkpath(QString::fromStdString(folder));
        TrendLog log;
        ASSERT_TRUE(log.startRealtime(folder, start, lang, channels));
        for (int k = 0; k < 5; ++k)
            ASSERT_TRUE(log.writeSample(start.addSecs(k), {int16_t(k * 10), 500, -1}));
        log.close();
        const std::string logBytes = ReadBytes(log.path());

        // The notes path replaces the four-character ".csv" with ".notes.csv", as the lines after
        // the loop also show for ".CSV"; another extension such as ".txt" is kept and the suffix
        // appended.
        const std::string notesPath = NotesPathForLog(log.path());
        EXPECT_EQ(notesPath, log.path().substr(0, log.path().size() - 4) + ".notes.csv");
        ASSERT_TRUE(SaveNotes(notesPath, kNotes, lang).ok());
        // Saving notes must leave the log's bytes unchanged.
        EXPECT_EQ(ReadBytes(log.path()), logBytes);
        EXPECT_EQ(LoadNotes(notesPath, lang).notes, kNotes);
        const TrendLogResult read = ReadTrendLog(log.path(), lang);
        ASSERT_TRUE(read.contents) << read.error;
        EXPECT_EQ(read.contents->points.size(), 5u);
        // Only the log and its notes file end up in the folder.
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 2);
    }
    EXPECT_EQ(NotesPathForLog("/a/log1.CSV"), "/a/log1.notes.csv");
    EXPECT_EQ(NotesPathForLog("/a/run.txt"), "/a/run.txt.notes.csv");
}

TEST(TrendNotes, DamagedRecordsAreSkippedAndSaid)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("d.notes.csv").toStdString();
    WriteBytes(path, "\xEF\xBB\xBFTime,Note\r\n"
                     "2027-01-15T14:40:00.000+09:00,\"first\"\r\n"      // 2
                     "yesterday,\"bad time\"\r\n"                       // 3
                     "2027-01-15T14:40:00.000+09:00\r\n"                // 4: no text
                     "2027-01-15T14:40:00.000+09:00,\"a\",\"b\"\r\n"    // 5: three fields
                     "2027-01-15T14:40:00.000+09:00,\"\xFF\xFE\"\r\n"   // 6: not UTF-8
                     "\r\n"                                             // 7: blank
                     "2027-01-15T14:40:00.000+09:00,\"x\"y\r\n"         // 8: after the quote
                     "2027-01-15T14:41:00+09:00,\"two\nlines\"\n"       // 9, 10: LF ends
                     "2027-01-15T14:42:00.000+09:00,\"never closed\r\n" // 11
                     "2027-01-15T14:43:00.000+09:00,\"lost\"\r\n");
    const NotesResult r = LoadNotes(path, Language::English);
    EXPECT_EQ(r.error, "");
    const qint64 first =
        QDateTime::fromString("2027-01-15T05:40:00Z", Qt::ISODate).toMSecsSinceEpoch();
    EXPECT_EQ(r.notes, (std::vector<TrendNote>{{first, "first"}, {first + 60'000, "two\nlines"}}));
    EXPECT_EQ(r.skipped, (std::vector<std::string>{
                             "Line 3 of the notes was skipped: its time cannot be read.",
                             "Line 4 of the notes was skipped: it is not a time and a note.",
                             "Line 5 of the notes was skipped: it is not a time and a note.",
                             "Line 6 of the notes was skipped: it is not UTF-8 text.",
                             "Line 8 of the notes was skipped: its quotes do not close.",
                             "Line 11 of the notes was skipped: its quotes do not close.",
                         }));
    // Only the first Japanese message is checked, with the same line number as the English one.
    EXPECT_EQ(LoadNotes(path, Language::Japanese).skipped.front(),
              "メモの 3 行目を読み飛ばしました：時刻を読み取れません。");
}

TEST(TrendNotes, FilesThatAreNotNotesAreRefused)
{
    QTemporaryDir dir;
    const std::string missing = dir.filePath("none.notes.csv").toStdString();
    // A missing notes file is not an error: no notes and an empty error.
    const NotesResult none = LoadNotes(missing);
    EXPECT_TRUE(none.notes.empty());
    EXPECT_EQ(none.error, "");

    const std::string other = dir.filePath("other.csv").toStdString();
    WriteBytes(other, "TWP-VK6 Realtime monitor\r\nCopyright\r\n");
    // A file that does not start with the notes header is refused, and the message names the path
    // on a second line.
    EXPECT_EQ(LoadNotes(other).error, "This file is not a notes file of TWP-VK6.\n" + other);

    const std::string large = dir.filePath("large.notes.csv").toStdString();
    // The file exceeds kMaxNotesBytes by the header's length and is refused as a whole, with no
    // notes loaded.
    WriteBytes(large, "Time,Note\r\n" + std::string(kMaxNotesBytes, 'x'));
    const NotesResult tooLarge = LoadNotes(large, Language::Japanese);
    EXPECT_TRUE(tooLarge.notes.empty());
    EXPECT_EQ(tooLarge.error, "メモのファイルが大きすぎます（4 MiB を超えています）。\n" + large);

    // Loading a folder gives some non-empty error; its wording is not fixed here.
    const NotesResult folder = LoadNotes(dir.path().toStdString());
    EXPECT_NE(folder.error, "");
    EXPECT_TRUE(folder.notes.empty());

    // A save into a folder that is not there says why and leaves nothing.
    EXPECT_FALSE(SaveNotes(dir.filePath("no/such.notes.csv").toStdString(), kNotes).ok());
}
