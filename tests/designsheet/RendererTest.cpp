#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/Glyphs.h"
#include "designsheet/PictureFile.h"
#include "model/InputRange.h"
#include "model/ParameterStorage.h"
#include "units/UnitDerivation.h"
#include "units/UnitRecord.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace vk6;

namespace {

// Output pixel of layout dot (x, y).
int PixelX(int x)
{
    return (5 * x) / 2 + 1;
}
int PixelY(int y)
{
    return 3 * y + 16;
}

ConfigImage WithUnit(int unit, int formula, int position, std::initializer_list<int16_t> sources)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    image.setBypassCount(5);
    UnitRecordRef u(image, unit);
    u.setFormula(formula);
    u.setPosition(position);
    int t = 0;
    for (int16_t s : sources)
        u.setSource(t++, s);
    DeriveUnitProgram(image, BuiltInDefinitions());
    return image;
}

// Every dot of a glyph is ink at (x, y) and every other dot of its 8 x 8 cell is white.
void ExpectGlyphAt(const MonoPicture& pic, int code, int x, int y)
{
    const GlyphBitmap& g = Glyph(code);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(pic.ink(x + c, y + r), ((g[r] >> (7 - c)) & 1) != 0)
                << "glyph " << char(code) << " dot " << c << "," << r;
}

} // namespace

TEST(DesignSheetText, ColumnsLinesAndSlots)
{
    EXPECT_EQ(TextColumnX(0), 4);
    EXPECT_EQ(TextColumnX(27), 220);
    EXPECT_EQ(TextColumnX(28), 226);
    EXPECT_EQ(TextColumnX(199), 1578);
    EXPECT_EQ(TextLineY(0), 5);
    EXPECT_EQ(TextLineY(74), 1178);
    // Position 1: column 0, row 0; position 50: column 9, row 4.
    EXPECT_EQ(BoxTextCell(1, 0).column, 5);
    EXPECT_EQ(BoxTextCell(1, 0).line, 12);
    EXPECT_EQ(BoxTextCell(1, 2).column, 9);
    EXPECT_EQ(BoxTextCell(1, 2).line, 14);
    EXPECT_EQ(BoxTextCell(1, 13).column, 21);  // trunc(62 x 2.5 / 8) + 2
    EXPECT_EQ(BoxTextCell(50, 1).column, 180); // trunc((549 + 30) x 2.5 / 8) = trunc(180.9)
    EXPECT_EQ(BoxTextCell(50, 1).line, 63);    // (792 + 216) / 16
}

TEST(DesignSheetText, TerminalSourceTexts)
{
    struct Case {
        int16_t source;
        int nibble;
        int16_t fixed;
        const char* text;
    };
    const Case cases[] = {
        {-32768, FormatPercent, 1234, "123.4"}, {-32768, FormatPercent, -5, "-0.5"},
        {-32768, FormatTime, -5536, "6000.0"},  {-32768, FormatFlag, 0, "OFF"},
        {-32768, FormatFlag, 3, "ON"},          {-32768, FormatMixed, 16, "PIDNo"},
        {-32768, FormatMixed, 8, ""},           {-32768, FormatMixed, 17, "LSP"},
        {-32768, FormatIndex, 30000, "30000"},  {0, FormatPercent, 0, "???????"},
        {9001, FormatPercent, 0, "SP1"},        {12, FormatPercent, 0, "UOV12"},
        {12345, FormatPercent, 0, "      "},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TerminalSourceText(k.source, k.nibble, k.fixed), k.text) << k.source;
}

TEST(DesignSheetText, EmptyProgramShowsPositionsAndStripNames)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    const DesignSheetLayers layers = BuildDesignSheetLayers(image, BuiltInDefinitions());
    const TextLayer& t = layers.text;
    EXPECT_EQ(t.read(5, 12, 2), " 1");
    EXPECT_EQ(t.read(BoxTextCell(50, 0).column, BoxTextCell(50, 0).line, 2), "50");
    EXPECT_EQ(t.read(7, 1, 4), "AIR1");
    EXPECT_EQ(t.read(16, 1, 3), "AI1");
    EXPECT_EQ(t.read(54, 1, 5), " DI01");
    EXPECT_EQ(t.read(196, 1, 4), "DIX6");
    EXPECT_EQ(t.read(7, 73, 5), "  AO1");
    EXPECT_EQ(t.read(175, 73, 4), " DO8");
    EXPECT_EQ(t.at(BoxTextCell(1, 1).column + 2, BoxTextCell(1, 1).line), 0); // no unit text
}

TEST(DesignSheetText, UnitBoxTexts)
{
    // Unit 3 running ADD at position 1: H1 from SP1 (never wired), P1 a fixed 123.4.
    ConfigImage image = WithUnit(3, 1, 1, {9001, kFixedData, kFixedData, kFixedData});
    UnitRecordRef(image, 3).setFixed(P1, 1234);
    const TextLayer t = BuildDesignSheetLayers(image, BuiltInDefinitions()).text;
    EXPECT_EQ(t.read(9, 13, 3), "  3");
    EXPECT_EQ(t.read(9, 14, 6), " A D D");
    EXPECT_EQ(t.read(6, 11, 3), "SP1");    // slot 5
    EXPECT_EQ(t.read(10, 12, 2), "H1");    // slot 6
    EXPECT_EQ(t.at(12, 12), 4);            // slot 7: percent symbol on top
    EXPECT_EQ(t.read(21, 14, 5), "123.4"); // slot 13: P1's fixed value
    EXPECT_EQ(t.at(19, 14), 1);            // slot 12: percent symbol at the side
    EXPECT_EQ(t.at(BoxTextCell(1, 17).column, BoxTextCell(1, 17).line), 7); // output, unreferenced
    // The description is double-byte: its cells draw nothing.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Glyph(t.at(9 + k, 15)) == GlyphBitmap{}) << k;
}

TEST(DesignSheetPicture, LinesScaleAndStayThin)
{
    ConfigImage image = WithUnit(1, 1, 1, {9001, kFixedData, kFixedData, kFixedData});
    const MonoPicture pic = RenderDesignSheet(image, BuiltInDefinitions());

    // The top strip's upper line (y = 0, x 19..163) is one continuous row of pixels.
    for (int x = PixelX(19); x <= PixelX(163); ++x)
        ASSERT_TRUE(pic.ink(x, PixelY(0))) << x;
    EXPECT_FALSE(pic.ink(PixelX(19) - 1, PixelY(0)));
    EXPECT_FALSE(pic.ink(PixelX(163) + 1, PixelY(0)));
    EXPECT_FALSE(pic.ink(PixelX(100), PixelY(0) + 1)); // one pixel thick
    // Its cell separator at x = 67 runs from row 16 to row 67 without a gap.
    for (int y = PixelY(0); y <= PixelY(17); ++y)
        ASSERT_TRUE(pic.ink(PixelX(67), y)) << y;
    EXPECT_FALSE(pic.ink(PixelX(67), PixelY(17) + 1));

    // The box of the registered unit at position 1 (origin 30, 62) is solid ...
    for (int x = PixelX(30); x <= PixelX(62); ++x)
        ASSERT_TRUE(pic.ink(x, PixelY(62))) << x;
    for (int y = PixelY(62); y <= PixelY(84); ++y)
        ASSERT_TRUE(pic.ink(PixelX(62), y)) << y;
    EXPECT_TRUE(pic.ink(PixelX(40), PixelY(64))); // the number tab
    EXPECT_TRUE(pic.ink(PixelX(35), PixelY(67)));
    // ... and the empty box at position 2 (origin 30, 129) is dotted.
    EXPECT_TRUE(pic.ink(PixelX(30), PixelY(129)));
    EXPECT_FALSE(pic.ink(PixelX(31), PixelY(129)));
    EXPECT_TRUE(pic.ink(PixelX(32), PixelY(129)));
    EXPECT_FALSE(pic.ink(PixelX(30), PixelY(129) + 1)); // no join between dotted dots
    EXPECT_TRUE(pic.ink(PixelX(30), PixelY(131)));
    // Nothing outside the diagram.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ASSERT_FALSE(pic.ink(x, y));
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 1600; x < kPictureWidth; ++x)
            ASSERT_FALSE(pic.ink(x, y));
}

TEST(DesignSheetPicture, GlyphsAndSymbolsAtTheirCells)
{
    ConfigImage image = WithUnit(1, 1, 1, {9001, kFixedData, kFixedData, kFixedData});
    const MonoPicture pic = RenderDesignSheet(image, BuiltInDefinitions());
    // "AIR1" at column 7, line 1: x = 60, glyph rows from 20 + 20.
    ExpectGlyphAt(pic, 'A', TextColumnX(7), TextLineY(1) + 20);
    ExpectGlyphAt(pic, 'I', TextColumnX(8), TextLineY(1) + 20);
    ExpectGlyphAt(pic, 'R', TextColumnX(9), TextLineY(1) + 20);
    // "SP1" of H1 at column 6, line 11.
    ExpectGlyphAt(pic, 'S', TextColumnX(6), TextLineY(11) + 20);
    ExpectGlyphAt(pic, 'P', TextColumnX(7), TextLineY(11) + 20);
    // The percent symbol of H1 at column 12, line 12: rows 1..15 from Y + 16.
    const SymbolBitmap& s = Symbol(4);
    for (int r = 1; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            if ((s[r] >> (15 - c)) & 1) {
                ASSERT_TRUE(pic.ink(TextColumnX(12) + c, TextLineY(12) + 15 + r)) << r << "," << c;
            }
        }
    }
    // Its lead reaches down to the terminal's anchor row above the box top edge.
    EXPECT_TRUE(pic.ink(TextColumnX(12) + 8, TextLineY(12) + 30));
}

TEST(DesignSheetPicture, BmpAndPngFiles)
{
    ConfigImage image = WithUnit(1, 1, 1, {9001, kFixedData, kFixedData, kFixedData});
    const MonoPicture pic = RenderDesignSheet(image, BuiltInDefinitions());
    const std::string bmp = MonoBmpBytes(pic);
    ASSERT_EQ(bmp.size(), 62u + 212u * 1220u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(
            static_cast<uint8_t>(bmp[at]) | (static_cast<uint8_t>(bmp[at + 1]) << 8) |
            (static_cast<uint8_t>(bmp[at + 2]) << 16) | (static_cast<uint8_t>(bmp[at + 3]) << 24));
    };
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(10), 62u);
    EXPECT_EQ(u32(18), 1680u);
    EXPECT_EQ(u32(22), 1220u);
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 1); // bits per pixel
    // The last stored row is the top picture row; row 16 (the strip line) sits 16 rows below it.
    const std::size_t rowOf16 = 62 + 212 * (1220 - 1 - 16);
    EXPECT_EQ(static_cast<uint8_t>(bmp[rowOf16 + PixelX(19) / 8]) & (0x80 >> (PixelX(19) % 8)),
              0x80 >> (PixelX(19) % 8));

    QTemporaryDir dir;
    const std::string bmpPath = dir.filePath("s.bmp").toStdString();
    const std::string pngPath = dir.filePath("s.png").toStdString();
    ASSERT_TRUE(WritePicture(pic, bmpPath, false));
    ASSERT_TRUE(WritePicture(pic, pngPath, true));
    for (const std::string& path : {bmpPath, pngPath}) {
        QImage loaded(QString::fromStdString(path));
        ASSERT_FALSE(loaded.isNull()) << path;
        ASSERT_EQ(loaded.width(), 1680);
        ASSERT_EQ(loaded.height(), 1220);
        for (int y = 0; y < 1220; y += 7)
            for (int x = 0; x < 1680; x += 3)
                ASSERT_EQ(qGray(loaded.pixel(x, y)) < 128, pic.ink(x, y))
                    << path << " " << x << "," << y;
    }
    EXPECT_FALSE(WritePicture(pic, dir.filePath("none/x.bmp").toStdString(), false));
}
