#pragma once

#include "model/Language.h"
#include "trend/TrendData.h"

#include <QDateTime>

#include <memory>
#include <string>

class QFile;

// The trend log files: "log<YYYYMMDDhhmmss>.csv" in the documents folder, a header, then one row
// per sample or record, each flushed as it is written.

namespace vk6 {

// The folder of the logs: TWPVK6_LOG_DIR when set, else the user's documents folder (made if it
// is missing).
std::string TrendLogFolder();
// "log20170512134507.csv" for that moment.
std::string TrendLogName(const QDateTime& when);
// A row's date and time: the system's short date and long time formats.
std::string TrendTimeText(const QDateTime& when);

// The time stamped on record k (0 the oldest) of `count` records read out at `end` with a cycle
// of `cycleSeconds`: the records are taken to end at the read-out, so the newest carries `end`.
QDateTime RecordTime(const QDateTime& end, int count, int cycleSeconds, int k);

class TrendLog {
public:
    TrendLog();
    ~TrendLog();

    // Creates (replaces) the log file named for `now` in `folder` and writes the header of a
    // realtime log; false when the file cannot be created.
    bool startRealtime(const std::string& folder, const QDateTime& now, Language lang,
                       const TrendChannels& channels);
    bool startRecords(const std::string& folder, const QDateTime& now, Language lang,
                      const TrendChannels& channels, int count);
    // "<date time>,\t<v1>,\t<v2>,\t<v3>,\t" (values x 0.1, one decimal)
    bool writeSample(const QDateTime& when, const std::array<int16_t, kTrendChannels>& values);
    // "<k>,\t<date time>,\t<v1>,\t<v2>,\t<v3>,\t"
    bool writeRecord(int k, const QDateTime& when,
                     const std::array<int16_t, kTrendChannels>& values);
    void close();

    bool isOpen() const;
    const std::string& path() const { return m_path; }
    // The text of the last row written (UTF-8, without the line end).
    const std::string& lastRow() const { return m_lastRow; }

private:
    bool create(const std::string& folder, const QDateTime& now);
    bool writeLine(const std::string& utf8);

    std::unique_ptr<QFile> m_file;
    Language m_lang = Language::English;
    std::string m_path;
    std::string m_lastRow;
};

} // namespace vk6
