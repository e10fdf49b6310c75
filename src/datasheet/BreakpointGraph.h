#pragma once

#include "model/ConfigImage.h"

#include <vector>

// The points of a breakpoint table as the breakpoint graph draws them.

namespace vk6 {

// The tables the graph offers, in the order of its list: entries 0..2 are linearization tables
// 1..3, 3..6 PTB tables 1..4 and 7..10 TTB tables 1..4.
inline constexpr int kBreakpointTableCount = 11;
inline constexpr int kBreakpointPointCount = 16;
// The first TTB table: from here on the Y values are times in seconds.
inline constexpr int kFirstTimeTable = 7;

struct GraphPoint {
    double x = 0;
    double y = 0;
};

// The polyline of table `entry` (0..10; empty outside): the 16 X and Y words in tenths (the TTB
// tables' Y words unsigned, all others signed), in point order, leaving out every point whose X
// is smaller than that of the last point kept (the first point is always kept, equal X is kept).
std::vector<GraphPoint> BreakpointGraphPoints(const ConfigImage& image, int entry);

} // namespace vk6
