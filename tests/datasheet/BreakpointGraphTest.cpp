#include "datasheet/BreakpointGraph.h"
#include "model/ParameterCatalogue.h"
#include "support/Parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vk6;

namespace {

// Graph entry 0..10 as the data sheet numbers its table: category and instance.
struct TableParameters {
    int category;
    int instance;
};

constexpr TableParameters kTables[kBreakpointTableCount] = {
    {5, 1}, {5, 2}, {5, 3},         // linearization tables
    {6, 1}, {6, 2}, {6, 3}, {6, 4}, // PTB tables
    {7, 1}, {7, 2}, {7, 3}, {7, 4}, // TTB tables
};

// Stores the raw words of point p (0..15) of a table where the catalogue keeps them: items 1..16
// are the X points A01..A16, items 17..32 the Y points B01..B16.
void PutPoint(ConfigImage& image, int entry, int p, int x, int y)
{
    const TableParameters t = kTables[entry];
    image.parameters.setU16(static_cast<std::size_t>(Def(t.category, t.instance, p + 1).storage),
                            static_cast<uint16_t>(x));
    image.parameters.setU16(static_cast<std::size_t>(Def(t.category, t.instance, p + 17).storage),
                            static_cast<uint16_t>(y));
}

} // namespace

TEST(BreakpointGraph, EachTableReadsItsOwnWordsInTenths)
{
    // Every table filled at once with its own values: a table read from a neighbour's words shows.
    ConfigImage image;
    auto xOf = [](int entry, int p) { return -500 + 60 * p + entry; };
    auto yOf = [](int entry, int p) { return 1500 - 90 * p - entry; };
    for (int entry = 0; entry < kBreakpointTableCount; ++entry)
        for (int p = 0; p < kBreakpointPointCount; ++p)
            PutPoint(image, entry, p, xOf(entry, p), yOf(entry, p));
    for (int entry = 0; entry < kBreakpointTableCount; ++entry) {
        SCOPED_TRACE(entry);
        const std::vector<GraphPoint> points = BreakpointGraphPoints(image, entry);
        ASSERT_EQ(points.size(), 16u);
        for (int p = 0; p < kBreakpointPointCount; ++p) {
            EXPECT_DOUBLE_EQ(points[static_cast<std::size_t>(p)].x, xOf(entry, p) * 0.1);
            EXPECT_DOUBLE_EQ(points[static_cast<std::size_t>(p)].y, yOf(entry, p) * 0.1);
        }
    }
}

TEST(BreakpointGraph, TimeTablesHaveUnsignedValues)
{
    const struct {
        int entry;
        double y; // of the raw word 60000
    } cases[] = {{0, -553.6}, {2, -553.6}, {3, -553.6}, {6, -553.6}, {7, 6000.0}, {10, 6000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ConfigImage image;
        PutPoint(image, c.entry, 0, -100, 60000);
        const std::vector<GraphPoint> points = BreakpointGraphPoints(image, c.entry);
        ASSERT_FALSE(points.empty());
        EXPECT_DOUBLE_EQ(points[0].x, -10.0); // X is signed everywhere
        EXPECT_DOUBLE_EQ(points[0].y, c.y);
    }
}

TEST(BreakpointGraph, PointsGoingBackwardsAreLeftOut)
{
    const struct {
        std::vector<int> xs; // raw, tenths
        std::vector<int> kept;
    } cases[] = {
        // 40.0 turns back: left out, the line goes on with 60.0.
        {{0, 500, 400, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800},
         {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        // Compared with the last point kept, not the last one read: 45.0 goes too; equal X stays.
        {{0, 500, 400, 450, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600},
         {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        // The first point always counts, even far to the right.
        {{900, -100, -200, 900, 950, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 990}, {0, 3, 4, 15}},
    };
    for (const auto& c : cases) {
        ConfigImage image;
        for (int p = 0; p < kBreakpointPointCount; ++p)
            PutPoint(image, 4, p, c.xs[static_cast<std::size_t>(p)], 10 * p);
        std::vector<GraphPoint> expected;
        for (int p : c.kept)
            expected.push_back({c.xs[static_cast<std::size_t>(p)] * 0.1, p * 1.0});
        const std::vector<GraphPoint> points = BreakpointGraphPoints(image, 4);
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_DOUBLE_EQ(points[k].x, expected[k].x) << k;
            EXPECT_DOUBLE_EQ(points[k].y, expected[k].y) << k;
        }
    }
}

TEST(BreakpointGraph, DefaultTablesAndEntriesOutsideTheList)
{
    const ConfigImage image = Defaults();
    // Linearization and PTB tables start at (-999.9, -999.9) and stay at (999.9, 999.9): all 16
    // points are drawn.
    for (int entry = 0; entry < kFirstTimeTable; ++entry) {
        SCOPED_TRACE(entry);
        const std::vector<GraphPoint> points = BreakpointGraphPoints(image, entry);
        ASSERT_EQ(points.size(), 16u);
        EXPECT_DOUBLE_EQ(points[0].x, -999.9);
        EXPECT_DOUBLE_EQ(points[0].y, -999.9);
        for (std::size_t p = 1; p < points.size(); ++p) {
            EXPECT_DOUBLE_EQ(points[p].x, 999.9);
            EXPECT_DOUBLE_EQ(points[p].y, 999.9);
        }
    }
    EXPECT_TRUE(BreakpointGraphPoints(image, -1).empty());
    EXPECT_TRUE(BreakpointGraphPoints(image, kBreakpointTableCount).empty());
}
