#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

#include <gtest/gtest.h>

using namespace vk6;

TEST(StartupDefaults, EveryParameterHoldsItsDefault)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    for (const ParameterDef& d : Catalogue()) {
        // Input 1's range is derived after the defaults; with the default range type (K09, Celsius)
        // it comes out as the catalogue defaults too.
        if (d.storageType == StorageFloat)
            EXPECT_EQ(StoredFloat(image, d), static_cast<float>(d.defaultValue)) << d.code;
        else if (d.storageType == StorageUnsigned || d.storageType == StorageHex)
            EXPECT_EQ(RawValue(image, d), static_cast<uint16_t>(d.defaultValue)) << d.code;
        else
            EXPECT_EQ(RawValue(image, d), d.defaultValue) << d.code;
    }
}

// The defaults at their byte offsets in the ParameterArea, read without the catalogue.
TEST(StartupDefaults, WordsAtTheirOffsets)
{
    ConfigImage image;
    image.parameters.bytes.fill(0xEE);
    ApplyStartupDefaults(image);
    const auto& p = image.parameters;
    struct Case {
        std::size_t offset;
        int value;
    };
    const Case words[] = {
        {2, 1},       // C02 computation cycle
        {40, 1000},   // C21
        {42, 9000},   // C22
        {68, 1},      // IN02 of input 1 (derived)
        {72, 12000},  // IN04 of input 1 (derived)
        {98, 0},      // IN02 of input 2
        {102, 10000}, // IN04 of input 2
        {252, 1},     // " PV-IN" of PID control 1
        {306, 1000},  // P of PID group 0
        {498, -9999}, // TL.A01
        {500, 9999},  // TL.A02
        {532, -9999}, // TL.B01
        {990, 0},     // TT.B01
        {1578, 3076}, // Id-01
        {1580, 575},  // Id-02
        {1590, 0},    // the KEYLOCK word
        {1598, 1},    // TRD.TM
        {1665, 0},    // AO1 source
    };
    for (const Case& w : words) {
        EXPECT_EQ(p.i16(w.offset), w.value) << "offset " << w.offset;
    }
    EXPECT_EQ(p.u16(992), 60000u); // TT.B02
    EXPECT_EQ(p.f32(1214), 0.0f);  // PPA01
    EXPECT_EQ(p.f32(1514), 0.0f);  // EP2-7
    // Words no entry names are not touched by the defaults.
    EXPECT_EQ(p.u16(530), 0xEEEEu);
    EXPECT_EQ(p.u16(598), 0xEEEEu);
    EXPECT_EQ(p.u16(1602), 0xEEEEu); // inside an output-terminal record, past the source word
}

TEST(ParameterStorage, BitFieldsShareTheirWord)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    const ParameterDef* para = Find(16, 1, 2);
    const ParameterDef* at = Find(16, 1, 6);
    const ParameterDef* autoKey = Find(16, 1, 4);
    StoreRaw(image, *autoKey, 1);
    EXPECT_EQ(image.parameters.u16(1590), 0x0004u);
    StoreRaw(image, *at, 1);
    EXPECT_EQ(image.parameters.u16(1590), 0x0014u);
    StoreRaw(image, *autoKey, 0);
    EXPECT_EQ(image.parameters.u16(1590), 0x0010u);
    EXPECT_EQ(RawValue(image, *at), 1);
    EXPECT_EQ(RawValue(image, *para), 0);
    // Only the entry's own bit changes, whatever else the word holds.
    image.parameters.setU16(1590, 0xFFE0);
    StoreRaw(image, *para, 1);
    EXPECT_EQ(image.parameters.u16(1590), 0xFFE1u);
}

TEST(ParameterStorage, RawValueByStorageType)
{
    ConfigImage image;
    image.parameters.setU16(Find(4, 1, 2)->storage, 60000);   // "   I", unsigned
    image.parameters.setU16(Find(1, 1, 7)->storage, 0xFF9C);  // C07, signed: -100
    image.parameters.setU16(Find(15, 1, 1)->storage, 0x8001); // Id-01, hexadecimal storage
    image.parameters.setF32(Find(8, 1, 1)->storage, -2.75f);  // PPA01, float32
    EXPECT_EQ(RawValue(image, *Find(4, 1, 2)), 60000);
    EXPECT_EQ(RawValue(image, *Find(1, 1, 7)), -100);
    EXPECT_EQ(RawValue(image, *Find(15, 1, 1)), 0x8001);
    EXPECT_EQ(StoredFloat(image, *Find(8, 1, 1)), -2.75f);
    EXPECT_EQ(RawValue(image, *Find(8, 1, 1)), -2);
    // A damaged float never gives an undefined conversion.
    image.parameters.setU32(Find(8, 1, 2)->storage, 0x7FC00000u); // NaN
    EXPECT_EQ(RawValue(image, *Find(8, 1, 2)), 0);
    image.parameters.setF32(Find(8, 1, 3)->storage, 1e30f);
    EXPECT_EQ(RawValue(image, *Find(8, 1, 3)), 0);
}
