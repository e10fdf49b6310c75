#include "trend/TrendCursors.h"
#include "CursorStatisticsByHand.h"
#include "trend/TrendLogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace vk6;
using namespace vk6::testing_by_hand;

namespace {

constexpr qint64 kStartMs = 1'800'000'000'000; // an afternoon in 2027
// The same instant as kStartMs, in seconds, the unit in which the cursors are placed on the series
// here.
constexpr double kStart = 1.8e9;

// A log of `seconds` one-second rows whose three traces are a ramp (1 %/s from 0), a step (0, then
// 50 from 100 s on) and a sine (amplitude 40 around 50, period 60 s), values in tenths as a log
// holds them.
TrendLogContents ShapesLog(int seconds)
{
    TrendLogContents log;
    for (int k = 0; k < seconds; ++k) {
        TrendLogPoint p;
        p.msecsSinceEpoch = kStartMs + k * 1000LL;
        p.values = {static_cast<double>(k), k < 100 ? 0.0 : 50.0,
                    std::round((50 + 40 * std::sin(k * 2 * M_PI / 60)) * 10) / 10};
        log.points.push_back(p);
    }
    return log;
}

} // namespace

TEST(TrendCursors, FiguresOfRampStepAndSineMatchTheSampleBySampleWorking)
{
    // 3600 rows put the last sample at 3599 s, so several cursor pairs below fall past it.
    const std::array<TrendSeries, 3> traces = TrendSeriesFromLog(ShapesLog(3600));
    // Cursors at samples, between samples, reversed, outside the run on either side; the run
    // held on after its last sample, or ended there.
    const struct {
        double a, b;
    } cursors[] = {{10, 70},          {10.5, 70.25}, {70.25, 10.5},  {95, 105},
                   {99.9, 100},       {0, 3599},     {-30, 20},      {3500, 5000},
                   {1234.5, 1234.75}, {3599, 3599},  {5000, 3598.5}, {3700, 3800}};
    // Every placement is checked with both trace ends; the ended one maps to ByHand's
    // endsAtLastSample.
    for (TraceEnd end : {TraceEnd::Held, TraceEnd::AtLastSample})
        for (std::size_t k = 0; k < traces.size(); ++k)
            for (const auto& c : cursors) {
                SCOPED_TRACE(testing::Message() << "trace " << k << " A " << c.a << " B " << c.b
                                                << (end == TraceEnd::Held ? " held" : " ended"));
                ExpectSame(
                    CursorStatisticsOf(traces[k], kStart + c.a, kStart + c.b, end),
                    ByHand(traces[k], kStart + c.a, kStart + c.b, end == TraceEnd::AtLastSample));
            }
}

TEST(TrendCursors, KnownFiguresOfTheRampAndTheStep)
{
    const std::array<TrendSeries, 3> traces = TrendSeriesFromLog(ShapesLog(600));
    // From 10 s to 70 s the ramp rises 60 in 60 s, 60 a minute. The sample at 70 only closes the
    // span and adds no time to the mean.
    const CursorStatistics ramp = CursorStatisticsOf(traces[0], kStart + 10, kStart + 70);
    EXPECT_EQ(ramp.valueA, 10);
    EXPECT_EQ(ramp.valueB, 70);
    EXPECT_EQ(ramp.deltaT, 60);
    EXPECT_EQ(ramp.deltaY, 60);
    EXPECT_EQ(ramp.ratePerMinute, 60);
    EXPECT_EQ(ramp.min, 10);
    EXPECT_EQ(ramp.max, 70);
    EXPECT_EQ(ramp.peakToPeak, 60);
    EXPECT_NEAR(*ramp.mean, 39.5, 1e-9); // 10 .. 69, each held a second
    // Between samples: the value held at A is 10, which counts for the first half second.
    const CursorStatistics between = CursorStatisticsOf(traces[0], kStart + 10.5, kStart + 12);
    EXPECT_EQ(between.min, 10);
    EXPECT_NEAR(*between.mean, (10 * 0.5 + 11) / 1.5, 1e-9);
    // Across the step: half the time at 0, half at 50.
    const CursorStatistics step = CursorStatisticsOf(traces[1], kStart + 90, kStart + 110);
    EXPECT_NEAR(*step.mean, 25, 1e-9);
    EXPECT_EQ(step.peakToPeak, 50);
    EXPECT_EQ(step.ratePerMinute, 150);
}

TEST(TrendCursors, WhatCannotBeWorkedOutHasNoValue)
{
    TrendSeries one;
    one.append(100, 7);
    TrendSeries ramp;
    for (int k = 0; k < 10; ++k)
        ramp.append(100 + k, k);
    // Each case names the groups of figures that must be present: the cursor values with deltaY
    // (only valueA of the pair is checked), then min, max and peak-to-peak, then the mean, then
    // the rate. For example, 10 to 103 on the ramp starts before any sample, so it has no value at
    // A and no rate, yet has min, max and a mean over 100 to 103.
    const struct {
        const char* name;
        const TrendSeries* s;
        double a, b;
        bool values, minMax, mean, rate;
    } cases[] = {
        {"A = B", &ramp, 104.5, 104.5, true, true, false, false},
        {"at the first sample only", &ramp, 100, 100, true, true, false, false},
        {"wholly before the first sample", &ramp, 10, 99, false, false, false, false},
        {"from before the first sample", &ramp, 10, 103, false, true, true, false},
        {"one sample, after it", &one, 150, 200, true, true, true, true},
        {"one sample, at it", &one, 100, 100, true, true, false, false},
        {"an empty trace", nullptr, 0, 10, false, false, false, false},
    };
    const TrendSeries empty;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty trace is given as nullptr and replaced by an empty series. deltaT must still be
        // the plain difference even when nothing else can be worked out.
        const CursorStatistics s = CursorStatisticsOf(c.s ? *c.s : empty, c.a, c.b);
        EXPECT_EQ(s.deltaT, c.b - c.a);
        EXPECT_EQ(s.valueA.has_value(), c.values);
        EXPECT_EQ(s.deltaY.has_value(), c.values);
        EXPECT_EQ(s.min.has_value(), c.minMax);
        EXPECT_EQ(s.max.has_value(), c.minMax);
        EXPECT_EQ(s.peakToPeak.has_value(), c.minMax);
        EXPECT_EQ(s.mean.has_value(), c.mean);
        EXPECT_EQ(s.ratePerMinute.has_value(), c.rate);
        // No figure that is present may be NaN, as a division by a span of zero length would give.
        for (const auto& v :
             {s.valueA, s.valueB, s.deltaY, s.min, s.max, s.peakToPeak, s.mean, s.ratePerMinute})
            if (v) {
                EXPECT_FALSE(std::isnan(*v));
            }
    }
}

TEST(TrendCursors, ValuesAreFormattedWithTheTracesDecimals)
{
    // The cases require rounding to the given decimals, a negative count treated like zero, no
    // minus sign on a value that rounds to zero, and three dashes for a missing value.
    const struct {
        std::optional<double> v;
        int decimals;
        const char* text;
    } cases[] = {{12.345, 1, "12.3"},      {12.35, 0, "12"}, {-0.04, 1, "0.0"},
                 {1.5, 3, "1.500"},        {2.25, -1, "2"},  {std::nullopt, 2, "---"},
                 {1e6 / 3, 2, "333333.33"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatTrendValue(c.v, c.decimals), c.text) << c.decimals;
}
