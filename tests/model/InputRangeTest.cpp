/*
 * Checks that DeriveInput1Range writes input group 1's decimals, low and high (category 2, items 2
 * to 4) from the range code C10 and the Fahrenheit switch C11. It also checks that RangeOfType has
 * a range for every code in either unit, and that a C10 outside the table leaves the input as it
 * was.
 */
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// The three derived values, compared as one so a failure shows all of them together.
struct Derived {
    int decimals, low, high;
    bool operator==(const Derived&) const = default;
};

// Starts from the start-up defaults, so only C10 and C11 differ between cases. Both values are cut
// to int16_t, the width they are stored in.
Derived DeriveFor(int c10, int c11)
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    image.parameters.setI16(Find(1, 1, 10)->storage, static_cast<int16_t>(c10));
    image.parameters.setI16(Find(1, 1, 11)->storage, static_cast<int16_t>(c11));
    DeriveInput1Range(image);
    return {RawValue(image, *Find(2, 1, 2)), RawValue(image, *Find(2, 1, 3)),
            RawValue(image, *Find(2, 1, 4))};
}

} // namespace

TEST(InputRange, DerivedIntoInputGroupOne)
{
    struct Case {
        int c10, c11;
        Derived expected;
    };
    const Case cases[] = {
        {0, 0, {1, 0, 12000}}, // K09, the start-up range
        {0, 1, {0, 0, 2400}},       {3, 0, {1, -2000, 12000}},
        {8, 1, {0, -300, 700}}, // shares K44's row
        {12, 0, {1, 0, 23000}},     {13, 1, {0, 0, 2552}},
        {17, 1, {0, 32, 2372}},     {20, 1, {1, 0, 24000}}, // Fahrenheit with one decimal
        {25, 0, {1, 0, 12000}}, // a code without a menu entry still has a range
        {32, 1, {1, -3000, 9000}},  {36, 0, {2, -6000, 4000}},
        {36, 1, {2, -7600, 10400}}, {40, 1, {2, 0, 20000}},
        {45, 0, {1, -2000, 5000}},  {52, 1, {2, -7600, 10400}},
        {56, 0, {2, 0, 10000}},     {63, 1, {1, -3000, 9000}},
        {64, 0, {0, 0, 10000}},                          // linear inputs
        {73, 1, {0, 0, 10000}},     {2, 7, {0, 0, 750}}, // any C11 but 0 means Fahrenheit
    };
    for (const Case& k : cases)
        EXPECT_EQ(DeriveFor(k.c10, k.c11), k.expected) << "C10=" << k.c10 << " C11=" << k.c11;
}

TEST(InputRange, EveryRangeCodeHasARange)
{
    for (int code = 0; code < kRangeCodeCount; ++code)
        for (bool f : {false, true}) {
            const auto r = RangeOfType(code, f);
            ASSERT_TRUE(r.has_value()) << code;
            // Every range must be non-empty, with at most two decimals.
            EXPECT_LT(r->low, r->high) << code;
            EXPECT_GE(r->decimals, 0);
            EXPECT_LE(r->decimals, 2);
        }
    // Codes run from 0 to kRangeCodeCount - 1. Both -1 and 74 fall outside that and give no range.
    EXPECT_FALSE(RangeOfType(-1, false));
    EXPECT_FALSE(RangeOfType(74, false));
}

TEST(InputRange, DamagedRangeTypeLeavesTheInputAlone)
{
    for (int c10 : {-1, 74, 32767}) {
        ConfigImage image;
        ApplyStartupDefaults(image);
        // The value 777 is a marker: if it survives the derive, the high value was not touched.
        image.parameters.setI16(Find(2, 1, 4)->storage, 777);
        image.parameters.setI16(Find(1, 1, 10)->storage, static_cast<int16_t>(c10));
        DeriveInput1Range(image);
        EXPECT_EQ(RawValue(image, *Find(2, 1, 4)), 777) << c10;
        // The decimals stay at 1, the start-up value that the C10 = 0, C11 = 0 case also derives.
        EXPECT_EQ(RawValue(image, *Find(2, 1, 2)), 1) << c10;
    }
}
