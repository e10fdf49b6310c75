#include "datasheet/BreakpointGraph.h"

#include <cstddef>

namespace vk6 {
namespace {

// Where the 16 X words and the 16 Y words of a table start in the ParameterArea.
struct TableWords {
    std::size_t x;
    std::size_t y;
    bool unsignedY;
};

TableWords WordsOf(int entry)
{
    if (entry < 3) { // linearization tables 1..3
        const std::size_t t = static_cast<std::size_t>(entry);
        return {498 + 68 * t, 532 + 68 * t, false};
    }
    if (entry < kFirstTimeTable) { // PTB tables 1..4
        const std::size_t t = static_cast<std::size_t>(entry - 3);
        return {702 + 64 * t, 734 + 64 * t, false};
    }
    const std::size_t t = static_cast<std::size_t>(entry - kFirstTimeTable); // TTB tables 1..4
    return {958 + 64 * t, 990 + 64 * t, true};
}

constexpr double kScale = 0.1; // the words are in tenths

} // namespace

std::vector<GraphPoint> BreakpointGraphPoints(const ConfigImage& image, int entry)
{
    std::vector<GraphPoint> points;
    if (entry < 0 || entry >= kBreakpointTableCount)
        return points;
    const TableWords words = WordsOf(entry);
    const auto& area = image.parameters;
    for (int p = 0; p < kBreakpointPointCount; ++p) {
        const std::size_t step = 2 * static_cast<std::size_t>(p);
        const double x = area.i16(words.x + step) * kScale;
        const double y = (words.unsignedY ? static_cast<int>(area.u16(words.y + step))
                                          : static_cast<int>(area.i16(words.y + step))) *
                         kScale;
        // A point left of the last one kept would turn the line back: it is left out.
        if (!points.empty() && x < points.back().x)
            continue;
        points.push_back({x, y});
    }
    return points;
}

} // namespace vk6
