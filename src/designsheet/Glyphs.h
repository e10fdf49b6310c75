#pragma once

#include <array>
#include <cstdint>

// The design sheet's built-in 8 x 8 font and its 16 x 16 connector symbols.

namespace vk6 {

using GlyphBitmap = std::array<uint8_t, 8>;    // rows top to bottom, bit 7 = leftmost dot
using SymbolBitmap = std::array<uint16_t, 16>; // rows top to bottom, bit 15 = leftmost dot

// The glyph of a character code 32..126 (a 7 x 7 design, the last row empty); every other code
// (controls, codes above 126, bytes of double-byte characters) has an empty glyph.
const GlyphBitmap& Glyph(int code);

// Connector symbol 1..13 (row 0 is never drawn); every other code is empty.
//  1, 2, 3: circle empty / with an X / filled, lead from the left edge on row 7
//  4, 5, 6: the same circles with a lead down to the bottom edge (column 8, rows 13..15)
//  7, 8, 9: the circles one row lower (rows 3..13) with a lead up from the top (column 8, rows
//  0..2) 10: diamond with a small diamond inside, lead from the left on row 7 11: diamond with a
//  lead down to the bottom edge 12: diamond with a two-row lead from the left (rows 7 and 8) 13:
//  diamond without lead
const SymbolBitmap& Symbol(int code);

} // namespace vk6
