/*
 * Checks the byte-level storage under ConfigImage. Block<N> reads and writes little-endian
 * integers and floats at any byte offset, and an access that would cross its end becomes a zero
 * read or an ignored write. ConfigImage lays out fixed-size areas and records at fixed offsets.
 */
#include "model/ConfigImage.h"

#include <gtest/gtest.h>

using namespace vk6;

TEST(Block, LittleEndianAccessors)
{
    Block<8> b;
    b.setI16(0, -2);
    EXPECT_EQ(b.bytes[0], 0xFE);
    EXPECT_EQ(b.bytes[1], 0xFF);
    EXPECT_EQ(b.i16(0), -2);
    EXPECT_EQ(b.u16(0), 0xFFFEu);
    b.setU32(4, 0x11223344u);
    EXPECT_EQ(b.bytes[4], 0x44);
    EXPECT_EQ(b.bytes[7], 0x11);
    EXPECT_EQ(b.i32(4), 0x11223344);
    // The little-endian bytes of 1.5f run 00 00 C0 3F from offset 0.
    b.setF32(0, 1.5f); // 0x3FC00000
    EXPECT_EQ(b.bytes[0], 0x00);
    EXPECT_EQ(b.bytes[2], 0xC0);
    EXPECT_EQ(b.bytes[3], 0x3F);
    EXPECT_EQ(b.f32(0), 1.5f);
    // Unaligned words work: records of 65 and 110 bytes put words on odd offsets.
    b.setU16(5, 0xABCD);
    EXPECT_EQ(b.bytes[5], 0xCD);
    EXPECT_EQ(b.bytes[6], 0xAB);
    EXPECT_EQ(b.u16(5), 0xABCDu);
}

TEST(Block, NeverReachesOutsideItself)
{
    Block<4> b;
    b.bytes = {1, 2, 3, 4};
    // u16(3) needs bytes 3 and 4 of a 4-byte block, so it reads 0; later, zero(2, 100) clears only
    // bytes 2 and 3.
    EXPECT_EQ(b.u16(3), 0u); // would straddle the end
    EXPECT_EQ(b.u32(1), 0u);
    EXPECT_EQ(b.u8(4), 0u);
    EXPECT_EQ(b.i16(static_cast<std::size_t>(-1)), 0);
    b.setU16(3, 0xFFFF); // ignored
    b.setU32(static_cast<std::size_t>(-2), 0xFFFFFFFF);
    b.zero(2, 100); // clipped
    EXPECT_EQ(b.bytes, (std::array<uint8_t, 4>{1, 2, 0, 0}));
    EXPECT_EQ(b.u16(2), 0u);
}

TEST(ConfigImage, RecordOffsets)
{
    EXPECT_EQ(ConfigImage::outputTerminal(4), 1860u);
    EXPECT_EQ(ConfigImage::inputTerminal(0), 2384u);
    EXPECT_EQ(ConfigImage::inputTerminal(20) + kInputTerminalSize, 4694u); // past the file seam
    // Units count from 1 with 84-byte records, so unit 50 starts at 49 × 84.
    EXPECT_EQ(ConfigImage::unitRecord(50), 49u * 84u);
    ConfigImage image;
    EXPECT_EQ(image.parameters.bytes.size(), 5888u);
    EXPECT_EQ(image.units.bytes.size(), 4200u);
    EXPECT_EQ(image.layout.bytes.size(), 3168u);
    EXPECT_EQ(image.unitOrder.bytes.size(), 106u);
    // The bypass count is kept in byte 0 of the display block.
    image.setBypassCount(3);
    EXPECT_EQ(image.display.bytes[0], 3);
    EXPECT_EQ(image.bypassCount(), 3);
}
