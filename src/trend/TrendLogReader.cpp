#include "trend/TrendLogReader.h"

#include "model/FileStatus.h"
#include "model/NativePath.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QtNumeric>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>

#include <sys/stat.h>

namespace vk6 {
namespace {

constexpr BiText kNotALog{"TWP-VK6のトレンドログではありません。",
                          "This file is not a trend log of TWP-VK6."};
constexpr BiText kUnreadable{"トレンドログを読み込めません。", "The trend log cannot be read."};

TrendLogResult Refused(const BiText& why, Language lang)
{
    return {std::nullopt, why.in(lang)};
}

// ---- Lines and fields ----------------------------------------------------------------------

struct Line {
    std::string_view bytes; // without the line end
    bool ended = true;      // false: the file ended inside this line
};

// The lines of the file, each ending in LF or CR LF.
class LineCursor {
public:
    explicit LineCursor(std::string_view data) : m_rest(data) {}

    bool next(Line& line)
    {
        if (m_rest.empty())
            return false;
        const std::size_t end = m_rest.find('\n');
        line.ended = end != std::string_view::npos;
        line.bytes = m_rest.substr(0, line.ended ? end : m_rest.size());
        m_rest.remove_prefix(line.ended ? end + 1 : m_rest.size());
        if (!line.bytes.empty() && line.bytes.back() == '\r')
            line.bytes.remove_suffix(1);
        return true;
    }

private:
    std::string_view m_rest;
};

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlankByte(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlankByte(s.back()))
        s.remove_suffix(1);
    return s;
}

// The fields of a row: the log separates them with ",\t" (a comma alone after an editor has
// re-saved it). Blanks around a field are dropped, and so are the empty fields at the end (every
// row ends with a separator). A multibyte character of CP932 or UTF-8 never holds a comma or a
// tab, so the row is split before it is decoded.
void SplitFields(std::string_view row, std::vector<std::string_view>& fields)
{
    fields.clear();
    const bool tabbed = row.find(",\t") != std::string_view::npos;
    for (;;) {
        const std::size_t comma = row.find(',');
        fields.push_back(Trim(row.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        row.remove_prefix(comma + 1);
        if (tabbed && !row.empty() && row.front() == '\t')
            row.remove_prefix(1);
    }
    while (!fields.empty() && fields.back().empty())
        fields.pop_back();
}

// ---- The title and the encoding ------------------------------------------------------------

// An English log is written in Latin-1; a line that is valid UTF-8 (and not plain ASCII) has
// been re-saved by an editor, as Latin-1 text is hardly ever valid UTF-8.
enum class Encoding { Latin1OrUtf8, Cp932, Utf8 };

struct Title {
    bool realtime = true;
    Language language = Language::English;
    Encoding encoding = Encoding::Latin1OrUtf8;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::optional<Title> MatchTitle(std::string_view line)
{
    line = Trim(line);
    static const std::string realtimeJa = "TWP-VK6 リアルタイムモニタ";
    static const std::string recordJa = "TWP-VK6 レコードモニタ";
    static const std::string realtimeJaCp932 = EncodeCp932(realtimeJa).text;
    static const std::string recordJaCp932 = EncodeCp932(recordJa).text;
    if (line == "TWP-VK6 Realtime monitor")
        return Title{true, Language::English, Encoding::Latin1OrUtf8};
    if (line == "TWP-VK6 Record monitor")
        return Title{false, Language::English, Encoding::Latin1OrUtf8};
    if (line == realtimeJa)
        return Title{true, Language::Japanese, Encoding::Utf8};
    if (line == recordJa)
        return Title{false, Language::Japanese, Encoding::Utf8};
    if (line == realtimeJaCp932)
        return Title{true, Language::Japanese, Encoding::Cp932};
    if (line == recordJaCp932)
        return Title{false, Language::Japanese, Encoding::Cp932};
    return std::nullopt;
}

QString Decode(std::string_view bytes, Encoding encoding)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    switch (encoding) {
    case Encoding::Latin1OrUtf8: {
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
            return QString::fromLatin1(bytes.data(), size);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(QByteArrayView(bytes.data(), size));
        return utf8.hasError() ? QString::fromLatin1(bytes.data(), size) : text;
    }
    case Encoding::Utf8: return QString::fromUtf8(bytes.data(), size);
    case Encoding::Cp932: return QString::fromStdString(DecodeCp932(bytes).text);
    }
    return {};
}

// ---- The header ----------------------------------------------------------------------------

struct Header {
    std::optional<long long> cycle;
    std::optional<long long> number;
    std::array<std::optional<std::string>, 3> names;

    bool hasNames() const { return names[0] && names[1] && names[2]; }
};

// One "key,value" line of the header; the labels of either language are taken. Other lines (the
// copyright) are passed over.
void ReadHeaderLine(const QString& text, Header& header)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return;
    const QString key = text.left(comma).trimmed();
    const QString value = text.mid(comma + 1);
    const auto number = [&] { return ParseInteger(value.trimmed().toStdString()); };
    if (key == QStringLiteral("Cycle") || key == QStringLiteral("周期"))
        header.cycle = number();
    else if (key == QStringLiteral("Number") || key == QStringLiteral("個数"))
        header.number = number();
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        if (key == QStringLiteral("Graph ") + n || key == QStringLiteral("グラフ") + n)
            header.names[static_cast<std::size_t>(k)] = value.toStdString();
    }
}

// ---- The date and time of a row ------------------------------------------------------------

// A format a row's time may be in, with the locale whose names (months, AM/PM) it uses.
struct TimeForm {
    QLocale locale;
    QString format;
    bool twoDigitYear = false;
    // The format as an English log writes it, each character Latin-1 lacks made "?" (the "時" of
    // a Japanese time): the row's "?" are then read as they are, not as blanks.
    bool asLatin1 = false;
};

// Runs of spaces made one, none at the ends. Only the plain space: a locale's AM/PM text or
// format may hold a no-break space, which must stay as it is.
QString CollapseSpaces(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

// The format without its time zone ('t' outside quotes), or none when it has no zone.
std::optional<QString> WithoutZone(const QString& format)
{
    QString out;
    bool quoted = false, zone = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            zone = true;
            continue;
        }
        out += c;
    }
    if (!zone)
        return std::nullopt;
    return CollapseSpaces(out);
}

constexpr qsizetype kMaxTimeChars = 100;
constexpr qsizetype kMaxTimeWords = 12;

// Reads the date and time texts of the rows. The rows of a log share one form, so the form (and
// the word left out, see below) that read the last row is tried first; the others only when it
// fails, and only until 32 rows in all have been read by none of them.
class RowTimeReader {
public:
    RowTimeReader()
    {
        const auto localeForm = [this](const QLocale& locale) {
            add(locale, locale.dateFormat(QLocale::ShortFormat) + " " +
                            locale.timeFormat(QLocale::LongFormat));
        };
        localeForm(QLocale::system());
        localeForm(QLocale(QLocale::Japanese, QLocale::Japan));
        localeForm(QLocale(QLocale::English, QLocale::UnitedStates));
        // One- or two-digit fields: Qt reads "05" for "M" but not "5" for "MM".
        for (const char* format :
             {"yyyy-M-d H:mm:ss", "yyyy/M/d H:mm:ss", "d/M/yyyy H:mm:ss", "d.M.yyyy H:mm:ss",
              "d.M.yy H:mm:ss", "M/d/yy h:mm:ss AP", "M/d/yyyy h:mm:ss AP"})
            add(QLocale::c(), QString::fromLatin1(format));
    }

    std::optional<qint64> read(const QString& text)
    {
        // No locale writes a date and time of more than about 50 characters or 8 words: a longer
        // text is no time, and is not searched (the search tries every form with every word left
        // out in turn, which a field of thousands of words would keep busy for minutes).
        if (text.size() > kMaxTimeChars)
            return std::nullopt;
        // For the forms of an English log "?" is read as it is; for the others it is a blank (a
        // character Latin-1 lacks, such as the narrow space before AM/PM).
        const Words words{text.split(u' ', Qt::SkipEmptyParts),
                          QString(text).replace(u'?', u' ').split(u' ', Qt::SkipEmptyParts)};
        if (std::max(words.kept.size(), words.spaced.size()) > kMaxTimeWords)
            return std::nullopt;
        if (auto t = attempt(words, m_form, m_left))
            return t;
        if (m_searches <= 0)
            return std::nullopt;
        // Everything as it is first, then without one word, the last first: a time zone the
        // format does not know ("GMT+9") or a format without the zone the row carries.
        const auto count = static_cast<int>(std::max(words.kept.size(), words.spaced.size()));
        for (int left = -1; left < count; ++left) {
            const int leftOut = left < 0 ? -1 : count - 1 - left;
            for (int form = 0; form < static_cast<int>(m_forms.size()); ++form) {
                if (auto t = attempt(words, form, leftOut)) {
                    m_form = form;
                    m_left = leftOut;
                    return t;
                }
            }
        }
        --m_searches;
        return std::nullopt;
    }

private:
    struct Words {
        QStringList kept;   // "?" kept
        QStringList spaced; // "?" made blanks
    };

    void add(const QLocale& locale, const QString& format)
    {
        const auto push = [&](const QString& f) {
            const bool twoDigitYear =
                f.contains(QStringLiteral("yy")) && !f.contains(QStringLiteral("yyyy"));
            m_forms.push_back({locale, f, twoDigitYear, false});
            QString latin1 = f;
            for (QChar& c : latin1) {
                if (c.unicode() > 0xFF)
                    c = u'?';
            }
            if (latin1 != f)
                m_forms.push_back({locale, latin1, twoDigitYear, true});
        };
        push(CollapseSpaces(format));
        if (auto bare = WithoutZone(format))
            push(*bare);
    }

    std::optional<qint64> attempt(const Words& words, int form, int leftOut) const
    {
        if (form < 0)
            return std::nullopt;
        const TimeForm& f = m_forms[static_cast<std::size_t>(form)];
        QStringList kept = f.asLatin1 ? words.kept : words.spaced;
        if (leftOut >= static_cast<int>(kept.size()))
            return std::nullopt;
        if (leftOut >= 0)
            kept.removeAt(leftOut);
        const QDateTime parsed = f.locale.toDateTime(kept.join(u' '), f.format);
        if (!parsed.isValid())
            return std::nullopt;
        // Qt reads "yy" as 19yy; the logs are of this century.
        const QDate date = f.twoDigitYear ? parsed.date().addYears(100) : parsed.date();
        // The zone a long time format writes is not trusted (Qt reads an unknown name as UTC and
        // may write the zone's standard name in summer): the row's wall clock time is local time,
        // as it was when written.
        const QDateTime local(date, parsed.time());
        if (!local.isValid() || date.year() < 1970)
            return std::nullopt;
        return local.toMSecsSinceEpoch();
    }

    std::vector<TimeForm> m_forms;
    int m_form = -1; // the form and the word left out that read the last row
    int m_left = -1;
    int m_searches = 32;
};

// The time the log's name gives: "log20170512134507.csv", or "log20170512134507-2.csv" for a
// later log of the same second.
std::optional<qint64> TimeOfName(const QString& fileName)
{
    static const QRegularExpression kName(QStringLiteral("^log(\\d{14})(-[1-9]\\d*)?\\.csv$"));
    const QRegularExpressionMatch match = kName.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(match.captured(1), "yyyyMMddHHmmss");
    if (!when.isValid())
        return std::nullopt;
    return when.toMSecsSinceEpoch();
}

// ---- The rows ------------------------------------------------------------------------------

struct Row {
    int k = 0; // the record's index (a record log)
    std::optional<qint64> time;
    std::array<double, 3> values{};
};

// "<date time>,\t<v1>,\t<v2>,\t<v3>,\t" or, in a record log, "<k>,\t<date time>,\t...".
std::optional<Row> ReadRow(const std::vector<std::string_view>& fields, bool realtime,
                           Encoding encoding, RowTimeReader& times)
{
    const std::size_t first = realtime ? 0 : 1; // the date and time
    if (fields.size() != first + 4)
        return std::nullopt;
    Row row;
    if (!realtime) {
        const std::optional<long long> k = ParseInteger(fields[0]);
        if (!k || *k < 0 || *k > INT_MAX)
            return std::nullopt;
        row.k = static_cast<int>(*k);
    }
    for (std::size_t c = 0; c < 3; ++c) {
        // "nan" and "inf" are no value of a trace.
        const std::optional<double> v = ParseReal(fields[first + 1 + c]);
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        row.values[c] = *v;
    }
    row.time = times.read(Decode(fields[first], encoding));
    return row;
}

// `t` moved by `by`, held at the ends of the range of a time stamp: the rows of a damaged record
// log may be placed as far apart as its indexes are.
qint64 Moved(qint64 t, qint64 by)
{
    qint64 moved = 0;
    if (qAddOverflow(t, by, &moved))
        return by > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return moved;
}

// Gives every row a time: a row without one is placed from the row before it (or, before the
// first row with a time, from the row after it) by the cycle, as many cycles as the record
// indexes are apart. When no row has a time, the log's name places the first row of a realtime
// log or the last of a record log, and without such a name the file's modification time places
// the last row.
void FillTimes(std::vector<Row>& rows, bool realtime, qint64 cycleSeconds,
               std::optional<qint64> ofName, qint64 modified)
{
    if (rows.empty())
        return;
    const auto steps = [&](std::size_t a, std::size_t b) -> qint64 {
        const qint64 d = realtime ? 1 : qint64{rows[b].k} - rows[a].k;
        return (d > 0 ? d : 1) * cycleSeconds * 1000;
    };
    std::size_t first = 0;
    while (first < rows.size() && !rows[first].time)
        ++first;
    if (first == rows.size()) {
        first = ofName && realtime ? 0 : rows.size() - 1;
        rows[first].time = ofName.value_or(modified);
    }
    for (std::size_t i = first; i-- > 0;)
        rows[i].time = Moved(*rows[i + 1].time, -steps(i, i + 1));
    for (std::size_t i = first + 1; i < rows.size(); ++i) {
        if (!rows[i].time)
            rows[i].time = Moved(*rows[i - 1].time, steps(i - 1, i));
    }
}

// ---- The file ------------------------------------------------------------------------------

// The whole file, or none when it cannot be read (`failure` says why) or is too large.
std::optional<QByteArray> ReadFile(QFile& file, const std::string& path, FileStatus& failure)
{
    const auto failed = [&] {
        const int error = errno;
        failure =
            FileFailureFromError(error, path, FileAccess::Read, file.errorString().toStdString());
        return std::nullopt;
    };
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return failed();
    if (file.size() > kMaxTrendLogBytes)
        return std::nullopt;
    QByteArray data;
    data.reserve(file.size());
    // In pieces: a file that says it is empty may still have more to give. A piece is a buffer of
    // its full size however little the file holds: small enough to come from the heap, not from
    // pages the system has to clear for every log read.
    constexpr qint64 kPiece = 64 * 1024;
    for (;;) {
        errno = 0;
        const QByteArray piece = file.read(kPiece);
        if (file.error() != QFileDevice::NoError)
            return failed();
        if (piece.isEmpty())
            break;
        data += piece;
        if (data.size() > kMaxTrendLogBytes)
            return std::nullopt;
    }
    return data;
}

} // namespace

TrendLogResult ReadTrendLog(const std::string& path, Language lang)
{
    // A file that cannot be read at all says why, as every file error does.
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0)
        return {std::nullopt,
                FileErrorText(FileFailureFromError(errno, path, FileAccess::Read), lang)};
    if (!S_ISREG(entry.st_mode))
        return {std::nullopt, FileErrorText(FileFailure(FileProblem::NotAFile, path), lang)};
    QFile file(FromNativePath(path));
    const QFileInfo info(file);
    FileStatus failure;
    const std::optional<QByteArray> bytes = ReadFile(file, path, failure);
    if (!bytes && !failure)
        return {std::nullopt, FileErrorText(failure, lang)};
    if (!bytes)
        return Refused(kUnreadable, lang); // larger than a log can be
    std::string_view data(bytes->constData(), static_cast<std::size_t>(bytes->size()));

    if (data.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        data.remove_prefix(kUtf8Bom.size());
    LineCursor lines(data);
    Line line;
    std::optional<Title> title;
    if (lines.next(line))
        title = MatchTitle(line.bytes);
    if (!title)
        return Refused(kNotALog, lang);

    // The header ends with the blank line after the three channel names; a file that ends before
    // it is refused.
    Header header;
    bool headerEnded = false;
    while (line.ended && lines.next(line)) {
        if (!line.ended)
            break;
        const QString text = Decode(line.bytes, title->encoding);
        if (!text.trimmed().isEmpty()) {
            ReadHeaderLine(text, header);
        } else if (header.hasNames()) {
            headerEnded = true;
            break;
        }
    }
    const bool cycleValid = header.cycle && *header.cycle >= 0 && *header.cycle <= 0xFFFF;
    const bool numberValid = title->realtime || (header.number && *header.number >= 0);
    if (!headerEnded || !cycleValid || !numberValid)
        return Refused(kUnreadable, lang);

    TrendLogContents contents;
    contents.realtime = title->realtime;
    contents.language = title->language;
    contents.cycleSeconds = static_cast<int>(*header.cycle);
    for (std::size_t c = 0; c < 3; ++c)
        contents.names[c] = *header.names[c];

    std::vector<Row> rows;
    std::vector<std::string_view> fields;
    RowTimeReader times;
    while (lines.next(line)) {
        if (Trim(line.bytes).empty())
            continue; // a blank line (an editor's, at the end)
        if (!line.ended) {
            contents.cutShort = true;
            break;
        }
        SplitFields(line.bytes, fields);
        std::optional<Row> row = ReadRow(fields, title->realtime, title->encoding, times);
        if (!row) {
            contents.cutShort = true;
            break;
        }
        rows.push_back(*row);
    }
    if (!title->realtime && static_cast<long long>(rows.size()) < *header.number)
        contents.cutShort = true;

    FillTimes(rows, title->realtime, contents.cycleSeconds, TimeOfName(info.fileName()),
              info.lastModified().toMSecsSinceEpoch());
    contents.points.reserve(rows.size());
    for (const Row& row : rows)
        contents.points.push_back({*row.time, row.values});
    return {std::move(contents), {}};
}

} // namespace vk6
