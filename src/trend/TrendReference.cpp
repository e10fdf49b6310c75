/*
 * Lays a finished reference run over the current run. ReferenceOffset chooses the shift in
 * seconds. The comparing functions subtract that shift from a current-axis time before they ask
 * the reference for a value. Values come from TrendSeries::valueAt, which holds a sample's value
 * until the next sample, so times past the reference's last sample are checked for explicitly;
 * otherwise valueAt would keep giving the last value.
 */
#include "trend/TrendReference.h"

#include "trend/TrendCursors.h"

#include <cmath>

namespace vk6 {

double ReferenceOffset(const ReferenceAlignmentInput& input)
{
    double offset = 0;
    switch (input.alignment) {
    // For example, a current start of 1000 and a reference start of 400 give 600, so a reference
    // point at 410 shows at 1010.
    case ReferenceAlignment::Starts: offset = input.currentStart - input.referenceStart; break;
    case ReferenceAlignment::CursorA: offset = input.currentCursorA - input.referenceCursorA; break;
    case ReferenceAlignment::Typed:
        offset = input.currentStart - input.referenceStart + input.typedOffset;
        break;
    }
    // A NaN or infinite input gives a non-finite offset, which falls back to 0.
    return std::isfinite(offset) ? offset : 0;
}

std::optional<double> RunStart(const std::array<TrendSeries, 3>& traces)
{
    std::optional<double> start;
    // Each trace is in time order because TrendSeries::append never lets time go back, so s[0] is
    // its first sample.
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
        // A reference has no value after its last sample, as its figures between the cursors.
        const bool ended =
            !reference[k].empty() && t - offset > reference[k][reference[k].size() - 1].t;
        const std::optional<double> then = ended ? std::nullopt : reference[k].valueAt(t - offset);
        // Before the reference's first sample valueAt gives none, so the difference is none there
        // as well.
        if (now && then)
            d[k] = *now - *then;
    }
    return d;
}

CursorStatistics ReferenceStatisticsOf(const TrendSeries& reference, double offset, double tA,
                                       double tB)
{
    // Shifting both cursors by -offset puts them on the reference's own axis. With an offset of
    // 600, cursors at 1010 and 1050 read the reference between 410 and 450.
    CursorStatistics s =
        CursorStatisticsOf(reference, tA - offset, tB - offset, TraceEnd::AtLastSample);
    s.deltaT = tB - tA; // on the current axis, not moved and then moved back
    return s;
}

TrendSeries ReferenceDifferenceSeries(const TrendSeries& current, const TrendSeries& reference,
                                      double offset, double from, double to)
{
    TrendSeries difference;
    if (reference.empty())
        return difference;
    const double referenceFirst = reference[0].t;
    const double referenceLast = reference[reference.size() - 1].t;
    const SampleSpan span = SamplesOfStretch(current, from, to);
    // One sample past the stretch, so that the difference is held up to its end.
    const std::size_t last = std::min(span.last + 1, current.size());
    for (std::size_t k = span.first; k < last; ++k) {
        const double t = current[k].t - offset;
        // Before the reference's first sample valueAt would give none, so the dereference below
        // depends on this test. Past its last sample valueAt would hold the last value, so those
        // times are skipped as well.
        if (t < referenceFirst || t > referenceLast)
            continue;
        // The point keeps the current run's time.
        difference.append(current[k].t, current[k].v - *reference.valueAt(t));
    }
    return difference;
}

CursorStatistics ReferenceDifferenceStatisticsOf(const TrendSeries& current,
                                                 const TrendSeries& reference, double offset,
                                                 double tA, double tB)
{
    // The difference series is built over the cursors in either order. The statistics get tA and
    // tB as given, so their values stay at the right cursors.
    return CursorStatisticsOf(
        ReferenceDifferenceSeries(current, reference, offset, std::min(tA, tB), std::max(tA, tB)),
        tA, tB, TraceEnd::AtLastSample);
}

} // namespace vk6
