/*
 * Checks how the two type-setting words of a configuration image, reached through catalogue
 * entries 15-1-1 and 15-1-2, become a model code and a pair of dialog choices, and how a chosen
 * pair is written back. WithIds builds a start-up image with both words set. ModelCode and
 * CurrentTypeSelection read those words, and StoreTypeSetting writes only the parts of a choice
 * that are not -1.
 */
#include "model/TypeSetting.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

ConfigImage WithIds(int id1, int id2)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    image.parameters.setI16(Find(15, 1, 1)->storage, static_cast<int16_t>(id1));
    image.parameters.setI16(Find(15, 1, 2)->storage, static_cast<int16_t>(id2));
    return image;
}

} // namespace

TEST(TypeSetting, ModelCode)
{
    struct Case {
        int id1, id2;
        const char* code;
        int output, comm;
    };
    // An unknown id shows as X in the code and as -1 in the selection; an id2 of 0 leaves only the
    // last character unknown, while an unknown id1 turns everything after the first four
    // characters into X.
    const Case cases[] = {
        {3076, 575, "VK625G7QR381", 0, 0}, {2056, 639, "VK622G7QR352", 1, 1},
        {3076, 703, "VK625G7QR383", 0, 2}, {3074, 575, "VK62XXXXXXX1", -1, 0},
        {2056, 0, "VK622G7QR35X", 1, -1},  {-1, -1, "VK62XXXXXXXX", -1, -1},
    };
    for (const Case& k : cases) {
        const ConfigImage image = WithIds(k.id1, k.id2);
        EXPECT_EQ(ModelCode(image), k.code);
        const TypeSelection sel = CurrentTypeSelection(image);
        EXPECT_EQ(sel.output, k.output) << k.code;
        EXPECT_EQ(sel.communication, k.comm) << k.code;
    }
    ConfigImage defaults;
    ApplyStartupDefaults(defaults);
    // The default image gives the same code as ids 3076 and 575, so those are the start-up values
    // of the two words.
    EXPECT_EQ(ModelCode(defaults), "VK625G7QR381");
}

TEST(TypeSetting, StoresOnlyWhatWasChosen)
{
    ConfigImage image = WithIds(3074, 575);
    const ConfigImage before = image;

    StoreTypeSetting(image, {-1, 2}); // no output chosen: the unknown 3074 stays
    // Offsets 1578 and 1580 hold what WithIds wrote through Find(15, 1, 1) and Find(15, 1, 2), so
    // 1578 still reads 3074 while only the communication word moved, to 703.
    EXPECT_EQ(image.parameters.i16(1578), 3074);
    EXPECT_EQ(image.parameters.i16(1580), 703);

    StoreTypeSetting(image, {1, -1});
    EXPECT_EQ(image.parameters.i16(1578), 2056);
    EXPECT_EQ(image.parameters.i16(1580), 703);

    StoreTypeSetting(image, {0, 0});
    EXPECT_EQ(image.parameters.i16(1578), 3076);
    EXPECT_EQ(image.parameters.i16(1580), 575);

    // Nothing but the two words changes.
    ConfigImage expected = before;
    expected.parameters.setI16(1578, 3076);
    expected.parameters.setI16(1580, 575);
    EXPECT_TRUE(image == expected);

    StoreTypeSetting(image, {7, 9}); // choices the dialog cannot make change nothing
    EXPECT_TRUE(image == expected);
}
