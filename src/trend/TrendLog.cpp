#include "trend/TrendLog.h"

#include "model/AtomicFile.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace vk6 {
namespace {

constexpr const char* kCopyright = "Copyright (C) Norvo. All rights reserved.";

std::string Values(const std::array<int16_t, kTrendChannels>& values)
{
    std::string s;
    for (int16_t v : values)
        s += FormatFixed(v * 0.1, 1) + ",\t";
    return s;
}

std::string Header(Language lang, bool realtime, const TrendChannels& channels, int count)
{
    const bool ja = lang == Language::Japanese;
    std::string s;
    if (realtime)
        s += ja ? "TWP-VK6 リアルタイムモニタ\r\n" : "TWP-VK6 Realtime monitor\r\n";
    else
        s += ja ? "TWP-VK6 レコードモニタ\r\n" : "TWP-VK6 Record monitor\r\n";
    s += std::string(kCopyright) + "\r\n\r\n";
    if (!realtime)
        s += (ja ? "個数," : "Number,") + std::to_string(count) + "\r\n";
    s += (ja ? "周期," : "Cycle,") + std::to_string(channels[3].code) + "\r\n";
    for (int k = 0; k < kTrendChannels; ++k)
        s += (ja ? "グラフ" : "Graph ") + std::to_string(k + 1) + "," +
             channels[static_cast<std::size_t>(k)].name + (k == 2 ? "\r\n\r\n" : "\r\n");
    return s;
}

} // namespace

std::string TrendLogFolder()
{
    if (const char* dir = std::getenv("TWPVK6_LOG_DIR"); dir && *dir)
        return dir;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(docs);
    return docs.toStdString();
}

std::string TrendLogName(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    char buf[64];
    std::snprintf(buf, sizeof buf, "log%04d%02d%02d%02d%02d%02d.csv", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return buf;
}

QDateTime RecordTime(const QDateTime& end, int count, int cycleSeconds, int k)
{
    const qint64 cycle = cycleSeconds;
    return end.addSecs(-count * cycle + (k + 1) * cycle);
}

std::string TrendTimeText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return (locale.toString(when.date(), QLocale::ShortFormat) + " " +
            locale.toString(when.time(), QLocale::LongFormat))
        .toStdString();
}

TrendLog::TrendLog() = default;

TrendLog::~TrendLog()
{
    close();
}

bool TrendLog::isOpen() const
{
    return m_file && m_file->isOpen();
}

bool TrendLog::create(const std::string& folder, const QDateTime& now)
{
    close();
    m_path = folder + "/" + TrendLogName(now);
    if (!MayWriteFileAt(m_path))
        return false;
    m_file = std::make_unique<QFile>(QString::fromStdString(m_path));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_file.reset();
        return false;
    }
    return true;
}

bool TrendLog::writeLine(const std::string& utf8)
{
    if (!isOpen())
        return false;
    const std::string bytes = EncodeForFile(utf8, m_lang);
    const bool ok = m_file->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                    static_cast<qint64>(bytes.size());
    return m_file->flush() && ok;
}

bool TrendLog::startRealtime(const std::string& folder, const QDateTime& now, Language lang,
                             const TrendChannels& channels)
{
    m_lang = lang;
    return create(folder, now) && writeLine(Header(lang, true, channels, 0));
}

bool TrendLog::startRecords(const std::string& folder, const QDateTime& now, Language lang,
                            const TrendChannels& channels, int count)
{
    m_lang = lang;
    return create(folder, now) && writeLine(Header(lang, false, channels, count));
}

bool TrendLog::writeSample(const QDateTime& when, const std::array<int16_t, kTrendChannels>& values)
{
    m_lastRow = TrendTimeText(when) + ",\t" + Values(values);
    return writeLine(m_lastRow + "\r\n");
}

bool TrendLog::writeRecord(int k, const QDateTime& when,
                           const std::array<int16_t, kTrendChannels>& values)
{
    m_lastRow = std::to_string(k) + ",\t" + TrendTimeText(when) + ",\t" + Values(values);
    return writeLine(m_lastRow + "\r\n");
}

void TrendLog::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

} // namespace vk6
