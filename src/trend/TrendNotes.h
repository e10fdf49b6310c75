#pragma once

#include "model/FileStatus.h"
#include "model/Language.h"

#include <QtGlobal>

#include <string>
#include <vector>

// Notes on a trend log: a time and a text each, kept in a file of their own beside the log (the
// log itself is never changed), "<log name without .csv>.notes.csv".
//
// The file is UTF-8 CSV (RFC 4180) with CR LF line ends: a header line "Time,Note" (English) or
// "時刻,メモ" (Japanese), then one record per note, the time in ISO 8601 with milliseconds and the
// local offset ("2027-01-15T14:40:00.000+09:00") and the text always in double quotes (a quote in
// it doubled; commas and line breaks kept as they are).

namespace vk6 {

struct TrendNote {
    qint64 msecsSinceEpoch = 0;
    std::string text; // UTF-8
    bool operator==(const TrendNote&) const = default;
};

// The largest notes file read; a larger one is refused.
inline constexpr qint64 kMaxNotesBytes = 4LL * 1024 * 1024;

// "/logs/log20270115144000.notes.csv" for "/logs/log20270115144000.csv" (the ".csv" in any
// case); a name without ".csv" gets ".notes.csv" added.
std::string NotesPathForLog(const std::string& logPath);

// Writes `notes` in the order given, with the header in `lang`, atomically (WriteFileAtomically).
FileStatus SaveNotes(const std::string& path, const std::vector<TrendNote>& notes,
                     Language lang = Language::English);

struct NotesResult {
    std::vector<TrendNote> notes; // in the order of the file
    // The records that were passed over, each "Line n of the notes was skipped: reason." in the
    // language asked for; the notes around them are loaded.
    std::vector<std::string> skipped;
    // When the whole file is refused: why (a file error, a file larger than kMaxNotesBytes, a
    // first line that is not the header in either language). Empty otherwise.
    std::string error;
};

// Reads the notes at `path`. No file there is no notes and no error (a log without notes). A
// record is skipped, and said so, when its quotes do not close, it is not a time and a text, its
// time is not ISO 8601, or it is not UTF-8; a byte order mark is passed over, blank lines too, LF
// line ends are taken as CR LF. A time without an offset is taken as local time.
NotesResult LoadNotes(const std::string& path, Language lang = Language::English);

} // namespace vk6
