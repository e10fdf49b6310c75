#pragma once

#include "model/ConfigImage.h"

#include <array>
#include <cstdint>
#include <vector>

// The wiring of the design sheet: every connection from a source (an input terminal or a unit
// output) to a destination (a unit terminal or an output terminal) runs in lanes of the channels
// between the unit boxes. Geometry is in the 640 x 400 layout plane.

namespace vk6 {

struct PlanePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlanePoint&) const = default;
};

struct PlaneSegment {
    PlanePoint from;
    PlanePoint to;
    bool operator==(const PlaneSegment&) const = default;
};

// Route codes.
inline constexpr uint16_t kRouteValid = 0x8000;
inline constexpr uint16_t kRouteEnd = 0x4000;
inline constexpr uint16_t kRouteVertical = 0x1000;
inline constexpr uint16_t kRouteEndCode = 0xC000;

inline constexpr int kChannelRows = 6;     // R = 0..5
inline constexpr int kChannelColumns = 11; // C = 0..10
inline constexpr int kVerticalLanes = 10;
inline constexpr int kHorizontalLanes = 14;

// A route code naming cell (R, C) lane L of a vertical or horizontal channel.
constexpr uint16_t RouteCode(bool vertical, int row, int column, int lane)
{
    return static_cast<uint16_t>(kRouteValid | (vertical ? kRouteVertical : 0) | (row << 8) |
                                 (column << 4) | lane);
}

// The LayoutBlock: V[6][11][10] then H[6][11][14], int16 each. Out-of-range indexes read 0.
uint16_t VerticalLane(const ConfigImage& image, int row, int column, int lane);
uint16_t HorizontalLane(const ConfigImage& image, int row, int column, int lane);

// ---- Geometry ---------------------------------------------------------------------------------
// Origin of the box at display position p (1..50).
PlanePoint BoxOrigin(int position);
// Anchor of terminal t (0..3 = H1, H2, P1, P2) or of the output (t = 4) of the box at position p.
PlanePoint BoxAnchor(int position, int t);
// Anchor of an input source (9101..9103, 9111..9113, 9501..9512, 9521..9526) in the top strip.
PlanePoint InputAnchor(int code);
// Anchor of output k (1..11: AO1..AO3, DO1..DO8) in the bottom strip.
PlanePoint OutputAnchor(int k);
// The point of the cell-lane a route code names.
PlanePoint RouteCellPoint(uint16_t code);
// The box at display position p (1..50) in pixels of the picture at its natural size.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelBox BoxPixels(int position);
// The display position (1..50) whose box holds the point (x, y) of the picture drawn at scaleX by
// scaleY times its natural size in pixels; 0 for a point outside every box (the right and bottom
// edges belong to a box, the left and top ones do not).
int HitPosition(double x, double y, double scaleX, double scaleY);

// ---- Wiring -----------------------------------------------------------------------------------
// Empties the LayoutBlock and the wiring results (unit bytes 2 and 3 and the route pointers, output
// byte 62 and route pointers, input bytes 102..105). The terminal format bits stay.
void ClearRouting(ConfigImage& image);

// The design sheet's part of the reset before a derivation after an edit.
void ResetLayoutData(ConfigImage& image);

// Wires every connection (unit terminals of units 1..50 in order, then outputs 1..11) within the
// bypass count of the DisplayBlock, writing route codes, route pointers and counters.
void RouteAllConnections(ConfigImage& image);

// Stores a new bypass count (0..5), clears the routing and wires everything again.
void RewireForBypass(ConfigImage& image, int count);

// Index of a wire in the wiring order: unit u (1..50) terminal t -> (u - 1) * 4 + t;
// output k (1..11) -> 200 + k - 1.
inline constexpr int kWireCount = 211;
constexpr int UnitWire(int unit, int t)
{
    return (unit - 1) * 4 + t;
}
constexpr int OutputWire(int k)
{
    return 200 + k - 1;
}

// For every wire with a route pointer, the number of its cells that were already full when it was
// replayed (0: drawn as a line). Wires without a route pointer get -1.
std::array<int, kWireCount> RouteOverflowAll(const ConfigImage& image);
// The same for one wire (replays up to that wire).
int RouteOverflow(const ConfigImage& image, int wire);

// The line segments of a wire from its destination anchor to its source anchor, following the
// chain of route codes that starts at `routePointer`; firstVertical for H1, H2 and outputs. A
// broken chain (a code that is not valid, or more steps than the grid has cells) ends the polyline.
std::vector<PlaneSegment> RoutePolyline(const ConfigImage& image, uint16_t routePointer,
                                        PlanePoint destination, PlanePoint source,
                                        bool firstVertical);

} // namespace vk6
