/*
 * Reads and writes the notes file kept beside a trend log. SaveNotes builds the whole text in
 * memory, header first, and hands it to WriteFileAtomically. LoadNotes reads at most one byte past
 * kMaxNotesBytes, drops a byte order mark and splits the bytes into CSV records with Records. It
 * then checks that the first record is the header in either language and turns each later record
 * into a note or into a line in `skipped`. A record with broken quotes is kept with its damage
 * even when it is blank, so the load can report its line.
 */
#include "trend/TrendNotes.h"

#include "model/AtomicFile.h"
#include "model/FilledText.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <optional>

namespace vk6 {
namespace {

// On load the header is matched against both languages, so a file saved in one language loads in
// the other.
constexpr BiText kHeader{"時刻,メモ", "Time,Note"};
// %1 is the record's first line and %2 one of the reasons below.
constexpr BiText kSkipped{"メモの %1 行目を読み飛ばしました：%2。",
                          "Line %1 of the notes was skipped: %2."};
constexpr BiText kOpenQuote{"引用符が閉じていません", "its quotes do not close"};
constexpr BiText kNotTwoFields{"時刻とメモの2項目ではありません", "it is not a time and a note"};
constexpr BiText kBadTime{"時刻を読み取れません", "its time cannot be read"};
constexpr BiText kNotUtf8{"UTF-8 のテキストではありません", "it is not UTF-8 text"};
// %1 is the limit in MiB and %2 the file name.
constexpr BiText kTooLarge{"メモのファイルが大きすぎます（%1 MiB を超えています）。\n%2",
                           "The notes file is too large (over %1 MiB).\n%2"};
constexpr BiText kNotNotes{"TWP-VK6のメモのファイルではありません。\n%1",
                           "This file is not a notes file of TWP-VK6.\n%1"};

// Puts `text` in double quotes and doubles each quote inside it: say "hi" becomes "say ""hi""".
// Every note is written this way, so a comma or line break in it stays inside the field.
std::string Quoted(const std::string& text)
{
    std::string s = "\"";
    for (char c : text) {
        if (c == '"')
            s += '"';
        s += c;
    }
    return s + '"';
}

// One CSV record. `line` is the record's first physical line, so a record with a quoted line break
// still reports where it begins. `damage` points at the reason text when its quotes are wrong.
struct Record {
    int line = 0; // where it starts, from 1
    std::vector<std::string> fields;
    const BiText* damage = nullptr;
};

// Splits `data` into CSV records (RFC 4180); a record whose quotes are wrong keeps its damage.
std::vector<Record> Records(std::string_view data)
{
    std::vector<Record> records;
    std::size_t i = 0;
    int line = 1;
    // Each pass reads one record: fields up to an unquoted LF or CR LF, or to the end of the data.
    // A lone CR outside quotes is kept as text.
    while (i < data.size()) {
        Record r;
        r.line = line;
        std::string field;
        bool done = false;
        bool quotedField = false;
        while (!done) {
            if (i == data.size()) {
                r.fields.push_back(field);
                break;
            }
            const char c = data[i];
            if (c == '"' && field.empty() && !quotedField) {
                // A quoted field runs to the quote that is not doubled.
                quotedField = true;
                ++i;
                bool closed = false;
                // A line break inside the quotes belongs to the field but is counted, so the next
                // record's line number stays right.
                while (i < data.size()) {
                    if (data[i] == '"') {
                        // A doubled quote stands for one quote, so "a""b" gives a"b.
                        if (i + 1 < data.size() && data[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (data[i] == '\n')
                        ++line;
                    field += data[i++];
                }
                // An unclosed quote takes the rest of the data into this field. The outer loop
                // then ends the record at the end of the data.
                if (!closed)
                    r.damage = &kOpenQuote;
                continue;
            }
            // After a comma a new field may again begin with a quote.
            if (c == ',') {
                r.fields.push_back(field);
                field.clear();
                quotedField = false;
                ++i;
            } else if (c == '\n' || (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) {
                r.fields.push_back(field);
                i += c == '\r' ? 2 : 1;
                ++line;
                done = true;
            } else {
                // Both "ab"c and a"b mark the record as damaged, but their text is still
                // collected.
                if (quotedField || c == '"')
                    r.damage = &kOpenQuote; // text after a closing quote, or a quote inside
                field += c;
                ++i;
            }
        }
        // A line with nothing on it is one empty unquoted field and is dropped. "" alone on a line
        // is a real empty field and is kept. A damaged record is always kept so that its line is
        // reported.
        const bool blank = r.fields.size() == 1 && r.fields[0].empty() && !quotedField;
        if (!blank || r.damage)
            records.push_back(std::move(r));
    }
    return records;
}

// True when `text` decodes as UTF-8 without error. The fields are raw bytes from the file, so they
// are checked before they become note text.
bool IsUtf8(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding is done when the result is taken as a string.
    const QString decoded =
        decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

// The note's time in milliseconds since the epoch, or none when Qt cannot read it as ISO 8601. A
// time without an offset is read as local time.
std::optional<qint64> ParseTime(const std::string& text)
{
    const QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

} // namespace

// Drops a final .csv in any letter case, then appends .notes.csv: a.CSV gives a.notes.csv, and
// a.txt gives a.txt.notes.csv.
std::string NotesPathForLog(const std::string& logPath)
{
    std::string base = logPath;
    if (base.size() >= 4 &&
        QString::fromStdString(base.substr(base.size() - 4)).compare(".csv", Qt::CaseInsensitive) ==
            0)
        base.resize(base.size() - 4);
    return base + ".notes.csv";
}

FileStatus SaveNotes(const std::string& path, const std::vector<TrendNote>& notes, Language lang)
{
    // Every line ends in CR LF, the header included.
    std::string s = std::string(kHeader.in(lang)) + "\r\n";
    for (const TrendNote& note : notes) {
        // The offset in force at that instant is fixed on the time, so the written text carries it
        // and reads back to the same milliseconds.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(note.msecsSinceEpoch);
        const QDateTime when = local.toOffsetFromUtc(local.offsetFromUtc());
        s += when.toString(Qt::ISODateWithMs).toStdString() + "," + Quoted(note.text) + "\r\n";
    }
    return WriteFileAtomically(path, s.data(), s.size());
}

NotesResult LoadNotes(const std::string& path, Language lang)
{
    NotesResult result;
    const QString name = QString::fromStdString(path);
    QFile file(name);
    // No file is not an error: the result has no notes, nothing skipped and an empty error.
    if (!file.exists())
        return result;
    // Cleared so that FileFailureFromError sees the error of this open and not an older one.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = FileErrorText(
            FileFailureFromError(errno, path, FileAccess::Read, file.errorString().toStdString()),
            lang);
        return result;
    }
    // Read one byte past the limit: a file that grows while it is read is still caught.
    const QByteArray bytes = file.read(kMaxNotesBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = FileErrorText(
            FileFailureFromError(errno, path, FileAccess::Read, file.errorString().toStdString()),
            lang);
        return result;
    }
    // With the 4 MiB limit, a file of 4194305 bytes or more is refused here, and the message gives
    // the limit as 4.
    if (bytes.size() > kMaxNotesBytes) {
        result.error = QString::fromUtf8(kTooLarge.in(lang))
                           .arg(kMaxNotesBytes / (1024 * 1024))
                           .arg(name)
                           .toStdString();
        return result;
    }
    std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (data.starts_with("\xEF\xBB\xBF"))
        data.remove_prefix(3);
    const std::vector<Record> records = Records(data);
    // Header fields are compared after unquoting, so "Time","Note" passes too. A damaged record,
    // or one with another field count, never passes.
    const auto isHeader = [](const Record& r) {
        if (r.damage || r.fields.size() != 2)
            return false;
        const std::string line = r.fields[0] + "," + r.fields[1];
        return line == kHeader.en || line == kHeader.ja;
    };
    // An empty file, or one that holds only blank lines, is refused as not a notes file.
    if (records.empty() || !isHeader(records.front())) {
        result.error = FilledText(kNotNotes, lang, {name.toStdString()});
        return result;
    }
    // The checks run in order and the first failure gives the reason: quotes, field count, UTF-8,
    // then time. `time` is set only when every earlier check has passed. A text with an unquoted
    // comma gives three fields and is skipped as not a time and a note.
    for (std::size_t k = 1; k < records.size(); ++k) {
        const Record& r = records[k];
        const BiText* damage = r.damage;
        std::optional<qint64> time;
        if (!damage && r.fields.size() != 2)
            damage = &kNotTwoFields;
        if (!damage && !(IsUtf8(r.fields[0]) && IsUtf8(r.fields[1])))
            damage = &kNotUtf8;
        if (!damage && !(time = ParseTime(r.fields[0])))
            damage = &kBadTime;
        if (damage) {
            result.skipped.push_back(QString::fromUtf8(kSkipped.in(lang))
                                         .arg(r.line)
                                         .arg(QString::fromUtf8(damage->in(lang)))
                                         .toStdString());
            continue;
        }
        // A skipped record does not stop the load, and the notes keep the order of the file.
        result.notes.push_back({*time, r.fields[1]});
    }
    return result;
}

} // namespace vk6
