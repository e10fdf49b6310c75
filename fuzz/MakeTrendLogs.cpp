// Seeds of fuzz_trendlog: trend logs as the program writes them (the sink of the command line
// over TrendLog), in both languages and their code pages:
//   fuzz_make_trend_logs OUT_DIR TAG
// writes OUT_DIR/TAG-<log>-<en|ja>.csv for each log below. The row times are in the system
// locale's formats, so running it under several locales (LC_ALL) gives rows of several forms.
//
//   realtime-short  three samples, a cycle of 1 s
//   realtime-long   200 samples a minute apart from 00:30 on the last Sunday of March (across
//                   the hour the clock skips where summer time starts then), every value
//                   from the lowest to the highest
//   realtime-cut    20 samples, the file cut in the middle of its last row
//   records-full    200 records (a full read-out), a cycle of 5 s
//   records-short   2 records, the longest cycle
// and, for the Japanese record log, records-full-utf8: the log after an editor saved it in UTF-8
// with a byte order mark and LF line ends.

#include "model/TextEncoding.h"
#include "trend/TrendData.h"
#include "trend/TrendLog.h"
#include "trend/TrendMonitor.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace vk6;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_make_trend_logs: %s\n", what.c_str());
    std::exit(1);
}

TrendChannels Channels(uint16_t a, uint16_t b, uint16_t c, uint16_t cycle)
{
    TrendChannels channels;
    const uint16_t codes[] = {a, b, c};
    for (std::size_t k = 0; k < 3; ++k)
        channels[k] = {codes[k], TrendChannelName(codes[k])};
    channels[3].code = cycle;
    return channels;
}

// Values over the whole range of the instrument's tenths, different on each channel.
int16_t Value(int row, int channel, int rows)
{
    const long span = 65535L * row / (rows > 1 ? rows - 1 : 1);
    const long v = channel == 0   ? span - 32768
                   : channel == 1 ? 32767 - span
                                  : (row * 37) % 2001 - 1000;
    return static_cast<int16_t>(v);
}

QByteArray ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read " + path);
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write " + path.toStdString());
}

class Maker {
public:
    Maker(QString out, QString tag, Language lang)
        : m_out(std::move(out)), m_tag(std::move(tag)), m_lang(lang)
    {
        if (!m_work.isValid())
            Fail("no temporary folder");
    }

    // A realtime log of `rows` samples from `start`, as the command line's sink writes it.
    QByteArray realtime(const char* name, const QDateTime& start, const TrendChannels& channels,
                        int rows)
    {
        std::ostringstream out, err;
        TrendLogSink sink(m_work.path().toStdString(), m_lang, out, err);
        sink.fixedNow = start;
        if (!sink.logStarted(channels))
            Fail(err.str());
        TrendBuffer buffer{};
        for (int k = 0; k < rows; ++k) {
            sink.fixedNow = start.addSecs(qint64{k} * channels[3].code);
            for (std::size_t c = 0; c < 3; ++c)
                buffer[c][200] = Value(k, static_cast<int>(c), rows);
            if (!sink.sampled(buffer))
                Fail(err.str());
        }
        sink.stopped();
        return keep(name, sink.logPath());
    }

    // A record log of `count` records read out at `end`.
    QByteArray records(const char* name, const QDateTime& end, const TrendChannels& channels,
                       int count)
    {
        std::ostringstream out, err;
        TrendLogSink sink(m_work.path().toStdString(), m_lang, out, err);
        sink.fixedNow = end;
        TrendBuffer buffer{};
        for (int k = 0; k < count; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                buffer[c][static_cast<std::size_t>(kTrendBufferSize - count + k)] =
                    Value(k, static_cast<int>(c), count);
        sink.recordsRead(channels, buffer, count);
        if (sink.failure() != 0)
            Fail(err.str());
        return keep(name, sink.logPath());
    }

    void write(const char* name, const QByteArray& bytes) const { WriteAll(target(name), bytes); }

private:
    QString target(const char* name) const
    {
        const char* lang = m_lang == Language::Japanese ? "ja" : "en";
        return m_out + "/" + m_tag + "-" + name + "-" + lang + ".csv";
    }

    QByteArray keep(const char* name, const std::string& path) const
    {
        const QByteArray bytes = ReadAll(path);
        write(name, bytes);
        QFile::remove(QString::fromStdString(path));
        return bytes;
    }

    QTemporaryDir m_work;
    QString m_out;
    QString m_tag;
    Language m_lang;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_trend_logs OUT_DIR TAG\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out))
        Fail("cannot make " + std::string(argv[1]));
    const QString tag = QString::fromLocal8Bit(argv[2]);

    const TrendChannels units = Channels(0x9015 + 7, 0, 0x8000, 1);
    const TrendChannels slow = Channels(0x9015 + 50, 0x9015 + 1, 0x9015 + 2, 60);
    const TrendChannels records = Channels(0x8000, 0x9015 + 3, 0, 5);
    const TrendChannels longest = Channels(0x9015 + 9, 0x9015 + 9, 0x9015 + 9, 0xFFFF);

    for (Language lang : {Language::English, Language::Japanese}) {
        Maker make(out, tag, lang);
        make.realtime("realtime-short", QDateTime(QDate(2017, 5, 12), QTime(13, 45, 7)), units, 3);
        make.realtime("realtime-long", QDateTime(QDate(2026, 3, 29), QTime(0, 30, 0)), slow, 200);
        const QByteArray cut = make.realtime(
            "realtime-cut", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50)), units, 20);
        const qsizetype lastRow = cut.lastIndexOf('\n', cut.size() - 2) + 1;
        make.write("realtime-cut", cut.left(lastRow + (cut.size() - lastRow) / 2));
        const QByteArray full = make.records(
            "records-full", QDateTime(QDate(2026, 12, 24), QTime(12, 0, 0)), records, kMaxRecords);
        make.records("records-short", QDateTime(QDate(2017, 5, 12), QTime(13, 45, 7)), longest, 2);
        if (lang == Language::Japanese) {
            const std::string utf8 = DecodeCp932(full.toStdString()).text;
            make.write("records-full-utf8",
                       "\xEF\xBB\xBF" + QByteArray::fromStdString(utf8).replace("\r\n", "\n"));
        }
    }
    return 0;
}
