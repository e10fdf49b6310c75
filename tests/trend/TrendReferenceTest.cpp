#include "trend/TrendReference.h"
#include "CursorStatisticsByHand.h"
#include "trend/TrendCursors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk6;
using namespace vk6::testing_by_hand;

namespace {

// A run of `seconds` one-second samples from `start`: trace 0 steps from 10 to 60 at `stepAt`
// seconds, trace 1 is a ramp of `slope` per second, trace 2 is empty (an unassigned channel).
std::array<TrendSeries, 3> MakeRun(double start, int stepAt, double slope, int seconds = 300)
{
    std::array<TrendSeries, 3> r;
    for (int k = 0; k < seconds; ++k) {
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
        {kCur + 7, std::nullopt, std::nullopt},    // the reference has not begun there
        {kCur - 1, std::nullopt, std::nullopt},    // nor the current run
        {kCur + 1000, std::nullopt, std::nullopt}, // the reference has ended there
    };
    for (const auto& c : cases) {
        const auto d = ReferenceDifferences(cur, ref, offset, c.t);
        EXPECT_EQ(d[0], c.step) << c.t - kCur;
        EXPECT_EQ(d[1], c.ramp) << c.t - kCur;
        EXPECT_EQ(d[2], std::nullopt);
    }
}

TEST(TrendReference, TheReferencesFiguresEndWithItAndTheDifferencesAreThoseOfOneTrace)
{
    const auto ref = MakeRun(kRef, 50, 1);
    const auto cur = MakeRun(kCur, 58, 2, 600);
    const double offset = kCur - kRef; // the starts aligned
    // B beyond the reference's last sample (299 s): no value there, and its min, max and mean
    // only over what it has, not its last value held on.
    const CursorStatistics past = ReferenceStatisticsOf(ref[1], offset, kCur + 250, kCur + 400);
    EXPECT_EQ(past.deltaT, 150);
    EXPECT_EQ(past.valueA, 250);
    EXPECT_FALSE(past.valueB || past.deltaY || past.ratePerMinute);
    EXPECT_EQ(past.min, 250);
    EXPECT_EQ(past.max, 299);
    EXPECT_EQ(past.peakToPeak, 49);
    ASSERT_TRUE(past.mean);
    EXPECT_NEAR(*past.mean, 274, 1e-9); // 250 .. 298, each held a second up to 299 s
    const CursorStatistics after = ReferenceStatisticsOf(ref[1], offset, kCur + 350, kCur + 400);
    EXPECT_FALSE(after.valueA || after.min || after.max || after.mean);

    // The steps 8 s apart: the difference is 0, then -50 for 8 s, then 0 again.
    const CursorStatistics step =
        ReferenceDifferenceStatisticsOf(cur[0], ref[0], offset, kCur + 100, kCur + 40);
    EXPECT_EQ(step.deltaT, -60);
    EXPECT_EQ(step.valueA, 0);
    EXPECT_EQ(step.valueB, 0);
    EXPECT_EQ(step.min, -50);
    EXPECT_EQ(step.max, 0);
    EXPECT_EQ(step.peakToPeak, 50);
    ASSERT_TRUE(step.mean);
    EXPECT_NEAR(*step.mean, -50 * 8 / 60.0, 1e-9);
    // The ramps: the difference grows by 1 %/s and ends with the reference.
    const CursorStatistics ramp =
        ReferenceDifferenceStatisticsOf(cur[1], ref[1], offset, kCur + 250, kCur + 400);
    EXPECT_EQ(ramp.valueA, 250);
    EXPECT_FALSE(ramp.valueB);
    EXPECT_EQ(ramp.min, 250);
    EXPECT_EQ(ramp.max, 299);
    // Where the reference has not begun, no difference; the empty trace has none at all.
    const CursorStatistics early =
        ReferenceDifferenceStatisticsOf(cur[0], ref[0], kCur + 10 - kRef, kCur, kCur + 5);
    EXPECT_FALSE(early.valueA || early.min || early.mean);
    EXPECT_EQ(early.deltaT, 5);
    EXPECT_FALSE(ReferenceDifferenceStatisticsOf(cur[2], ref[2], offset, kCur, kCur + 50).mean);
}

TEST(TrendReference, FiguresOfTheDifferenceMatchTheSampleBySampleWorking)
{
    // This run a sample a second, the reference every 0.7 s and shorter, their shapes unlike.
    TrendSeries cur;
    for (int k = 0; k < 400; ++k)
        cur.append(kCur + k, 50 + 30 * std::sin(k / 17.0) + (k % 7));
    TrendSeries ref;
    for (int k = 0; k < 250; ++k)
        ref.append(kRef + 0.7 * k, k < 120 ? 20 + 0.3 * k : 90 - (k % 11));
    // The difference worked out sample by sample: at each of this run's samples where the
    // reference has a value, this run's value minus the reference's held there.
    const auto byHand = [&](double offset) {
        TrendSeries d;
        for (const TrendSample& p : cur.samples()) {
            const double t = p.t - offset;
            if (t < ref[0].t || t > ref[ref.size() - 1].t)
                continue;
            double held = 0;
            for (const TrendSample& q : ref.samples())
                if (q.t <= t)
                    held = q.v;
            d.append(p.t, p.v - held);
        }
        return d;
    };
    // Relative to this run's start: cursors inside both runs, between samples, reversed, past
    // the reference's end (174.3 s when the starts line up), wholly after it, before both, past
    // this run's end, at one place.
    const struct {
        double a, b;
    } cursors[] = {{10, 70},      {70.25, 10.5}, {100, 300}, {200, 390}, {-30, 20},
                   {150.5, 1000}, {50.5, 50.5},  {0, 173.9}, {3.2, 3.7}};
    for (double shift : {0.0, 37.3, -20.0, 180.0}) {
        const double offset = kCur - kRef + shift;
        const TrendSeries difference = byHand(offset);
        for (const auto& c : cursors) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " A " << c.a << " B " << c.b);
            const double a = kCur + c.a;
            const double b = kCur + c.b;
            CursorStatistics then = ByHand(ref, a - offset, b - offset, true);
            then.deltaT = b - a;
            ExpectSame(ReferenceStatisticsOf(ref, offset, a, b), then);
            const CursorStatistics d = ReferenceDifferenceStatisticsOf(cur, ref, offset, a, b);
            ExpectSame(d, ByHand(difference, a, b, true));
            if (d.min) {
                EXPECT_LE(*d.min, *d.max);
                EXPECT_GE(*d.peakToPeak, 0);
            }
            for (const auto& v : {d.valueA, d.valueB, d.mean})
                if (v) {
                    EXPECT_LE(*d.min, *v + 1e-9);
                    EXPECT_LE(*v, *d.max + 1e-9);
                }
        }
    }
}
