/*
 * Tests two routines that reset a ConfigImage: ClearUnitProgram and InitializeDataSheet. The first
 * test fills four blocks with seeded random bytes and keeps a copy. It runs the clear, then
 * compares fields against that copy to show which bytes are zeroed and which are left alone. The
 * second test applies startup defaults and writes values through Put, StoreFloat and setU16. It
 * then runs InitializeDataSheet and checks which values come back as zero and which are kept.
 */
#include "units/UnitProgramClear.h"
#include "UnitTestSupport.h"
#include "model/Initialization.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"

#include <gtest/gtest.h>

#include <random>

using namespace vk6;

namespace {

// Seeding the Mersenne Twister makes each run repeatable. The cast keeps only the low 8 bits of
// each 32-bit draw.
template <std::size_t N> void Scramble(Block<N>& b, unsigned seed)
{
    std::mt19937 rng(seed);
    for (auto& byte : b.bytes)
        byte = static_cast<uint8_t>(rng());
}

} // namespace

TEST(ClearUnitProgram, EveryUnitUnregisteredAndTheDerivedDataZero)
{
    ConfigImage image;
    // With random content, a byte that reads zero after the clear was very likely written by it.
    // The different seeds give each block its own pattern.
    Scramble(image.units, 1);
    Scramble(image.layout, 2);
    Scramble(image.unitOrder, 3);
    Scramble(image.parameters, 4);
    // The copy is the reference for every byte expected to come through unchanged.
    const ConfigImage before = image;
    ClearUnitProgram(image);

    for (int u = 1; u <= 50; ++u) {
        const UnitView unit(image, u);
        EXPECT_FALSE(unit.registered());
        EXPECT_EQ(unit.position(), 0);
        EXPECT_EQ(unit.slot(), 0);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(unit.source(t), 0);
            EXPECT_EQ(unit.formatByte(t), 0);
            EXPECT_EQ(unit.fixed(t), 0);
            EXPECT_EQ(unit.wiringWord(t), 0);
        }
        // The five fields sit 10 bytes apart from record offset 5. For example, f = 2 expects
        // base+25 zeroed and base+26 as before.
        const std::size_t base = ConfigImage::unitRecord(static_cast<std::size_t>(u));
        for (std::size_t f = 0; f < 5; ++f) {
            EXPECT_EQ(image.units.u8(base + 5 + 10 * f), 0);
            // Only the first byte of each drawing field is cleared.
            EXPECT_EQ(image.units.u8(base + 6 + 10 * f), before.units.u8(base + 6 + 10 * f));
        }
    }
    for (uint8_t b : image.layout.bytes)
        ASSERT_EQ(b, 0);
    for (uint8_t b : image.unitOrder.bytes)
        ASSERT_EQ(b, 0);

    const auto& p = image.parameters;
    // Only output records 1 to 11 are cleared, and byte at+3 of each keeps its old value.
    for (std::size_t k = 1; k < 12; ++k) {
        const std::size_t at = ConfigImage::outputTerminal(k);
        EXPECT_EQ(p.i16(at), 0);
        EXPECT_EQ(p.u8(at + 62), 0);
        EXPECT_EQ(p.i16(at + 63), 0);
        EXPECT_EQ(p.u8(at + 52), 0);
        EXPECT_EQ(p.u8(at + 3), before.parameters.u8(at + 3));
    }
    // Output record 0 is unused and stays as it was.
    EXPECT_EQ(p.i16(ConfigImage::outputTerminal(0)),
              before.parameters.i16(ConfigImage::outputTerminal(0)));
    // Every input record from 0 to 20 has bytes 92 and 102 to 105 zeroed, while byte at+106 is
    // kept.
    for (std::size_t k = 0; k < 21; ++k) {
        const std::size_t at = ConfigImage::inputTerminal(k);
        EXPECT_EQ(p.i16(at), 0);
        for (std::size_t b = 102; b <= 105; ++b)
            EXPECT_EQ(p.u8(at + b), 0);
        EXPECT_EQ(p.u8(at + 92), 0);
        EXPECT_EQ(p.u8(at + 106), before.parameters.u8(at + 106));
    }
    // The parameter words are not touched.
    for (std::size_t off = 0; off < 1600; ++off)
        ASSERT_EQ(p.u8(off), before.parameters.u8(off)) << off;
}

TEST(InitializeDataSheet, DefaultsExceptIdDataAndOutputs)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    Put(image, 1, 1, 1, 1234);
    Put(image, 1, 1, 10, 64);
    Put(image, 15, 1, 1, 2056);
    Put(image, 15, 1, 5, 7);
    Put(image, 18, 1, 4, 9501);
    Put(image, 17, 1, 2, 12);
    StoreFloat(image, *Find(8, 1, 3), 0.25f);
    image.parameters.setU16(1590, 0xFFFF); // the whole KEYLOCK word
    image.parameters.setU16(530, 77);
    // Of the values written above, only those in groups 15 and 18 are expected to survive.
    InitializeDataSheet(image);

    EXPECT_EQ(Raw(image, 1, 1, 1), 0);
    EXPECT_EQ(Raw(image, 1, 1, 10), 0);
    EXPECT_EQ(Raw(image, 2, 1, 4), 12000); // input 1's range derived again
    EXPECT_EQ(Raw(image, 17, 1, 2), 0);
    EXPECT_EQ(StoredFloat(image, *Find(8, 1, 3)), 0.0f);
    EXPECT_EQ(image.parameters.u16(1590), 0u);
    EXPECT_EQ(image.parameters.u16(530), 0u);
    EXPECT_EQ(Raw(image, 15, 1, 1), 2056);
    EXPECT_EQ(Raw(image, 15, 1, 5), 7);
    EXPECT_EQ(Raw(image, 18, 1, 4), 9501);
}
