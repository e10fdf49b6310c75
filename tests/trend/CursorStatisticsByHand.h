/*
 * Works out the cursor statistics of a trend series the slow way, scanning every sample for each
 * figure, so that tests can hold CursorStatisticsOf against it. ByHand builds the expected
 * figures, and ExpectSame compares two results field by field, using ExpectNear for each optional
 * figure.
 */
#pragma once

#include "trend/TrendCursors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// The cursor statistics worked out sample by sample, the slow and plain way, for the tests to hold
// the quick ones against.

namespace vk6::testing_by_hand {

// The held value over each stretch of time; with `endsAtLastSample` the trace has no value after
// its last sample.
inline CursorStatistics ByHand(const TrendSeries& s, double tA, double tB,
                               bool endsAtLastSample = false)
{
    CursorStatistics r;
    r.deltaT = tB - tA;
    const auto& p = s.samples();
    // With endsAtLastSample the trace stops at its last sample's time. Otherwise, and for an empty
    // trace, every later time still holds the last value.
    const double end = p.empty() || !endsAtLastSample ? INFINITY : p.back().t;
    // The value held at t is that of the last sample, in the series' order, at or before t. There
    // is none before the first sample or past end.
    const auto held = [&](double t) -> std::optional<double> {
        std::optional<double> v;
        for (const TrendSample& q : p)
            if (q.t <= t && t <= end)
                v = q.v;
        return v;
    };
    r.valueA = held(tA);
    r.valueB = held(tB);
    if (r.valueA && r.valueB) {
        r.deltaY = *r.valueB - *r.valueA;
        // Equal cursors give no rate. With reversed cursors both deltaY and deltaT flip sign, so
        // the rate keeps its sign: A at 70 and B at 10 on the ramp gives -60 * 60 / -60 = 60.
        if (tA != tB)
            r.ratePerMinute = *r.deltaY * 60 / (tB - tA);
    }
    const double from = std::min(tA, tB);
    const double to = std::min(std::max(tA, tB), end);
    if (to < from)
        return r;
    // Min and max cover the value held at the span's start plus every sample inside it, so 10.5 to
    // 12 on the ramp sees 10, 11 and 12.
    std::vector<double> seen;
    if (const auto v = held(from))
        seen.push_back(*v);
    double area = 0;
    double covered = 0;
    // Each sample adds its value times the part of its holding interval inside the span. Time
    // before the first sample is not covered, so it is left out of the mean rather than counted as
    // zero.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].t > from && p[i].t <= to)
            seen.push_back(p[i].v);
        const double next = i + 1 < p.size() ? p[i + 1].t : INFINITY;
        const double a = std::max(p[i].t, from);
        const double b = std::min(next, to);
        if (b > a) {
            area += p[i].v * (b - a);
            covered += b - a;
        }
    }
    if (!seen.empty()) {
        r.min = *std::min_element(seen.begin(), seen.end());
        r.max = *std::max_element(seen.begin(), seen.end());
        r.peakToPeak = *r.max - *r.min;
    }
    if (covered > 0)
        r.mean = area / covered;
    return r;
}

// The tolerance is 1e-9 relative to the expected value, or absolute below 1. A presence mismatch
// ends only this figure's check, since ASSERT returns from this helper.
inline void ExpectNear(const std::optional<double>& got, const std::optional<double>& want,
                       const char* what)
{
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-9 * std::max(1.0, std::abs(*want))) << what;
    }
}

inline void ExpectSame(const CursorStatistics& got, const CursorStatistics& want)
{
    EXPECT_EQ(got.deltaT, want.deltaT);
    ExpectNear(got.valueA, want.valueA, "value at A");
    ExpectNear(got.valueB, want.valueB, "value at B");
    ExpectNear(got.deltaY, want.deltaY, "deltaY");
    ExpectNear(got.min, want.min, "min");
    ExpectNear(got.max, want.max, "max");
    ExpectNear(got.peakToPeak, want.peakToPeak, "peak-to-peak");
    ExpectNear(got.mean, want.mean, "mean");
    ExpectNear(got.ratePerMinute, want.ratePerMinute, "rate");
}

} // namespace vk6::testing_by_hand
