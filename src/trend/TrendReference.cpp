#include "trend/TrendReference.h"

#include <cmath>

namespace vk6 {

double ReferenceOffset(const ReferenceAlignmentInput& input)
{
    double offset = 0;
    switch (input.alignment) {
    case ReferenceAlignment::Starts: offset = input.currentStart - input.referenceStart; break;
    case ReferenceAlignment::CursorA: offset = input.currentCursorA - input.referenceCursorA; break;
    case ReferenceAlignment::Typed: offset = input.typedOffset; break;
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

} // namespace vk6
