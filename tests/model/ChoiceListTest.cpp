/*
 * Checks the static choice table that holds menu texts for parameter values: one flat array of
 * ChoiceEntry runs, one run per list, in the fixed order given by kShape. Each entry packs a
 * submenu number above its value in one 32-bit field. Headers come first in a list and carry value
 * -1 and submenu 0, while the other entries name the header they sit under, or 0 for top level.
 * EntriesOf (a list's run) and TextOf (list and value) are compared with the table and with quoted
 * texts in both languages, and every text must encode to CP932.
 */
#include "model/ChoiceList.h"
#include "model/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace vk6 {
namespace {

// Expected shape of one list: its number, the size of its run, and how many leading entries of
// that run are headers.
struct ListShape {
    int list;
    int entries;
    int headers;
};

// Every list in table order, with its number of entries and of headers.
constexpr ListShape kShape[] = {
    {1, 5, 0},    {2, 4, 0},    {3, 4, 0},  {4, 2, 0},  {5, 3, 0},  {6, 51, 3}, {7, 2, 0},
    {8, 2, 0},    {9, 2, 0},    {10, 2, 0}, {37, 3, 0}, {13, 5, 0}, {14, 7, 0}, {15, 3, 0},
    {38, 2, 0},   {16, 4, 0},   {17, 2, 0}, {18, 2, 0}, {31, 4, 0}, {19, 4, 0}, {21, 4, 0},
    {22, 5, 0},   {23, 2, 0},   {24, 2, 0}, {25, 2, 0}, {26, 2, 0}, {27, 2, 0}, {28, 3, 0},
    {29, 3, 0},   {30, 2, 0},   {32, 2, 0}, {33, 2, 0}, {34, 6, 0}, {35, 2, 0}, {39, 78, 4},
    {40, 115, 4}, {41, 132, 4},
};

TEST(ChoiceTable, ListsFollowInTableOrderWithTheirCounts)
{
    const std::span<const ChoiceEntry> table = ChoiceTable();
    // The loop below also requires the kShape counts to add up to this size, since the final
    // position must reach the table's end.
    ASSERT_EQ(table.size(), 477u);
    ASSERT_EQ(table.size(), std::size_t(kChoiceEntryCount));

    // at marks where the next run must begin; lists are not in numeric order (37 follows 10, 31
    // follows 18), so the order comes from kShape.
    std::size_t at = 0;
    for (const ListShape& shape : kShape) {
        SCOPED_TRACE(shape.list);
        const std::span<const ChoiceEntry> entries = EntriesOf(shape.list);
        EXPECT_EQ(entries.data(), table.data() + at); // the list's run starts where the last ended
        ASSERT_EQ(entries.size(), std::size_t(shape.entries));
        for (const ChoiceEntry& entry : entries)
            EXPECT_EQ(entry.list, shape.list);
        at += entries.size();
    }
    EXPECT_EQ(at, table.size());
}

TEST(ChoiceTable, HeadersComeFirstAndSubmenusNameAHeader)
{
    for (const ListShape& shape : kShape) {
        SCOPED_TRACE(shape.list);
        const std::span<const ChoiceEntry> entries = EntriesOf(shape.list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Entries below the header count must be headers and the rest must not; headers have
            // submenu 0, and other entries name a submenu from 0 (top level) up to the header
            // count.
            const bool header = i < std::size_t(shape.headers);
            EXPECT_EQ(entries[i].isHeader(), header) << "entry " << i;
            if (header) {
                EXPECT_EQ(entries[i].submenu(), 0) << "entry " << i;
            } else {
                EXPECT_LE(entries[i].submenu(), shape.headers) << "entry " << i;
            }
        }
    }
}

TEST(ChoiceTable, PackedFieldHoldsSubmenuAboveValue)
{
    // packed is (submenu << 16) | value; e.g. 9551 under submenu 2 packs to 0x2254F, while a
    // header's -1 keeps only its low 16 bits, 0xFFFF.
    const struct {
        int list;
        int value;
        int32_t packed;
    } cases[] = {
        {41, 9551, (2 << 16) | 9551},
        {6, 64, (3 << 16) | 64},
        {6, -1, 0xFFFF}, // a header: value -1, submenu 0
        {1, 5, 5},
    };
    for (const auto& c : cases) {
        const ChoiceEntry* entry = TextOf(c.list, c.value);
        ASSERT_NE(entry, nullptr) << "list " << c.list << " value " << c.value;
        EXPECT_EQ(entry->packed, c.packed) << "list " << c.list << " value " << c.value;
    }
}

// Values of a list's non-header entries under one submenu, in table order; an unknown list gives
// an empty vector.
std::vector<int> CodesUnder(int list, int submenu)
{
    std::vector<int> codes;
    for (const ChoiceEntry& entry : EntriesOf(list)) {
        if (!entry.isHeader() && entry.submenu() == submenu)
            codes.push_back(entry.value());
    }
    return codes;
}

// Every integer from first to last inclusive, e.g. Codes(32, 40) gives nine values; empty when
// first is greater than last.
std::vector<int> Codes(int first, int last)
{
    std::vector<int> codes;
    for (int code = first; code <= last; ++code)
        codes.push_back(code);
    return codes;
}

TEST(ChoiceTable, RangeTypesGroupTheirCodesUnderThreeHeaders)
{
    EXPECT_STREQ(EntriesOf(6)[0].en, "T/C  ");
    EXPECT_STREQ(EntriesOf(6)[1].en, "RTD  ");
    EXPECT_STREQ(EntriesOf(6)[2].en, "LIN  ");
    EXPECT_EQ(CodesUnder(6, 0), std::vector<int>{});
    // Thermocouple codes 0 to 19 sit under header 1, RTD codes under header 2 as two runs, 32 to
    // 40 then 48 to 56, and linear codes 64 to 73 under header 3; no entry is top level.
    EXPECT_EQ(CodesUnder(6, 1), Codes(0, 19));
    std::vector<int> rtd = Codes(32, 40);
    const std::vector<int> jpt = Codes(48, 56);
    rtd.insert(rtd.end(), jpt.begin(), jpt.end());
    EXPECT_EQ(CodesUnder(6, 2), rtd);
    EXPECT_EQ(CodesUnder(6, 3), Codes(64, 73));

    // The unused codes of C10's range have no text.
    for (int code : {20, 25, 31, 41, 47, 57, 63, 74})
        EXPECT_EQ(TextOf(6, code), nullptr) << code;
}

// One quoted entry: its list, value and expected submenu, with texts compared exactly, trailing
// blanks included.
struct TextCase {
    int list;
    int value;
    int submenu;
    const char* ja; // nullptr: not checked
    const char* en;
};

// Headers are looked up by value -1 and the cancel entries of lists 39 to 41 by value 0.
const TextCase kTextCases[] = {
    // range types: the Japanese text is the Celsius range only, with "～" and "℃"
    {6, 3, 1, "K(CA)      K29 -200.0～+1200.0℃",
     "K(CA)      K29 -200.0 to +1200.0'C -300 to +2400'F"},
    {6, 0, 1, "K(CA)      K09    0.0～ 1200.0℃",
     "K(CA)      K09    0.0 to  1200.0'C    0 to  2400'F"},
    {6, 19, 1, "DIN L      Z07 -200.0～ +800.0℃",
     "DIN L      Z07 -200.0 to  +800.0'C -300 to +1600'F"},
    {6, 36, 2, "Pt100   F38 -60.00～ +40.00℃",
     "Pt100   F38 -60.00 to  +40.00'C -76.00 to +104.00'F"},
    {6, 48, 2, "JPt100  P50 -200.0～+500.0 ℃",
     "JPt100  P50 -200.0 to +500.0 'C -300.0 to +900.0 'F"},
    {6, 56, 2, "JPt100  P01   0.00～ 100.00℃",
     "JPt100  P01   0.00 to  100.00'C   0.00 to  200.00'F"},
    {6, 64, 3, "  4～ 20mA     C01", "  4 to  20mA     C01"},
    {6, 73, 3, "  0～ 10V      L07", "  0 to  10V      L07"},
    {6, -1, 0, "T/C", "T/C  "},
    // texts with trailing or inner blanks, and the Japanese texts fixed by the instrument
    {4, 0, 0, "ｺｰﾙﾄﾞｽﾀｰﾄ", "cold start"},
    {4, 1, 0, "ﾎｯﾄｽﾀｰﾄ", "hot start"},
    {7, 0, 0, "ﾟＣ(摂氏)", "Degree Celsius"},
    {7, 1, 0, "使用しないでください", "Degree Fahrenheit"},
    {16, 0, 0, "9600bps  偶数ﾊﾟﾘﾃｨ  1ｽﾄｯﾌﾟ", "9600bps, even parity, 1stop bit"},
    {22, 0, 0, nullptr, "MPa     "},
    {22, 2, 0, nullptr, "Pa     "},
    {22, 3, 0, "使用しないでください", "kgf/cm2"},
    {22, 4, 0, "使用しないでください", "mmH2O"},
    {19, 0, 0, nullptr, "temp. not compensated         "},
    {21, 0, 0, nullptr, "pressure not compensated         "},
    {14, 1, 0, nullptr, "normal AT performed         (for PID1 computational unit)"},
    {14, 6, 0, nullptr, "neural network AT performed (for PID2 computational unit)"},
    {32, 0, 0, "OFF", "OFF"},
    {32, 1, 0, "ON", "ON"},
    {1, 1, 0, nullptr, "0.1s(100ms)"},
    {37, 2, 0, nullptr, "LSP modify-prevent"},
    {35, 1, 0, nullptr, "keylock enabled"},
    // connection sources: names read the same in both languages
    {39, -1, 0, "PID CONTROL PARAMETERS  ", "PID CONTROL PARAMETERS  "},
    {39, 12, 4, "UNIT12", "UNIT12"},
    {39, 8003, 3, "AO3", "AO3"},
    {39, 0, 0, "接続解除", "CANCEL CONNECTION  "},
    {40, -1, 0, "PID CONTROL PARAMETERS  ", "PID CONTROL PARAMETERS  "},
    {40, 7001, 4, "PPA01", "PPA01"},
    {40, 0, 0, "接続解除", "CANCEL CONNECTION"},
    {41, -1, 0, "CONTROLLER MODE/ALARM/SWITCH  ", "CONTROLLER MODE/ALARM/SWITCH  "},
    {41, 9911, 1, "ATKY", "ATKY"},
    {41, 9512, 2, "DI12", "DI12"},
    {41, 9551, 2, "DI01CG", "DI01CG"},
    {41, 9720, 4, "FPA20", "FPA20"},
    {41, 0, 0, "接続解除", "CANCEL CONNECTION"},
};

TEST(ChoiceTable, TextOfFindsTheEntryOfListAndValue)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << " value " << c.value);
        // TextOf must return the entry whose list, value and submenu match; text(lang) picks the
        // string for that language.
        const ChoiceEntry* entry = TextOf(c.list, c.value);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->list, c.list);
        EXPECT_EQ(entry->value(), c.value);
        EXPECT_EQ(entry->submenu(), c.submenu);
        EXPECT_STREQ(entry->text(Language::English), c.en);
        if (c.ja) {
            EXPECT_STREQ(entry->text(Language::Japanese), c.ja);
        }
    }
}

TEST(ChoiceTable, TextOfFindsNothingOutsideTheLists)
{
    // List and value pairs with no entry: gaps inside a list, values past its end, and list
    // numbers with no run.
    const std::pair<int, int> missing[] = {
        {6, 25},  // a range code without a range
        {1, 0},   // list 1 starts at 1
        {5, 3},   // past the end of a list
        {39, 51}, // past the last unit
        {11, 0},  // lists 11, 12, 20 and 36 do not exist
        {12, 0},  {20, 0}, {36, 0}, {0, 0}, {42, 0},
    };
    for (const auto& [list, value] : missing)
        EXPECT_EQ(TextOf(list, value), nullptr) << "list " << list << " value " << value;

    // EntriesOf gives an empty span for list numbers with no run, negative ones included.
    for (int list : {0, 11, 12, 20, 36, 42, -1})
        EXPECT_TRUE(EntriesOf(list).empty()) << list;
}

// Formats one number into a 16-byte buffer, which snprintf truncates if needed; e.g.
// Numbered("PPA%02d", 7) is "PPA07".
std::string Numbered(const char* format, int n)
{
    char text[16];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// A run of count consecutive entries under one submenu, with values from firstCode upward and
// texts made by filling format with 1 to count.
struct NumberedRun {
    int list;
    int submenu;
    int firstCode;
    int count;
    const char* format;
};

TEST(ChoiceTable, ConnectionSourcesHoldTheNumberedNamesInCodeOrder)
{
    const NumberedRun runs[] = {
        {39, 4, 1, 50, "UNIT%d"},      {40, 3, 1, 50, "UNIT%d"},     {41, 3, 1, 50, "UNIT%d"},
        {40, 4, 7001, 40, "PPA%02d"},  {41, 4, 9701, 20, "FPA%02d"}, {41, 2, 9501, 12, "DI%02d"},
        {41, 2, 9551, 12, "DI%02dCG"},
    };
    for (const NumberedRun& run : runs) {
        SCOPED_TRACE(testing::Message() << "list " << run.list << " from " << run.firstCode);
        const std::span<const ChoiceEntry> entries = EntriesOf(run.list);
        const ChoiceEntry* first = TextOf(run.list, run.firstCode);
        ASSERT_NE(first, nullptr);
        // Pointer difference gives the first entry's index in its list, so the count entries that
        // follow must lie inside the same span.
        const std::size_t at = std::size_t(first - entries.data());
        ASSERT_LE(at + std::size_t(run.count), entries.size());
        for (int n = 1; n <= run.count; ++n) {
            const ChoiceEntry& entry = entries[at + std::size_t(n) - 1]; // consecutive in the menu
            EXPECT_EQ(entry.value(), run.firstCode + n - 1);
            EXPECT_EQ(entry.submenu(), run.submenu);
            // Both languages use the same numbered name, e.g. DI01CG for n = 1 at value 9551.
            EXPECT_EQ(entry.en, Numbered(run.format, n));
            EXPECT_EQ(entry.ja, Numbered(run.format, n));
        }
    }
}

TEST(ChoiceTable, ConnectionSourceMenusHaveFourSubmenusAndCancelAtTheEnd)
{
    // Each connection-source list has four headers, submenus of these sizes, and one top-level
    // entry.
    const struct {
        int list;
        std::vector<std::size_t> submenuSizes;
    } menus[] = {
        {39, {14, 6, 3, 50}},
        {40, {14, 6, 50, 40}},
        {41, {33, 24, 50, 20}},
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.list);
        const std::span<const ChoiceEntry> entries = EntriesOf(menu.list);
        int headers = 0;
        std::vector<const ChoiceEntry*> topLevel;
        for (const ChoiceEntry& entry : entries) {
            if (entry.isHeader())
                ++headers;
            else if (entry.submenu() == 0)
                topLevel.push_back(&entry);
        }
        EXPECT_EQ(headers, 4);
        ASSERT_EQ(topLevel.size(), 1u);
        // The pointer comparison proves the top-level cancel entry is the last element of the run,
        // not merely present.
        EXPECT_EQ(topLevel[0], &entries.back());
        EXPECT_EQ(topLevel[0]->value(), 0);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(CodesUnder(menu.list, k).size(), menu.submenuSizes[k - 1]) << "submenu " << k;
    }

    // AO1..AO3 offer the same PID and analog-input signals as the trend assignment.
    for (int submenu : {1, 2}) {
        SCOPED_TRACE(submenu);
        const std::vector<int> codes = CodesUnder(39, submenu);
        // Submenus 1 and 2 must hold the same codes in the same order in lists 39 and 40, and each
        // code must carry the same English text.
        EXPECT_EQ(CodesUnder(40, submenu), codes);
        for (int code : codes)
            EXPECT_STREQ(TextOf(40, code)->en, TextOf(39, code)->en) << code;
    }
}

TEST(ChoiceTable, EveryTextEncodesToCp932)
{
    // Every entry in both languages needs a non-empty text that encodes to CP932 completely;
    // ASSERT_NE ends the test on a null text, so text[0] is never read through null.
    for (const ChoiceEntry& entry : ChoiceTable()) {
        for (Language lang : {Language::Japanese, Language::English}) {
            const char* text = entry.text(lang);
            ASSERT_NE(text, nullptr) << "list " << entry.list << " value " << entry.value();
            EXPECT_NE(text[0], '\0') << "list " << entry.list << " value " << entry.value();
            EXPECT_TRUE(EncodeCp932(text).complete)
                << "list " << entry.list << " value " << entry.value() << ": " << text;
        }
    }
}

} // namespace
} // namespace vk6
