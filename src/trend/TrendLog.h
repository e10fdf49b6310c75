#pragma once

#include "model/FileStatus.h"
#include "model/Language.h"
#include "trend/TrendData.h"

#include <QDateTime>

#include <memory>
#include <string>

class QFile;

// The trend log files: "log<YYYYMMDDhhmmss>.csv" in the documents folder, a header, then one row
// per sample or record, each flushed as it is written. A log never replaces a file: when its name
// is taken it becomes "log<YYYYMMDDhhmmss>-2.csv", "-3", ...

namespace vk6 {

// The folder of the logs: TWPVK6_LOG_DIR when set, else the user's documents folder (made if it
// is missing).
std::string TrendLogFolder();
// "log20170512134507.csv" for that moment; the n-th log of that second (n > 1) is
// "log20170512134507-n.csv".
std::string TrendLogName(const QDateTime& when, int n = 1);
// A row's date and time: the system's short date and long time formats, whatever the display
// language, as spreadsheets of that system and ReadTrendLog read them back (the windows show
// times as DateText writes them).
std::string TrendTimeText(const QDateTime& when);

// The time stamped on record k (0 the oldest) of `count` records read out at `end` with a cycle
// of `cycleSeconds`: the records are taken to end at the read-out, so the newest carries `end`.
QDateTime RecordTime(const QDateTime& end, int count, int cycleSeconds, int k);

// The header of a log (UTF-8, CR LF line ends, up to the blank line before the rows): the title of
// a realtime or a record log, the copyright, the "Number" of records (a record log), the cycle in
// seconds and the three channel names as given.
std::string TrendLogHeader(Language lang, bool realtime, const std::array<std::string, 3>& names,
                           int cycleSeconds, int count);

class TrendLog {
public:
    TrendLog();
    ~TrendLog();

    // Creates a new log file named for `now` in `folder` (the next free name of that second: an
    // existing file is never replaced, not even by another program starting in the same second)
    // and writes the header of a realtime log. False when the file cannot be created or its
    // header cannot be written; no file is left then.
    bool startRealtime(const std::string& folder, const QDateTime& now, Language lang,
                       const TrendChannels& channels);
    bool startRecords(const std::string& folder, const QDateTime& now, Language lang,
                      const TrendChannels& channels, int count);
    // "<date time>,\t<v1>,\t<v2>,\t<v3>,\t" (values x 0.1, one decimal)
    // False when the row cannot be written whole: the file then ends after its last whole row
    // and the log takes no more rows.
    bool writeSample(const QDateTime& when, const std::array<int16_t, kTrendChannels>& values);
    // "<k>,\t<date time>,\t<v1>,\t<v2>,\t<v3>,\t"
    bool writeRecord(int k, const QDateTime& when,
                     const std::array<int16_t, kTrendChannels>& values);
    void close();

    bool isOpen() const;
    // The file of the log; after a failed start, the name that was tried.
    const std::string& path() const { return m_path; }
    // The rows the file holds.
    int rows() const { return m_rows; }
    // The text of the last row written (UTF-8, without the line end).
    const std::string& lastRow() const { return m_lastRow; }
    // Why the start or the last row failed; ok() while nothing has.
    const FileStatus& failure() const { return m_failure; }

private:
    bool create(const std::string& folder, const QDateTime& now);
    bool start(const std::string& header);
    bool writeRow(const std::string& row);
    bool writeLine(const std::string& utf8);

    std::unique_ptr<QFile> m_file;
    Language m_lang = Language::English;
    std::string m_path;
    std::string m_lastRow;
    FileStatus m_failure;
    qint64 m_size = 0; // the bytes of the whole lines written
    int m_rows = 0;
    bool m_failed = false;
};

// "The trend log cannot be created (reason).\n<path>" after a failed start; the reason as
// FileProblemText words it.
std::string TrendLogCreateFailureText(const TrendLog& log, Language lang);
// After a row that could not be written: why, and how many rows the log holds of the `total` it
// was to hold (0: a realtime log, which has no total).
std::string TrendLogWriteFailureText(const TrendLog& log, int total, Language lang);

} // namespace vk6
