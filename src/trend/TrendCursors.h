#pragma once

#include "trend/TrendSeries.h"

#include <optional>
#include <string>

// What the cursor panel shows of a trace between cursors A and B.

namespace vk6 {

struct CursorStatistics {
    std::optional<double> valueA; // held at A (TrendSeries::valueAt)
    std::optional<double> valueB; // held at B
    double deltaT = 0;            // tB - tA, seconds
    std::optional<double> deltaY; // yB - yA
    // Over the stretch between the cursors (see CursorStatisticsOf).
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> peakToPeak;    // max - min
    std::optional<double> mean;          // time-weighted
    std::optional<double> ratePerMinute; // deltaY / deltaT x 60
};

// How a trace is taken after its last sample: its last value held on (a run that goes on, whose
// next sample has not come yet), or no value at all (a run that ended there, such as a log laid
// over the current run for comparison).
enum class TraceEnd { Held, AtLastSample };

// The samples that give the stretch from `from` to `to` (from <= to) its figures, [first, last):
// from the sample at or before `from`, whose value is held there (the first sample when the
// stretch begins before it), up to the last sample at or before `to`. Empty (first == last) when
// the stretch lies wholly before the first sample. The cursor panel's figures and an exported
// range both start with this sample, so that they agree.
struct SampleSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};
SampleSpan SamplesOfStretch(const TrendSeries& trace, double from, double to);

// The statistics of `trace` between the cursor times `tA` and `tB` (seconds, either order).
//
// The stretch runs from the earlier cursor to the later, both included. Its min and max are taken
// over the samples in it and, when no sample lies exactly at its start, over the value held there
// (the sample before it, SamplesOfStretch), because that value shows on the chart from the start
// on. Before the first sample the trace has no value: a stretch that begins earlier begins at the
// first sample. With TraceEnd::AtLastSample the trace has no value after its last sample either:
// the stretch ends there, and a stretch wholly after it has no min, max or mean.
//
// The mean is time-weighted: each value counts for as long as it is held (up to the next sample,
// the last one up to the end of the stretch), as the chart shows it, so that a burst of quick
// samples weighs no more than the time it covers.
//
// Whatever cannot be worked out is left without a value (never NaN): the values and deltaY before
// the first sample (and after the last, AtLastSample); everything but deltaT when the whole
// stretch lies outside the trace; the mean over a stretch of no length (A = B, or only the instant
// of the first or last sample); the rate when A = B. Min, max and the mean take O(log n) (the
// pyramid and the running integral of the series).
CursorStatistics CursorStatisticsOf(const TrendSeries& trace, double tA, double tB,
                                    TraceEnd end = TraceEnd::Held);

// A value as the panel shows it: `decimals` digits after the point (0..9, the trace's own),
// whatever the locale; "---" when there is none.
std::string FormatTrendValue(std::optional<double> value, int decimals);

} // namespace vk6
