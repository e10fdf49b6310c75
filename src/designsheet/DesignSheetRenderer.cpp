/*
 * Turns a configuration image into the design-sheet picture in two stages. BuildDesignSheetLayers
 * draws strips, unit boxes and routed wires as dots into a 640 x 400 LineLayer. It also writes
 * names, labels, descriptions and connector symbols as codes into a 200 x 75 TextLayer, and a wire
 * it draws keeps the source text off that terminal or output. ComposeDesignSheet then scales the
 * dots onto the 1680 x 1220 MonoPicture and ORs the text cells' glyphs and symbols over them.
 * TextColumnX, kLineY and BoxTextCell are the shared map from cells to pixels.
 */
#include "designsheet/DesignSheetRenderer.h"

#include "designsheet/Glyphs.h"
#include "designsheet/Routing.h"
#include "model/NumberText.h"
#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vk6 {
namespace {

// Picture rows above the diagram: dot row y lands on pixel row 3y + 16, and text line l on
// kLineY[l] + 16.
constexpr int kDiagramTop = 16;

// Output y of text line l (the diagram starts 16 rows down).
constexpr int kLineY[kTextLines] = {
    5,   20,  36,  52,  60,   64,   80,   96,   112,  128,  144,  154,  170,  186,  204,
    220, 236, 252, 272, 288,  304,  320,  336,  356,  372,  388,  404,  420,  436,  452,
    466, 480, 496, 512, 528,  544,  557,  573,  589,  607,  623,  639,  655,  671,  688,
    704, 720, 736, 757, 773,  791,  807,  823,  839,  855,  867,  880,  896,  912,  928,
    944, 958, 974, 990, 1008, 1024, 1040, 1056, 1072, 1088, 1104, 1120, 1146, 1162, 1178};

// Columns of the text slots of a unit box: (column offset, line offset).
constexpr int kSlotDc[19] = {-4, 0, 0, 0, 0, -3, 1, 3, -4, -4, -2, 1, 0, 2, 0, 2, 1, -6, -4};
constexpr int kSlotDl[19] = {-1, 0, 1, 2, 3, -2, -1, -1, -2, -1, -1, 0, 1, 1, 2, 2, 3, 4, 4};

// Strip text columns.
constexpr int kAirColumn[3] = {7, 23, 39};
constexpr int kAiColumn[3] = {16, 31, 47};
constexpr int kDiColumn[12] = {54, 63, 71, 79, 87, 96, 104, 112, 120, 129, 137, 145};
constexpr int kDixColumn[6] = {155, 163, 172, 180, 188, 196};
constexpr int kAoColumn[3] = {7, 22, 38};
constexpr int kDoColumn[8] = {60, 76, 93, 109, 126, 142, 159, 175};

// Control variables as the design sheet names them, for values 1..17.
constexpr const char* kControlVariableNames[17] = {
    "P",  "I",    "D",      "RL",     "RH",     "GAP", "OUTL",  "",   "",
    "RA", "BIAS", "DEV.AL", "PVL.AL", "PVH.AL", "",    "PIDNo", "LSP"};

// Terminal symbols by format nibble (1..5) for H1/H2 and for P1/P2.
constexpr uint8_t kTopSymbol[6] = {0, 4, 5, 6, 10, 11};
// Indexed by the terminal's format nibble; index 0 is never used, because terminals with nibble 0
// are skipped before a symbol is chosen.
constexpr uint8_t kSideSymbol[6] = {0, 1, 2, 3, 10, 12};

// Connector symbol for a unit's output format; 0 for any other format means no symbol is put.
uint8_t OutputSymbol(int format)
{
    switch (format) {
    case 1: return 7;
    case 2: return 8;
    case 3: return 9;
    case 5: return 13;
    default: return 0;
    }
}

std::string Formatted(const char* format, int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// The input record a source code names, or -1.
int InputRecordOf(int code)
{
    // AIR (9101..9103) and AI (9111..9113) codes share records 0..2, DI codes give 3..14 and DIX
    // codes 15..20; for example, 9505 gives 7.
    if (code >= 9101 && code <= 9103)
        return code - 9101;
    if (code >= 9111 && code <= 9113)
        return code - 9111;
    if (code >= 9501 && code <= 9512)
        return 3 + code - 9501;
    if (code >= 9521 && code <= 9526)
        return 15 + code - 9521;
    return -1;
}

// The anchor a wire from `source` ends at; false when the source has no place on the sheet.
bool SourceAnchor(const ConfigImage& image, int source, PlanePoint& anchor)
{
    if (InputRecordOf(source) >= 0) {
        anchor = InputAnchor(source);
        return true;
    }
    // A unit's wire ends at anchor 4 of the box at the unit's display position, not at its unit
    // number; a unit with no position on the sheet gives no anchor.
    if (source >= 1 && source <= static_cast<int>(kUnitCount)) {
        const int p = UnitView(image, source).position();
        if (p < 1 || p > static_cast<int>(kUnitCount))
            return false;
        anchor = BoxAnchor(p, 4);
        return true;
    }
    return false;
}

void DrawPolyline(LineLayer& lines, const std::vector<PlaneSegment>& segments)
{
    for (const PlaneSegment& s : segments)
        lines.line(s.from.x, s.from.y, s.to.x, s.to.y);
}

void DrawStrips(LineLayer& lines)
{
    // Draws a strip's top and bottom edges and a divider every `pitch` dots from `first` up to x1.
    // For example, strip(19, 163, ..., 19, 48) puts dividers at 19, 67, 115 and 163.
    const auto strip = [&](int x0, int x1, int y0, int y1, int first, int pitch) {
        lines.line(x0, y0, x1, y0);
        lines.line(x0, y1, x1, y1);
        for (int x = first; x <= x1; x += pitch)
            lines.line(x, y0, x, y1);
    };
    strip(19, 163, 0, 17, 19, 48);
    strip(167, 479, 0, 17, 167, 26);
    strip(483, 639, 0, 17, 483, 26);
    strip(18, 162, 387, 399, 18, 48);
    strip(166, 582, 387, 399, 166, 52);
}

// The 32 x 22 dot box at the position's origin, with a 10 x 5 corner cell at its top left; all of
// it is dotted when `solid` is false, which the caller passes for a position with no unit.
void DrawBox(LineLayer& lines, int position, bool solid)
{
    const PlanePoint o = BoxOrigin(position);
    const bool dotted = !solid;
    lines.line(o.x, o.y, o.x + 32, o.y, dotted);
    lines.line(o.x, o.y + 22, o.x + 32, o.y + 22, dotted);
    lines.line(o.x, o.y, o.x, o.y + 22, dotted);
    lines.line(o.x + 32, o.y, o.x + 32, o.y + 22, dotted);
    lines.line(o.x + 10, o.y, o.x + 10, o.y + 5, dotted);
    lines.line(o.x, o.y + 5, o.x + 10, o.y + 5, dotted);
}

// The eight-character reference text of an output: the short names of the input records whose
// design-sheet word names the output; a second one marks the text with "*".
std::string ReferenceText(const ConfigImage& image, int outputCode)
{
    // Starts as eight blanks, so the returned text always fills its eight cells.
    std::string text(8, ' ');
    int matches = 0;
    for (std::size_t k = 0; k <= 14; ++k) {
        if (image.parameters.i16(ConfigImage::inputTerminal(k)) != outputCode)
            continue;
        // Only the first match writes the name, cut to eight characters; each later match just
        // sets the eighth character to '*', so three matches look the same as two.
        if (++matches == 1) {
            const std::string name = SignalShortName(outputCode).name;
            text.replace(0, std::min<std::size_t>(name.size(), 8), name.substr(0, 8));
        } else {
            text[7] = '*';
        }
    }
    return text;
}

} // namespace

// ---- Layers -------------------------------------------------------------------------------------

void LineLayer::line(int x0, int y0, int x1, int y1, bool dotted)
{
    // Dotted lines take every second dot from (x0, y0), so the far end is set only when the length
    // is even. A line that is neither horizontal nor vertical sets nothing.
    const int step = dotted ? 2 : 1;
    if (y0 == y1) {
        const int dir = x1 >= x0 ? 1 : -1;
        for (int k = 0; k <= std::abs(x1 - x0); k += step)
            set(x0 + dir * k, y0);
    } else if (x0 == x1) {
        const int dir = y1 >= y0 ? 1 : -1;
        for (int k = 0; k <= std::abs(y1 - y0); k += step)
            set(x0, y0 + dir * k);
    }
}

void TextLayer::put(int column, int line, uint8_t code)
{
    // Cells outside the grid are dropped, which cuts off text written past the right edge.
    if (column < 0 || line < 0 || column >= kTextColumns || line >= kTextLines)
        return;
    m_cells[static_cast<std::size_t>(line * kTextColumns + column)] = code;
}

void TextLayer::write(int column, int line, const std::string& text)
{
    for (std::size_t k = 0; k < text.size(); ++k)
        put(column + static_cast<int>(k), line, static_cast<uint8_t>(text[k]));
}

std::string TextLayer::read(int column, int line, int count) const
{
    std::string s;
    for (int k = 0; k < count; ++k) {
        const uint8_t c = at(column + k, line);
        s += c == 0 ? ' ' : static_cast<char>(c);
    }
    return s;
}

int TextColumnX(int column)
{
    // Each column is 8 pixels wide, minus 2 from each listed column onward. For example, column 50
    // gives 4 + 400 - 4 = 400, narrowed at 28 and 40.
    int x = 4 + 8 * column;
    for (int narrow : {28, 40, 60, 80, 100, 120, 140, 160, 180})
        if (narrow <= column)
            x -= 2;
    return x;
}

int TextLineY(int line)
{
    return line >= 0 && line < kTextLines ? kLineY[line] : 0;
}

CellDots TextCellDots(int column, int line, uint8_t code)
{
    if (code == 0 || column < 0 || line < 0 || column >= kTextColumns || line >= kTextLines)
        return {};
    const int x = TextColumnX(column);
    const int y = kLineY[line] + kDiagramTop;
    // Symbols take 16 x 15 pixels from the line's top. A character whose glyph is all empty, such
    // as a blank or a code above 126, inks nothing and gets an empty box.
    if (code <= 13)
        return {x, y, 16, 15}; // symbol rows 1..15 from the cell's top
    const GlyphBitmap& g = Glyph(code);
    if (std::all_of(g.begin(), g.end(), [](uint8_t row) { return row == 0; }))
        return {};
    return {x, y + 4, 8, 8};
}

TextCell BoxTextCell(int position, int slot)
{
    const int c = (position - 1) / 5;
    const int r = (position - 1) % 5;
    const int b = slot >= 8 ? 62 : 30;
    const int column = static_cast<int>(std::trunc(((61 * c + b) * 2.5) / 8)) + kSlotDc[slot];
    const int line = (198 * r + 216) / 16 + kSlotDl[slot];
    return {column, line};
}

std::string TerminalSourceText(int16_t source, int nibble, int16_t fixedValue)
{
    std::string text;
    // Fixed data is shown by its format: tenths with one decimal (percent read as signed, time as
    // unsigned, so a word of -1 becomes 6553.5), ON/OFF, a control-variable name, or the plain
    // number; any other format shows nothing.
    if (source == kFixedData) {
        switch (nibble) {
        case FormatPercent: text = FormatFixed(fixedValue / 10.0, 1); break;
        case FormatFlag: text = fixedValue != 0 ? "ON" : "OFF"; break;
        case FormatTime: text = FormatFixed(static_cast<uint16_t>(fixedValue) / 10.0, 1); break;
        case FormatMixed:
            // Values outside 1..17, and values whose name is empty, leave the text empty.
            if (fixedValue >= 1 && fixedValue <= 17)
                text = kControlVariableNames[fixedValue - 1];
            break;
        case FormatIndex: text = std::to_string(fixedValue); break;
        default: break;
        }
    } else if (source == 0) {
        text = "???????";
    } else {
        text = SignalShortName(source).name;
    }
    return text.substr(0, 10);
}

DesignSheetLayers BuildDesignSheetLayers(const ConfigImage& image,
                                         const ComputationDefinitionTable& defs)
{
    DesignSheetLayers layers;
    LineLayer& lines = layers.lines;
    TextLayer& text = layers.text;

    DrawStrips(lines);
    for (int p = 1; p <= static_cast<int>(kUnitCount); ++p)
        DrawBox(lines, p, UnitAtPosition(image, p) != 0);

    // Wires, and which terminals and outputs they draw.
    const auto overflow = RouteOverflowAll(image);
    std::array<bool, kWireCount> drawn{};
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        const UnitView unit(image, u);
        const int p = unit.position();
        if (!unit.registered() || p < 1 || p > static_cast<int>(kUnitCount))
            continue;
        for (int t = 0; t < kTerminalCount; ++t) {
            const auto pointer = static_cast<uint16_t>(unit.wiringWord(t));
            PlanePoint source;
            // A wire is drawn only when it has a route pointer, did not overflow and its source
            // has an anchor; only then is it marked in `drawn`.
            if (pointer == 0 || overflow[static_cast<std::size_t>(UnitWire(u, t))] != 0 ||
                !SourceAnchor(image, unit.source(t), source))
                continue;
            // `t <= H2` sets firstVertical for H1 and H2 only; output wires always pass true.
            DrawPolyline(lines, RoutePolyline(image, pointer, BoxAnchor(p, t), source, t <= H2));
            drawn[static_cast<std::size_t>(UnitWire(u, t))] = true;
        }
    }
    for (int k = 1; k <= 11; ++k) {
        const std::size_t at = ConfigImage::outputTerminal(static_cast<std::size_t>(k));
        // The output's route pointer is the word at byte 63 of its terminal record, while byte 0
        // holds its source code.
        const auto pointer = image.parameters.u16(at + 63);
        PlanePoint source;
        if (pointer == 0 || overflow[static_cast<std::size_t>(OutputWire(k))] != 0 ||
            !SourceAnchor(image, image.parameters.i16(at), source))
            continue;
        DrawPolyline(lines, RoutePolyline(image, pointer, OutputAnchor(k), source, true));
        drawn[static_cast<std::size_t>(OutputWire(k))] = true;
    }

    // Top strip.
    for (std::size_t n = 0; n < kInputTerminalCount; ++n) {
        const int word = image.parameters.i16(ConfigImage::inputTerminal(n));
        const std::string name = SignalShortName(word).name;
        const std::string reference(8, ' ');
        // Terminals 0..2 are AIR/AI pairs, 3..14 are DI and the rest DIX; for example, n = 3
        // writes " DI01" and n = 15 writes "DIX1".
        if (n < 3) {
            text.write(kAirColumn[n], 0, name);
            text.write(kAirColumn[n], 1, Formatted("AIR%1d", static_cast<int>(n) + 1));
            text.write(kAiColumn[n], 1, Formatted("AI%1d", static_cast<int>(n) + 1));
            text.write(kAirColumn[n], 3, reference);
        } else if (n < 15) {
            text.write(kDiColumn[n - 3], 0, name);
            text.write(kDiColumn[n - 3], 1, Formatted(" DI%02d", static_cast<int>(n) - 2));
            text.write(kDiColumn[n - 3], 3, reference);
        } else {
            text.write(kDixColumn[n - 15], 0, name);
            text.write(kDixColumn[n - 15], 1, Formatted("DIX%1d", static_cast<int>(n) - 14));
            text.write(kDixColumn[n - 15], 3, reference);
        }
    }

    // Unit boxes.
    for (int p = 1; p <= static_cast<int>(kUnitCount); ++p) {
        // Every position gets its number in slot 0, whether or not a unit sits there,
        // right-aligned in two cells.
        const TextCell c = BoxTextCell(p, 0);
        text.write(c.column, c.line, Formatted("%2d", p));
    }
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        const UnitView unit(image, u);
        const int p = unit.position();
        if (!unit.registered() || p < 1 || p > static_cast<int>(kUnitCount))
            continue;
        const auto slotText = [&](int slot, const std::string& s) {
            const TextCell c = BoxTextCell(p, slot);
            text.write(c.column, c.line, s);
        };
        const auto slotSymbol = [&](int slot, uint8_t symbol) {
            const TextCell c = BoxTextCell(p, slot);
            if (symbol != 0)
                text.put(c.column, c.line, symbol);
        };
        const ComputationDefinition& def = defs[unit.formula()];
        slotText(1, Formatted("%3d", u));
        std::string mnemonic;
        // The name is spread out with a blank before each character; for example, "ADD" becomes "
        // A D D".
        for (char ch : def.name()) {
            mnemonic += ' ';
            mnemonic += ch;
        }
        slotText(2, mnemonic);
        // Description bytes as they stand; the second byte of a double-byte character (which
        // may look like ASCII) is kept out of the font like its first byte.
        const auto rawLine = [&](int offset) {
            std::string s;
            for (int k = 0; k < 11; ++k) {
                const uint8_t b = def.bytes[static_cast<std::size_t>(offset + k)];
                if (b == 0)
                    break;
                // A lead byte takes the next byte with it, written as 0xFF. Both codes are above
                // 126 and have empty glyphs, so the pair keeps two cells but inks nothing, and a 0
                // in the trail position does not end the line. A lead in the last of the 11 bytes
                // stays alone.
                const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
                s += static_cast<char>(b);
                if (lead && k + 1 < 11) {
                    s += static_cast<char>(0xFF);
                    ++k;
                }
            }
            return s;
        };
        slotText(3, rawLine(6));
        slotText(4, rawLine(17));

        // (label slot, text slot, symbol slot) of H1, H2, P1, P2.
        constexpr int kSlots[4][3] = {{6, 5, 7}, {10, 8, 9}, {11, 13, 12}, {16, 15, 14}};
        // Terminal indices 0..3 are H1, H2, P1 and P2 here, so t % 2 + 1 gives the label's 1 or 2.
        for (int t = 0; t < kTerminalCount; ++t) {
            const int nibble = unit.formatByte(t) >> 4;
            // A nibble of 0 hides the terminal completely: no label, text or symbol.
            if (nibble == 0)
                continue;
            slotText(kSlots[t][0], Formatted(t <= H2 ? "H%d" : "P%d", t % 2 + 1));
            // A drawn wire shows only the label; source text and symbol go only to terminals
            // without a drawn wire.
            if (drawn[static_cast<std::size_t>(UnitWire(u, t))])
                continue;
            slotText(kSlots[t][1], TerminalSourceText(unit.source(t), nibble, unit.fixed(t)));
            if (nibble <= 5)
                slotSymbol(kSlots[t][2], t <= H2 ? kTopSymbol[nibble] : kSideSymbol[nibble]);
        }
        // The output symbol appears only on a unit whose reference count is 0.
        if (unit.referenceCount() == 0)
            slotSymbol(17, OutputSymbol(unit.outputFormat()));
        slotText(18, std::string(8, ' '));
    }

    // Bottom strip.
    for (int k = 1; k <= 11; ++k) {
        // k = 1..3 are AO1..AO3 and k = 4..11 are DO1..DO8. The reference text looks for codes
        // 8001..8003 and 8101..8108; for example, k = 5 is DO2 with code 8102.
        const bool ao = k <= 3;
        const int column = ao ? kAoColumn[k - 1] : kDoColumn[k - 4];
        const int source =
            image.parameters.i16(ConfigImage::outputTerminal(static_cast<std::size_t>(k)));
        if (!drawn[static_cast<std::size_t>(OutputWire(k))])
            text.write(column, 72, SignalShortName(source).name);
        text.write(column, 73, ao ? Formatted("  AO%1d", k) : Formatted(" DO%1d", k - 3));
        text.write(column, 74, ReferenceText(image, ao ? 8000 + k : 8100 + k - 3));
    }
    return layers;
}

// ---- Composition --------------------------------------------------------------------------------

MonoPicture ComposeDesignSheet(const DesignSheetLayers& layers)
{
    MonoPicture picture;
    auto* bits = picture.bits.data();
    // There is no bounds check here: the largest dot, (639, 399), lands on pixel (1598, 1213),
    // inside the picture.
    const auto setPixel = [bits](int x, int y) {
        bits[y * MonoPicture::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    };

    // Dot rows: dot (x, y) lands on pixel (floor(2.5x) + 1, 3y + 16); neighbouring dots join.
    for (int y = 0; y < kPlaneHeight; ++y) {
        const uint8_t* row = layers.lines.row(y);
        // Dot x goes to pixel 5x/2 + 1, so x = 3 goes to 8 and x = 4 to 11. When x - 1 was also
        // set, pixels 8..11 are all filled, so a run of dots stays an unbroken line across the
        // 2.5-pixel spacing.
        const int py = 3 * y + kDiagramTop;
        // Starts at -2 so the first dot of each row never counts as a neighbour.
        int previous = -2;
        for (int xb = 0; xb < LineLayer::kStride; ++xb) {
            if (row[xb] == 0)
                continue;
            for (int bit = 0; bit < 8; ++bit) {
                if (!(row[xb] & (0x80 >> bit)))
                    continue;
                const int x = xb * 8 + bit;
                const int px = (5 * x) / 2 + 1;
                if (previous == x - 1) {
                    for (int fill = (5 * previous) / 2 + 1; fill <= px; ++fill)
                        setPixel(fill, py);
                } else {
                    setPixel(px, py);
                }
                previous = x;
            }
        }
    }
    // The two rows between dot rows keep only what both neighbours have: vertical lines go on,
    // horizontal lines stay one pixel thick.
    for (int y = 0; y < kPlaneHeight; ++y) {
        const int py = 3 * y + kDiagramTop;
        const int below = py + 3;
        uint8_t* a = bits + (py + 1) * MonoPicture::kStride;
        uint8_t* b = bits + (py + 2) * MonoPicture::kStride;
        const uint8_t* top = bits + py * MonoPicture::kStride;
        if (below >= kPictureHeight || y == kPlaneHeight - 1)
            continue; // nothing below the last dot row
        const uint8_t* bottom = bits + below * MonoPicture::kStride;
        for (int k = 0; k < MonoPicture::kStride; ++k) {
            // For example, a vertical line at pixel 8 through dot rows 0 and 1 (pixel rows 16 and
            // 19) also fills rows 17 and 18.
            const uint8_t both = top[k] & bottom[k];
            a[k] |= both;
            b[k] |= both;
        }
    }

    // Text over the lines.
    for (int line = 0; line < kTextLines; ++line) {
        // Text is ORed on top, so glyphs and symbols add ink but never clear line pixels under
        // them.
        const int y0 = kLineY[line] + kDiagramTop;
        for (int column = 0; column < kTextColumns; ++column) {
            const uint8_t code = layers.text.at(column, line);
            if (code == 0)
                continue;
            const int x0 = TextColumnX(column);
            // Codes 1..13 are symbols whose rows 1..15 land from y0 down, with row 0 skipped;
            // pixels past the picture's right or bottom edge are dropped.
            if (code >= 1 && code <= 13) {
                const SymbolBitmap& s = Symbol(code);
                for (int r = 1; r < 16; ++r)
                    for (int dx = 0; dx < 16; ++dx)
                        if (s[static_cast<std::size_t>(r)] & (0x8000 >> dx))
                            if (x0 + dx < kPictureWidth && y0 + r - 1 < kPictureHeight)
                                setPixel(x0 + dx, y0 + r - 1);
                continue;
            }
            // Any other code is an 8 x 8 glyph drawn 4 rows below the line's top, matching
            // TextCellDots.
            const GlyphBitmap& g = Glyph(code);
            for (int r = 0; r < 8; ++r)
                for (int dx = 0; dx < 8; ++dx)
                    if (g[static_cast<std::size_t>(r)] & (0x80 >> dx))
                        if (x0 + dx < kPictureWidth && y0 + 4 + r < kPictureHeight)
                            setPixel(x0 + dx, y0 + 4 + r);
        }
    }
    return picture;
}

MonoPicture RenderDesignSheet(const ConfigImage& image, const ComputationDefinitionTable& defs)
{
    return ComposeDesignSheet(BuildDesignSheetLayers(image, defs));
}

} // namespace vk6
