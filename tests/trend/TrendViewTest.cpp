/*
 * Checks how TrendView turns a TrendExtent (first and newest time, lowest and highest value, and a
 * no-data flag) into the time and value ranges of a trend chart. A fresh view follows the newest
 * point with a span ending there. page, zoom, goToStart and goToLatest stop that following, while
 * undoZoom or Auto brings the data back into view. The value axis stays at 0..100 while fixed and
 * follows the data once zoomed or unfixed. Times are worked in seconds of a day around 10:00.
 */
#include "trend/TrendView.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

constexpr double kHour = 3600;
constexpr double kTen = 10 * kHour; // 10:00 as seconds of a day

// Builds an extent that holds data (last field false) from first to last with values low..high.
// The default 20..60 lies inside 0..100, so an axis held at 0..100 shows up as different from one
// that follows the data.
TrendExtent Data(double first, double last, double low = 20, double high = 60)
{
    return {first, last, low, high, false};
}

} // namespace

TEST(TrendView, SpansEndAtTheNewestPointUntilPagedOrZoomed)
{
    const TrendExtent hour = Data(kTen, kTen + kHour);
    TrendView view;
    // A fresh view shows 60 s ending at the newest point: from 11:00 minus 60 s to 11:00.
    EXPECT_EQ(view.timeRange(hour), (AxisRange{kTen + kHour - 60, kTen + kHour}));
    // 24 h with one hour of data: 24 hours ending at the newest point.
    view.setSpan(TrendSpan::Hour24);
    EXPECT_EQ(view.timeRange(hour), (AxisRange{kTen + kHour - 24 * kHour, kTen + kHour}));
    view.setSpan(TrendSpan::Auto);
    // Auto shows exactly the data, from its first point to its last.
    EXPECT_EQ(view.timeRange(hour), (AxisRange{kTen, kTen + kHour}));
    // A new point moves the view along.
    view.setSpan(TrendSpan::Min10);
    // A point at 11:00:01 arrives, and the 10-minute window's upper end moves to it because the
    // view still follows.
    EXPECT_EQ(view.timeRange(Data(kTen, kTen + kHour + 1)).upper, kTen + kHour + 1);
    EXPECT_TRUE(view.following());

    // Min10 and Auto label times with seconds, and an hour's span does not.
    EXPECT_TRUE(SpanShowsSeconds(TrendSpan::Min10));
    EXPECT_FALSE(SpanShowsSeconds(TrendSpan::Hour1));
    EXPECT_TRUE(SpanShowsSeconds(TrendSpan::Auto));
}

TEST(TrendView, PagingShiftsByAFractionOfTheWidthAndStopsFollowing)
{
    // A 10-minute view from 10:00 to 10:10.
    const TrendExtent data = Data(kTen - kHour, kTen + 600);
    struct Case {
        double fraction; // the toolbar's "-1/2 scroll" moves to later times
        AxisRange expected;
    };
    // Each fraction moves both ends by fraction × 600 s. +0.5 gives 300 s later, 10:05..10:15.
    // -0.25 gives 150 s earlier, 09:57:30..10:07:30.
    const Case cases[] = {
        {+0.5, {kTen + 300, kTen + 900}},
        {+0.25, {kTen + 150, kTen + 750}},
        {-0.25, {kTen - 150, kTen + 450}},
        {-0.5, {kTen - 300, kTen + 300}},
    };
    for (const Case& k : cases) {
        TrendView view;
        view.setSpan(TrendSpan::Min10);
        ASSERT_EQ(view.timeRange(data), (AxisRange{kTen, kTen + 600}));
        view.page(k.fraction, data);
        EXPECT_EQ(view.timeRange(data), k.expected) << k.fraction;
        // New data no longer moves it; the value axis stays where it was.
        EXPECT_EQ(view.timeRange(Data(kTen - kHour, kTen + 900)), k.expected);
        // After paging, the value axis is still 0..100, not the data's 20..60.
        EXPECT_EQ(view.valueRange(data), (AxisRange{0, 100}));
        EXPECT_FALSE(view.following());
    }
}

TEST(TrendView, ZoomMovesEachEndByAFifthAndUndoFollowsAgain)
{
    const TrendExtent data = Data(kTen - kHour, kTen + 600);
    TrendView view;
    view.setSpan(TrendSpan::Min10);
    // Zooming in moves each end a fifth inwards. Values 0..100 lose 20 at each end, giving 20..80.
    // Time 600 s loses 120 s at each end, giving 10:02..10:08.
    view.zoom(true, data);
    EXPECT_EQ(view.valueRange(data), (AxisRange{20, 80}));
    EXPECT_EQ(view.timeRange(data), (AxisRange{kTen + 120, kTen + 480}));
    view.zoom(false, data); // a fifth of the zoomed width outwards
    // The zoomed width of 60 grows by 12 on each side: 20 - 12 = 8 and 80 + 12 = 92.
    EXPECT_EQ(view.valueRange(data), (AxisRange{8, 92}));
    // undoZoom goes back to the span ending at the newest point and to the 0..100 value axis.
    view.undoZoom();
    EXPECT_TRUE(view.following());
    EXPECT_EQ(view.valueRange(data), (AxisRange{0, 100}));
    EXPECT_EQ(view.timeRange(data), (AxisRange{kTen, kTen + 600}));
}

TEST(TrendView, GoingToStartOrLatestKeepsTheWidthAndUndoesTheValueZoom)
{
    const TrendExtent data = Data(kTen - kHour, kTen + 600);
    TrendView view;
    view.setSpan(TrendSpan::Min2);
    view.zoom(true, data); // 72 s wide, values 20..80
    // Min2 is 120 s, and removing a fifth (24 s) from each end leaves 72 s. goToStart starts that
    // width at the given time and drops the value zoom.
    view.goToStart(kTen - kHour, data);
    EXPECT_EQ(view.timeRange(data), (AxisRange{kTen - kHour, kTen - kHour + 72}));
    EXPECT_EQ(view.valueRange(data), (AxisRange{0, 100}));
    // goToLatest ends the window at 10:11:40, which is past the data's last point at 10:10.
    view.goToLatest(kTen + 700, data);
    EXPECT_EQ(view.timeRange(data), (AxisRange{kTen + 700 - 72, kTen + 700}));
    // A span chosen now keeps the view's end.
    view.setSpan(TrendSpan::Min10);
    // Ten minutes back from the kept end 10:11:40 starts at 10:01:40, which is kTen + 100.
    EXPECT_EQ(view.timeRange(data), (AxisRange{kTen + 100, kTen + 700}));
    view.setSpan(TrendSpan::Auto);
    // Auto ignores the moved end and shows all the data again, 09:00..10:10.
    EXPECT_EQ(view.timeRange(data), (AxisRange{kTen - kHour, kTen + 600}));
}

TEST(TrendView, FixedHoldsTheValueAxisAtZeroToHundredElseItFollowsTheData)
{
    TrendView view;
    const TrendExtent data = Data(kTen, kTen + 60, 35, 45);
    // A zoom followed by unticking Fixed lets the value axis follow the data's 35..45 exactly.
    view.zoom(true, data);
    view.setFixed(false);
    EXPECT_EQ(view.valueRange(data), (AxisRange{35, 45}));
    // Flat data at 50..50 gets one unit on either side, so the axis still has a width.
    EXPECT_EQ(view.valueRange(Data(kTen, kTen + 60, 50, 50)), (AxisRange{49, 51}));
    view.setFixed(true);
    EXPECT_EQ(view.valueRange(data), (AxisRange{0, 100}));
    // No data yet: a minute before the current time, 0..100.
    const TrendExtent none{0, kTen, 0, 0, true};
    view.setFixed(false);
    // An empty extent gives 0..100 even when not fixed, and the time axis is the default 60 s
    // ending at last.
    EXPECT_EQ(view.valueRange(none), (AxisRange{0, 100}));
    EXPECT_EQ(TrendView().timeRange(none), (AxisRange{kTen - 60, kTen}));
}

TEST(TrendView, AZoomedValueAxisIsNotFixedUntilTheZoomIsUndoneOrFixedChosenAgain)
{
    // Values 35..45 differ from 0..100, so the two assertions show whether the axis is held or
    // following.
    const TrendExtent data = Data(kTen - kHour, kTen + 600, 35, 45);
    struct Case {
        const char* name;
        bool fixedBefore;
        void (*back)(TrendView&, const TrendExtent&); // what the user does after zooming twice
        bool fixedAfter;
        AxisRange valueAfter;
    };
    const Case cases[] = {
        {"undo zoom", true, [](TrendView& v, const TrendExtent&) { v.undoZoom(); }, true, {0, 100}},
        {"start time",
         true,
         [](TrendView& v, const TrendExtent& d) { v.goToStart(d.first, d); },
         true,
         {0, 100}},
        {"current time",
         true,
         [](TrendView& v, const TrendExtent& d) { v.goToLatest(d.last, d); },
         true,
         {0, 100}},
        {"paged, then undo",
         true,
         [](TrendView& v, const TrendExtent& d) {
             // Paging between the zooms and undoZoom must not stop the undo from bringing Fixed
             // back.
             v.page(0.5, d);
             v.undoZoom();
         },
         true,
         {0, 100}},
        {"Fixed ticked again",
         true,
         [](TrendView& v, const TrendExtent&) { v.setFixed(true); },
         true,
         {0, 100}},
        {"Fixed unticked again",
         true,
         [](TrendView& v, const TrendExtent&) { v.setFixed(false); },
         false,
         {35, 45}},
        // Not fixed before: undoing the zoom follows the data again.
        {"undo, not fixed",
         false,
         [](TrendView& v, const TrendExtent&) { v.undoZoom(); },
         false,
         {35, 45}},
    };
    for (const Case& k : cases) {
        TrendView view;
        view.setFixed(k.fixedBefore);
        // The view is zoomed twice, and one undo, one jump or one Fixed choice must still return
        // to the state before the first zoom.
        view.zoom(true, data);
        EXPECT_FALSE(view.fixed()) << k.name;
        view.zoom(true, data);
        EXPECT_FALSE(view.fixed()) << k.name;
        EXPECT_NE(view.valueRange(data), (AxisRange{0, 100})) << k.name;
        k.back(view, data);
        EXPECT_EQ(view.fixed(), k.fixedAfter) << k.name;
        EXPECT_EQ(view.valueRange(data), k.valueAfter) << k.name;
    }
}
