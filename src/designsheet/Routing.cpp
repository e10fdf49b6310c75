#include "designsheet/Routing.h"

#include "units/UnitRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vk6 {
namespace {

// ---- The LayoutBlock ---------------------------------------------------------------------------

constexpr std::size_t kHorizontalBase = kLayoutGridASize; // H[6][11][14] follows V[6][11][10]

// A chain of route codes never visits more cell-lanes than the grid has cells; a longer one is
// damaged (a loop).
constexpr int kGridCells = 2 * kChannelRows * kChannelColumns;

constexpr int kMaxBypass = 5;
constexpr int kOutputs = 11; // AO1..AO3, DO1..DO8

// Fields of the terminal records that belong to the design sheet.
constexpr std::size_t kFieldSize = 10;
constexpr std::size_t kOutputDrawingByte = 62;
constexpr std::size_t kOutputRoutePointer = 63;
constexpr std::size_t kOutputFields = 2; // six 10-byte fields
constexpr std::size_t kOutputFieldCount = 6;
constexpr std::size_t kInputWord = 0;
constexpr std::size_t kInputFields = 2; // ten 10-byte fields
constexpr std::size_t kInputFieldCount = 10;
constexpr std::size_t kInputFailedAir = 102; // 103: failed AI, DI or DIX wires
constexpr std::size_t kInputRoutedAir = 104; // 105: routed AI, DI or DIX wires

// One lane of one cell of the channel grid.
struct CellLane {
    bool vertical = false;
    int row = 0;
    int column = 0;
    int lane = 0;
};

int LaneCount(bool vertical)
{
    return vertical ? kVerticalLanes : kHorizontalLanes;
}

bool InGrid(const CellLane& c)
{
    return c.row >= 0 && c.row < kChannelRows && c.column >= 0 && c.column < kChannelColumns &&
           c.lane >= 1 && c.lane <= LaneCount(c.vertical);
}

// Byte offset of a cell-lane that lies in the grid.
std::size_t LaneOffset(const CellLane& c)
{
    const auto cell = static_cast<std::size_t>(c.row * kChannelColumns + c.column);
    const auto lane = static_cast<std::size_t>(c.lane - 1);
    if (c.vertical)
        return (cell * kVerticalLanes + lane) * 2;
    return kHorizontalBase + (cell * kHorizontalLanes + lane) * 2;
}

uint16_t ReadLane(const ConfigImage& image, const CellLane& c)
{
    return InGrid(c) ? image.layout.u16(LaneOffset(c)) : 0;
}

void WriteLane(ConfigImage& image, const CellLane& c, uint16_t code)
{
    if (InGrid(c))
        image.layout.setU16(LaneOffset(c), code);
}

uint16_t CodeOf(const CellLane& c)
{
    return RouteCode(c.vertical, c.row, c.column, c.lane);
}

bool IsEnd(uint16_t code)
{
    return (code & kRouteValid) != 0 && (code & kRouteEnd) != 0;
}

// True for a code that names a cell (not the end) of the given kind.
bool IsCell(uint16_t code, bool vertical)
{
    return (code & kRouteValid) != 0 && !IsEnd(code) && ((code & kRouteVertical) != 0) == vertical;
}

// The fields of a route code, unchecked.
CellLane FieldsOf(uint16_t code)
{
    return {(code & kRouteVertical) != 0, (code >> 8) & 0x0F, (code >> 4) & 0x0F, code & 0x0F};
}

// The cell-lane a route code names; nothing for the end code, a code without the valid bit or a
// cell-lane outside the grid.
std::optional<CellLane> DecodeCell(uint16_t code)
{
    if ((code & kRouteValid) == 0 || IsEnd(code))
        return std::nullopt;
    const CellLane c = FieldsOf(code);
    if (!InGrid(c))
        return std::nullopt;
    return c;
}

// Follows the chain of route codes that starts at `pointer`, calling visit(cell, next) for every
// cell-lane with the code stored in it. True when the chain reaches the end code; false when it
// breaks (a code that is not valid, a cell-lane outside the grid, or a loop).
template <typename Visit> bool WalkChain(const ConfigImage& image, uint16_t pointer, Visit visit)
{
    uint16_t code = pointer;
    for (int steps = 0;; ++steps) {
        if (IsEnd(code))
            return true;
        const std::optional<CellLane> cell = DecodeCell(code);
        if (!cell || steps == kGridCells)
            return false;
        const uint16_t next = ReadLane(image, *cell);
        visit(*cell, next);
        code = next;
    }
}

PlanePoint CellPoint(const CellLane& c)
{
    if (c.vertical)
        return {30 + 60 * c.column - 2 * c.lane, 62 + 67 * c.row};
    return {30 + 60 * c.column, 22 + 67 * c.row + 2 * c.lane};
}

// The bypass count of the image as a lane limit; a damaged count is taken as the nearest of 0..5.
int BypassLimit(const ConfigImage& image)
{
    return std::clamp<int>(image.bypassCount(), 0, kMaxBypass);
}

bool OnSheet(int position)
{
    return position >= 1 && position <= static_cast<int>(kUnitCount);
}

// ---- Shapes of wires ---------------------------------------------------------------------------

struct GridPoint {
    int column = 0;
    int row = 0;
};

// A straight run of cells in one channel, listed from the destination's side: a horizontal run
// lies in channel row `channel` over columns first..last, a vertical one in channel column
// `channel` over rows first..last (either way round).
struct Run {
    bool vertical = false;
    int channel = 0;
    int first = 0;
    int last = 0;

    int step() const { return last >= first ? 1 : -1; }
    CellLane cell(int index, int lane) const
    {
        return vertical ? CellLane{true, index, channel, lane}
                        : CellLane{false, channel, index, lane};
    }
};

// The runs of a wire in chain order; each run's last cell leads to the next run's first cell.
struct Shape {
    std::array<Run, 3> runs{};
    int count = 0;
};

// A wire to P1 or P2: along the channel left of the destination's cell to the source's row,
// then along that row to the source's column.
Shape SideTerminalShape(GridPoint to, GridPoint from)
{
    return {{Run{true, to.column, to.row, from.row}, Run{false, from.row, to.column, from.column}},
            2};
}

// A wire to H1, H2 or an output terminal: along the destination's row, then (when the source
// lies in another row) down or up a column channel and along the source's row to its column. A
// source left of the destination is reached through the channel right of its box, which adds a
// final cell.
Shape TopTerminalShape(GridPoint to, GridPoint from)
{
    if (from.row == to.row)
        return {{Run{false, to.row, to.column, from.column}}, 1};
    const int column = from.column < to.column ? from.column + 1 : from.column;
    return {{Run{false, to.row, to.column, column}, Run{true, column, to.row, from.row},
             Run{false, from.row, column, from.column}},
            3};
}

bool LaneFree(const ConfigImage& image, const Run& run, int lane)
{
    for (int i = run.first;; i += run.step()) {
        if (ReadLane(image, run.cell(i, lane)) != 0)
            return false;
        if (i == run.last)
            return true;
    }
}

// The lowest lane that is free in every cell of the run, or 0 when the channel has none.
int FreeLane(const ConfigImage& image, const Run& run)
{
    for (int lane = 1; lane <= LaneCount(run.vertical); ++lane)
        if (LaneFree(image, run, lane))
            return lane;
    return 0;
}

// Writes the run in `lane`: every cell names the next one, the last holds `lastCode`.
void WriteRun(ConfigImage& image, const Run& run, int lane, uint16_t lastCode)
{
    for (int i = run.first;; i += run.step()) {
        const bool last = i == run.last;
        WriteLane(image, run.cell(i, lane),
                  last ? lastCode : CodeOf(run.cell(i + run.step(), lane)));
        if (last)
            return;
    }
}

// Places the wire when every run finds a lane within the limit. Returns the route pointer, or 0
// when the wire does not fit (nothing is written then).
uint16_t PlaceShape(ConfigImage& image, const Shape& shape, int limit)
{
    std::array<int, 3> lanes{};
    for (int k = 0; k < shape.count; ++k) {
        lanes[k] = FreeLane(image, shape.runs[k]);
        if (lanes[k] == 0 || lanes[k] > limit)
            return 0;
    }
    for (int k = 0; k < shape.count; ++k) {
        uint16_t lastCode = kRouteEndCode;
        if (k + 1 < shape.count) {
            const Run& next = shape.runs[k + 1];
            lastCode = CodeOf(next.cell(next.first, lanes[k + 1]));
        }
        WriteRun(image, shape.runs[k], lanes[k], lastCode);
    }
    return CodeOf(shape.runs[0].cell(shape.runs[0].first, lanes[0]));
}

// ---- Sources and counters ----------------------------------------------------------------------

constexpr int kDiColumns[12] = {3, 3, 4, 4, 5, 5, 5, 5, 6, 6, 7, 7};
constexpr int kDixColumns[6] = {8, 8, 9, 9, 10, 10};
constexpr int kOutputColumns[kOutputs] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9};

struct Source {
    int unit = 0;       // the source unit 1..50, 0 for an input
    int record = 0;     // the input record of an input source
    bool air = false;   // an AIR input: its counters are separate from AI, DI and DIX
    bool placed = true; // false for a unit without a display position: its wires cannot be placed
    GridPoint cell;
};

// The source a code names when it is wired: an input terminal or the output of a unit.
std::optional<Source> WiredSource(const ConfigImage& image, int code)
{
    Source s;
    if (code >= 9101 && code <= 9103) {
        s.record = code - 9101;
        s.air = true;
        s.cell = {s.record, 0};
    } else if (code >= 9111 && code <= 9113) {
        s.record = code - 9111;
        s.cell = {s.record, 0};
    } else if (code >= 9501 && code <= 9512) {
        s.record = 3 + (code - 9501);
        s.cell = {kDiColumns[code - 9501], 0};
    } else if (code >= 9521 && code <= 9526) {
        s.record = 15 + (code - 9521);
        s.cell = {kDixColumns[code - 9521], 0};
    } else if (code >= 1 && code <= static_cast<int>(kUnitCount)) {
        s.unit = code;
        const int p = UnitView(image, code).position();
        s.placed = OnSheet(p);
        if (s.placed)
            s.cell = {(p - 1) / 5, (p - 1) % 5 + 1};
    } else {
        return std::nullopt;
    }
    return s;
}

void AddToByte(ConfigImage& image, std::size_t at)
{
    image.parameters.setU8(at, static_cast<uint8_t>(image.parameters.u8(at) + 1));
}

void CountWire(ConfigImage& image, const Source& s, bool routed)
{
    if (s.unit != 0) {
        UnitRecordRef unit(image, s.unit);
        if (routed)
            unit.addReference();
        else
            unit.setWiringCounter((unit.wiringCounter() + 1) & 0xFF);
        return;
    }
    const std::size_t field = (routed ? kInputRoutedAir : kInputFailedAir) + (s.air ? 0 : 1);
    AddToByte(image, ConfigImage::inputTerminal(static_cast<std::size_t>(s.record)) + field);
}

// Routes one wire and counts it at its source. Returns the route pointer, 0 when it failed.
uint16_t RouteWire(ConfigImage& image, const Source& source, GridPoint to, bool sideTerminal,
                   int limit)
{
    uint16_t pointer = 0;
    if (source.placed) {
        const Shape shape =
            sideTerminal ? SideTerminalShape(to, source.cell) : TopTerminalShape(to, source.cell);
        pointer = PlaceShape(image, shape, limit);
    }
    CountWire(image, source, pointer != 0);
    return pointer;
}

// ---- Overflow replay ---------------------------------------------------------------------------

// How many replayed wires pass each cell, by kind (0 horizontal, 1 vertical).
using CellCounters = std::array<std::array<std::array<int, kChannelColumns>, kChannelRows>, 2>;

int ReplayWire(const ConfigImage& image, uint16_t pointer, CellCounters& counters, int limit)
{
    std::vector<CellLane> cells;
    const bool ended =
        WalkChain(image, pointer, [&](const CellLane& c, uint16_t) { cells.push_back(c); });
    auto counter = [&](const CellLane& c) -> int& {
        return counters[c.vertical ? 1 : 0][static_cast<std::size_t>(c.row)]
                       [static_cast<std::size_t>(c.column)];
    };
    int full = 0;
    for (const CellLane& c : cells)
        if (counter(c) >= limit)
            ++full;
    if (!ended)
        return full + 1; // a broken chain never counts as drawable
    if (full == 0)
        for (const CellLane& c : cells)
            ++counter(c);
    return full;
}

// Replays the wires in the wiring order up to and including wire `last`.
std::array<int, kWireCount> ReplayOverflow(const ConfigImage& image, int last)
{
    std::array<int, kWireCount> result;
    result.fill(-1);
    CellCounters counters{};
    const int limit = BypassLimit(image);
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n) {
        const UnitView unit(image, n);
        for (int t = H1; t <= P2; ++t) {
            const int wire = UnitWire(n, t);
            if (wire > last)
                return result;
            const auto pointer = static_cast<uint16_t>(unit.wiringWord(t));
            if (unit.registered() && pointer != 0)
                result[static_cast<std::size_t>(wire)] =
                    ReplayWire(image, pointer, counters, limit);
        }
    }
    for (int k = 1; k <= kOutputs; ++k) {
        const int wire = OutputWire(k);
        if (wire > last)
            return result;
        const uint16_t pointer = image.parameters.u16(
            ConfigImage::outputTerminal(static_cast<std::size_t>(k)) + kOutputRoutePointer);
        if (pointer != 0)
            result[static_cast<std::size_t>(wire)] = ReplayWire(image, pointer, counters, limit);
    }
    return result;
}

} // namespace

// ---- LayoutBlock --------------------------------------------------------------------------------

uint16_t VerticalLane(const ConfigImage& image, int row, int column, int lane)
{
    return ReadLane(image, {true, row, column, lane});
}

uint16_t HorizontalLane(const ConfigImage& image, int row, int column, int lane)
{
    return ReadLane(image, {false, row, column, lane});
}

// ---- Geometry -----------------------------------------------------------------------------------

PlanePoint BoxOrigin(int position)
{
    if (!OnSheet(position))
        return {};
    return {30 + 60 * ((position - 1) / 5), 62 + 67 * ((position - 1) % 5)};
}

PlanePoint BoxAnchor(int position, int t)
{
    static constexpr PlanePoint kOffsets[5] = {{11, 0}, {21, 0}, {32, 8}, {32, 14}, {16, 22}};
    if (!OnSheet(position) || t < 0 || t > 4)
        return {};
    const PlanePoint origin = BoxOrigin(position);
    return {origin.x + kOffsets[t].x, origin.y + kOffsets[t].y};
}

namespace {
// The boxes' grid in pixels: five rows of ten columns.
constexpr int kBoxLeft = 75, kBoxPitchX = 150, kBoxWidth = 75;
constexpr int kBoxTop = 200, kBoxPitchY = 200, kBoxHeight = 70;
} // namespace

PixelBox BoxPixels(int position)
{
    if (!OnSheet(position))
        return {};
    return {kBoxLeft + kBoxPitchX * ((position - 1) / 5),
            kBoxTop + kBoxPitchY * ((position - 1) % 5), kBoxWidth, kBoxHeight};
}

int HitPosition(double x, double y, double scaleX, double scaleY)
{
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    const double left = kBoxLeft * scaleX;
    const double pitchX = kBoxPitchX * scaleX;
    const double top = kBoxTop * scaleY;
    const double pitchY = kBoxPitchY * scaleY;
    const double col = std::trunc((x - left) / pitchX);
    const double fx = std::fmod(x - left, pitchX);
    const double row = std::trunc((y - top) / pitchY);
    const double fy = std::fmod(y - top, pitchY);
    if (fx > 0 && fx <= kBoxWidth * scaleX && fy > 0 && fy <= kBoxHeight * scaleY && col < 10 &&
        row < 5)
        return static_cast<int>(row) + 5 * static_cast<int>(col) + 1;
    return 0;
}

PlanePoint InputAnchor(int code)
{
    static constexpr int kAir[3] = {35, 78, 131};
    static constexpr int kAi[3] = {55, 105, 153};
    static constexpr int kDi[12] = {183, 210, 235, 257, 287, 313, 339, 365, 391, 417, 436, 469};
    static constexpr int kDix[6] = {495, 525, 551, 577, 603, 630};
    constexpr int y = 17;
    if (code >= 9101 && code <= 9103)
        return {kAir[code - 9101], y};
    if (code >= 9111 && code <= 9113)
        return {kAi[code - 9111], y};
    if (code >= 9501 && code <= 9512)
        return {kDi[code - 9501], y};
    if (code >= 9521 && code <= 9526)
        return {kDix[code - 9521], y};
    return {};
}

PlanePoint OutputAnchor(int k)
{
    static constexpr int kX[kOutputs] = {35, 93, 131, 190, 248, 300, 352, 402, 456, 512, 550};
    if (k < 1 || k > kOutputs)
        return {};
    return {kX[k - 1], 387};
}

PlanePoint RouteCellPoint(uint16_t code)
{
    return CellPoint(FieldsOf(code));
}

// ---- Wiring -------------------------------------------------------------------------------------

void ClearRouting(ConfigImage& image)
{
    image.layout.clear();
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n) {
        UnitRecordRef unit(image, n);
        unit.setWiringCounter(0);
        unit.setReferenceCount(0);
        for (int t = H1; t <= P2; ++t)
            unit.setWiringWord(t, 0);
    }
    for (std::size_t k = 1; k <= kOutputs; ++k)
        image.parameters.zero(ConfigImage::outputTerminal(k) + kOutputDrawingByte, 3);
    for (std::size_t k = 0; k < kInputTerminalCount; ++k)
        image.parameters.zero(ConfigImage::inputTerminal(k) + kInputFailedAir, 4);
}

void ResetLayoutData(ConfigImage& image)
{
    image.layout.clear();
    // The units' failed-wire counters are counted again by the wiring that follows; left alone
    // they would grow with every edit.
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n)
        UnitRecordRef(image, n).setWiringCounter(0);
    for (std::size_t k = 1; k <= kOutputs; ++k) {
        const std::size_t base = ConfigImage::outputTerminal(k);
        image.parameters.zero(base + kOutputDrawingByte, 3); // byte 62 and the route pointer
        for (std::size_t f = 0; f < kOutputFieldCount; ++f)
            image.parameters.setU8(base + kOutputFields + kFieldSize * f, 0);
    }
    for (std::size_t k = 0; k < kInputTerminalCount; ++k) {
        const std::size_t base = ConfigImage::inputTerminal(k);
        image.parameters.setU16(base + kInputWord, 0);
        image.parameters.zero(base + kInputFailedAir, 4);
        for (std::size_t f = 0; f < kInputFieldCount; ++f)
            image.parameters.setU8(base + kInputFields + kFieldSize * f, 0);
    }
}

void RouteAllConnections(ConfigImage& image)
{
    const int limit = BypassLimit(image);
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n) {
        UnitRecordRef unit(image, n);
        const int p = unit.position();
        if (!OnSheet(p))
            continue;
        for (int t = H1; t <= P2; ++t) {
            if ((unit.formatByte(t) >> 4) == 0)
                continue;
            const std::optional<Source> source = WiredSource(image, unit.source(t));
            if (!source)
                continue;
            const bool side = t == P1 || t == P2;
            const GridPoint to{(p - 1) / 5 + (side ? 1 : 0), (p - 1) % 5};
            const uint16_t pointer = RouteWire(image, *source, to, side, limit);
            if (pointer != 0)
                unit.setWiringWord(t, static_cast<int16_t>(pointer));
            else
                unit.setFormatByte(t, unit.formatByte(t) | 0x01);
        }
    }
    for (int k = 1; k <= kOutputs; ++k) {
        const std::size_t base = ConfigImage::outputTerminal(static_cast<std::size_t>(k));
        const std::optional<Source> source = WiredSource(image, image.parameters.i16(base));
        if (!source)
            continue;
        const GridPoint to{kOutputColumns[k - 1], kChannelRows - 1};
        const uint16_t pointer = RouteWire(image, *source, to, false, limit);
        if (pointer != 0)
            image.parameters.setU16(base + kOutputRoutePointer, pointer);
    }
}

void RewireForBypass(ConfigImage& image, int count)
{
    image.setBypassCount(static_cast<int16_t>(std::clamp(count, 0, kMaxBypass)));
    ClearRouting(image);
    RouteAllConnections(image);
}

std::array<int, kWireCount> RouteOverflowAll(const ConfigImage& image)
{
    return ReplayOverflow(image, kWireCount - 1);
}

int RouteOverflow(const ConfigImage& image, int wire)
{
    if (wire < 0 || wire >= kWireCount)
        return -1;
    return ReplayOverflow(image, wire)[static_cast<std::size_t>(wire)];
}

std::vector<PlaneSegment> RoutePolyline(const ConfigImage& image, uint16_t routePointer,
                                        PlanePoint destination, PlanePoint source,
                                        bool firstVertical)
{
    std::vector<PlaneSegment> segments;
    PlanePoint current = destination;
    bool previousVertical = firstVertical;
    auto drawTo = [&](PlanePoint to) {
        segments.push_back({current, to});
        current = to;
    };
    const bool ended = WalkChain(image, routePointer, [&](const CellLane& cell, uint16_t next) {
        const PlanePoint point = CellPoint(cell);
        if (cell.vertical && !previousVertical) {
            drawTo({point.x, current.y}); // across to the lane
        } else if (cell.vertical && IsCell(next, true)) {
            drawTo({point.x, point.y < current.y ? point.y + 22 : point.y}); // past a box row
        } else if (!cell.vertical && previousVertical) {
            drawTo({current.x, point.y}); // up or down to the lane
        } else if (!cell.vertical && IsCell(next, false)) {
            drawTo({point.x < current.x ? point.x + 32 : point.x, point.y}); // past a box column
        }
        previousVertical = cell.vertical;
    });
    if (ended) {
        if (!previousVertical)
            drawTo({source.x, current.y});
        drawTo(source);
    }
    return segments;
}

} // namespace vk6
