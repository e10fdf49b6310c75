#include "designsheet/Glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

using namespace vk6;

namespace {

std::string CharName(int code)
{
    return "'" + std::string(1, static_cast<char>(code)) + "' (" + std::to_string(code) + ")";
}

bool Ink(const SymbolBitmap& s, int row, int col)
{
    return (s[static_cast<size_t>(row)] >> (15 - col)) & 1;
}

// An inclusive rectangle of symbol dots; top > bottom is empty.
struct Box {
    int top, bottom, left, right;
    bool Contains(int row, int col) const
    {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "rows " << b.top << ".." << b.bottom << ", columns " << b.left << ".." << b.right;
}

constexpr Box kNoLead{1, 0, 1, 0};

// The symbol with the dots of its lead cleared.
SymbolBitmap Body(int code, Box lead)
{
    SymbolBitmap s = Symbol(code);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            if (lead.Contains(row, col))
                s[static_cast<size_t>(row)] &= static_cast<uint16_t>(~(0x8000u >> col));
    return s;
}

Box Bounds(const SymbolBitmap& s)
{
    Box box{16, -1, 16, -1};
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            if (Ink(s, row, col))
                box = {std::min(box.top, row), std::max(box.bottom, row), std::min(box.left, col),
                       std::max(box.right, col)};
    return box;
}

// Mirror symmetry about the row axis (rowSum - r) and the column axis (colSum - c).
bool Symmetric(const SymbolBitmap& s, int rowSum, int colSum)
{
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            const int mirrorRow = rowSum - row, mirrorCol = colSum - col;
            if (mirrorRow >= 0 && mirrorRow < 16 && Ink(s, row, col) != Ink(s, mirrorRow, col))
                return false;
            if (mirrorCol >= 0 && mirrorCol < 16 && Ink(s, row, col) != Ink(s, row, mirrorCol))
                return false;
        }
    }
    return true;
}

bool Subset(const SymbolBitmap& inner, const SymbolBitmap& outer)
{
    for (size_t row = 0; row < 16; ++row)
        if (inner[row] & ~outer[row])
            return false;
    return true;
}

constexpr Box kCircle{2, 12, 3, 13}, kLowCircle{3, 13, 3, 13}, kDiamond{2, 13, 2, 13};
constexpr Box kLeftLead{7, 7, 0, 2}, kDownLead{13, 15, 8, 8}, kUpLead{0, 2, 8, 8};

struct SymbolCase {
    int code;
    Box body;
    Box lead;             // every dot set
    int joinRow, joinCol; // the body dot the lead runs into (for 13, a corner)
};

// clang-format off
constexpr SymbolCase kSymbolCases[] = {
    {1, kCircle, kLeftLead, 7, 3},
    {2, kCircle, kLeftLead, 7, 3},
    {3, kCircle, kLeftLead, 7, 3},
    {4, kCircle, kDownLead, 12, 8},
    {5, kCircle, kDownLead, 12, 8},
    {6, kCircle, kDownLead, 12, 8},
    {7, kLowCircle, kUpLead, 3, 8},
    {8, kLowCircle, kUpLead, 3, 8},
    {9, kLowCircle, kUpLead, 3, 8},
    {10, kDiamond, {7, 7, 0, 1}, 7, 2},
    {11, kDiamond, {14, 15, 8, 8}, 13, 8},
    {12, kDiamond, {7, 8, 0, 1}, 8, 2},
    {13, kDiamond, kNoLead, 2, 7},
};
// clang-format on

} // namespace

TEST(Glyph, BindingGlyphs)
{
    EXPECT_EQ(Glyph('A'), (GlyphBitmap{0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00}));
    EXPECT_EQ(Glyph('H'), (GlyphBitmap{0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00}));
}

TEST(Glyph, PrintableGlyphsStayInTheirSevenBySevenDesign)
{
    for (int code = 32; code <= 126; ++code) {
        const GlyphBitmap& glyph = Glyph(code);
        EXPECT_EQ(glyph[7], 0) << CharName(code);
        int ink = 0;
        for (uint8_t row : glyph) {
            EXPECT_EQ(row & 0x01, 0) << CharName(code);
            ink += std::popcount(row);
        }
        if (code == ' ')
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 0) << CharName(code);
    }
}

// A single dot is too little to tell two characters apart on the sheet, so every two printable
// glyphs (including look-alikes such as 'O' and '0', 'I', 'l' and '1') differ in at least two.
TEST(Glyph, PrintableGlyphsAreTellableApart)
{
    for (int a = 33; a <= 126; ++a) {
        for (int b = a + 1; b <= 126; ++b) {
            int differing = 0;
            for (size_t row = 0; row < 8; ++row)
                differing += std::popcount(static_cast<uint8_t>(Glyph(a)[row] ^ Glyph(b)[row]));
            EXPECT_GE(differing, 2) << CharName(a) << " vs " << CharName(b);
        }
    }
}

TEST(Glyph, NonPrintableCodesAreEmpty)
{
    for (int code : {-1, 0, 1, 13, 31, 127, 128, 200, 255, 1000})
        EXPECT_EQ(Glyph(code), GlyphBitmap{}) << code;
}

TEST(Symbol, BodyExtentAndLead)
{
    for (const SymbolCase& c : kSymbolCases) {
        SCOPED_TRACE("symbol " + std::to_string(c.code));
        const SymbolBitmap& s = Symbol(c.code);
        for (int row = c.lead.top; row <= c.lead.bottom; ++row)
            for (int col = c.lead.left; col <= c.lead.right; ++col)
                EXPECT_TRUE(Ink(s, row, col)) << "lead dot " << row << ", " << col;
        // Everything outside the lead lies in the body box and reaches all four of its sides.
        EXPECT_EQ(Bounds(Body(c.code, c.lead)), c.body);
        EXPECT_TRUE(Ink(s, c.joinRow, c.joinCol));
    }
}

TEST(Symbol, CircleVariants)
{
    const SymbolBitmap empty = Body(1, kLeftLead), cross = Body(2, kLeftLead),
                       solid = Body(3, kLeftLead);
    // The same three circles serve the three lead directions; 7..9 sit one row lower.
    for (int fill = 0; fill < 3; ++fill) {
        const SymbolBitmap side = Body(1 + fill, kLeftLead);
        EXPECT_EQ(Body(4 + fill, kDownLead), side) << fill;
        const SymbolBitmap low = Body(7 + fill, kUpLead);
        for (size_t row = 1; row < 16; ++row)
            EXPECT_EQ(low[row], side[row - 1]) << fill << " row " << row;
        EXPECT_TRUE(Symmetric(side, 14, 16)) << fill;
    }
    // The outline is shared, and only the filled disc fills the middle row.
    EXPECT_TRUE(Subset(empty, cross));
    EXPECT_TRUE(Subset(cross, solid));
    for (int col = 4; col <= 12; ++col) {
        EXPECT_FALSE(Ink(empty, 7, col)) << col;
        EXPECT_TRUE(Ink(solid, 7, col)) << col;
    }
    // The X: both diagonals through the centre (7, 8), which the plain circle leaves empty.
    for (int k = -3; k <= 3; ++k) {
        EXPECT_TRUE(Ink(cross, 7 + k, 8 + k)) << k;
        EXPECT_TRUE(Ink(cross, 7 + k, 8 - k)) << k;
    }
    EXPECT_FALSE(Ink(cross, 7, 7));
    EXPECT_FALSE(Ink(cross, 6, 8));
}

TEST(Symbol, DiamondVariants)
{
    const SymbolBitmap plain = Symbol(13);
    EXPECT_TRUE(Symmetric(plain, 15, 15));
    for (auto [row, col] : {std::pair{2, 7}, {2, 8}, {13, 7}, {13, 8}, {7, 2}, {8, 2}, {7, 13}})
        EXPECT_TRUE(Ink(plain, row, col)) << row << ", " << col;
    EXPECT_FALSE(Ink(plain, 7, 7));
    EXPECT_EQ(Body(11, {14, 15, 8, 8}), plain);
    EXPECT_EQ(Body(12, {7, 8, 0, 1}), plain);

    // Symbol 10 adds a smaller, symmetric diamond well inside the outline.
    const SymbolBitmap withInner = Body(10, {7, 7, 0, 1});
    EXPECT_TRUE(Subset(plain, withInner));
    SymbolBitmap inner{};
    for (size_t row = 0; row < 16; ++row)
        inner[row] = withInner[row] & ~plain[row];
    ASSERT_NE(inner, SymbolBitmap{});
    const Box innerBox = Bounds(inner);
    EXPECT_GT(innerBox.top, 3);
    EXPECT_LT(innerBox.bottom, 12);
    EXPECT_GT(innerBox.left, 3);
    EXPECT_LT(innerBox.right, 12);
    EXPECT_TRUE(Symmetric(inner, 15, 15));
}

TEST(Symbol, OtherCodesAreEmpty)
{
    for (int code : {-1, 0, 14, 32, 65, 255})
        EXPECT_EQ(Symbol(code), SymbolBitmap{}) << code;
}
