/*
 * Verifies the built-in computation definition table: the decoded fields of selected formula
 * records, the raw byte layout behind them, which formula numbers are empty, and how lookups
 * outside the table behave. It also checks that both description fields decode as complete CP932
 * and that labels format as "NN:NAME" and parse back to a number. Further tests count the type A
 * and type B dynamic-area formulas and cover TerminalFormat, which resolves per-terminal format
 * codes and renders fixed texts.
 */
#include "model/TextEncoding.h"
#include "units/ComputationDefinition.h"
#include "units/TerminalFormat.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vk6;

TEST(ComputationTable, RecordsOfKnownFormulas)
{
    const ComputationDefinitionTable& defs = BuiltInDefinitions();
    // One expected row per formula: name, two description lines, the format code and default value
    // of each of the four terminals, class flags and computation time.
    struct Case {
        int f;
        const char *name, *line1, *line2;
        uint8_t formats[4];
        float defaults[4];
        uint8_t flags;
        uint16_t time;
    };
    // In every row below, 32768 is the default of the terminals whose format code is 0.
    const float U = 32768.0f;
    const Case cases[] = {
        {1, "ADD", "加算", "", {0x81, 0x81, 0x81, 0x81}, {0, 0, 100, 100}, 0x01, 3},
        {3, "MUL", "乗算", "", {0x81, 0x81, 0, 0}, {100, 100, U, U}, 0x01, 2},
        {17, "DRM", "変化率", "モニタ", {0x81, 0x81, 0x81, 0x81}, {0, 0, 0, 0}, 0x62, 5},
        {19, "PID1", "ＰＩＤ演算", "#1", {0x81, 0x81, 0x81, 0x82}, {0, 0, 0, 0}, 0x01, 36},
        {22, "L/L", "進み遅れ", "", {0x81, 0, 0x83, 0x83}, {0, U, 0, 0}, 0x41, 5},
        {40, "CPO", "積算パルス", "出力Ⅰ", {0x81, 0, 0x81, 0x82}, {100, U, 100, 0}, 0x42, 4},
        {41, "CPX", "積算パルス", "出力Ⅱ", {0x81, 0x85, 0x85, 0x82}, {0, 1, 1, 0}, 0x42, 4},
        {51, "PMD1", "制御変数", "変更#１", {0x84, 0, 0x82, 0x04}, {0, U, 0, 1}, 0x01, 2},
        {52, "PMD2", "制御変数", "変更#2", {0x84, 0, 0x82, 0x04}, {0, U, 0, 1}, 0x01, 2},
        {57, "HOLD", "データ", "ホールド", {0x84, 0, 0, 0x85}, {0, U, U, 1}, 0x01, 1},
        {67, "TTP", "時間形→%形", "変換", {0x83, 0, 0x83, 0x83}, {0, U, 0, 0}, 0x01, 2},
        {98, "DSP4", "基本表示", "追加#4", {0x81, 0x81, 0x85, 0x85}, {0, 0, 0, 0}, 0x00, 4},
    };
    for (const Case& k : cases) {
        // The table is indexed by formula number directly, so defs[1] is ADD and defs[0] is not a
        // formula.
        const ComputationDefinition& d = defs[k.f];
        SCOPED_TRACE(k.name);
        EXPECT_EQ(d.name(), k.name);
        EXPECT_EQ(d.description(1), k.line1);
        EXPECT_EQ(d.description(2), k.line2);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(d.formatCode(t), k.formats[t]);
            // Floats are compared exactly; each default here is a whole number that a float holds
            // exactly.
            EXPECT_EQ(d.defaultValue(t), k.defaults[t]);
        }
        EXPECT_EQ(d.classFlags(), k.flags);
        EXPECT_EQ(d.time(), k.time);
    }
    // The record bytes themselves: name at 0, CP932 description at 6, time little-endian at 49.
    const auto& add = defs[1].bytes;
    // The name field is six bytes padded with NULs, so a three-letter name leaves three zero
    // bytes.
    EXPECT_EQ(std::memcmp(add.data(), "ADD\0\0\0", 6), 0);
    EXPECT_EQ(add[6], 0x89); // 加 in CP932 is 89 C1
    EXPECT_EQ(add[7], 0xC1);
    EXPECT_EQ(add[8], 0x8E); // 算 is 8E 5A
    // The time is two bytes at 49 and 50, low byte first: 3 is stored as 03 00, and PID1's 36 fits
    // in the low byte.
    EXPECT_EQ(add[49], 3);
    EXPECT_EQ(add[50], 0);
    EXPECT_EQ(defs[19].bytes[49], 36);
    // 32768.0 as a little-endian float is 00 00 00 47.
    EXPECT_EQ(defs[3].bytes[40], 0x00);
    EXPECT_EQ(defs[3].bytes[43], 0x47);
}

TEST(ComputationTable, BuiltInDescriptionsAreWholeCp932)
{
    // A line the code page lacks a character of, or one cut inside a double-byte character by its
    // 11-byte field, would show a stand-in or lose its last character.
    for (int f = 1; f <= kFormulaCount; ++f) {
        // Each record holds two description fields, at offsets 6 and 17, each 11 bytes wide.
        for (std::size_t at : {6u, 17u}) {
            const char* field = reinterpret_cast<const char*>(BuiltInDefinitions()[f].bytes.data());
            // strnlen stops at the first NUL or after 11 bytes, so a field filling all 11 bytes
            // has no terminator and is still read whole.
            const std::string raw(field + at, strnlen(field + at, 11));
            // A double-byte character cut off by the field end leaves a lead byte with no trail
            // byte, so complete reports false.
            EXPECT_TRUE(DecodeCp932(raw).complete) << "formula " << f << " at " << at;
        }
    }
}

TEST(ComputationTable, UnusedNumbersAndDamagedLookups)
{
    const ComputationDefinitionTable& defs = BuiltInDefinitions();
    int used = 0;
    for (int f = 1; f <= kFormulaCount; ++f) {
        // Nineteen numbers are unused: 46 to 50, 60, 71 to 80, 89, 90 and 99; every other number
        // up to kFormulaCount is used, 80 in all.
        const bool expected = !((f >= 46 && f <= 50) || f == 60 || (f >= 71 && f <= 80) ||
                                f == 89 || f == 90 || f == 99);
        EXPECT_EQ(defs[f].used(), expected) << f;
        if (!expected) {
            // An unused record must be all zero bytes, not only report unused.
            for (uint8_t b : defs[f].bytes) {
                ASSERT_EQ(b, 0) << "formula " << f;
            }
        }
        used += expected;
    }
    EXPECT_EQ(used, 80);
    // Numbers outside 1..kFormulaCount, negative ones and 255 included, still return a record,
    // which reports unused.
    for (int f : {0, -1, 100, 255})
        EXPECT_FALSE(defs[f].used()) << f;
    EXPECT_EQ(defs[255].time(), 0);
}

TEST(ComputationTable, FormulaLabels)
{
    // The number is right-aligned to two characters, then a colon and the name as stored, slash
    // included.
    EXPECT_EQ(FormulaLabel(BuiltInDefinitions(), 5), " 5:ABS");
    EXPECT_EQ(FormulaLabel(BuiltInDefinitions(), 42), "42:PWN");
    EXPECT_EQ(FormulaLabel(BuiltInDefinitions(), 51), "51:PMD1");
    EXPECT_EQ(FormulaLabel(BuiltInDefinitions(), 22), "22:L/L");
    EXPECT_EQ(FormulaFromLabel(" 5:ABS"), 5);
    EXPECT_EQ(FormulaFromLabel("42:PWN"), 42);
    // Empty text or text that does not start with a digit gives 0; a bare number without a name
    // still parses.
    EXPECT_EQ(FormulaFromLabel(""), 0);
    EXPECT_EQ(FormulaFromLabel("7"), 7);
    EXPECT_EQ(FormulaFromLabel("x1"), 0);
}

TEST(ComputationTable, DynamicAreaTypes)
{
    const ComputationDefinitionTable& defs = BuiltInDefinitions();
    int typeA = 0, typeB = 0;
    for (int f = 1; f <= kFormulaCount; ++f) {
        // Classification reads only the class flags, so unused records take part in the count too.
        typeA += IsTypeA(defs[f].classFlags());
        typeB += IsTypeB(defs[f].classFlags());
    }
    EXPECT_EQ(typeA,
              15); // DRL, L/L, LED, INT, SFT, ALSW, TIM, ONDT, OFDT, OST, CPO, CPX, PWN, RMP, RL
    EXPECT_EQ(typeB, 3); // DRM, DED, MAV
    // Formula 21 is DED, the type B formula that the dynamic-area checks count.
    EXPECT_TRUE(IsTypeB(defs[21].classFlags()));
    EXPECT_TRUE(IsTypeA(defs[58].classFlags()));
}

TEST(TerminalFormat, ResolutionAndFixedTexts)
{
    const ComputationDefinitionTable& defs = BuiltInDefinitions();
    // The same formula and terminal resolve to different codes depending on the last argument, so
    // the record's own format code is only a starting point.
    EXPECT_EQ(ResolvedFormatCode(defs, 57, H1, 3), kFormatFlag);
    EXPECT_EQ(ResolvedFormatCode(defs, 57, H1, 9), kFormatPercent);
    EXPECT_EQ(ResolvedFormatCode(defs, 51, H1, 16), kFormatIndex);
    EXPECT_EQ(ResolvedFormatCode(defs, 52, H1, 2), kFormatTime);
    // Formula 51 with 16 gives the index format on H1 but the control-variable format on P2.
    EXPECT_EQ(ResolvedFormatCode(defs, 51, P2, 16), kFormatControlVariable);
    EXPECT_EQ(ResolvedFormatCode(defs, 1, P1, 0), kFormatPercent);

    struct Case {
        uint8_t code;
        int16_t value;
        const char* text;
    };
    // Percent shows tenths; time reads the 16-bit value as unsigned, so -5536 is 60000 and shows
    // as 6000.0; any nonzero flag is ON; a control-variable value may have no text, as 8 does; the
    // unused format shows 0 whatever the value.
    const Case cases[] = {
        {kFormatPercent, 123, "12.3"},   {kFormatPercent, -50, "-5.0"},
        {kFormatPercent, 9999, "999.9"}, {kFormatTime, -5536, "6000.0"}, // unsigned 60000
        {kFormatFlag, 0, "0:OFF"},       {kFormatFlag, 7, "1:ON"},
        {kFormatIndex, 30000, "30000"},  {kFormatControlVariable, 16, "16:PID.No"},
        {kFormatControlVariable, 8, ""}, {kFormatUnused, 5, "0"},
    };
    // The code is streamed as int so that a uint8_t prints as a number, not as a character.
    for (const Case& k : cases)
        EXPECT_EQ(FixedText(k.code, k.value), k.text) << int(k.code) << " " << k.value;
}
