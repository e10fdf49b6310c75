#pragma once

#include <array>
#include <optional>
#include <string_view>

// What part of the trend data the chart shows: the time span chosen from the list, paging and
// zooming along the time axis, the value axis fixed at 0..100 % or following the data. Plain
// arithmetic on axis ranges; the window draws what it says. Times are seconds since the epoch.

namespace vk6 {

enum class TrendSpan { Min1, Min2, Min10, Hour1, Hour2, Hour12, Hour24, Auto };
inline constexpr int kTrendSpanCount = 8;
// The items of the time-span list, the same in both languages.
inline constexpr std::array<std::string_view, kTrendSpanCount> kTrendSpanTexts = {
    "1min", "2min", "10min", "1h", "2h", "12h", "24h", "auto"};
// The span's width in seconds; 0 for Auto (the whole data).
double SpanSeconds(TrendSpan span);
// Whether the time labels show seconds ("hh:mm:ss") or not ("hh:mm", the hour spans).
bool SpanShowsSeconds(TrendSpan span);

struct AxisRange {
    double lower = 0;
    double upper = 0;
    double width() const { return upper - lower; }
    bool operator==(const AxisRange&) const = default;
};

// The data the view is computed from: the first and last time and the lowest and highest value
// of the traces shown; `empty` when there is no point yet (then `last` is the current time).
struct TrendExtent {
    double first = 0;
    double last = 0;
    double low = 0;
    double high = 0;
    bool empty = true;
};

class TrendView {
public:
    TrendSpan span() const { return m_span; }
    bool fixed() const { return m_fixed; }
    // True while the time axis follows the newest point (nothing paged or zoomed since the last
    // undo).
    bool following() const { return !m_time; }

    // The ranges to show.
    AxisRange timeRange(const TrendExtent& data) const;
    AxisRange valueRange(const TrendExtent& data) const;

    // A span chosen from the list: the time axis shows that much before its end (Auto: all the
    // data). A paged or zoomed view keeps its end.
    void setSpan(TrendSpan span);
    // Fixed: the value axis at 0..100; otherwise it follows the data. Either way a zoom of the
    // value axis is given up.
    void setFixed(bool fixed);
    // Shifts the view by `fraction` of its width (positive: towards later times), fixing both
    // axes where they are.
    void page(double fraction, const TrendExtent& data);
    // The view's width kept, every zoom undone, the time axis from `start` / up to `now`.
    void goToStart(double start, const TrendExtent& data);
    void goToLatest(double now, const TrendExtent& data);
    // Both axes about their centres: each end moves by a fifth of the width, inwards (in) or
    // outwards (out). The value axis is then no longer the fixed one: fixed() turns false until
    // the zoom is undone (also by going to the start or the latest time) or Fixed is chosen again.
    void zoom(bool in, const TrendExtent& data);
    // The user moved the time axis itself (mouse wheel, drag): it stays where it was put, until
    // undone like a zoom.
    void setTimeRange(AxisRange range) { m_time = range; }
    // Every zoom, page and go-to undone: the time axis follows the data again.
    void undoZoom();

private:
    // The value axis back where paging and zooming found it.
    void undoValueZoom();

    TrendSpan m_span = TrendSpan::Min1;
    bool m_fixed = true;
    bool m_zoomedFromFixed = false;   // a zoom moved the value axis off 0..100
    std::optional<AxisRange> m_time;  // set by paging, zooming and going to a time
    std::optional<AxisRange> m_value; // set by paging and zooming
};

} // namespace vk6
