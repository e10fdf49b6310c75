// A trend log from anywhere, through the reader behind the trend window's "Open log" and what the
// window then makes of an accepted log: the chart's extent of the points, the view of the whole
// log (the time span "auto", every zoom undone), a zoom, paging, going to the start and to the
// latest point and back, and the times of the first and last point as the window shows them.
//
// Input: the bytes of the log file, as they are. The reader reads them from a file named like a
// log ("log20170512134507.csv"), so that a log without a readable time is placed by its name.
//
// Whatever the input, an accepted log must: have one of the log titles as its first line (an
// English one exactly when the title is plain ASCII), a cycle the instrument can have, channel
// names in UTF-8 on one line, finite values, no more points than the file has lines after the
// shortest header, and be cut short when the file ends inside a row; its points, shown whole,
// must all be in view, and undoing a zoom must bring that view back. A refused file must say why.
//
// The time zone (one with summer time, so that rows fall into the hour the clock skips) and the
// system locale (whose date and time formats the reader tries first) are fixed at start-up, so
// that a finding replays the same anywhere.

#include "model/DateText.h"
#include "trend/TrendData.h"
#include "trend/TrendLogReader.h"
#include "trend/TrendView.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace vk6;

// The scratch file: a file in memory where the system allows (a file on disk costs much more an
// input), reached through a link with a log's name in a folder of its own; else a plain file
// with that name.
std::string g_dir;
std::string g_path;
int g_fd = -1;
std::size_t g_sink = 0;

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_trendlog: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

void RemoveScratch()
{
    ::unlink(g_path.c_str());
    ::rmdir(g_dir.c_str());
}

void MakeScratch()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/vk6-fuzz-trendlog-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!::mkdtemp(dir.data())) {
        std::perror("fuzz_trendlog: mkdtemp");
        std::abort();
    }
    g_dir = dir.data();
    g_path = g_dir + "/log20170512134507.csv";
    std::atexit(RemoveScratch);
    g_fd = ::memfd_create("vk6-fuzz-trendlog", 0);
    if (g_fd >= 0) {
        const std::string target = "/proc/self/fd/" + std::to_string(g_fd);
        if (::symlink(target.c_str(), g_path.c_str()) == 0)
            return;
        ::close(g_fd);
    }
    g_fd = ::open(g_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (g_fd < 0) {
        std::perror("fuzz_trendlog: scratch file");
        std::abort();
    }
}

void WriteScratch(const uint8_t* data, std::size_t size)
{
    if (::ftruncate(g_fd, 0) != 0 || ::pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fuzz_trendlog: scratch file");
        std::abort();
    }
}

void Use(const QString& text)
{
    g_sink += static_cast<std::size_t>(text.size());
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsValidUtf8(const std::string& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !utf8.hasError();
}

// What holds of an accepted log whatever the bytes were.
void CheckContents(const TrendLogContents& log, std::string_view file)
{
    static_assert(std::tuple_size_v<decltype(TrendLogPoint::values)> == kTrendChannels,
                  "a point holds one value a trace");

    // The title: after a byte order mark and blanks, "TWP-VK6 " and then the English words or
    // the Japanese ones (in UTF-8 or CP932, both beyond ASCII).
    std::string_view title = file;
    if (title.substr(0, 3) == "\xEF\xBB\xBF")
        title.remove_prefix(3);
    while (!title.empty() && IsBlank(title.front()))
        title.remove_prefix(1);
    const std::string_view kPrefix = "TWP-VK6 ";
    Check(title.substr(0, kPrefix.size()) == kPrefix && title.size() > kPrefix.size(),
          "a log was taken without a log's title");
    const bool englishTitle = (static_cast<unsigned char>(title[kPrefix.size()]) & 0x80) == 0;
    Check(englishTitle == (log.language == Language::English),
          "the log's language is not its title's");

    Check(log.cycleSeconds >= 0 && log.cycleSeconds <= 0xFFFF, "a cycle beyond the instrument's");
    for (const std::string& name : log.names) {
        Check(IsValidUtf8(name), "a channel name that is not UTF-8");
        Check(name.find('\n') == std::string::npos, "a channel name over more than one line");
    }
    for (const TrendLogPoint& point : log.points) {
        for (double v : point.values)
            Check(std::isfinite(v), "a value that is not a finite number");
    }

    // The shortest header is six lines (title, cycle, three names, a blank line); every point
    // takes a line of its own after it.
    const auto ends = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    const std::size_t lines = ends + (file.empty() || file.back() == '\n' ? 0 : 1);
    Check(log.points.size() + 6 <= lines, "more points than the file has lines for");

    // A file that ends inside a row (not in a line of blanks) is cut short.
    const std::size_t lastEnd = file.rfind('\n');
    const std::string_view tail =
        lastEnd == std::string_view::npos ? file : file.substr(lastEnd + 1);
    const bool endsInsideRow = !std::all_of(tail.begin(), tail.end(), IsBlank);
    Check(!endsInsideRow || log.cutShort, "a file that ends inside a row is not cut short");
}

// What the trend window does with an accepted log: the chart keeps the points in time order, the
// log is shown whole, and the user may zoom and page about it.
void ShowAsTheWindowDoes(const TrendLogContents& log)
{
    for (const std::string& name : log.names)
        Use(QString::fromStdString(name));

    TrendExtent e;
    if (!log.points.empty()) {
        e.empty = false;
        e.first = e.last = static_cast<double>(log.points.front().msecsSinceEpoch) / 1000.0;
        e.low = e.high = log.points.front().values[0];
        for (const TrendLogPoint& p : log.points) {
            const double t = static_cast<double>(p.msecsSinceEpoch) / 1000.0;
            e.first = std::min(e.first, t);
            e.last = std::max(e.last, t);
            for (double v : p.values) {
                e.low = std::min(e.low, v);
                e.high = std::max(e.high, v);
            }
        }
        for (qint64 t : {log.points.front().msecsSinceEpoch, log.points.back().msecsSinceEpoch})
            Use(DateText(QDateTime::fromMSecsSinceEpoch(t), Language::English,
                         TimeDetail::Seconds));
    }

    TrendView view;
    view.setSpan(TrendSpan::Auto);
    view.setFixed(false);
    view.undoZoom();
    const AxisRange time = view.timeRange(e);
    const AxisRange value = view.valueRange(e);
    if (!e.empty) {
        Check(time.lower <= e.first && time.upper >= e.last, "the whole log is not in view");
        Check(value.lower <= e.low && value.upper >= e.high, "a value of the log is not in view");
    }
    view.zoom(true, e);
    view.page(0.5, e);
    view.goToStart(e.first, e);
    view.zoom(false, e);
    view.goToLatest(e.last, e);
    view.undoZoom();
    Check(view.timeRange(e) == time && view.valueRange(e) == value,
          "undoing the zoom does not show the whole log again");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    MakeScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    WriteScratch(data, size);
    const TrendLogResult result = ReadTrendLog(g_path, Language::English);
    if (!result.contents) {
        Check(!result.error.empty(), "a file was refused without a reason");
        return 0;
    }
    Check(result.error.empty(), "an accepted log came with an error");
    CheckContents(*result.contents, {reinterpret_cast<const char*>(data), size});
    ShowAsTheWindowDoes(*result.contents);
    return 0;
}
