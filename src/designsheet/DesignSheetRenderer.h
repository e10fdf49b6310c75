#pragma once

#include "model/ConfigImage.h"
#include "units/ComputationDefinition.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The design sheet as a 1680 x 1220 monochrome picture: a line layer in the 640 x 400 layout plane
// scaled up so that lines stay one pixel thin, and a text layer of 200 x 75 character cells drawn
// with the built-in font and connector symbols.

namespace vk6 {

inline constexpr int kPictureWidth = 1680;
inline constexpr int kPictureHeight = 1220;
inline constexpr int kPlaneWidth = 640;
inline constexpr int kPlaneHeight = 400;
inline constexpr int kTextColumns = 200;
inline constexpr int kTextLines = 75;

// A 1-bit picture, rows top to bottom, bit 7 of each byte the leftmost pixel, 1 = black ink.
struct MonoPicture {
    static constexpr int kStride = kPictureWidth / 8;
    std::vector<uint8_t> bits = std::vector<uint8_t>(kStride * kPictureHeight, 0);

    bool ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight)
            return false;
        return (bits[static_cast<std::size_t>(y * kStride + x / 8)] >> (7 - x % 8)) & 1;
    }
};

// The line layer: 640 x 400 dots, 80 bytes a row, bit 7 the leftmost dot.
class LineLayer {
public:
    static constexpr int kStride = kPlaneWidth / 8;

    bool dot(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kPlaneWidth || y >= kPlaneHeight)
            return false;
        return (m_bits[static_cast<std::size_t>(y * kStride + x / 8)] >> (7 - x % 8)) & 1;
    }
    void set(int x, int y)
    {
        if (x < 0 || y < 0 || x >= kPlaneWidth || y >= kPlaneHeight)
            return;
        m_bits[static_cast<std::size_t>(y * kStride + x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
    }
    // A horizontal or vertical line between two points; dotted lines set every second dot from
    // the first point.
    void line(int x0, int y0, int x1, int y1, bool dotted = false);
    const uint8_t* row(int y) const { return m_bits.data() + y * kStride; }

private:
    std::array<uint8_t, kStride * kPlaneHeight> m_bits{};
};

// The text layer: 200 columns x 75 lines of one-byte codes (0 = empty; 1..13 = symbols).
class TextLayer {
public:
    uint8_t at(int column, int line) const
    {
        if (column < 0 || line < 0 || column >= kTextColumns || line >= kTextLines)
            return 0;
        return m_cells[static_cast<std::size_t>(line * kTextColumns + column)];
    }
    // Copies a text into consecutive cells from (column, line); cells outside the grid are skipped.
    void write(int column, int line, const std::string& text);
    void put(int column, int line, uint8_t code);
    // The characters of a line from a column, as text (empty cells as blanks).
    std::string read(int column, int line, int count) const;

private:
    std::array<uint8_t, kTextColumns * kTextLines> m_cells{};
};

// Output position of text column c and line l.
int TextColumnX(int column);
int TextLineY(int line); // without the 16 rows above the diagram

// The dots of the picture that the code of text cell (column, line) may ink: a symbol's 16 x 15,
// a character's 8 x 8; an empty one (0 for an empty cell, a blank, a code without a glyph).
struct CellDots {
    int x = 0, y = 0, width = 0, height = 0;
};
CellDots TextCellDots(int column, int line, uint8_t code);

// Text cell (column, line) of slot s (0..18) of the box at display position p.
struct TextCell {
    int column;
    int line;
};
TextCell BoxTextCell(int position, int slot);

// The text a terminal shows when it is not wired: its fixed value, "???????" or the source's
// short name, at most 10 characters.
std::string TerminalSourceText(int16_t source, int formatNibble, int16_t fixedValue);

struct DesignSheetLayers {
    LineLayer lines;
    TextLayer text;
};

// Both layers of the design sheet of an image, with the loaded definitions.
DesignSheetLayers BuildDesignSheetLayers(const ConfigImage& image,
                                         const ComputationDefinitionTable& defs);

// Scales the line layer and draws the text over it.
MonoPicture ComposeDesignSheet(const DesignSheetLayers& layers);

// The whole picture.
MonoPicture RenderDesignSheet(const ConfigImage& image, const ComputationDefinitionTable& defs);

} // namespace vk6
