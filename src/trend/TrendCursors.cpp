#include "trend/TrendCursors.h"

#include "model/NumberText.h"

#include <algorithm>

namespace vk6 {

CursorStatistics CursorStatisticsOf(const TrendSeries& trace, double tA, double tB)
{
    CursorStatistics s;
    s.deltaT = tB - tA;
    s.valueA = trace.valueAt(tA);
    s.valueB = trace.valueAt(tB);
    if (s.valueA && s.valueB)
        s.deltaY = *s.valueB - *s.valueA;
    if (s.deltaY && s.deltaT != 0)
        s.ratePerMinute = *s.deltaY / s.deltaT * 60;

    const double from = std::min(tA, tB);
    const double to = std::max(tA, tB);
    std::size_t first = trace.lowerIndex(from);
    const std::size_t last = trace.upperIndex(to);
    if (first > 0 && (first == trace.size() || trace[first].t != from))
        --first; // the value held at the start
    if (first >= last)
        return s;
    const TrendExtremes e = trace.extremes(first, last);
    s.min = trace[e.min].v;
    s.max = trace[e.max].v;
    s.peakToPeak = *s.max - *s.min;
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
