/*
 * Checks what DeriveUnitProgram, ResetDerived, UnitOutputFormat and DescribeUnitsForMenus derive
 * from a configuration image. DeriveUnitProgram fills the unit-order block: the unit count, the
 * highest unit number, one word per display position and a dynamic-area mask. It also rewrites
 * each unit's format bytes and output format from the definition table, and it recounts how often
 * each unit and each input record is referenced by unit sources and output terminals. ResetDerived
 * clears those derived fields and leaves the user data alone. Each test builds an image with
 * PutUnit and reads the raw bytes back.
 */
#include "units/UnitDerivation.h"
#include "UnitTestSupport.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// Every test uses the built-in definition table, so the formats expected below are those of the
// built-in formulas.
const ComputationDefinitionTable& Defs()
{
    return BuiltInDefinitions();
}

int PositionWord(const ConfigImage& image, int p)
{
    // Position words are 16-bit and start at position 1, so position p is read at
    // kUnitOrderPositions + 2*(p-1); position 5 sits 8 bytes in. The word holds the number of the
    // unit shown there, or 0 when there is none.
    return image.unitOrder.i16(kUnitOrderPositions + 2 * static_cast<std::size_t>(p - 1));
}

int InputReferences(const ConfigImage& image, int record)
{
    // Reads the reference-count byte of an input record, the count that DeriveUnitProgram
    // rebuilds.
    return image.parameters.u8(ConfigImage::inputTerminal(static_cast<std::size_t>(record)) + 104);
}

} // namespace

TEST(DeriveUnitProgram, EmptyProgram)
{
    ConfigImage image;
    // With no unit registered, derivation must leave every byte of the order block zero, the count
    // and the mask included.
    image.unitOrder.bytes.fill(0); // nothing registered
    DeriveUnitProgram(image, Defs());
    for (uint8_t b : image.unitOrder.bytes)
        EXPECT_EQ(b, 0);
}

TEST(DeriveUnitProgram, CountHighestPositionsAndFormats)
{
    ConfigImage image;
    PutUnit(image, 3, 1, 5, {9112, 9102, kFixedData, kFixedData}); // ADD on AI2 and AIR2
    PutUnit(image, 7, 27, 1, {3, 9501, 9521, kNotConnected});      // AND
    // Format bytes are overwritten, not merged: the 0x20 expected below shows that the stale low
    // bits are dropped.
    UnitRecordRef(image, 7).setFormatByte(H1, 0x1F);               // stale, with a wiring bit
    DeriveUnitProgram(image, Defs());

    // Two units are counted and the highest unit number is 7, even though unit 7 sits at position
    // 1 and unit 3 at position 5.
    EXPECT_EQ(image.unitOrder.u8(kUnitOrderCount), 2);
    EXPECT_EQ(image.unitOrder.u8(kUnitOrderHighest), 7);
    EXPECT_EQ(PositionWord(image, 1), 7);
    EXPECT_EQ(PositionWord(image, 5), 3);
    // A position that no unit uses keeps a zero word.
    EXPECT_EQ(PositionWord(image, 2), 0);

    const UnitView add(image, 3), gate(image, 7);
    EXPECT_EQ(add.outputFormat(), FormatPercent);
    EXPECT_EQ(gate.outputFormat(), FormatFlag);
    EXPECT_EQ(add.formatByte(P2), 0x10);
    EXPECT_EQ(gate.formatByte(H1), 0x20); // rewritten, wiring bit cleared
    // Unit 3 is referenced once, by unit 7's H1 source 3; fixed-data and not-connected sources add
    // no count.
    EXPECT_EQ(add.referenceCount(), 1);   // unit 7's H1

    // AI2 and AIR2 share record 1; DI01 is record 3; DIX1 is record 15.
    EXPECT_EQ(InputReferences(image, 1), 2);
    // DI01 and DIX1 land on records 3 and 15, and record 0 gets no reference.
    EXPECT_EQ(InputReferences(image, 3), 1);
    EXPECT_EQ(InputReferences(image, 15), 1);
    EXPECT_EQ(InputReferences(image, 0), 0);
}

TEST(DeriveUnitProgram, OutputSourcesCountToo)
{
    ConfigImage image;
    PutUnit(image, 2, 1, 1, {9111, kFixedData, kFixedData, kFixedData});
    image.parameters.setI16(ConfigImage::outputTerminal(1), 2);    // AO1 from unit 2
    image.parameters.setI16(ConfigImage::outputTerminal(4), 9503); // DO1 from DI03
    // Output terminal 0 is read as well, so its source adds to the count of the record it names.
    image.parameters.setI16(ConfigImage::outputTerminal(0), 9113); // the unused record counts
    // Earlier counts are recomputed, not added to.
    image.parameters.setU8(ConfigImage::inputTerminal(0) + 104, 9);
    // The stale 9 on record 0 ends as 1, so the counts are rebuilt from zero and not added to.
    DeriveUnitProgram(image, Defs());
    EXPECT_EQ(UnitView(image, 2).referenceCount(), 1);
    EXPECT_EQ(InputReferences(image, 5), 1);
    EXPECT_EQ(InputReferences(image, 2), 1);
    EXPECT_EQ(InputReferences(image, 0), 1);
}

TEST(DeriveUnitProgram, DynamicAreaMask)
{
    ConfigImage image;
    PutUnit(image, 1, 21, 1); // DED, type B
    PutUnit(image, 2, 16, 2); // DRL, type A
    UnitRecordRef(image, 1).setSlot(0x80);
    UnitRecordRef(image, 2).setSlot(0x40);
    DeriveUnitProgram(image, Defs());
    // The high bits of the slot byte choose the area and the low bits choose the slot. Type-B slot
    // 0 (0x80) sets bit 31 and type-A slot 0 (0x40) sets bit 19, so type-B slots count down from
    // bit 31 and type-A slots count down from bit 19.
    EXPECT_EQ(image.unitOrder.u32(kUnitOrderMask), (1u << 31) | (1u << 19));

    UnitRecordRef(image, 1).setSlot(0x87); // type-B slot 7: bit 24
    UnitRecordRef(image, 2).setSlot(0x53); // type-A slot 19: bit 0
    PutUnit(image, 3, 16, 3);
    UnitRecordRef(image, 3).setSlot(0x5F); // slot 31 is past the area: no bit
    // A second derivation replaces the mask, so bits 31 and 19 from the first run are gone. Type-B
    // slot 7 gives 31-7 = 24 and type-A slot 19 gives 19-19 = 0. Type-A slot 31 would fall below
    // bit 0, so it sets no bit.
    DeriveUnitProgram(image, Defs());
    EXPECT_EQ(image.unitOrder.u32(kUnitOrderMask), (1u << 24) | 1u);
}

TEST(DeriveUnitProgram, ModeSelectedFormats)
{
    struct Case {
        int f;
        int16_t p2;
        int outputFormat;
        int h1Byte;
    };
    // In every case the H1 format byte carries the output format in its high nibble, so 5 gives
    // 0x50 and 2 gives 0x20. P2's own byte depends only on the formula: 0x50 for 57 and 0x40 for
    // 51 and 52, whatever P2 holds.
    const Case cases[] = {
        {51, 16, 5, 0x50}, {51, 2, 3, 0x30}, {51, 1, 1, 0x10}, {52, 3, 3, 0x30},
        {52, 9, 1, 0x10},  {57, 3, 2, 0x20}, {57, 4, 5, 0x50}, {57, 0, 1, 0x10},
    };
    for (const Case& k : cases) {
        ConfigImage image;
        PutUnit(image, 4, k.f, 4);
        UnitRecordRef(image, 4).setFixed(P2, k.p2);
        DeriveUnitProgram(image, Defs());
        const UnitView u(image, 4);
        EXPECT_EQ(u.outputFormat(), k.outputFormat) << k.f << "/" << k.p2;
        EXPECT_EQ(u.formatByte(H1), k.h1Byte) << k.f << "/" << k.p2;
        EXPECT_EQ(u.formatByte(P2), k.f == 57 ? 0x50 : 0x40);
    }
}

TEST(DeriveUnitProgram, DamagedRecordsAreTakenAsTheyAre)
{
    ConfigImage image;
    PutUnit(image, 1, 200, 77, {-5, 31000, 51, 9999}); // unknown formula, position, sources
    PutUnit(image, 2, 1, 3);
    PutUnit(image, 4, 1, 3); // a shared position: the later unit wins
    DeriveUnitProgram(image, Defs());
    // All three records are counted, including the one with formula 200 and position 77.
    EXPECT_EQ(image.unitOrder.u8(kUnitOrderCount), 3);
    // Unit 4 comes after unit 2, so it overwrites the word of the position they share.
    EXPECT_EQ(PositionWord(image, 3), 4);
    // An unknown formula gets output format 0, while its stored formula and position are left
    // untouched.
    EXPECT_EQ(UnitView(image, 1).outputFormat(), 0);
    EXPECT_EQ(UnitView(image, 1).formula(), 200);
    EXPECT_EQ(UnitView(image, 1).position(), 77);
}

TEST(ResetDerived, ClearsCountsWiringWordsAndTheOrderBlock)
{
    ConfigImage image;
    PutUnit(image, 5, 1, 2, {9111});
    // The reference count and the wiring word are derived and must be cleared; the fixed value,
    // formula and source are user data and must survive.
    UnitRecordRef(image, 5).setReferenceCount(3);
    UnitRecordRef(image, 5).setWiringWord(P1, 77);
    UnitRecordRef(image, 5).setFixed(P1, 55);
    image.unitOrder.bytes.fill(0xAB);
    ResetDerived(image);
    const UnitView u(image, 5);
    EXPECT_EQ(u.referenceCount(), 0);
    EXPECT_EQ(u.wiringWord(P1), 0);
    EXPECT_EQ(u.fixed(P1), 55);
    EXPECT_EQ(u.formula(), 1);
    EXPECT_EQ(u.source(H1), 9111);
    for (uint8_t b : image.unitOrder.bytes)
        EXPECT_EQ(b, 0);
}

TEST(UnitOutputFormat, ByFormulaAndModeSelector)
{
    struct Case {
        int f;
        int16_t p2;
        int format;
    };
    // P2 selects the output of formulas 51, 52 and 57, and the other formulas ignore it. A P2
    // value that matches no mode gives none for 52 but percent for 57, as with 99.
    const Case cases[] = {
        {0, 0, FormatNone},      {1, 0, FormatPercent},   {27, 0, FormatFlag},
        {33, 0, FormatTime},     {53, 0, FormatNone},     {51, 16, FormatIndex},
        {51, 3, FormatTime},     {52, 17, FormatPercent}, {52, 8, FormatNone},
        {52, 0, FormatNone},     {57, 3, FormatFlag},     {57, 4, FormatIndex},
        {57, 99, FormatPercent},
    };
    for (const Case& k : cases) {
        ConfigImage image;
        PutUnit(image, 9, k.f, 1);
        UnitRecordRef(image, 9).setFixed(P2, k.p2);
        EXPECT_EQ(UnitOutputFormat(image, 9, Defs()), k.format) << k.f << "/" << k.p2;
    }
    // Unit 51 of an empty image gives FormatNone rather than failing.
    EXPECT_EQ(UnitOutputFormat(ConfigImage{}, 51, Defs()), FormatNone);
}

TEST(DescribeUnitsForMenus, PercentAndFlagOutputs)
{
    ConfigImage image;
    PutUnit(image, 1, 1, 1);  // ADD: %
    PutUnit(image, 2, 27, 2); // AND: flag
    PutUnit(image, 3, 17, 3); // DRM (0x62): flag
    PutUnit(image, 4, 51, 4); // PMD1 with P2 = 16: index, neither
    UnitRecordRef(image, 4).setFixed(P2, 16);
    PutUnit(image, 5, 57, 5); // HOLD with P2 = 3: flag
    UnitRecordRef(image, 5).setFixed(P2, 3);
    PutUnit(image, 6, 52, 6); // PMD2 with P2 = 1: %
    UnitRecordRef(image, 6).setFixed(P2, 1);
    PutUnit(image, 7, 33, 7); // TSW: time, neither
    // The entries are indexed from 0, so infos[k] describes unit k+1; unit 8 is not registered and
    // reports formula 0.
    const UnitMenuInfos infos = DescribeUnitsForMenus(image, Defs());
    // Only percent and flag outputs set a flag; index and time outputs leave both false.
    const bool percent[] = {true, false, false, false, false, true, false, false};
    const bool flag[] = {false, true, true, false, true, false, false, false};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(infos[k].percentOutput, percent[k]) << "unit " << k + 1;
        EXPECT_EQ(infos[k].flagOutput, flag[k]) << "unit " << k + 1;
    }
    EXPECT_EQ(infos[0].formula, 1);
    EXPECT_EQ(infos[0].shortName, "ADD");
    EXPECT_EQ(infos[7].formula, 0);
}
