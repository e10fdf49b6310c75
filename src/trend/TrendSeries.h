#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One trace of the trend: its samples in time order, and what the chart and the cursors need to
// look at a long run quickly.
//
// Besides the samples the series keeps a min/max pyramid: on level L (L = 1, 2, ... up to where one
// bucket holds the whole run) the index of the smallest and of the largest sample of every whole
// bucket of 2^L samples (buckets start at sample 0; the samples after the last whole bucket of a
// level are read one by one). A bucket is made when its last sample arrives, from the two buckets
// of the level below, so an append costs O(1) amortised. It also keeps the running integral of the
// held value, for time-weighted means.
//
// Memory: a sample takes 16 bytes (time and value), its share of the integral 8 bytes and its share
// of the pyramid at most 4 bytes (two 32-bit indices per bucket, n/2 + n/4 + ... < n buckets in
// all): under 28 bytes a sample, 1.75 x the raw samples. A day at one second (86 400 samples) is
// about 2.4 MB a trace.
//
// The series holds at most fullResolutionLimit() samples (kFullResolution, 524 288: six days at one
// second): when it reaches that many, its older half is thinned to the smallest and the largest
// sample of every four (in time order), so a long run keeps its newest quarter of a million samples
// as they came and ever coarser extremes of what went before, and its memory stays at about 16 MiB
// a trace at most (8 MiB of samples, 4 of integral, under 4 of pyramid: the vectors' capacities
// are powers of two up to the limit), under 50 MiB for the chart's three traces however long the
// run. The log keeps every row.

namespace vk6 {

struct TrendSample {
    double t = 0; // seconds (since the epoch, or any origin the caller keeps)
    double v = 0;
    bool operator==(const TrendSample&) const = default;
};

// The smallest and the largest sample of a stretch of samples, by index into the series (the first
// of equal values).
struct TrendExtremes {
    std::size_t min = 0;
    std::size_t max = 0;
};

class TrendSeries {
public:
    // Adds a sample after the others. A time earlier than the last sample's is taken as the last
    // sample's (a clock set back: the hour repeated at the end of summer time), so the order holds
    // and no value is lost. A time or a value that is not finite is refused (false), as is a
    // sample beyond the 4 294 967 295th.
    bool append(double t, double v);
    void clear();

    static constexpr std::size_t kFullResolution = std::size_t{1} << 19;
    std::size_t fullResolutionLimit() const { return m_limit; }
    // A smaller limit (at least 8), for tests; applies from the next sample on.
    void setFullResolutionLimit(std::size_t samples)
    {
        m_limit = std::max<std::size_t>(samples, 8);
    }
    // The bytes the series has allocated.
    std::size_t allocatedBytes() const;
    // The time from which every sample appended is still held (none while none was thinned):
    // before it the series holds only extremes.
    std::optional<double> fullResolutionFrom() const { return m_fullFrom; }

    std::size_t size() const { return m_samples.size(); }
    bool empty() const { return m_samples.empty(); }
    const std::vector<TrendSample>& samples() const { return m_samples; }
    const TrendSample& operator[](std::size_t i) const { return m_samples[i]; }

    // The value the trace holds at `t`: that of the sample at or before t (of the last one when
    // several share that time). None before the first sample; after the last sample its value.
    std::optional<double> valueAt(double t) const;

    // The index of the first sample at or after `t`, and of the first sample after `t`.
    std::size_t lowerIndex(double t) const;
    std::size_t upperIndex(double t) const;

    // The smallest and the largest of samples [first, last) (first < last <= size()), from the
    // pyramid: O(log n).
    TrendExtremes extremes(std::size_t first, std::size_t last) const;

    // The integral of the held value from the first sample to `t` (value x seconds); 0 up to the
    // first sample. O(log n).
    double integralTo(double t) const;

    // What the chart draws of [t0, t1] on `columns` pixel columns (t0 < t1, columns >= 1): column c
    // covers t0 + (t1 - t0) * c / columns up to (not including) the start of column c + 1, the last
    // column includes t1. When [t0, t1] holds fewer than 2 x columns samples, those samples;
    // otherwise for every column that holds samples its smallest and its largest sample, in time
    // order (one when they are the same sample). Either way the last sample before t0 comes first
    // and the first sample after t1 last, when there are such, so that a line through the points
    // runs on to the edges. Every point is a sample of the series, and the smallest and the largest
    // value of the points in a column are those of the samples in that column. Nothing for an
    // empty series or a range that is not one.
    std::vector<TrendSample> envelope(double t0, double t1, int columns) const;

    // The same envelope as two lines that a band between them is filled with: when thinned, per
    // column its largest sample on `upper` and its smallest on `lower` (one point a column on
    // each, the same sample when the column holds one), the samples before t0 and after t1 on
    // both; when [t0, t1] holds fewer than 2 x columns samples, those samples (and the edge ones)
    // on `upper` alone. Filling between the lines covers what the envelope's zigzag covers, with
    // far fewer pixels drawn twice.
    struct Band {
        std::vector<TrendSample> upper;
        std::vector<TrendSample> lower;
        bool thinned = false;
    };
    Band band(double t0, double t1, int columns) const;

private:
    struct Bucket {
        uint32_t min;
        uint32_t max;
    };

    // Makes the buckets that sample n - 1 completes.
    void buildBuckets(std::size_t n);
    // Thins the older half of the samples to their extremes, four to two, and builds the integral
    // and the pyramid anew.
    void thinOldest();
    // Calls column(from, to) for every pixel column of [t0, t1] that holds samples [from, to), or
    // returns false without calling it when the range holds fewer than 2 x columns samples;
    // first and last are the range's samples.
    template <typename Column>
    bool forEachColumn(double t0, double t1, int columns, std::size_t first, std::size_t last,
                       Column column) const;

    std::vector<TrendSample> m_samples;
    std::vector<double> m_integral; // at each sample: the integral from the first sample to it
    // m_levels[L - 1]: the whole buckets of 2^L samples.
    std::vector<std::vector<Bucket>> m_levels;
    std::size_t m_limit = kFullResolution;
    std::optional<double> m_fullFrom;
};

struct TrendLogContents;

// The three traces of a log (TrendLogReader.h), times in seconds since the epoch.
std::array<TrendSeries, 3> TrendSeriesFromLog(const TrendLogContents& log);

} // namespace vk6
