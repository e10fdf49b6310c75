/*
 * Works out the cursor panel's figures for a trend trace. SamplesOfStretch picks the samples of
 * the stretch. CursorStatisticsOf takes min and max from those samples and the time-weighted mean
 * from the series' running integral.
 */
#include "trend/TrendCursors.h"

#include "model/NumberText.h"

#include <algorithm>

namespace vk6 {

SampleSpan SamplesOfStretch(const TrendSeries& trace, double from, double to)
{
    SampleSpan span{trace.lowerIndex(from), trace.upperIndex(to)};
    // Steps back to the sample before `from` when none falls exactly on it. For example, with
    // samples at 0, 10 and 20 and from = 15, the span starts at the sample at 10, whose value
    // holds at 15.
    if (span.first > 0 && (span.first == trace.size() || trace[span.first].t != from))
        --span.first; // the value held at the start
    // Keeps the span from running backwards when `to` falls before the chosen first sample.
    span.last = std::max(span.first, span.last);
    return span;
}

CursorStatistics CursorStatisticsOf(const TrendSeries& trace, double tA, double tB, TraceEnd end)
{
    CursorStatistics s;
    s.deltaT = tB - tA;
    if (trace.empty())
        return s;
    const double lastTime = trace[trace.size() - 1].t;
    const auto valueAt = [&](double t) {
        // With AtLastSample, a time past the last sample has no value instead of the held last
        // one.
        return end == TraceEnd::AtLastSample && t > lastTime ? std::nullopt : trace.valueAt(t);
    };
    s.valueA = valueAt(tA);
    s.valueB = valueAt(tB);
    if (s.valueA && s.valueB)
        s.deltaY = *s.valueB - *s.valueA;
    if (s.deltaY && s.deltaT != 0)
        s.ratePerMinute = *s.deltaY / s.deltaT * 60;

    const double from = std::min(tA, tB);
    const double to =
        end == TraceEnd::AtLastSample ? std::min(std::max(tA, tB), lastTime) : std::max(tA, tB);
    if (to < from)
        return s; // wholly after the last sample
    const SampleSpan span = SamplesOfStretch(trace, from, to);
    if (span.first >= span.last)
        return s;
    const TrendExtremes e = trace.extremes(span.first, span.last);
    s.min = trace[e.min].v;
    s.max = trace[e.max].v;
    s.peakToPeak = *s.max - *s.min;
    // The mean starts no earlier than the first sample, since the trace has no value before it; it
    // stays empty when that start reaches `to`.
    const double start = std::max(from, trace[0].t);
    if (to > start)
        s.mean = (trace.integralTo(to) - trace.integralTo(start)) / (to - start);
    return s;
}

std::string FormatTrendValue(std::optional<double> value, int decimals)
{
    if (!value)
        return "---";
    return FormatFixed(*value, std::clamp(decimals, 0, 9));
}

} // namespace vk6
