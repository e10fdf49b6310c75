/*
 * Turns a TrendView's state and the data's extent into the two axis ranges the chart shows.
 * Paging, zooming and going to a time store explicit ranges in m_time and m_value, and these
 * override everything else. While they are unset, the time axis ends at the last point and spans
 * the chosen width, and the value axis is 0..100 or follows the data. m_zoomedFromFixed records
 * that a zoom took the axis off 0..100, so undoing the value zoom makes it fixed again.
 */
#include "trend/TrendView.h"

namespace vk6 {
namespace {

// Indexed in TrendSpan's order. Auto's 0 is never used as a width, because timeRange and setSpan
// both handle Auto before they read a span's seconds.
constexpr double kSpanSeconds[kTrendSpanCount] = {60, 120, 600, 3600, 7200, 43200, 86400, 0};
// Each end moves by this fraction of the width. Zooming in turns 0..100 into 20..80. Zooming out
// is not its inverse: 20..80 becomes 8..92.
constexpr double kZoomStep = 0.2;

} // namespace

double SpanSeconds(TrendSpan span)
{
    return kSpanSeconds[static_cast<int>(span)];
}

bool SpanShowsSeconds(TrendSpan span)
{
    return span == TrendSpan::Min1 || span == TrendSpan::Min2 || span == TrendSpan::Min10 ||
           span == TrendSpan::Auto;
}

AxisRange TrendView::timeRange(const TrendExtent& data) const
{
    if (m_time)
        return *m_time;
    // For an empty extent `last` is the current time, so the span still ends at now.
    const double last = data.last;
    if (m_span != TrendSpan::Auto)
        return {last - SpanSeconds(m_span), last};
    // The whole data; a single point (or none) still gets a minute around it.
    if (data.empty || data.last <= data.first)
        return {last - SpanSeconds(TrendSpan::Min1), last};
    return {data.first, last};
}

AxisRange TrendView::valueRange(const TrendExtent& data) const
{
    if (m_value)
        return *m_value;
    if (m_fixed || data.empty)
        return {0, 100};
    // Following the data; a flat trace gets a unit of room on each side.
    if (data.high <= data.low)
        return {data.low - 1, data.high + 1};
    return {data.low, data.high};
}

void TrendView::setSpan(TrendSpan span)
{
    m_span = span;
    if (!m_time)
        return;
    if (span == TrendSpan::Auto) {
        m_time.reset();
        return;
    }
    // The end stays where paging or zooming put it, and only the start moves. For example,
    // 100..700 with Min1 becomes 640..700.
    m_time->lower = m_time->upper - SpanSeconds(span);
}

void TrendView::setFixed(bool fixed)
{
    m_fixed = fixed;
    m_zoomedFromFixed = false;
    m_value.reset();
}

void TrendView::page(double fraction, const TrendExtent& data)
{
    AxisRange time = timeRange(data);
    const double shift = fraction * time.width();
    time.lower += shift;
    time.upper += shift;
    // The value axis is frozen as it is now, so later data does not rescale it while paging.
    m_value = valueRange(data);
    m_time = time;
}

void TrendView::goToStart(double start, const TrendExtent& data)
{
    const double width = timeRange(data).width();
    undoValueZoom();
    m_time = AxisRange{start, start + width};
}

void TrendView::goToLatest(double now, const TrendExtent& data)
{
    const double width = timeRange(data).width();
    undoValueZoom();
    m_time = AxisRange{now - width, now};
}

void TrendView::zoom(bool in, const TrendExtent& data)
{
    const double step = in ? kZoomStep : -kZoomStep;
    const auto zoomed = [step](AxisRange r) {
        const double move = step * r.width();
        return AxisRange{r.lower + move, r.upper - move};
    };
    m_time = zoomed(timeRange(data));
    m_value = zoomed(valueRange(data));
    // The zoomed value axis is not the fixed one; undoing the zoom brings that back.
    m_zoomedFromFixed = m_zoomedFromFixed || m_fixed;
    m_fixed = false;
}

void TrendView::undoZoom()
{
    m_time.reset();
    undoValueZoom();
}

void TrendView::undoValueZoom()
{
    m_value.reset();
    if (m_zoomedFromFixed)
        m_fixed = true;
    m_zoomedFromFixed = false;
}

} // namespace vk6
