#include "trend/TrendLog.h"

#include "model/NumberText.h"
#include "model/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vk6 {
namespace {

constexpr const char* kCopyright = "Copyright (C) Norvo. All rights reserved.";

// Logs of one second beyond this many are refused rather than searched for a free name forever.
constexpr int kMaxLogsOfOneSecond = 9999;

constexpr BiText kCannotCreate{"トレンドログを作成できません%1。\n%2",
                               "The trend log cannot be created%1.\n%2"};
constexpr BiText kNotWritten{"トレンドログを書き込めませんでした%1。%2\n%3",
                             "The trend log could not be written%1: %2\n%3"};
constexpr BiText kHoldsOf{"ログには %2 行中 %1 行が記録されています。", "it holds %1 of %2 rows."};
constexpr BiText kHoldsRows{"ログには %1 行が記録されています。", "it holds %1 rows."};
constexpr BiText kHoldsOneRow{"ログには 1 行が記録されています。", "it holds 1 row."};
constexpr BiText kHoldsNoRow{"ログに記録された行はありません。", "it holds no rows."};

QString Text(const BiText& text, Language lang)
{
    return QString::fromUtf8(text.in(lang));
}

// " (reason)" or "（reason）" after the first words of a message; nothing when there is none.
QString Reason(const TrendLog& log, Language lang)
{
    if (log.failure().ok())
        return {};
    const QString why = QString::fromStdString(FileProblemText(log.failure(), lang));
    return lang == Language::Japanese ? "（" + why + "）" : " (" + why + ")";
}

QString NativePath(const std::string& path)
{
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

// Something is at `path` already: a file, a folder, or a link (even one that leads nowhere).
bool Taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::string Values(const std::array<int16_t, kTrendChannels>& values)
{
    std::string s;
    for (int16_t v : values)
        s += FormatFixed(v * 0.1, 1) + ",\t";
    return s;
}

std::string Header(Language lang, bool realtime, const TrendChannels& channels, int count)
{
    return TrendLogHeader(lang, realtime, {channels[0].name, channels[1].name, channels[2].name},
                          channels[3].code, count);
}

} // namespace

std::string TrendLogHeader(Language lang, bool realtime, const std::array<std::string, 3>& names,
                           int cycleSeconds, int count)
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
    s += (ja ? "周期," : "Cycle,") + std::to_string(cycleSeconds) + "\r\n";
    for (int k = 0; k < 3; ++k)
        s += (ja ? "グラフ" : "Graph ") + std::to_string(k + 1) + "," +
             names[static_cast<std::size_t>(k)] + (k == 2 ? "\r\n\r\n" : "\r\n");
    return s;
}

std::string TrendLogFolder()
{
    if (const char* dir = std::getenv("TWPVK6_LOG_DIR"); dir && *dir)
        return dir;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(docs);
    return docs.toStdString();
}

std::string TrendLogName(const QDateTime& when, int n)
{
    const QDate d = when.date();
    const QTime t = when.time();
    char buf[64];
    std::snprintf(buf, sizeof buf, "log%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return std::string(buf) + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".csv";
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
    m_size = 0;
    m_rows = 0;
    m_failed = false;
    m_failure = {};
    m_lastRow.clear();
    // The file is created only where nothing is yet (O_EXCL), so that two logs of one second, even
    // of two programs, each get a file of their own; a name that is taken is passed over.
    for (int n = 1; n <= kMaxLogsOfOneSecond; ++n) {
        const std::string path = folder + "/" + TrendLogName(now, n);
        auto file = std::make_unique<QFile>(QString::fromStdString(path));
        // Unbuffered: a row that does not fit is refused by the write itself, with the reason,
        // and nothing of it waits in a buffer to be written later.
        errno = 0;
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_file = std::move(file);
            m_path = path;
            return true;
        }
        const int error = errno;
        if (n == 1)
            m_path = path;
        m_failure = FileFailureFromError(error, m_path, FileAccess::Write,
                                         file->errorString().toStdString());
        if (!Taken(file->fileName()))
            break; // the folder is missing, not writable, ...
    }
    return false;
}

bool TrendLog::start(const std::string& header)
{
    if (writeLine(header))
        return true;
    // A log without its header is no log: nothing is left of it.
    if (m_file) {
        m_file->remove();
        m_file.reset();
    }
    return false;
}

bool TrendLog::writeLine(const std::string& utf8)
{
    if (!isOpen() || m_failed)
        return false;
    const std::string bytes = EncodeForFile(utf8, m_lang);
    const auto size = static_cast<qint64>(bytes.size());
    // A write that stops part way is tried on from there: the disk may have room for the rest
    // after all, and if not, that second write gives the reason.
    qint64 done = 0;
    errno = 0;
    while (done < size) {
        const qint64 n = m_file->write(bytes.data() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == size && m_file->flush()) {
        m_size += size;
        return true;
    }
    const int error = errno;
    m_failed = true;
    m_failure = FileFailureFromError(error, m_path, FileAccess::Write,
                                     m_file->error() == QFileDevice::NoError
                                         ? std::string()
                                         : m_file->errorString().toStdString());
    // The file ends after its last whole line: no part of the failed one is left in it.
    m_file->resize(m_size);
    return false;
}

bool TrendLog::startRealtime(const std::string& folder, const QDateTime& now, Language lang,
                             const TrendChannels& channels)
{
    m_lang = lang;
    return create(folder, now) && start(Header(lang, true, channels, 0));
}

bool TrendLog::startRecords(const std::string& folder, const QDateTime& now, Language lang,
                            const TrendChannels& channels, int count)
{
    m_lang = lang;
    return create(folder, now) && start(Header(lang, false, channels, count));
}

bool TrendLog::writeRow(const std::string& row)
{
    m_lastRow = row;
    if (!writeLine(row + "\r\n"))
        return false;
    ++m_rows;
    return true;
}

bool TrendLog::writeSample(const QDateTime& when, const std::array<int16_t, kTrendChannels>& values)
{
    return writeRow(TrendTimeText(when) + ",\t" + Values(values));
}

bool TrendLog::writeRecord(int k, const QDateTime& when,
                           const std::array<int16_t, kTrendChannels>& values)
{
    return writeRow(std::to_string(k) + ",\t" + TrendTimeText(when) + ",\t" + Values(values));
}

void TrendLog::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

std::string TrendLogCreateFailureText(const TrendLog& log, Language lang)
{
    return Text(kCannotCreate, lang).arg(Reason(log, lang), NativePath(log.path())).toStdString();
}

std::string TrendLogWriteFailureText(const TrendLog& log, int total, Language lang)
{
    QString holds;
    if (total > 0)
        holds = Text(kHoldsOf, lang).arg(log.rows()).arg(total);
    else if (log.rows() == 0)
        holds = Text(kHoldsNoRow, lang);
    else if (log.rows() == 1)
        holds = Text(kHoldsOneRow, lang);
    else
        holds = Text(kHoldsRows, lang).arg(log.rows());
    return Text(kNotWritten, lang)
        .arg(Reason(log, lang), holds, NativePath(log.path()))
        .toStdString();
}

} // namespace vk6
