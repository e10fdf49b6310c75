#include "trend/TrendReference.h"

#include "trend/TrendCursors.h"

#include <cmath>

namespace vk6 {

double ReferenceOffset(const ReferenceAlignmentInput& input)
{
    double offset = 0;
    switch (input.alignment) {
    case ReferenceAlignment::Starts: offset = input.currentStart - input.referenceStart; break;
    case ReferenceAlignment::CursorA: offset = input.currentCursorA - input.referenceCursorA; break;
    case ReferenceAlignment::Typed:
        offset = input.currentStart - input.referenceStart + input.typedOffset;
        break;
    }
    return std::isfinite(offset) ? offset : 0;
}

std::optional<double> RunStart(const std::array<TrendSeries, 3>& traces)
{
    std::optional<double> start;
    for (const TrendSeries& s : traces)
        if (!s.empty() && (!start || s[0].t < *start))
            start = s[0].t;
    return start;
}

std::array<std::optional<double>, 3>
ReferenceDifferences(const std::array<TrendSeries, 3>& current,
                     const std::array<TrendSeries, 3>& reference, double offset, double t)
{
    std::array<std::optional<double>, 3> d;
    for (std::size_t k = 0; k < d.size(); ++k) {
        const std::optional<double> now = current[k].valueAt(t);
        const std::optional<double> then = reference[k].valueAt(t - offset);
        if (now && then)
            d[k] = *now - *then;
    }
    return d;
}

CursorStatistics StatisticsDifference(const CursorStatistics& current,
                                      const CursorStatistics& reference)
{
    const auto minus = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a && b ? std::optional<double>(*a - *b) : std::nullopt;
    };
    CursorStatistics d;
    d.valueA = minus(current.valueA, reference.valueA);
    d.valueB = minus(current.valueB, reference.valueB);
    d.deltaT = current.deltaT;
    d.deltaY = minus(current.deltaY, reference.deltaY);
    d.min = minus(current.min, reference.min);
    d.max = minus(current.max, reference.max);
    d.peakToPeak = minus(current.peakToPeak, reference.peakToPeak);
    d.mean = minus(current.mean, reference.mean);
    d.ratePerMinute = minus(current.ratePerMinute, reference.ratePerMinute);
    return d;
}

} // namespace vk6
