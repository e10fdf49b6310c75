#include "trend/TrendReference.h"
#include "trend/TrendCursors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk6;

namespace {

// A run of 300 one-second samples from `start`: trace 0 steps from 10 to 60 at `stepAt` seconds,
// trace 1 is a ramp of `slope` per second, trace 2 is empty (an unassigned channel).
std::array<TrendSeries, 3> MakeRun(double start, int stepAt, double slope)
{
    std::array<TrendSeries, 3> r;
    for (int k = 0; k < 300; ++k) {
        r[0].append(start + k, k < stepAt ? 10 : 60);
        r[1].append(start + k, slope * k);
    }
    return r;
}

constexpr double kRef = 1.8e9;
constexpr double kCur = 1.8e9 + 86400 + 0.5; // a day and a half second later

} // namespace

TEST(TrendReference, OffsetsOfEachAlignment)
{
    const auto ref = MakeRun(kRef, 50, 1);
    const auto cur = MakeRun(kCur, 58, 2);
    const double starts =
        ReferenceOffset({ReferenceAlignment::Starts, *RunStart(ref), *RunStart(cur), 0, 0, 0});
    EXPECT_EQ(starts, kCur - kRef);
    EXPECT_EQ(ReferenceTimeOnCurrent(ref[0][0].t, starts), cur[0][0].t);

    // The steps aligned by cursor A on each: the reference's step lands on the current one's.
    const double cursors =
        ReferenceOffset({ReferenceAlignment::CursorA, 0, 0, kRef + 50, kCur + 58, 0});
    EXPECT_EQ(cursors, kCur + 58 - (kRef + 50));
    EXPECT_EQ(ReferenceTimeOnCurrent(kRef + 50, cursors), kCur + 58);

    // Typed: the reference starts that many seconds after the current run (before, negative).
    EXPECT_EQ(ReferenceOffset({ReferenceAlignment::Typed, kRef, kCur, 0, 0, -12.5}),
              kCur - kRef - 12.5);
    EXPECT_EQ(ReferenceTimeOnCurrent(
                  kRef, ReferenceOffset({ReferenceAlignment::Typed, kRef, kCur, 0, 0, 30})),
              kCur + 30);
    EXPECT_EQ(ReferenceOffset({ReferenceAlignment::Typed, 0, 0, 0, 0, NAN}), 0);
    EXPECT_EQ(ReferenceOffset({ReferenceAlignment::Starts, INFINITY, 0, 0, 0, 0}), 0);
    EXPECT_EQ(RunStart({}), std::nullopt);
}

TEST(TrendReference, DifferencesAtACursor)
{
    const auto ref = MakeRun(kRef, 50, 1);
    const auto cur = MakeRun(kCur, 58, 2);
    const double offset = kCur + 58 - (kRef + 50); // steps aligned
    const struct {
        double t; // on the current axis
        std::optional<double> step, ramp;
    } cases[] = {
        {kCur + 58, 0, 2 * 58 - 50},         // both just stepped
        {kCur + 57.5, 10 - 10, 2 * 57 - 49}, // both before their steps, between samples
        {kCur + 100, 0, 200 - 92},
        {kCur + 7, std::nullopt, std::nullopt}, // the reference has not begun there
        {kCur - 1, std::nullopt, std::nullopt}, // nor the current run
        {kCur + 1000, 0, 2 * 299 - 299},        // both hold their last values
    };
    for (const auto& c : cases) {
        const auto d = ReferenceDifferences(cur, ref, offset, c.t);
        EXPECT_EQ(d[0], c.step) << c.t - kCur;
        EXPECT_EQ(d[1], c.ramp) << c.t - kCur;
        EXPECT_EQ(d[2], std::nullopt);
    }
}

TEST(TrendReference, StatisticsDifferenceIsCurrentMinusReferenceWhereBothHaveAFigure)
{
    const auto ref = MakeRun(kRef, 50, 1);
    const auto cur = MakeRun(kCur, 58, 2);
    const double offset = kCur + 58 - (kRef + 50);
    // A before both steps, B after: the ramp's rate is 2 %/s now, 1 %/s in the reference.
    const double a = kCur + 40;
    const double b = kCur + 100;
    const CursorStatistics now = CursorStatisticsOf(cur[1], a, b);
    const CursorStatistics then = CursorStatisticsOf(ref[1], a - offset, b - offset);
    const CursorStatistics d = StatisticsDifference(now, then);
    EXPECT_EQ(d.deltaT, 60);
    EXPECT_EQ(d.valueA, 2 * 40 - 32);
    EXPECT_EQ(d.valueB, 2 * 100 - 92);
    EXPECT_EQ(d.deltaY, 120 - 60);
    EXPECT_EQ(d.ratePerMinute, 120 - 60);
    EXPECT_EQ(d.min, 80 - 32);
    EXPECT_EQ(d.max, 200 - 92);
    EXPECT_EQ(d.peakToPeak, 120 - 60);
    ASSERT_TRUE(d.mean);
    EXPECT_NEAR(*d.mean, (80 + 200) / 2.0 - (32 + 92) / 2.0, 1.0); // held values: a step short
    // Where the reference has not begun, no difference; the empty trace has none at all.
    const CursorStatistics early =
        StatisticsDifference(CursorStatisticsOf(cur[0], kCur, kCur + 5),
                             CursorStatisticsOf(ref[0], kCur - offset, kCur + 5 - offset));
    EXPECT_FALSE(early.valueA);
    EXPECT_FALSE(early.min);
    EXPECT_EQ(early.deltaT, 5);
    EXPECT_FALSE(
        StatisticsDifference(CursorStatisticsOf(cur[2], a, b), CursorStatisticsOf(ref[2], a, b))
            .mean);
}
