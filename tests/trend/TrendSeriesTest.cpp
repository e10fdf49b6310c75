/*
 * Tests TrendSeries, a time-ordered sample store, against brute-force working. It covers extremes
 * over index ranges, the envelope and band thinned into pixel columns, the held value and its
 * integral, append's ordering and its refusal of non-finite input, and the bounded memory of a
 * long run. RandomSeries builds series with repeated times and few value levels so that ties are
 * common. IsSample checks that a returned point is one that was actually fed. Fixed seeds make
 * every run the same.
 */
#include "trend/TrendSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace vk6;

namespace {

// A series of `n` samples at irregular times (some sharing a time) with values drawn from a few
// levels, so that equal values and equal times are common.
TrendSeries RandomSeries(std::mt19937& rng, int n)
{
    // Steps of 0 to 3 half-seconds; a step of 0 repeats the previous time.
    std::uniform_int_distribution<int> step(0, 3);
    // 41 levels from -2.0 to 2.0 in tenths, so equal values recur often.
    std::uniform_int_distribution<int> value(-20, 20);
    TrendSeries s;
    double t = 1000;
    for (int i = 0; i < n; ++i) {
        t += step(rng) * 0.5;
        EXPECT_TRUE(s.append(t, value(rng) * 0.1));
    }
    return s;
}

bool IsSample(const TrendSeries& s, const TrendSample& p)
{
    // The scan starts at lowerIndex(p.t) and stops at the first sample whose time differs, so only
    // samples sharing p.t are compared.
    for (std::size_t i = s.lowerIndex(p.t); i < s.size() && s[i].t == p.t; ++i)
        if (s[i] == p)
            return true;
    return false;
}

} // namespace

TEST(TrendSeries, ExtremesOfAnyStretchAreThoseOfTheSamples)
{
    std::mt19937 rng(7);
    // Sizes run from a single sample to several thousand, including neighbours such as 64 and 65.
    for (int n : {1, 2, 3, 7, 64, 65, 1000, 4099}) {
        const TrendSeries s = RandomSeries(rng, n);
        std::uniform_int_distribution<int> index(0, n - 1);
        for (int k = 0; k < 300; ++k) {
            auto a = static_cast<std::size_t>(index(rng));
            auto b = static_cast<std::size_t>(index(rng));
            if (a > b)
                std::swap(a, b);
            // b becomes exclusive, so every range [a, b) holds at least one sample.
            ++b;
            std::size_t lo = a;
            std::size_t hi = a;
            // The scan moves lo or hi only on a strict comparison, so it keeps the first index of
            // a tied minimum or maximum; extremes must return that same index, not just an equal
            // value.
            for (std::size_t i = a; i < b; ++i) {
                if (s[i].v < s[lo].v)
                    lo = i;
                if (s[i].v > s[hi].v)
                    hi = i;
            }
            const TrendExtremes e = s.extremes(a, b);
            ASSERT_EQ(e.min, lo) << n << " [" << a << ", " << b << ")";
            ASSERT_EQ(e.max, hi) << n << " [" << a << ", " << b << ")";
        }
    }
}

TEST(TrendSeries, EnvelopeKeepsTheSmallestAndLargestOfEveryColumn)
{
    std::mt19937 rng(11);
    const TrendSeries s = RandomSeries(rng, 20000);
    const double begin = s.samples().front().t;
    const double end = s.samples().back().t;
    // Times reach 50 s past each end, so ranges often start or stop outside the samples.
    std::uniform_real_distribution<double> time(begin - 50, end + 50);
    std::uniform_int_distribution<int> width(1, 900);
    int reduced = 0;
    for (int k = 0; k < 200; ++k) {
        double t0 = time(rng);
        double t1 = time(rng);
        if (t0 > t1)
            std::swap(t0, t1);
        // Equal ends give an empty range, which is skipped.
        if (t0 == t1)
            continue;
        const int columns = width(rng);
        const std::vector<TrendSample> points = s.envelope(t0, t1, columns);
        // inside counts the samples within [t0, t1], taken as upperIndex(t1) minus lowerIndex(t0).
        const std::size_t inside = s.upperIndex(t1) - s.lowerIndex(t0);
        // With at least two samples per column the output is expected thinned to at most two per
        // column plus the two outside neighbours; reduced counts these ranges.
        if (inside >= 2 * static_cast<std::size_t>(columns)) {
            ++reduced;
            ASSERT_LE(points.size(), 2 * static_cast<std::size_t>(columns) + 2);
        }
        // The column of a time, as the envelope defines them; -1 outside [t0, t1].
        const auto column = [&](double t) {
            // Column c starts at t0 + (t1 - t0) * c / columns, and the search from the top returns
            // the highest start not past t. For t0 = 0, t1 = 10 and 4 columns, t = 5 gives column
            // 2 and t = 10 gives column 3.
            if (t < t0 || t > t1)
                return -1;
            for (int c = columns - 1; c > 0; --c)
                if (t >= t0 + (t1 - t0) * c / columns)
                    return c;
            return 0;
        };
        // Brute-force min and max of every column over all samples; an empty column stays at plus
        // or minus infinity, so the envelope must add nothing to it either.
        std::vector<double> rawMin(columns, INFINITY), rawMax(columns, -INFINITY);
        for (const TrendSample& p : s.samples())
            if (const int c = column(p.t); c >= 0) {
                rawMin[c] = std::min(rawMin[c], p.v);
                rawMax[c] = std::max(rawMax[c], p.v);
            }
        std::vector<double> gotMin(columns, INFINITY), gotMax(columns, -INFINITY);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0) {
                ASSERT_LE(points[i - 1].t, points[i].t);
            }
            // Every point must be an actual sample, not an interpolated or averaged one.
            ASSERT_TRUE(IsSample(s, points[i]));
            if (const int c = column(points[i].t); c >= 0) {
                gotMin[c] = std::min(gotMin[c], points[i].v);
                gotMax[c] = std::max(gotMax[c], points[i].v);
            }
        }
        for (int c = 0; c < columns; ++c) {
            ASSERT_EQ(gotMin[c], rawMin[c]) << "column " << c << " of " << columns;
            ASSERT_EQ(gotMax[c], rawMax[c]) << "column " << c << " of " << columns;
        }
        // The band: the same columns' largest on the upper line, smallest on the lower one.
        const TrendSeries::Band band = s.band(t0, t1, columns);
        // The band thins exactly when the envelope's sample count would.
        ASSERT_EQ(band.thinned, inside >= 2 * static_cast<std::size_t>(columns));
        if (!band.thinned) {
            // Unthinned, the upper line is the envelope itself and there is no lower line.
            ASSERT_EQ(band.upper, points);
            ASSERT_TRUE(band.lower.empty());
        } else {
            // Thinned, each line has at most one point per column plus the two neighbours, and
            // both lines have the same length.
            ASSERT_LE(band.upper.size(), static_cast<std::size_t>(columns) + 2);
            ASSERT_EQ(band.lower.size(), band.upper.size());
            std::vector<double> upperMax(columns, -INFINITY), lowerMin(columns, INFINITY);
            for (const auto* line : {&band.upper, &band.lower})
                for (std::size_t i = 0; i < line->size(); ++i) {
                    const TrendSample& p = (*line)[i];
                    ASSERT_TRUE(IsSample(s, p));
                    if (i > 0) {
                        ASSERT_LE((*line)[i - 1].t, p.t);
                    }
                    if (const int c = column(p.t); c >= 0) {
                        // Each band point lies within its column's true range; taken together, the
                        // upper line must reach each column's maximum and the lower line its
                        // minimum.
                        ASSERT_LE(p.v, rawMax[c]);
                        ASSERT_GE(p.v, rawMin[c]);
                        if (line == &band.upper)
                            upperMax[c] = std::max(upperMax[c], p.v);
                        else
                            lowerMin[c] = std::min(lowerMin[c], p.v);
                    }
                }
            for (int c = 0; c < columns; ++c) {
                ASSERT_EQ(upperMax[c], rawMax[c]) << "column " << c << " of " << columns;
                ASSERT_EQ(lowerMin[c], rawMin[c]) << "column " << c << " of " << columns;
            }
        }
        // The neighbours outside the range lead the line to the edges.
        const std::size_t first = s.lowerIndex(t0);
        // When a sample precedes t0, every line starts with it, so the drawn trace enters from the
        // left edge.
        if (first > 0) {
            EXPECT_EQ(points.front(), s[first - 1]);
            EXPECT_EQ(band.upper.front(), s[first - 1]);
            if (band.thinned) {
                EXPECT_EQ(band.lower.front(), s[first - 1]);
            }
        }
        // Likewise the first sample after t1 ends every line, carrying the trace to the right
        // edge.
        if (const std::size_t last = s.upperIndex(t1); last < s.size()) {
            EXPECT_EQ(points.back(), s[last]);
            EXPECT_EQ(band.upper.back(), s[last]);
            if (band.thinned) {
                EXPECT_EQ(band.lower.back(), s[last]);
            }
        }
    }
    // More than 50 of the 200 random ranges must take the thinned path, so it is covered and not
    // only the plain copy.
    EXPECT_GT(reduced, 50); // most ranges went through the pyramid
}

TEST(TrendSeries, EnvelopeOfFewSamplesIsTheSamplesThemselves)
{
    TrendSeries s;
    for (int i = 0; i < 10; ++i)
        s.append(i, i * i);
    // Only five samples fall in [2, 6], fewer than two per column for 3 columns, so they come back
    // unthinned with neighbours 1 and 7.
    EXPECT_EQ(
        s.envelope(2, 6, 3),
        (std::vector<TrendSample>{{1, 1}, {2, 4}, {3, 9}, {4, 16}, {5, 25}, {6, 36}, {7, 49}}));
    // A reversed range, zero columns and an empty series each give nothing.
    EXPECT_TRUE(s.envelope(6, 2, 3).empty());
    EXPECT_TRUE(s.envelope(2, 6, 0).empty());
    EXPECT_TRUE(TrendSeries().envelope(0, 1, 10).empty());
}

TEST(TrendSeries, ValueAtIsTheSampleAtOrBefore)
{
    TrendSeries s;
    s.append(10, 1);
    s.append(20, 2);
    s.append(20, 3);
    s.append(30, 4);
    const struct {
        double t;
        std::optional<double> v;
    } cases[] = {
        {9.999, std::nullopt}, {10, 1}, {15, 1}, {19.9, 1}, {20, 3}, {25, 3}, {30, 4}, {1e9, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(s.valueAt(c.t), c.v) << c.t;
    EXPECT_EQ(TrendSeries().valueAt(0), std::nullopt);
}

TEST(TrendSeries, AppendKeepsTheOrderAndRefusesWhatIsNotANumber)
{
    TrendSeries s;
    EXPECT_TRUE(s.append(100, 1));
    // The earlier time is accepted but stored as 100, the last time so far, which keeps the times
    // in order.
    EXPECT_TRUE(s.append(90, 2)); // the clock went back: taken as 100
    // A NaN value and an infinite time are both refused and not stored, leaving two samples.
    EXPECT_FALSE(s.append(110, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(s.append(INFINITY, 1));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1], (TrendSample{100, 2}));
    // Both kept samples sit at 100, and the later value wins.
    EXPECT_EQ(s.valueAt(100), 2);
}

TEST(TrendSeries, IntegralHoldsEachValueUntilTheNextSample)
{
    TrendSeries s;
    s.append(0, 2);
    s.append(10, 5);
    s.append(12, -1);
    // Each value is held until the next sample. To 5 it is 2*5 = 10; to 11 it is 2*10 + 5*1 = 25;
    // to 14 it is 20 + 5*2 - 1*2 = 28; before the first sample it is 0.
    EXPECT_EQ(s.integralTo(-1), 0);
    EXPECT_EQ(s.integralTo(5), 10);
    EXPECT_EQ(s.integralTo(11), 25);
    EXPECT_EQ(s.integralTo(14), 30 - 2);
}

TEST(TrendSeries, ALongRunKeepsItsNewestSamplesAndTheExtremesOfTheRestWithinItsLimit)
{
    constexpr std::size_t kLimit = 64;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(0, 100);
    TrendSeries s;
    s.setFullResolutionLimit(kLimit);
    std::vector<TrendSample> fed;
    std::size_t allocated = 0;
    for (int k = 0; k < 100000; ++k) {
        // 150 and -50 lie outside the random 0..100 range, so they are the run's single maximum
        // and minimum and must survive the thinning.
        const TrendSample p{1000.0 + k, k == 40000 ? 150 : k == 41000 ? -50 : value(rng)};
        ASSERT_TRUE(s.append(p.t, p.v));
        fed.push_back(p);
        // After every append the size stays below the limit.
        ASSERT_LT(s.size(), kLimit);
        // The allocation measured after 10000 samples must equal the final one, showing memory
        // stopped growing.
        if (k == 10000)
            allocated = s.allocatedBytes();
    }
    // The memory stopped growing long ago.
    EXPECT_EQ(s.allocatedBytes(), allocated);
    // What is kept is samples as fed, in order; the newest quarter of the limit untouched.
    std::size_t at = 0;
    // The kept samples must appear among the fed ones as an ordered subsequence; each match moves
    // at past it.
    for (const TrendSample& p : s.samples()) {
        while (at < fed.size() && !(fed[at] == p))
            ++at;
        ASSERT_LT(at, fed.size()) << "not a fed sample, or out of order";
        ++at;
    }
    // The newest 16 samples, a quarter of the limit, equal the newest 16 fed.
    for (std::size_t i = 1; i <= kLimit / 4; ++i)
        EXPECT_EQ(s[s.size() - i], fed[fed.size() - i]);
    // From the time it names on, every sample fed is held.
    ASSERT_TRUE(s.fullResolutionFrom());
    // From the index of the named time on, the kept count equals the number fed from that sample
    // on, and each sample matches its fed counterpart from the end.
    const std::size_t from = s.lowerIndex(*s.fullResolutionFrom());
    EXPECT_EQ(s.size() - from, fed.end() - std::find(fed.begin(), fed.end(), s[from]));
    for (std::size_t i = from; i < s.size(); ++i)
        ASSERT_EQ(s[i], fed[fed.size() - (s.size() - i)]);
    // The extremes of the whole run are still there; the pyramid and the integral agree with the
    // samples kept.
    const TrendExtremes all = s.extremes(0, s.size());
    EXPECT_EQ(s[all.max].v, 150);
    EXPECT_EQ(s[all.min].v, -50);
    double integral = 0;
    // The integral is rebuilt by holding each kept value until the next kept sample, so integralTo
    // must work over the kept samples, not the fed ones.
    for (std::size_t i = 1; i < s.size(); ++i) {
        integral += s[i - 1].v * (s[i].t - s[i - 1].t);
        ASSERT_DOUBLE_EQ(s.integralTo(s[i].t), integral);
        // Extremes over [i/2, i] are checked against a direct scan of those samples.
        const TrendExtremes e = s.extremes(i / 2, i + 1);
        for (std::size_t j = i / 2; j <= i; ++j) {
            ASSERT_LE(s[e.min].v, s[j].v);
            ASSERT_GE(s[e.max].v, s[j].v);
        }
    }
    // Clearing also drops the full-resolution mark.
    s.clear();
    EXPECT_FALSE(s.fullResolutionFrom());
}
