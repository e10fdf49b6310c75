#pragma once

#include "model/Language.h"

#include <QtGlobal>

#include <array>
#include <optional>
#include <string>
#include <vector>

// Reading a trend log back (TrendLog.h writes them), for reviewing a run without an instrument.

namespace vk6 {

struct TrendLogPoint {
    // The row's date and time, read as the local time of this computer (the log holds the local
    // time of the computer that wrote it, to the second).
    qint64 msecsSinceEpoch = 0;
    // Percent, as the log has them (the instrument's tenths x 0.1).
    std::array<double, 3> values{};
};

struct TrendLogContents {
    bool realtime = true;                  // a realtime monitor log, else a record log
    Language language = Language::English; // of the header
    int cycleSeconds = 0;
    // The three channel names exactly as the header has them, blanks kept (" ---- ", "UOV7  "),
    // as the trend window gets them from the instrument. UTF-8.
    std::array<std::string, 3> names;
    std::vector<TrendLogPoint> points;
    // The file ended inside a row, had a damaged row, or a record log holds fewer rows than its
    // "Number": the rows up to the last whole one are loaded, nothing after a damaged row.
    bool cutShort = false;
};

struct TrendLogResult {
    std::optional<TrendLogContents> contents;
    std::string error; // when refused: why, in the display language
};

// The largest log read; a larger file is refused as unreadable. A full realtime log (60000 rows)
// is about 3 MiB.
inline constexpr qint64 kMaxTrendLogBytes = 64LL * 1024 * 1024;

// Reads the log at `path` (a native path). Refused, with the text in `lang`: a file that cannot
// be opened or read (the file error with its reason, FileErrorText), a file larger than
// kMaxTrendLogBytes, a file whose first line is not the title of a log ("not a trend log"), a
// header that is cut short or damaged.
//
// The header's title decides the language and the encoding: an English log is Latin-1 (a line
// that is valid UTF-8 is taken as UTF-8: the log was re-saved by an editor), a Japanese one CP932
// as written, or UTF-8 when its title is in UTF-8. A UTF-8 byte order mark is skipped. Lines may
// end in CR LF or LF. Blank lines among the rows are passed over.
//
// A row's date and time is tried against the system's short date and long time formats (as
// TrendTimeText writes them), then those of the Japanese and the US English locales, then
// "yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss", "dd/MM/yyyy HH:mm:ss", "dd.MM.yyyy HH:mm:ss",
// "dd.MM.yy HH:mm:ss" and "M/d/yy h:mm:ss AP" (one or two digits each), each with or without a
// time zone after it. In an English log the characters Latin-1 lacks were written as "?" (the
// "時" of a Japanese time, a narrow space); the formats are tried that way too. The zone name is
// not used: the wall clock time the row shows is taken as local time. A two-digit year is 20yy.
// A row whose time none of these read is placed one cycle after the row before it (a record row:
// as many cycles as its index k is past that row's); rows before the first readable time are
// placed back from it. When no row's time can be read, the log's file name
// (log<yyyyMMddHHmmss>.csv or log<yyyyMMddHHmmss>-<n>.csv: the start of a realtime log, the last
// record of a record log) or else the file's modification time (the last row) places them.
TrendLogResult ReadTrendLog(const std::string& path, Language lang);

} // namespace vk6
