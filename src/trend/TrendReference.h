#pragma once

#include "trend/TrendCursors.h"
#include "trend/TrendSeries.h"

#include <array>
#include <optional>

// A reference run laid over the current one: the offset that moves the reference's times onto the
// current run's time axis, and the differences between the two at a cursor. Times in seconds.

namespace vk6 {

enum class ReferenceAlignment {
    Starts,  // the first sample of the reference at the first sample of the current run
    CursorA, // the reference's cursor A at the current run's cursor A
    Typed,   // the reference's start a typed number of seconds after the current run's start
};

struct ReferenceAlignmentInput {
    ReferenceAlignment alignment = ReferenceAlignment::Starts;
    double referenceStart = 0; // Starts: the first sample of each run
    double currentStart = 0;
    double referenceCursorA = 0; // CursorA: cursor A in each run
    double currentCursorA = 0;
    double typedOffset = 0; // Typed: seconds, negative for before (the starts as for Starts)
};

// The offset (seconds) added to a reference time to place it on the current run's axis: current -
// reference of the two times aligned; typed, the starts' offset plus the typed seconds (runs of
// different days are compared by how far apart they start, not by their dates). A time or offset
// that is not finite gives 0 (the runs as they are).
double ReferenceOffset(const ReferenceAlignmentInput& input);

// Where a reference point at `referenceTime` shows on the current run's axis.
inline double ReferenceTimeOnCurrent(double referenceTime, double offset)
{
    return referenceTime + offset;
}

// The first sample of each trace of a run (the earliest of the three); none when the run is empty.
std::optional<double> RunStart(const std::array<TrendSeries, 3>& traces);

// At cursor `t` on the current axis, per trace: the current value minus the reference's value at
// t - offset (each the value held there, TrendSeries::valueAt); none where either has no value,
// also after the reference's last sample.
std::array<std::optional<double>, 3>
ReferenceDifferences(const std::array<TrendSeries, 3>& current,
                     const std::array<TrendSeries, 3>& reference, double offset, double t);

// What the cursor panel shows of a reference trace between the cursor times `tA` and `tB` on the
// current axis: its statistics between the cursors moved back by the offset. A reference is a
// run that has ended: after its last sample it has no value (TraceEnd::AtLastSample), so a cursor
// beyond its end shows none and its min, max and mean cover only the part it has samples for.
CursorStatistics ReferenceStatisticsOf(const TrendSeries& reference, double offset, double tA,
                                       double tB);

// The difference "current run minus reference" as a trace of its own, over the current run's
// samples from the one at or before `from` up to the first after `to` (from <= to): at each, the
// current value minus the reference's value held at that time moved back by the offset. A sample
// where the reference has no value (before its first sample or after its last) is left out.
TrendSeries ReferenceDifferenceSeries(const TrendSeries& current, const TrendSeries& reference,
                                      double offset, double from, double to);

// The statistics of that difference between the cursor times `tA` and `tB`: the difference is
// sampled at the current run's samples and held between them, and it ends at the last of them
// where the reference has a value (TraceEnd::AtLastSample). Being the figures of one trace, its
// min is never above its max and its peak to peak never negative, and the values at the cursors
// lie between them.
CursorStatistics ReferenceDifferenceStatisticsOf(const TrendSeries& current,
                                                 const TrendSeries& reference, double offset,
                                                 double tA, double tB);

} // namespace vk6
