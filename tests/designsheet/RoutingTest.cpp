/*
 * Tests the wiring router of the design sheet and the helpers that read its result. Units, outputs
 * and the bypass count are set up in a ConfigImage. RouteAllConnections or RewireForBypass then
 * fills the layout block with linked lane codes and stores a route pointer in each wired terminal
 * or output record. In each code, bit 15 marks a valid cell and bit 12 a vertical one, and the
 * nibbles below give row, column and lane; 0x93A4, for example, is V (3, 10) lane 4. Each chain
 * runs from the cell a pointer names to a cell holding kEnd. RouteOverflow, RoutePolyline,
 * ClearRouting, ResetLayoutData and HitPosition are then checked against these stored results,
 * including damaged ones.
 */
#include "designsheet/Routing.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

using namespace vk6;

namespace {

constexpr uint16_t kEnd = kRouteEndCode;
// Short names so the lane tables below read as V or H followed by row, column and lane.
constexpr bool V = true;  // vertical channel
constexpr bool H = false; // horizontal channel

// Registers unit u with ADD at display position p. Each given source goes to the terminal of the
// same index, whose format nibble is set to percent as the derivation would; the other terminals
// stay unused (source 0, format 0).
void PutUnit(ConfigImage& image, int u, int p, std::initializer_list<int16_t> sources = {})
{
    // Formula 1 is ADD, so every unit placed here has the same terminals and the same box.
    UnitRecordRef unit(image, u);
    unit.setFormula(1);
    unit.setPosition(p);
    int t = 0;
    for (int16_t s : sources) {
        unit.setSource(t, s);
        // Format byte 0x10 marks a used percent terminal; the router only wires terminals whose
        // format byte is non-zero, and on failure it sets bit 0 to give 0x11.
        unit.setFormatByte(t, 0x10);
        ++t;
    }
}

void SetOutputSource(ConfigImage& image, int k, int16_t code)
{
    image.parameters.setI16(ConfigImage::outputTerminal(static_cast<std::size_t>(k)), code);
}

uint16_t OutputPointer(const ConfigImage& image, int k)
{
    // The route pointer of an output record is the 16-bit word at offset 63; ClearRouting zeroes
    // bytes 62 to 64 of each output record.
    return image.parameters.u16(ConfigImage::outputTerminal(static_cast<std::size_t>(k)) + 63);
}

uint16_t TerminalPointer(const ConfigImage& image, int u, int t)
{
    return static_cast<uint16_t>(UnitView(image, u).wiringWord(t));
}

int InputByte(const ConfigImage& image, int record, int offset)
{
    // Bytes 102 to 105 of an input record are its routing counters. The
    // InputSourcesCountInTheirRecords cases use 102 and 104 for the air inputs and 103 and 105 for
    // the others, as failed and routed counts.
    return image.parameters.u8(ConfigImage::inputTerminal(static_cast<std::size_t>(record)) +
                               static_cast<std::size_t>(offset));
}

// Byte offset of a cell-lane in the LayoutBlock, computed here from the block layout.
std::size_t LaneOffset(bool vertical, int row, int column, int lane)
{
    // Cells are numbered row by row across 11 columns. The vertical array has 10 lanes per cell
    // and comes first, taking 6 × 11 × 10 × 2 = 1320 bytes, so the horizontal array, with 14 lanes
    // per cell, starts at offset 1320. For example, V (2, 3) lane 4 is at ((2 × 11 + 3) × 10 + 3)
    // × 2 = 506.
    const int cell = row * 11 + column;
    if (vertical)
        return static_cast<std::size_t>((cell * 10 + lane - 1) * 2);
    return static_cast<std::size_t>(1320 + (cell * 14 + lane - 1) * 2);
}

void SetLane(ConfigImage& image, bool vertical, int row, int column, int lane, uint16_t code)
{
    // Writes the layout bytes directly, without the router, so tests can block lanes or build
    // broken chains.
    image.layout.setU16(LaneOffset(vertical, row, column, lane), code);
}

uint16_t Lane(const ConfigImage& image, bool vertical, int row, int column, int lane)
{
    // Reads through the library's lane accessors rather than LaneOffset, so the expected cells
    // also check that addressing.
    return vertical ? VerticalLane(image, row, column, lane)
                    : HorizontalLane(image, row, column, lane);
}

int OccupiedLanes(const ConfigImage& image)
{
    int n = 0;
    // Counts every non-zero word in the whole layout block, so a test fails if the router writes
    // any cell its table does not list.
    for (std::size_t off = 0; off < kLayoutBlockSize; off += 2)
        n += image.layout.u16(off) != 0 ? 1 : 0;
    return n;
}

ConfigImage NewImage(int bypass = 5)
{
    ConfigImage image;
    // Five is the largest bypass count the router uses, and it is the default here so that single
    // wires never run short of lanes.
    image.setBypassCount(static_cast<int16_t>(bypass));
    return image;
}

// A single wire: to terminal `destination` of unit 1 at `destPosition`, or (destPosition 0) to
// output `destination`; from input `source`, or (source 2) from unit 2 at `sourcePosition`.
struct OneWire {
    int destPosition;
    int destination;
    int16_t source;
    int sourcePosition;
};

// Source code 2 refers to unit 2, which is placed only when sourcePosition is non-zero; with
// destPosition 0 the wire goes to output record `destination` instead of unit 1.
ConfigImage Routed(const OneWire& w)
{
    ConfigImage image = NewImage();
    if (w.sourcePosition != 0)
        PutUnit(image, 2, w.sourcePosition);
    if (w.destPosition != 0) {
        PutUnit(image, 1, w.destPosition);
        UnitRecordRef(image, 1).setSource(w.destination, w.source);
        UnitRecordRef(image, 1).setFormatByte(w.destination, 0x10);
    } else {
        SetOutputSource(image, w.destination, w.source);
    }
    RouteAllConnections(image);
    return image;
}

uint16_t PointerOf(const ConfigImage& image, const OneWire& w)
{
    return w.destPosition != 0 ? TerminalPointer(image, 1, w.destination)
                               : OutputPointer(image, w.destination);
}

struct Cell {
    bool vertical;
    int row;
    int column;
    int lane;
    uint16_t code;
};

// Builds a segment from two end points given as x and y pairs, so expected polylines can be
// written in one line each.
PlaneSegment Seg(int x0, int y0, int x1, int y1)
{
    return {{x0, y0}, {x1, y1}};
}

} // namespace

TEST(LayoutBlock, LanesAddressBothArraysAndNothingOutside)
{
    ConfigImage image;
    // Row 2, column 3, lane 4 of the vertical array sits at ((2 × 11 + 3) × 10 + 3) × 2 = 506.
    image.layout.setU16(((2 * 11 + 3) * 10 + 3) * 2, 0x9234);          // V[2][3][lane 4]
    image.layout.setU16(1320 + ((5 * 11 + 10) * 14 + 13) * 2, 0x85AE); // H[5][10][lane 14]
    image.layout.setU16(1320, 0x8001);                                 // H[0][0][lane 1]
    EXPECT_EQ(VerticalLane(image, 2, 3, 4), 0x9234);
    EXPECT_EQ(HorizontalLane(image, 5, 10, 14), 0x85AE);
    EXPECT_EQ(HorizontalLane(image, 0, 0, 1), 0x8001);
    EXPECT_EQ(VerticalLane(image, 0, 0, 1), 0);

    // With every byte set to 0xFF, any out-of-range row, column or lane that was read from the
    // block would show 0xFFFF; the accessors must return 0 for those instead.
    image.layout.bytes.fill(0xFF);
    EXPECT_EQ(VerticalLane(image, 5, 10, 10), 0xFFFF);
    const std::array<int, 3> outside[] = {{6, 0, 1}, {-1, 0, 1}, {0, 11, 1}, {0, 0, 0}};
    for (auto [row, column, lane] : outside)
        EXPECT_EQ(VerticalLane(image, row, column, lane) | HorizontalLane(image, row, column, lane),
                  0);
    // Lane 11 lies beyond the 10 vertical lanes, and lane 15 beyond the 14 horizontal ones.
    EXPECT_EQ(VerticalLane(image, 0, 0, 11), 0);
    EXPECT_EQ(HorizontalLane(image, 0, 0, 15), 0);
}

TEST(Geometry, BoxesTerminalsStripsAndCells)
{
    // Positions run down a column five at a time: 1 is column 0, row 0; 7 is column 1, row 1.
    // Columns step 60 and rows step 67, so position 50 (column 9, row 4) is at 30 + 9 × 60 = 570
    // and 62 + 4 × 67 = 330.
    EXPECT_EQ(BoxOrigin(1), (PlanePoint{30, 62}));
    EXPECT_EQ(BoxOrigin(7), (PlanePoint{90, 129}));
    EXPECT_EQ(BoxOrigin(50), (PlanePoint{570, 330}));
    const PlanePoint anchors[5] = {{101, 129}, {111, 129}, {122, 137}, {122, 143}, {106, 151}};
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(BoxAnchor(7, t), anchors[t]) << "terminal " << t;

    const std::pair<int, int> inputs[] = {
        {9101, 35},  {9102, 78},  {9103, 131}, {9111, 55},  {9112, 105}, {9113, 153},
        {9501, 183}, {9502, 210}, {9503, 235}, {9504, 257}, {9510, 417}, {9511, 436},
        {9512, 469}, {9521, 495}, {9522, 525}, {9525, 603}, {9526, 630}};
    for (auto [code, x] : inputs)
        EXPECT_EQ(InputAnchor(code), (PlanePoint{x, 17})) << code;
    const std::pair<int, int> outputs[] = {{1, 35},  {2, 93},  {3, 131}, {4, 190},
                                           {5, 248}, {8, 402}, {11, 550}};
    for (auto [k, x] : outputs)
        EXPECT_EQ(OutputAnchor(k), (PlanePoint{x, 387})) << k;

    EXPECT_EQ(RouteCellPoint(0x9111), (PlanePoint{88, 129}));  // V (1, 1) lane 1
    EXPECT_EQ(RouteCellPoint(0x93A4), (PlanePoint{622, 263})); // V (3, 10) lane 4
    EXPECT_EQ(RouteCellPoint(0x8111), (PlanePoint{90, 91}));   // H (1, 1) lane 1
    EXPECT_EQ(RouteCellPoint(0x85AE), (PlanePoint{630, 385})); // H (5, 10) lane 14
}

TEST(RouteAllConnections, ShapesOfSingleWires)
{
    struct Case {
        const char* name;
        OneWire wire;
        uint16_t pointer;
        std::vector<Cell> cells;
    };
    // Each case lists every cell the route takes, starting at the cell named by the pointer. In
    // the first case, pointer 0x8001 names H (0, 0), which holds 0x8011 for H (0, 1). The chain
    // then runs to V (0, 1), V (1, 1) and H (1, 1), whose kEnd closes it at the source side.
    const Case cases[] = {
        {"position 6 to H1 of position 1",
         {1, H1, 2, 6},
         0x8001,
         {{H, 0, 0, 1, 0x8011},
          {H, 0, 1, 1, 0x9011},
          {V, 0, 1, 1, 0x9111},
          {V, 1, 1, 1, 0x8111},
          {H, 1, 1, 1, kEnd}}},
        {"position 1 to P1 of position 2",
         {2, P1, 2, 1},
         0x9111,
         {{V, 1, 1, 1, 0x8111}, {H, 1, 1, 1, 0x8101}, {H, 1, 0, 1, kEnd}}},
        {"source left: two final cells",
         {11, H1, 2, 1},
         0x8021,
         {{H, 0, 2, 1, 0x8011},
          {H, 0, 1, 1, 0x9011},
          {V, 0, 1, 1, 0x9111},
          {V, 1, 1, 1, 0x8111},
          {H, 1, 1, 1, 0x8101},
          {H, 1, 0, 1, kEnd}}},
        {"source left and above: up, then two final cells",
         {15, H2, 2, 1},
         0x8421,
         {{H, 4, 2, 1, 0x8411},
          {H, 4, 1, 1, 0x9411},
          {V, 4, 1, 1, 0x9311},
          {V, 3, 1, 1, 0x9211},
          {V, 2, 1, 1, 0x9111},
          {V, 1, 1, 1, 0x8111},
          {H, 1, 1, 1, 0x8101},
          {H, 1, 0, 1, kEnd}}},
        {"same channel row: horizontal only",
         {12, H1, 2, 1},
         0x8121,
         {{H, 1, 2, 1, 0x8111}, {H, 1, 1, 1, 0x8101}, {H, 1, 0, 1, kEnd}}},
        {"P1 from AI1 above",
         {3, P1, 9111, 0},
         0x9211,
         {{V, 2, 1, 1, 0x9111},
          {V, 1, 1, 1, 0x9011},
          {V, 0, 1, 1, 0x8011},
          {H, 0, 1, 1, 0x8001},
          {H, 0, 0, 1, kEnd}}},
        {"P1 far right of its source",
         {17, P1, 2, 1},
         0x9141,
         {{V, 1, 4, 1, 0x8141},
          {H, 1, 4, 1, 0x8131},
          {H, 1, 3, 1, 0x8121},
          {H, 1, 2, 1, 0x8111},
          {H, 1, 1, 1, 0x8101},
          {H, 1, 0, 1, kEnd}}},
        {"AO1 from position 1",
         {0, 1, 2, 1},
         0x8501,
         {{H, 5, 0, 1, 0x9501},
          {V, 5, 0, 1, 0x9401},
          {V, 4, 0, 1, 0x9301},
          {V, 3, 0, 1, 0x9201},
          {V, 2, 0, 1, 0x9101},
          {V, 1, 0, 1, 0x8101},
          {H, 1, 0, 1, kEnd}}},
        {"DO1 from DI01",
         {0, 4, 9501, 0},
         0x8531,
         {{H, 5, 3, 1, 0x9531},
          {V, 5, 3, 1, 0x9431},
          {V, 4, 3, 1, 0x9331},
          {V, 3, 3, 1, 0x9231},
          {V, 2, 3, 1, 0x9131},
          {V, 1, 3, 1, 0x9031},
          {V, 0, 3, 1, 0x8031},
          {H, 0, 3, 1, kEnd}}},
        {"DO8 from DIX6: the last column channel",
         {0, 11, 9526, 0},
         0x8591,
         {{H, 5, 9, 1, 0x85A1},
          {H, 5, 10, 1, 0x95A1},
          {V, 5, 10, 1, 0x94A1},
          {V, 4, 10, 1, 0x93A1},
          {V, 3, 10, 1, 0x92A1},
          {V, 2, 10, 1, 0x91A1},
          {V, 1, 10, 1, 0x90A1},
          {V, 0, 10, 1, 0x80A1},
          {H, 0, 10, 1, kEnd}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigImage image = Routed(c.wire);
        EXPECT_EQ(PointerOf(image, c.wire), c.pointer);
        for (const Cell& cell : c.cells)
            EXPECT_EQ(Lane(image, cell.vertical, cell.row, cell.column, cell.lane), cell.code)
                << (cell.vertical ? "V" : "H") << " (" << cell.row << ", " << cell.column
                << ") lane " << cell.lane;
        // An equal count of occupied words proves the route took no lanes beyond those listed.
        EXPECT_EQ(OccupiedLanes(image), static_cast<int>(c.cells.size()));
    }
}

TEST(RouteAllConnections, OutputsStartInTheirColumns)
{
    // From DIX6 (column 10): the route pointer names the output's cell in channel row 5.
    const int columns[11] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9};
    for (int k = 1; k <= 11; ++k) {
        const ConfigImage image = Routed({0, k, 9526, 0});
        // The pointer names lane 1 of the output's horizontal cell in row 5: 0x8501 with the
        // column in bits 4 to 7, so output 11 gives 0x8591.
        EXPECT_EQ(OutputPointer(image, k), 0x8501 | (columns[k - 1] << 4)) << k;
    }
}

TEST(RouteAllConnections, WiresOnlyInputsAndUnitOutputs)
{
    // Among the listed codes, only those in 9101 to 9103, 9111 to 9113, 9501 to 9512 and 9521 to
    // 9526, and the unit number 2, are wired; neighbours just past each range, fixed data and
    // other codes are not.
    const std::pair<int16_t, bool> cases[] = {
        {9101, true},  {9113, true},  {9512, true},       {9526, true},  {2, true},
        {9104, false}, {9114, false}, {9513, false},      {9527, false}, {9551, false},
        {9001, false}, {8001, false}, {7001, false},      {51, false},   {-1, false},
        {0, false},    {9999, false}, {kFixedData, false}};
    for (auto [source, wired] : cases) {
        SCOPED_TRACE(source);
        ConfigImage image = NewImage();
        PutUnit(image, 2, 6);
        PutUnit(image, 1, 1, {source});
        SetOutputSource(image, 1, source);
        RouteAllConnections(image);
        EXPECT_EQ(TerminalPointer(image, 1, H1) != 0, wired);
        EXPECT_EQ(OutputPointer(image, 1) != 0, wired);
        // A source the router does not wire is also not a failure, so bit 0 of the format byte
        // stays clear.
        EXPECT_EQ(UnitView(image, 1).formatByte(H1), 0x10); // neither wired nor failed
        EXPECT_EQ(OccupiedLanes(image) != 0, wired);
    }
}

TEST(RouteAllConnections, SkipsUnplacedUnitsUnusedTerminalsAndOutputZero)
{
    ConfigImage image = NewImage();
    PutUnit(image, 2, 6);
    // Units without a valid display position (0, or 51 beyond the 50 boxes) are skipped, not
    // failed.
    PutUnit(image, 1, 0, {2});                       // no display position
    PutUnit(image, 3, 51, {2});                      // a damaged position
    PutUnit(image, 4, 2, {kFixedData, 2});           // H2 from unit 2 ...
    // A format byte of zero marks a terminal the formula does not use, so its source is ignored.
    UnitRecordRef(image, 4).setFormatByte(H2, 0x00); // ... but the formula does not use H2
    SetOutputSource(image, 0, 2);                    // the unused output record
    RouteAllConnections(image);

    EXPECT_EQ(OccupiedLanes(image), 0);
    EXPECT_EQ(TerminalPointer(image, 1, H1), 0);
    EXPECT_EQ(TerminalPointer(image, 3, H1), 0);
    EXPECT_EQ(TerminalPointer(image, 4, H2), 0);
    EXPECT_EQ(OutputPointer(image, 0), 0);
    // No wire from unit 2 was attempted, so both its failed counter (byte 2) and its reference
    // count (byte 3) stay zero.
    EXPECT_EQ(UnitView(image, 2).wiringCounter(), 0);
    EXPECT_EQ(UnitView(image, 2).referenceCount(), 0);
    EXPECT_EQ(UnitView(image, 1).formatByte(H1), 0x10);
    EXPECT_EQ(UnitView(image, 3).formatByte(H1), 0x10);
}

TEST(RouteAllConnections, SourceUnitWithoutPositionFails)
{
    ConfigImage image = NewImage();
    PutUnit(image, 1, 1, {2}); // unit 2 is not on the sheet
    RouteAllConnections(image);
    EXPECT_EQ(OccupiedLanes(image), 0);
    EXPECT_EQ(TerminalPointer(image, 1, H1), 0);
    // A source unit that is not on the sheet fails the wire: bit 0 is set on the destination
    // terminal, and the source unit's failed counter counts it.
    EXPECT_EQ(UnitView(image, 1).formatByte(H1), 0x11);
    EXPECT_EQ(UnitView(image, 2).wiringCounter(), 1);
}

// Unit 2 (position 1, H1 from DI03) feeds H1 of unit 1 (position 2) and AO1; unit 1 reads AI1 at
// P1 and a fixed value at H2; DO2 comes from DIX1. Unit 2's byte 3 holds the reference count 2
// that the derivation leaves there.
ConfigImage SmallProgram(int bypass)
{
    // Reference count 2 is preset, so the tests can see that routing adds to it.
    ConfigImage image = NewImage(bypass);
    PutUnit(image, 2, 1, {9503});
    PutUnit(image, 1, 2, {2, kFixedData, 9111});
    SetOutputSource(image, 1, 2);
    SetOutputSource(image, 5, 9521);
    UnitRecordRef(image, 2).setReferenceCount(2);
    return image;
}

TEST(RouteAllConnections, CountersAndFailureBits)
{
    struct Case {
        int bypass;
        bool wired;
        int formatByte;  // of every wired terminal
        int unitFailed;  // unit 2 byte 2
        int unitRouted;  // unit 2 byte 3
        int inputFailed; // byte 103 of AI1, DI03, DIX1
        int inputRouted; // byte 105
    };
    // With bypass 0 no lane is available, so unit 2's two outgoing wires, to unit 1's H1 and to
    // AO1, fail (byte 2 = 2) and its reference count stays at the preset 2. With bypass 5 both are
    // routed, and 2 + 2 = 4.
    const Case cases[] = {{0, false, 0x11, 2, 2, 1, 0}, {5, true, 0x10, 0, 4, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bypass);
        ConfigImage image = SmallProgram(c.bypass);
        RouteAllConnections(image);
        EXPECT_EQ(OccupiedLanes(image) != 0, c.wired);
        const std::pair<int, int> wiredTerminals[] = {{1, H1}, {1, P1}, {2, H1}};
        for (auto [u, t] : wiredTerminals) {
            EXPECT_EQ(TerminalPointer(image, u, t) != 0, c.wired) << u << "/" << t;
            EXPECT_EQ(UnitView(image, u).formatByte(t), c.formatByte) << u << "/" << t;
        }
        EXPECT_EQ(UnitView(image, 1).formatByte(H2), 0x10); // a fixed value is no wire
        EXPECT_EQ(TerminalPointer(image, 1, H2), 0);
        EXPECT_EQ(OutputPointer(image, 1) != 0, c.wired);
        EXPECT_EQ(OutputPointer(image, 5) != 0, c.wired);
        EXPECT_EQ(UnitView(image, 2).wiringCounter(), c.unitFailed);
        EXPECT_EQ(UnitView(image, 2).referenceCount(), c.unitRouted);
        EXPECT_EQ(UnitView(image, 1).wiringCounter(), 0);
        // Records 0, 5 and 15 belong to AI1, DI03 and DIX1, which are not air inputs, so their
        // counters use bytes 103 and 105 and leave 102 and 104 at zero.
        for (int record : {0, 5, 15}) {
            EXPECT_EQ(InputByte(image, record, 103), c.inputFailed) << record;
            EXPECT_EQ(InputByte(image, record, 105), c.inputRouted) << record;
            EXPECT_EQ(InputByte(image, record, 102), 0) << record;
            EXPECT_EQ(InputByte(image, record, 104), 0) << record;
        }
    }
}

TEST(RouteAllConnections, InputSourcesCountInTheirRecords)
{
    struct Case {
        int16_t code;
        int record;
        bool air;
        int column; // the source's column in the top channel row
    };
    const Case cases[] = {{9101, 0, true, 0},   {9102, 1, true, 1},   {9113, 2, false, 2},
                          {9501, 3, false, 3},  {9504, 6, false, 4},  {9508, 10, false, 5},
                          {9509, 11, false, 6}, {9512, 14, false, 7}, {9521, 15, false, 8},
                          {9524, 18, false, 9}, {9526, 20, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // P1 of position 1: one vertical cell (0, 1), then row 0 from column 1 to the source.
        ConfigImage image = NewImage();
        PutUnit(image, 1, 1, {kFixedData, kFixedData, c.code});
        RouteAllConnections(image);
        EXPECT_EQ(HorizontalLane(image, 0, c.column, 1), kEnd);
        // One vertical cell plus the horizontal cells from column 1 to the source's column
        // inclusive: for column 10 that is 1 + 10 = 11; for column 0 it is 1 + 2 = 3.
        EXPECT_EQ(OccupiedLanes(image), std::abs(c.column - 1) + 2);
        const int failed = c.air ? 102 : 103;
        const int routed = c.air ? 104 : 105;
        for (int offset = 102; offset <= 105; ++offset)
            EXPECT_EQ(InputByte(image, c.record, offset), offset == routed ? 1 : 0) << offset;

        // With a bypass count of 0 the rewire frees every lane, turns the input's routed count
        // into a failed count, and marks P1 with bit 0.
        RewireForBypass(image, 0);
        EXPECT_EQ(OccupiedLanes(image), 0);
        for (int offset = 102; offset <= 105; ++offset)
            EXPECT_EQ(InputByte(image, c.record, offset), offset == failed ? 1 : 0) << offset;
        EXPECT_EQ(UnitView(image, 1).formatByte(P1), 0x11);
    }
}

// Unit 5 (position 1) feeds H1 of unit 3 (position 7) and of unit 9 (position 12); both run along
// channel row 1 to column 0, unit 9 over one more cell.
ConfigImage SharedSpan(int bypass)
{
    ConfigImage image = NewImage(bypass);
    PutUnit(image, 5, 1);
    PutUnit(image, 9, 12, {5});
    // Unit 3 is placed after unit 9, yet it is routed first, so the order of PutUnit calls does
    // not decide which wire gets the lower lane.
    PutUnit(image, 3, 7, {5});
    return image;
}

TEST(RouteAllConnections, EarlierWireKeepsTheLowerLane)
{
    ConfigImage image = SharedSpan(5);
    RouteAllConnections(image);
    EXPECT_EQ(TerminalPointer(image, 3, H1), 0x8111);
    EXPECT_EQ(TerminalPointer(image, 9, H1), 0x8122); // lane 1 is taken at columns 1 and 0
    EXPECT_EQ(HorizontalLane(image, 1, 2, 2), 0x8112);
    EXPECT_EQ(HorizontalLane(image, 1, 1, 2), 0x8102);
    EXPECT_EQ(HorizontalLane(image, 1, 0, 2), kEnd);
    // Unit 9's route keeps lane 2 even at H (1, 2), where lane 1 is free, because a lane is chosen
    // for the whole span.
    EXPECT_EQ(HorizontalLane(image, 1, 2, 1), 0); // a lane is taken over the whole span or not
    EXPECT_EQ(UnitView(image, 5).referenceCount(), 2);

    // With one lane, unit 9 finds lane 1 taken and fails. Unit 5 counts one failed and one routed
    // wire, and only unit 3's two cells are occupied.
    image = SharedSpan(1);
    RouteAllConnections(image);
    EXPECT_EQ(TerminalPointer(image, 3, H1), 0x8111);
    EXPECT_EQ(TerminalPointer(image, 9, H1), 0);
    EXPECT_EQ(UnitView(image, 9).formatByte(H1), 0x11);
    EXPECT_EQ(UnitView(image, 3).formatByte(H1), 0x10);
    EXPECT_EQ(UnitView(image, 5).wiringCounter(), 1);
    EXPECT_EQ(UnitView(image, 5).referenceCount(), 1);
    EXPECT_EQ(OccupiedLanes(image), 2);
}

TEST(RouteAllConnections, LanesWithinTheBypassCount)
{
    // H1 of position 2 from position 1 needs the single cell H (1, 0).
    struct Case {
        int stored;   // bypass count in the DisplayBlock (damaged beyond 0..5)
        int occupied; // bit L - 1 set: lane L of the cell is taken already
        uint16_t pointer;
    };
    const Case cases[] = {
        {5, 0b00010, 0x8101}, {5, 0b01111, 0x8105}, {5, 0b11111, 0}, {4, 0b01111, 0},
        {9, 0b01111, 0x8105}, {9, 0b11111, 0},      {-3, 0, 0},      {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.occupied);
        ConfigImage image = NewImage(c.stored);
        PutUnit(image, 2, 1);
        PutUnit(image, 1, 2, {2});
        for (int lane = 1; lane <= 14; ++lane)
            if (c.occupied & (1 << (lane - 1)))
                SetLane(image, H, 1, 0, lane, 0x8F0F);
        RouteAllConnections(image);
        EXPECT_EQ(TerminalPointer(image, 1, H1), c.pointer);
        // A failed wire adds exactly one to the source unit's failed counter.
        EXPECT_EQ(UnitView(image, 2).wiringCounter(), c.pointer == 0 ? 1 : 0);
    }
}

TEST(RewireForBypass, StoresTheCountAndWiresFromScratch)
{
    ConfigImage image = SharedSpan(1);
    RouteAllConnections(image);
    ASSERT_EQ(TerminalPointer(image, 9, H1), 0);

    // Rewiring clears the previous result first, so the reference count becomes 2 rather than
    // adding to the earlier 1; the 5 occupied lanes are 2 cells for unit 3 and 3 for unit 9.
    RewireForBypass(image, 5);
    EXPECT_EQ(image.bypassCount(), 5);
    EXPECT_EQ(TerminalPointer(image, 3, H1), 0x8111);
    EXPECT_EQ(TerminalPointer(image, 9, H1), 0x8122);
    EXPECT_EQ(UnitView(image, 5).wiringCounter(), 0);
    EXPECT_EQ(UnitView(image, 5).referenceCount(), 2); // the routed wires only
    EXPECT_EQ(OccupiedLanes(image), 5);

    RewireForBypass(image, 1);
    EXPECT_EQ(image.bypassCount(), 1);
    EXPECT_EQ(TerminalPointer(image, 9, H1), 0);
    EXPECT_EQ(UnitView(image, 5).wiringCounter(), 1);
    EXPECT_EQ(UnitView(image, 5).referenceCount(), 1);
    EXPECT_EQ(OccupiedLanes(image), 2);

    // Counts above the menu are stored as 5 and routed as such.
    RewireForBypass(image, 8); // beyond the menu: the largest count
    EXPECT_EQ(image.bypassCount(), 5);
    EXPECT_EQ(TerminalPointer(image, 9, H1), 0x8122);
}

// Units 1..4 at positions 2, 7, 12, 17 each take H1 from unit 5 at position 1 along channel row 1
// (over 1, 2, 3 and 4 cells, in lanes 1..4); AO1 from unit 5 ends in lane 5 of cell H (1, 0).
ConfigImage StoredWiring()
{
    ConfigImage image = NewImage(5);
    PutUnit(image, 5, 1);
    const int positions[4] = {2, 7, 12, 17};
    for (int u = 1; u <= 4; ++u)
        PutUnit(image, u, positions[u - 1], {5});
    SetOutputSource(image, 1, 5);
    RouteAllConnections(image);
    return image;
}

TEST(RouteOverflow, StoredWiringBeyondTheBypassCount)
{
    const ConfigImage routed = StoredWiring();
    // Unit 4's route uses lane 4 over four cells, from column 3 down to column 0, so its pointer
    // is H (1, 3) lane 4.
    ASSERT_EQ(TerminalPointer(routed, 4, H1), 0x8134);
    ASSERT_EQ(OutputPointer(routed, 1), 0x8501);
    ASSERT_EQ(HorizontalLane(routed, 1, 0, 5), kEnd);

    struct Case {
        int stored;
        std::array<int, 5> counts; // H1 of units 1..4, AO1
    };
    // A count of 5 or more shows no overflow. A count of 0 or below gives each route's full cell
    // count: 1 to 4 for the units' H1 wires and 7 for AO1, which is the 7-cell route in
    // ShapesOfSingleWires.
    const Case cases[] = {{5, {0, 0, 0, 0, 0}}, {3, {0, 0, 0, 1, 1}}, {2, {0, 0, 1, 1, 1}},
                          {1, {0, 1, 1, 1, 1}}, {0, {1, 2, 3, 4, 7}}, {9, {0, 0, 0, 0, 0}},
                          {-1, {1, 2, 3, 4, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ConfigImage image = routed;
        image.setBypassCount(static_cast<int16_t>(c.stored));
        // The whole-table result must agree with RouteOverflow asked for one wire at a time.
        const std::array<int, kWireCount> all = RouteOverflowAll(image);
        for (int u = 1; u <= 4; ++u) {
            EXPECT_EQ(all[UnitWire(u, H1)], c.counts[u - 1]) << u;
            EXPECT_EQ(RouteOverflow(image, UnitWire(u, H1)), c.counts[u - 1]) << u;
        }
        EXPECT_EQ(all[OutputWire(1)], c.counts[4]);
        EXPECT_EQ(RouteOverflow(image, OutputWire(1)), c.counts[4]);
        for (int wire = 0; wire < kWireCount; ++wire) {
            // Treats wires with wire % 4 equal to H1 and wire / 4 below 4 as the H1 wires of units
            // 1 to 4; every other wire index holds no route and must report −1.
            const bool wired = wire == OutputWire(1) || (wire % 4 == H1 && wire / 4 < 4);
            if (!wired) {
                EXPECT_EQ(all[wire], -1) << wire;
            }
        }
    }
    // Wire indices outside 0 to kWireCount − 1 give −1 rather than reading past the table.
    EXPECT_EQ(RouteOverflow(routed, -1), -1);
    EXPECT_EQ(RouteOverflow(routed, kWireCount), -1);
}

TEST(RouteOverflow, UnregisteredUnitsAreNotReplayed)
{
    ConfigImage image = StoredWiring();
    image.setBypassCount(3);
    // Clearing the formula unregisters unit 1, so its stored route is no longer replayed and its
    // lane at H (1, 0) no longer counts against the later wires.
    UnitRecordRef(image, 1).setFormula(0);
    const std::array<int, kWireCount> all = RouteOverflowAll(image);
    EXPECT_EQ(all[UnitWire(1, H1)], -1);
    EXPECT_EQ(all[UnitWire(4, H1)], 0); // cell H (1, 0) holds only two wires before it
    EXPECT_EQ(all[OutputWire(1)], 1);
}

TEST(RoutePolyline, SegmentsFromDestinationToSource)
{
    struct Case {
        const char* name;
        OneWire wire;
        PlanePoint destination;
        PlanePoint source;
        bool firstVertical;
        std::vector<PlaneSegment> segments;
    };
    // Segments start at the destination anchor and turn at each cell's point, in chain order. The
    // last one drops onto the source anchor. firstVertical tells whether the first leg leaves the
    // terminal vertically: up from H1 at (41, 62), or sideways from P1.
    const Case cases[] = {
        {"position 6 to H1 of position 1",
         {1, H1, 2, 6},
         {41, 62},
         {106, 84},
         true,
         {Seg(41, 62, 41, 24), Seg(41, 24, 88, 24), Seg(88, 24, 88, 91), Seg(88, 91, 106, 91),
          Seg(106, 91, 106, 84)}},
        {"P1 of position 3 up to AI1",
         {3, P1, 9111, 0},
         {62, 204},
         {55, 17},
         false,
         {Seg(62, 204, 88, 204), Seg(88, 204, 88, 151), Seg(88, 151, 88, 24), Seg(88, 24, 55, 24),
          Seg(55, 24, 55, 17)}},
        {"P1 of position 17 left to position 1",
         {17, P1, 2, 1},
         {242, 137},
         {46, 84},
         false,
         {Seg(242, 137, 268, 137), Seg(268, 137, 268, 91), Seg(268, 91, 242, 91),
          Seg(242, 91, 182, 91), Seg(182, 91, 122, 91), Seg(122, 91, 46, 91), Seg(46, 91, 46, 84)}},
        {"AO1 up to position 1",
         {0, 1, 2, 1},
         {35, 387},
         {46, 84},
         true,
         {Seg(35, 387, 35, 359), Seg(35, 359, 28, 359), Seg(28, 359, 28, 352),
          Seg(28, 352, 28, 285), Seg(28, 285, 28, 218), Seg(28, 218, 28, 91), Seg(28, 91, 46, 91),
          Seg(46, 91, 46, 84)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigImage image = Routed(c.wire);
        EXPECT_EQ(RoutePolyline(image, PointerOf(image, c.wire), c.destination, c.source,
                                c.firstVertical),
                  c.segments);
    }
}

TEST(DamagedRouting, BrokenChainsEndSafely)
{
    // Unit 1 at position 1 has an H1 route pointer; its destination and source anchors as in the
    // wire from position 6.
    const PlanePoint destination{41, 62};
    const PlanePoint source{106, 84};
    struct Case {
        const char* name;
        uint16_t pointer;
        std::vector<Cell> layout;
        std::size_t maxSegments;
    };
    // A pointer that is valid but leads into a broken chain yields at most the stub that leaves
    // the terminal. A pointer that is itself invalid yields nothing. A looping chain is cut off at
    // 133 segments.
    const Case cases[] = {
        {"pointer to a free cell", 0x8001, {}, 1},
        {"code without the valid bit", 0x8001, {{H, 0, 0, 1, 0x0011}}, 1},
        {"code beyond the last row", 0x8001, {{H, 0, 0, 1, 0x9701}}, 1},
        {"pointer beyond the last column", 0x80B1, {}, 0},
        {"pointer to lane 0", 0x8000, {}, 0},
        {"pointer to vertical lane 11", 0x900B, {}, 0},
        {"pointer without the valid bit", 0x1011, {{V, 0, 1, 1, kEnd}}, 0},
        {"cell naming itself", 0x8001, {{H, 0, 0, 1, 0x8001}}, 133},
        {"two cells naming each other", 0x8001, {{H, 0, 0, 1, 0x9001}, {V, 0, 0, 1, 0x8001}}, 133},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage image = NewImage(5);
        PutUnit(image, 1, 1, {2});
        UnitRecordRef(image, 1).setWiringWord(H1, static_cast<int16_t>(c.pointer));
        for (const Cell& cell : c.layout)
            SetLane(image, cell.vertical, cell.row, cell.column, cell.lane, cell.code);

        const std::vector<PlaneSegment> segments =
            RoutePolyline(image, c.pointer, destination, source, true);
        EXPECT_LE(segments.size(), c.maxSegments);
        if (c.maxSegments == 1) {
            EXPECT_EQ(segments, (std::vector<PlaneSegment>{Seg(41, 62, 41, 24)}));
        }
        for (const PlaneSegment& s : segments)
            EXPECT_NE(s.to, source); // a broken chain never reaches the source
        // Every broken route is reported as at least one overflow, so the sheet shows it as text
        // instead of a line.
        EXPECT_GE(RouteOverflow(image, UnitWire(1, H1)), 1); // shown as text
    }
}

TEST(DamagedRouting, GarbageLayoutNeverRunsAway)
{
    // Every word is a valid cell code that is not the end: every chain is broken somewhere.
    std::mt19937 random(62);
    ConfigImage image = NewImage(5);
    for (std::size_t off = 0; off < kLayoutBlockSize; off += 2)
        image.layout.setU16(off, static_cast<uint16_t>(0x8000 | (random() & 0x1FFF)));
    for (int u = 1; u <= 50; ++u) {
        PutUnit(image, u, u);
        for (int t = H1; t <= P2; ++t)
            UnitRecordRef(image, u).setWiringWord(
                t, static_cast<int16_t>(0x8000 | (random() & 0x1FFF)));
    }
    const std::array<int, kWireCount> all = RouteOverflowAll(image);
    for (int u = 1; u <= 50; ++u) {
        for (int t = H1; t <= P2; ++t) {
            EXPECT_GE(all[UnitWire(u, t)], 1) << u << "/" << t;
            const auto polyline =
                RoutePolyline(image, TerminalPointer(image, u, t), BoxAnchor(u, t), {0, 0}, t < P1);
            // The polyline for a random pointer must stay within the same 133-segment limit as the
            // looping cases.
            EXPECT_LE(polyline.size(), 133u) << u << "/" << t;
        }
    }
}

namespace {

ConfigImage Filled()
{
    ConfigImage image;
    // Every byte of every block starts as 0xA5, so any byte the function zeroes, or leaves alone,
    // can be told from the expected image.
    image.header.bytes.fill(0xA5);
    image.parameters.bytes.fill(0xA5);
    image.units.bytes.fill(0xA5); // format bytes with bit 0 set among them
    image.layout.bytes.fill(0xA5);
    image.unitOrder.bytes.fill(0xA5);
    image.display.bytes.fill(0xA5);
    return image;
}

template <std::size_t N>
void ExpectBlock(const Block<N>& actual, const Block<N>& expected, const char* name)
{
    // Reports only the first differing byte of each block, so one fault does not flood the output
    // with thousands of failures.
    for (std::size_t off = 0; off < N; ++off)
        if (actual.bytes[off] != expected.bytes[off]) {
            ADD_FAILURE() << name << " byte " << off << ": " << int(actual.bytes[off])
                          << " expected " << int(expected.bytes[off]);
            return;
        }
}

void ExpectImage(const ConfigImage& actual, const ConfigImage& expected)
{
    ExpectBlock(actual.header, expected.header, "header");
    ExpectBlock(actual.parameters, expected.parameters, "parameters");
    ExpectBlock(actual.units, expected.units, "units");
    ExpectBlock(actual.layout, expected.layout, "layout");
    ExpectBlock(actual.unitOrder, expected.unitOrder, "unit order");
    ExpectBlock(actual.display, expected.display, "display");
}

void ZeroParameterBytes(ConfigImage& image, std::size_t base, std::initializer_list<int> offsets)
{
    for (int off : offsets)
        image.parameters.setU8(base + static_cast<std::size_t>(off), 0);
}

} // namespace

TEST(ClearRouting, ZeroesTheWiringResultsOnly)
{
    ConfigImage image = Filled();
    ConfigImage expected = image;
    ClearRouting(image);

    expected.layout.clear();
    // In each unit record, bytes 2 and 3 (failed and reference counts) and four pairs of bytes
    // seven apart are zeroed; the other unit bytes, including the 0xA5 format bytes, stay as they
    // were.
    for (std::size_t u = 1; u <= 50; ++u)
        for (std::size_t off : {2, 3, 60, 61, 67, 68, 74, 75, 81, 82})
            expected.units.setU8(ConfigImage::unitRecord(u) + off, 0);
    for (std::size_t k = 1; k <= 11; ++k)
        ZeroParameterBytes(expected, ConfigImage::outputTerminal(k), {62, 63, 64});
    for (std::size_t k = 0; k < 21; ++k)
        ZeroParameterBytes(expected, ConfigImage::inputTerminal(k), {102, 103, 104, 105});
    ExpectImage(image, expected);
}

TEST(ResetLayoutData, ZeroesTheLayoutAndTerminalDrawingData)
{
    ConfigImage image = Filled();
    ConfigImage expected = image;
    ResetLayoutData(image);

    // Besides what ClearRouting zeroes in the layout and terminal records, this also clears the
    // terminals' drawing bytes every ten bytes and bytes 0 and 1 of the input records.
    expected.layout.clear();
    for (std::size_t k = 1; k <= 11; ++k)
        ZeroParameterBytes(expected, ConfigImage::outputTerminal(k),
                           {62, 63, 64, 2, 12, 22, 32, 42, 52});
    for (std::size_t k = 0; k < 21; ++k)
        ZeroParameterBytes(expected, ConfigImage::inputTerminal(k),
                           {0, 1, 102, 103, 104, 105, 2, 12, 22, 32, 42, 52, 62, 72, 82, 92});
    // The units' failed-wire counters start again too, so repeated edits do not pile them up.
    for (int u = 1; u <= 50; ++u)
        UnitRecordRef(expected, u).setWiringCounter(0);
    ExpectImage(image, expected);
}

TEST(Geometry, HitTestFindsTheBoxUnderThePoint)
{
    struct Case {
        double x, y, sx, sy;
        int expected;
    };
    // Coordinates are in picture pixels, scaled by sx and sy. Each box includes its right and
    // bottom edges but not its left and top ones; points in gaps or beyond the 10 × 5 grid give 0,
    // and so does a zero scale.
    const Case cases[] = {
        {100, 250, 1, 1, 1},      // inside the first box
        {550, 650, 1, 1, 18},     // column 3, row 2
        {1435, 1010, 1, 1, 50},   // the last box
        {150, 270, 1, 1, 1},      // right and bottom edges belong to the box
        {75, 250, 1, 1, 0},       // the left edge does not
        {100, 200, 1, 1, 0},      // nor the top edge
        {200, 250, 1, 1, 0},      // gap between two columns
        {100, 300, 1, 1, 0},      // gap between two rows
        {50, 250, 1, 1, 0},       // left of the first column
        {100, 150, 1, 1, 0},      // above the first row
        {1585, 250, 1, 1, 0},     // an eleventh column
        {100, 1210, 1, 1, 0},     // a sixth row
        {50, 125, 0.5, 0.5, 1},   // half size: the first box
        {275, 325, 0.5, 0.5, 18}, // half size: column 3, row 2
        {50, 62.5, 0.5, 0.25, 1}, // unequal scales
        {100, 250, 0.5, 0.5, 0},  // the first box's natural point is a gap at half size
        {100, 250, 0, 1, 0},      // an empty picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitPosition(c.x, c.y, c.sx, c.sy), c.expected)
            << "(" << c.x << ", " << c.y << ") at " << c.sx << " x " << c.sy;
}
