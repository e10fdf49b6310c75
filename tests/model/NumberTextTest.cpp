/*
 * Checks the parsers that give zero, or no value, for bad text, and the formatting of a value with
 * a given number of decimals. FilledText is checked for filling %1 and %2 in one pass.
 */
#include "model/NumberText.h"
#include "model/FilledText.h"

#include <gtest/gtest.h>

using namespace vk6;

TEST(NumberText, Parsing)
{
    EXPECT_DOUBLE_EQ(ParseRealOrZero("-1.5"), -1.5);
    EXPECT_DOUBLE_EQ(ParseRealOrZero("1."), 1.0);
    EXPECT_DOUBLE_EQ(ParseRealOrZero(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ParseRealOrZero("-.25"), -0.25);
    // Each malformed text gives 0, the same result as a real zero; only ParseInteger can tell the
    // two apart.
    for (const char* bad : {"", "-", ".", "1-2", "--1", "-1-", "1,5"})
        EXPECT_EQ(ParseRealOrZero(bad), 0.0) << bad;

    EXPECT_EQ(ParseIntegerOrZero("-12"), -12);
    EXPECT_EQ(ParseIntegerOrZero("0012"), 12);
    // A number too large for the result type also gives 0, not a clipped value.
    for (const char* bad : {"", "-", "1.5", "1-2", "9999999999999999999999"})
        EXPECT_EQ(ParseIntegerOrZero(bad), 0) << bad;

    EXPECT_EQ(ParseHexOrZero("0C04"), 0x0C04);
    // A leading minus is accepted in hex: -10 is -0x10, that is -16.
    EXPECT_EQ(ParseHexOrZero("-10"), -16);
    EXPECT_EQ(ParseHexOrZero("1.0"), 0);

    EXPECT_EQ(ParseInteger("9001"), 9001);
    EXPECT_EQ(ParseInteger("-3"), -3);
    // ParseInteger returns no value for bad or partly numeric text, unlike the OrZero forms.
    EXPECT_FALSE(ParseInteger(""));
    EXPECT_FALSE(ParseInteger("9001x"));
    EXPECT_FALSE(ParseInteger("1.0"));
}

TEST(NumberText, Formatting)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding comes before the sign, so -0.04 with one decimal shows "0.0" with no minus.
    // 9999999.4 stays in fixed form, while 12345678 switches to six-decimal exponent form. Decimal
    // counts of 7 and 9 are shown as none, so 0.6 rounds to "1".
    const Case cases[] = {
        {105.0, 1, "105.0"},
        {-999.9, 1, "-999.9"},
        {-60.0, 2, "-60.00"},
        {1.2345, 4, "1.2345"},
        {12345.67, 1, "12345.7"},
        {0.05, 1, "0.1"},
        {-0.04, 1, "0.0"},
        {-0.0, 0, "0"},
        {1234567.0, 0, "1234567"},
        {9999999.4, 0, "9999999"},
        {12345678.0, 1, "1.234568E+07"},
        {1e8, 1, "1.000000E+08"},
        {3.0, 7, "3"},
        {0.6, 9, "1"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FormatValue(k.value, k.decimals), k.text) << k.value << " " << k.decimals;
    EXPECT_EQ(FormatFixed(-10.0, 1), "-10.0");
    EXPECT_EQ(FormatFixed(2.6, 4), "2.6000");
    EXPECT_EQ(FormatFixed(-0.0001, 2), "0.00");
}

// Messages filled in one pass: each place once, in both languages; what an argument holds is never
// read as a place.
TEST(FilledText, FillsEachPlaceOnce)
{
    // The Japanese text puts %2 before %1, so each language picks its own argument order.
    constexpr vk6::BiText text{"%2 の %1", "%1 of %2"};
    EXPECT_EQ(vk6::FilledText(text, vk6::Language::English, {"a", "b"}), "a of b");
    EXPECT_EQ(vk6::FilledText(text, vk6::Language::Japanese, {"a", "b"}), "b の a");
    EXPECT_EQ(vk6::FilledText(text, vk6::Language::English, {"/tmp/%2", "x"}), "/tmp/%2 of x");
    EXPECT_EQ(vk6::FilledText(text, vk6::Language::English, {"a"}), "a of %2");
}
