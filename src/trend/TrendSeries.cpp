/*
 * Holds one trace's samples in time order, plus two structures kept in step with them. The first
 * is a running integral of the value held between samples. The second is a pyramid of min/max
 * buckets, where a bucket on level L covers 2^L samples starting at a multiple of 2^L. append
 * extends all three, extremes answers min and max over any index range from a few buckets, and
 * envelope and band use extremes to draw a view with at most two points per column. When the count
 * reaches m_limit, the older half is thinned, the integral and pyramid are rebuilt, and m_fullFrom
 * marks where full detail begins.
 */
#include "trend/TrendSeries.h"

#include "trend/TrendLogReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vk6 {

bool TrendSeries::append(double t, double v)
{
    // Non-finite input is refused. The count is capped because buckets hold sample indices as
    // uint32_t.
    if (!std::isfinite(t) || !std::isfinite(v) ||
        m_samples.size() >= std::numeric_limits<uint32_t>::max())
        return false;
    if (m_samples.empty()) {
        m_integral.push_back(0);
    } else {
        const TrendSample& last = m_samples.back();
        // A time earlier than the last one is raised to it, so the samples stay sorted for the
        // binary searches: after t 10, a sample at 9 is stored at 10.
        t = std::max(t, last.t);
        // The previous value is held across the gap: after the sample (0, 2), a sample at 10 adds
        // 20.
        m_integral.push_back(m_integral.back() + last.v * (t - last.t));
    }
    m_samples.push_back({t, v});
    // Must follow the push_back, because the new sample may complete buckets on several levels.
    buildBuckets(m_samples.size());
    if (m_samples.size() >= m_limit)
        thinOldest();
    return true;
}

void TrendSeries::thinOldest()
{
    // Groups of four from the start, each to its smallest and largest sample in time order
    // (written in place: never ahead of what is still to be read).
    const std::size_t old = m_samples.size() / 2 / 4 * 4;
    std::size_t kept = 0;
    for (std::size_t g = 0; g < old; g += 4) {
        std::size_t lo = g;
        std::size_t hi = g;
        // Ties keep the earlier sample. When all four values are equal, lo and hi both stay at g
        // and the group becomes one sample.
        for (std::size_t i = g + 1; i < g + 4; ++i) {
            if (m_samples[i].v < m_samples[lo].v)
                lo = i;
            if (m_samples[i].v > m_samples[hi].v)
                hi = i;
        }
        const TrendSample first = m_samples[std::min(lo, hi)];
        const TrendSample second = m_samples[std::max(lo, hi)];
        m_samples[kept++] = first;
        if (lo != hi)
            m_samples[kept++] = second;
    }
    // Read before the move below overwrites index `old`. From this time on, the samples are as
    // they were appended.
    m_fullFrom = m_samples[old].t;
    std::move(m_samples.begin() + static_cast<std::ptrdiff_t>(old), m_samples.end(),
              m_samples.begin() + static_cast<std::ptrdiff_t>(kept));
    // For example, 1000 samples give old 500; at most 250 are kept from the thinned part, so at
    // most 750 remain.
    m_samples.resize(kept + (m_samples.size() - old));

    // The steps between kept samples are now longer, so the whole integral is summed again.
    m_integral.resize(m_samples.size());
    m_integral[0] = 0;
    for (std::size_t i = 1; i < m_samples.size(); ++i)
        m_integral[i] =
            m_integral[i - 1] + m_samples[i - 1].v * (m_samples[i].t - m_samples[i - 1].t);
    for (std::vector<Bucket>& level : m_levels)
        level.clear(); // keeps their room
    // Indices have shifted, so every bucket is built anew by replaying the counts one at a time.
    for (std::size_t n = 1; n <= m_samples.size(); ++n)
        buildBuckets(n);
}

// Counts the reserved capacity of the sample, integral and bucket vectors, not their used size.
std::size_t TrendSeries::allocatedBytes() const
{
    std::size_t bytes = m_samples.capacity() * sizeof(TrendSample) +
                        m_integral.capacity() * sizeof(double) +
                        m_levels.capacity() * sizeof(std::vector<Bucket>);
    for (const std::vector<Bucket>& level : m_levels)
        bytes += level.capacity() * sizeof(Bucket);
    return bytes;
}

// Unlike thinOldest, this drops m_levels entirely; the levels are grown again one by one as
// samples arrive.
void TrendSeries::clear()
{
    m_samples.clear();
    m_integral.clear();
    m_levels.clear();
    m_fullFrom.reset();
}

// On level 1 every second sample completes a bucket, on level 2 every fourth, and so on.
void TrendSeries::buildBuckets(std::size_t n)
{
    // `n` is the count after the new sample, and the loop climbs while n is a multiple of 2^level.
    // n = 8 completes one bucket on each of levels 1, 2 and 3. Lower levels come first, because
    // each upper bucket joins the last two buckets of the level below.
    for (std::size_t level = 1; n % (std::size_t{1} << level) == 0; ++level) {
        if (m_levels.size() < level)
            m_levels.emplace_back();
        Bucket left;
        Bucket right;
        if (level == 1) {
            left = {static_cast<uint32_t>(n - 2), static_cast<uint32_t>(n - 2)};
            right = {static_cast<uint32_t>(n - 1), static_cast<uint32_t>(n - 1)};
        } else {
            const std::vector<Bucket>& below = m_levels[level - 2];
            left = below[below.size() - 2];
            right = below.back();
        }
        // On equal values the left index wins, so extremes favour the earlier sample.
        m_levels[level - 1].push_back(
            {m_samples[right.min].v < m_samples[left.min].v ? right.min : left.min,
             m_samples[right.max].v > m_samples[left.max].v ? right.max : left.max});
    }
}

// Index of the first sample at or after t; upperIndex gives the first sample after t.
std::size_t TrendSeries::lowerIndex(double t) const
{
    return static_cast<std::size_t>(
        std::lower_bound(m_samples.begin(), m_samples.end(), t,
                         [](const TrendSample& s, double time) { return s.t < time; }) -
        m_samples.begin());
}

std::size_t TrendSeries::upperIndex(double t) const
{
    return static_cast<std::size_t>(
        std::upper_bound(m_samples.begin(), m_samples.end(), t,
                         [](double time, const TrendSample& s) { return time < s.t; }) -
        m_samples.begin());
}

// The value of the last sample at or before t. Among samples with the same time, the latest one
// wins. Before the first sample there is none.
std::optional<double> TrendSeries::valueAt(double t) const
{
    const std::size_t after = upperIndex(t);
    if (after == 0)
        return std::nullopt;
    return m_samples[after - 1].v;
}

TrendExtremes TrendSeries::extremes(std::size_t first, std::size_t last) const
{
    TrendExtremes best{first, first};
    // From `first` on, the largest whole bucket that starts here and ends by `last` each time:
    // the buckets grow towards the middle of the stretch and shrink towards its end.
    for (std::size_t i = first; i < last;) {
        // With first 3 and last 12: sample 3 alone, since 3 is odd, then the level-2 buckets 4..7
        // and 8..11. `room` keeps a bucket inside the range, `aligned` makes it start on its own
        // boundary, and the cap at m_levels skips levels not built yet.
        const auto room = static_cast<std::size_t>(std::bit_width(last - i) - 1);
        // At index 0 every level is aligned, so only `room` limits it.
        const auto aligned = i == 0 ? room : static_cast<std::size_t>(std::countr_zero(i));
        const std::size_t level = std::min({room, aligned, m_levels.size()});
        Bucket b{static_cast<uint32_t>(i), static_cast<uint32_t>(i)};
        // The bucket ends by `last`, which lies within the samples, so it is complete and its
        // level already holds entry i >> level.
        if (level > 0)
            b = m_levels[level - 1][i >> level];
        if (m_samples[b.min].v < m_samples[best.min].v)
            best.min = b.min;
        if (m_samples[b.max].v > m_samples[best.max].v)
            best.max = b.max;
        i += std::size_t{1} << level;
    }
    return best;
}

// Area under the held values from the first sample up to t. The samples (0, 2) and (10, 4) give 20
// + 4 × 5 = 40 at t = 15. Before the first sample the area is 0.
double TrendSeries::integralTo(double t) const
{
    const std::size_t after = upperIndex(t);
    if (after == 0)
        return 0;
    const TrendSample& s = m_samples[after - 1];
    return m_integral[after - 1] + s.v * (t - s.t);
}

template <typename Column>
bool TrendSeries::forEachColumn(double t0, double t1, int columns, std::size_t first,
                                std::size_t last, Column column) const
{
    // With fewer than two samples per column, thinning gains nothing, so false tells the caller to
    // draw the samples themselves.
    const auto n = static_cast<std::size_t>(columns);
    if (last - first < 2 * n)
        return false;
    std::size_t from = first;
    for (std::size_t c = 0; c < n && from < last; ++c) {
        // Columns split t0..t1 into equal spans of time. The last column ends at `last`, so no
        // sample in the range is lost.
        const std::size_t to =
            c + 1 == n
                ? last
                : lowerIndex(t0 + (t1 - t0) * static_cast<double>(c + 1) / static_cast<double>(n));
        if (from < to)
            column(extremes(from, to));
        // A column with no samples is skipped, and `from` never moves back.
        from = std::max(from, to);
    }
    return true;
}

std::vector<TrendSample> TrendSeries::envelope(double t0, double t1, int columns) const
{
    std::vector<TrendSample> out;
    if (m_samples.empty() || !(t0 < t1) || columns < 1)
        return out;
    const std::size_t first = lowerIndex(t0);
    const std::size_t last = upperIndex(t1);
    // The nearest sample outside the view on each side is added, so the line reaches both edges.
    if (first > 0)
        out.push_back(m_samples[first - 1]);
    out.reserve(2 * static_cast<std::size_t>(columns) + 2);
    const bool thinned = forEachColumn(t0, t1, columns, first, last, [&](TrendExtremes e) {
        // Min and max go out in time order, so the line is drawn left to right.
        out.push_back(m_samples[std::min(e.min, e.max)]);
        if (e.min != e.max)
            out.push_back(m_samples[std::max(e.min, e.max)]);
    });
    if (!thinned)
        out.insert(out.end(), m_samples.begin() + static_cast<std::ptrdiff_t>(first),
                   m_samples.begin() + static_cast<std::ptrdiff_t>(last));
    if (last < m_samples.size())
        out.push_back(m_samples[last]);
    return out;
}

TrendSeries::Band TrendSeries::band(double t0, double t1, int columns) const
{
    Band out;
    if (m_samples.empty() || !(t0 < t1) || columns < 1)
        return out;
    const std::size_t first = lowerIndex(t0);
    const std::size_t last = upperIndex(t1);
    const auto edge = [&](std::size_t i) {
        out.upper.push_back(m_samples[i]);
        // While unthinned, the raw samples go to `upper` only and `lower` stays empty, so the edge
        // samples go to `upper` alone as well.
        if (out.thinned)
            out.lower.push_back(m_samples[i]);
    };
    // The same test forEachColumn makes, taken first so that the edge sample before the range
    // knows which lines to join.
    out.thinned = last - first >= 2 * static_cast<std::size_t>(columns);
    if (out.thinned) {
        out.upper.reserve(static_cast<std::size_t>(columns) + 2);
        out.lower.reserve(static_cast<std::size_t>(columns) + 2);
    }
    if (first > 0)
        edge(first - 1);
    const bool thinned = forEachColumn(t0, t1, columns, first, last, [&](TrendExtremes e) {
        out.upper.push_back(m_samples[e.max]);
        out.lower.push_back(m_samples[e.min]);
    });
    if (!thinned)
        out.upper.insert(out.upper.end(), m_samples.begin() + static_cast<std::ptrdiff_t>(first),
                         m_samples.begin() + static_cast<std::ptrdiff_t>(last));
    if (last < m_samples.size())
        edge(last);
    return out;
}

std::array<TrendSeries, 3> TrendSeriesFromLog(const TrendLogContents& log)
{
    std::array<TrendSeries, 3> series;
    for (const TrendLogPoint& p : log.points)
        for (std::size_t k = 0; k < series.size(); ++k)
            series[k].append(static_cast<double>(p.msecsSinceEpoch) / 1000.0, p.values[k]);
    return series;
}

} // namespace vk6
