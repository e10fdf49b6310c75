/*
 * Checks the built-in signal catalogue and the helpers around it. The catalogue's layout (300
 * entries, 236 of them filled) is verified run by run from `kGroupRuns`, then spot-checked at the
 * edges of each run. The group heading table, the two short value lists, `SignalLabel` and its
 * inverse `ParseSignalCode`, and the numeric rules of `SignalShortName` are each tested against
 * the catalogue. `SampleFormulas` supplies the unit registrations that the label tests share, and
 * `NameOf` gives the name part that the uniqueness and agreement tests compare.
 */
#include "units/SignalCatalogue.h"

#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace vk6 {
namespace {

// One contiguous stretch of the catalogue: its group number, how many entries it holds, and the
// format every one of them carries. The counts add up to 236, for example 14 + 33 + 8 + ... + 1 +
// 1.
struct GroupRun {
    int group;
    int entries;
    int32_t format;
};

// The filled part of the catalogue: one run per group, in menu order.
constexpr GroupRun kGroupRuns[] = {
    {1, 14, 0x81},  {2, 33, 0x82},  {3, 8, 0x85},  {5, 6, 0x81},   {6, 24, 0x82},
    {7, 3, 0x81},   {8, 50, 0x80},  {9, 40, 0x81}, {10, 10, 0x83}, {11, 20, 0x82},
    {12, 10, 0x85}, {13, 16, 0x81}, {14, 1, 0x80}, {99, 1, 0x63},
};

// Returns the text after the first colon, so "3:UNIT3 ( 1:ADD)" gives "UNIT3 ( 1:ADD)". With no
// colon, find returns npos, npos + 1 wraps to 0, and the whole label is returned.
std::string_view NameOf(const SignalEntry& entry)
{
    const std::string_view label = entry.label;
    return label.substr(label.find(':') + 1);
}

// A single cursor `at` walks the runs back to back, so a run that is too long or too short shifts
// every later group and format check. ASSERT_LT stops the test before it indexes past the end.
TEST(SignalCatalogue, GroupsFollowInMenuOrderWithTheirCountsAndFormats)
{
    const std::span<const SignalEntry> catalogue = SignalCatalogue();
    ASSERT_EQ(catalogue.size(), 300u);

    std::size_t at = 0;
    for (const GroupRun& run : kGroupRuns) {
        SCOPED_TRACE(run.group);
        for (int k = 0; k < run.entries; ++k, ++at) {
            ASSERT_LT(at, catalogue.size());
            EXPECT_EQ(catalogue[at].group, run.group) << "entry " << at;
            EXPECT_EQ(catalogue[at].format, run.format) << "entry " << at;
        }
    }
    // The filled part must also equal kSignalEntriesUsed, because later tests iterate
    // `first(kSignalEntriesUsed)` and would otherwise skip filled entries or read blank ones.
    EXPECT_EQ(at, 236u);
    EXPECT_EQ(at, std::size_t(kSignalEntriesUsed));

    // The remaining 64 entries (300 - 236) must be wholly blank.
    for (; at < catalogue.size(); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(catalogue[at].code, 0);
        // A null label would make the STREQ below meaningless, so the test requires an empty
        // string rather than a null pointer.
        ASSERT_NE(catalogue[at].label, nullptr);
        EXPECT_STREQ(catalogue[at].label, "");
        EXPECT_EQ(catalogue[at].format, 0);
        EXPECT_EQ(catalogue[at].group, 0);
    }
}

TEST(SignalCatalogue, LabelsAreCodeColonNameAndCodesAndNamesAreUnique)
{
    std::set<int32_t> codes;
    std::set<std::string_view> names;
    for (const SignalEntry& entry : SignalCatalogue().first(kSignalEntriesUsed)) {
        SCOPED_TRACE(entry.label);
        EXPECT_TRUE(codes.insert(entry.code).second) << "code " << entry.code << " twice";
        EXPECT_TRUE(names.insert(NameOf(entry)).second) << "name twice";
        if (entry.group == 14 || entry.group == 99)
            continue;
        const std::string prefix = std::to_string(entry.code) + ":";
        EXPECT_TRUE(std::string_view(entry.label).starts_with(prefix));
        EXPECT_GT(std::string_view(entry.label).size(), prefix.size());
    }
    // A single code appearing twice would leave fewer than 236 entries in the set.
    EXPECT_EQ(codes.size(), 236u);
}

TEST(SignalCatalogue, EntriesAtTheEdgesOfEachRun)
{
    struct Spot {
        int index;
        int32_t code;
        const char* label;
    };
    // Indices sit at the first and last entry of each run and where the naming changes inside a
    // run. For example, 96 and 97 are where unit numbers go from one digit to two, and 72 and 73
    // are where DI01..DI12 give way to the CG entries.
    constexpr Spot kSpots[] = {
        {0, 9001, "9001:SP1"},
        {4, 5010, "5010:RATIO1"},
        {12, 3009, "3009:MV"},
        {13, 8004, "8004:MFB"},
        {14, 9301, "9301:IM"},
        {15, 9304, "9304:AUT"},
        {25, 9603, "9603:RESTRT"},
        {28, 9907, "9907:MFBES"},
        {46, 9911, "9911:ATKY"},
        {47, 9521, "9521:DIX1"},
        {54, 9528, "9528:PID2NO"},
        {55, 9111, "9111:AI1"},
        {58, 9101, "9101:AIR1"},
        {61, 9501, "9501:DI01"},
        {72, 9512, "9512:DI12"},
        {73, 9551, "9551:DI01CG"},
        {84, 9562, "9562:DI12CG"},
        {85, 8001, "8001:AO1"},
        {87, 8003, "8003:AO3"},
        {88, 1, "1:UNIT1"},
        {96, 9, "9:UNIT9"},
        {97, 10, "10:UNIT10"},
        {137, 50, "50:UNIT50"},
        {138, 7001, "7001:PPA01"},
        {177, 7040, "7040:PPA40"},
        {178, 7101, "7101:TPA01"},
        {187, 7110, "7110:TPA10"},
        {188, 9701, "9701:FPA01"},
        {207, 9720, "9720:FPA20"},
        {208, 10101, "10101:IPA01"},
        {217, 10110, "10110:IPA10"},
        {218, 10201, "10201:EP1-0"},
        {225, 10208, "10208:EP1-7"},
        {226, 10209, "10209:EP2-0"},
        {233, 10216, "10216:EP2-7"},
        {234, -32768, "32767:FIXED PARA"},
        {235, 9999, "???:NONSET INPUT TERMINAL"},
    };
    const std::span<const SignalEntry> catalogue = SignalCatalogue();
    for (const Spot& spot : kSpots) {
        SCOPED_TRACE(spot.index);
        EXPECT_EQ(catalogue[spot.index].code, spot.code);
        EXPECT_STREQ(catalogue[spot.index].label, spot.label);
    }
}

TEST(SignalGroupTable, HeadingsWithTheirTrailingBlanksAndFormats)
{
    // Thirteen headings, each ending in two blanks that STREQ compares exactly. Group 4 has a
    // heading and a format here but no run of entries in the catalogue.
    constexpr SignalGroup kExpected[] = {
        {1, "1. PID CONTROL PARAMETERS  ", 0x81},
        {2, "2. CONTROLLER MODE/ALARM/SWITCH  ", 0x82},
        {3, "3. CONTROLLER INT.SIG I FORMAT  ", 0x85},
        {4, "4. CONTROL VARIABLE DATA  ", 0x84},
        {5, "5. ANALOG INPUT  ", 0x81},
        {6, "6. DIGITAL INPUT  ", 0x82},
        {7, "7. ANALOG OUTPUT  ", 0x81},
        {8, "8. COMP. UNIT OUTPUT DATA  ", 0x80},
        {9, "9. VARIABLE PARAMETER (% FORMAT)  ", 0x81},
        {10, "10. VARIABLE PARAMETER (T FORMAT)  ", 0x83},
        {11, "11. VARIABLE PARAMETER (F FORMAT)  ", 0x82},
        {12, "12. VARIABLE PARAMETER (I FORMAT)  ", 0x85},
        {13, "13. ENGINEERING UNIT PARAMETER  ", 0x81},
    };
    const std::span<const SignalGroup> groups = SignalGroupTable();
    ASSERT_EQ(groups.size(), std::size(kExpected));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i].group, kExpected[i].group);
        EXPECT_STREQ(groups[i].heading, kExpected[i].heading);
        EXPECT_EQ(groups[i].format, kExpected[i].format);
    }

    // A group's entries are offered under its heading, so they share its format.
    for (const SignalEntry& entry : SignalCatalogue()) {
        // `groups[entry.group - 1]` relies on the table listing groups 1..13 in order, as checked
        // above. Entries of groups 14 and 99 and the blank entries of group 0 are skipped.
        if (entry.group >= 1 && entry.group <= 13) {
            EXPECT_EQ(entry.format, groups[entry.group - 1].format) << entry.label;
        }
    }
}

TEST(ShortLists, ControlVariablesAndFlagValues)
{
    constexpr ListedValue kControlVariables[] = {
        {1, "1:P"},        {2, "2:I"},        {3, "3:D"},        {4, "4:RL"},     {5, "5:RH"},
        {6, "6:GAP"},      {7, "7:OUTL"},     {10, "10:RA"},     {11, "11:BIAS"}, {12, "12:DEV.AL"},
        {13, "13:PVL.AL"}, {14, "14:PVH.AL"}, {16, "16:PID.No"}, {17, "17:LSP"},
    };
    constexpr ListedValue kFlagValues[] = {{0, "0:OFF"}, {1, "1:ON"}};

    // Sizes are compared first; the ASSERT returns only from the lambda, so the second list is
    // still checked when the first fails.
    const auto expectList = [](std::span<const ListedValue> actual,
                               std::span<const ListedValue> expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].code, expected[i].code);
            EXPECT_STREQ(actual[i].label, expected[i].label);
        }
    };
    expectList(ControlVariableList(), kControlVariables);
    expectList(FlagValueList(), kFlagValues);
}

// Units 3 (ADD) and 12 (PMD1) registered; unit 7 and every other unit not.
UnitFormulas SampleFormulas()
{
    // Indexed by unit number minus one; value-initialisation leaves every other unit at formula 0,
    // which the label tests treat as not registered.
    UnitFormulas formulas{};
    formulas[3 - 1] = 1;
    formulas[12 - 1] = 51;
    return formulas;
}

TEST(SignalLabel, NamesSignalsSpecialCodesAndUnitOutputsWithTheirFormula)
{
    struct Case {
        int code;
        const char* label;
    };
    // Unit codes 1..50 always get a label; the formula number is padded to two characters (" 1",
    // "51"), and an unregistered unit shows empty parentheses. Codes not in the catalogue give an
    // empty string.
    constexpr Case kCases[] = {
        {9001, "9001:SP1"},
        {9911, "9911:ATKY"},
        {10216, "10216:EP2-7"},
        {-32768, "32767:FIXED PARA"},
        {9999, "???:NONSET INPUT TERMINAL"},
        {3, "3:UNIT3 ( 1:ADD)"},
        {12, "12:UNIT12 (51:PMD1)"},
        {7, "7:UNIT7 ()"},
        {50, "50:UNIT50 ()"},
        {0, ""},
        {32767, ""}, // the fixed-data label's number is not its code
        {7041, ""},  // named by SignalShortName, but not a catalogue signal
        {51, ""},
        {-9001, ""},
    };
    const UnitFormulas formulas = SampleFormulas();
    for (const Case& c : kCases)
        EXPECT_EQ(SignalLabel(c.code, formulas, BuiltInDefinitions()), c.label) << c.code;
}

TEST(SignalLabel, UnitFormulasComeFromTheImage)
{
    // The image starts zeroed, so only the three formulas set here register units.
    ConfigImage image{};
    UnitRecordRef(image, 1).setFormula(5);
    UnitRecordRef(image, 3).setFormula(1);
    UnitRecordRef(image, 50).setFormula(51);
    UnitRecordRef(image, 7).setPosition(4); // a position alone does not register a unit

    const UnitFormulas formulas = UnitFormulasOf(image);
    for (int u = 1; u <= 50; ++u) {
        const int expected = u == 1 ? 5 : u == 3 ? 1 : u == 50 ? 51 : 0;
        EXPECT_EQ(formulas[u - 1], expected) << "unit " << u;
    }
    EXPECT_EQ(SignalLabel(3, formulas, BuiltInDefinitions()), "3:UNIT3 ( 1:ADD)");
    EXPECT_EQ(SignalLabel(50, formulas, BuiltInDefinitions()), "50:UNIT50 (51:PMD1)");
    EXPECT_EQ(SignalLabel(7, formulas, BuiltInDefinitions()), "7:UNIT7 ()");
}

TEST(ParseSignalCode, ReadsTheNumberBeforeTheColonAndTheTwoSpecialLabels)
{
    struct Case {
        const char* label;
        int code;
    };
    constexpr Case kCases[] = {
        {"32767:FIXED PARA", -32768},
        {"???:NONSET INPUT TERMINAL", 9999},
        {"9001:SP1", 9001},
        {"3:UNIT3 ( 1:ADD)", 3},
        {"10216:EP2-7", 10216},
        {"32767:OTHER", 32767},
        {"-----", 0},
        {"abc:x", 0},
        {"12a:x", 0},
        {":SP1", 0},
        {"???:SOMETHING", 0},
        {"", 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ParseSignalCode(c.label), c.code) << '"' << c.label << '"';
}

TEST(ParseSignalCode, GivesBackTheCodeOfEveryLabel)
{
    const UnitFormulas formulas = SampleFormulas();
    // The round trip includes unit labels, where a second colon follows the number, and the two
    // special labels.
    for (const SignalEntry& entry : SignalCatalogue().first(kSignalEntriesUsed))
        EXPECT_EQ(ParseSignalCode(SignalLabel(entry.code, formulas, BuiltInDefinitions())),
                  entry.code)
            << entry.label;
}

TEST(SignalShortName, EveryRuleAndItsEdges)
{
    struct Case {
        int code;
        const char* name;
    };
    // Several codes lie outside the catalogue (7041, 7111, 9721, 10301), which shows the short
    // name follows numeric ranges rather than catalogue entries. Unit outputs are named UOVnn both
    // as 1..50 and as 1001..1050. The last cases show the sign is dropped and 65536 + 9001 wraps
    // to 9001.
    constexpr Case kCases[] = {
        {7001, "PPA01"},
        {7040, "PPA40"},
        {7041, "PPA41"},
        {7101, "TPA01"},
        {7111, "TPA11"},
        {8001, "AO1"},
        {8003, "AO3"},
        {8004, "MFB"},
        {8101, "DO1"},
        {8109, "DO9"},
        {1001, "UOV01"},
        {1050, "UOV50"},
        {1, "UOV01"},
        {9, "UOV09"},
        {50, "UOV50"},
        {9001, "SP1"},
        {9002, "PV1"},
        {9003, "DEV1"},
        {9004, "PB1"},
        {5010, "RATIO1"},
        {5011, "BIAS1"},
        {9011, "SP2"},
        {9012, "PV2"},
        {9013, "DEV2"},
        {9014, "PB2"},
        {5110, "RATIO2"},
        {5111, "BIAS2"},
        {9101, "AIR1"},
        {9104, "AIR4"},
        {9111, "AI1"},
        {9114, "AI4"},
        {9201, "on"},
        {9202, "off"},
        {3009, "MV"},
        {9301, "IM"},
        {9302, "MAN"},
        {9303, "FLW"},
        {9304, "AUT"},
        {9305, "CAS"},
        {9311, "IMCHG"},
        {9312, "MCHG"},
        {9313, "FCHG"},
        {9314, "ACHG"},
        {9315, "CCHG"},
        {9321, "MDCHG"},
        {9401, "ALMD1"},
        {9402, "ALML1"},
        {9403, "ALMH1"},
        {9411, "ALMD2"},
        {9412, "ALML2"},
        {9413, "ALMH2"},
        {9322, "AT1"},
        {9323, "AT2"},
        {9501, "DI01"},
        {9512, "DI12"},
        {9513, "DI13"},
        {9551, "DI01CG"},
        {9563, "DI13CG"},
        {9601, "SENS"},
        {9602, "COVF"},
        {9603, "RESTRT"},
        {9901, "CMP"},
        {9902, "COMERR"},
        {9903, "OVLD"},
        {9904, "MKY"},
        {9905, "AKY"},
        {9906, "CKY"},
        {9907, "MFBES"},
        {9908, "UPSW"},
        {9909, "DWSW"},
        {9910, "UF2KY"},
        {9911, "ATKY"},
        {9912, "MFBAT"},
        {9913, "UF1KY"},
        {9914, "MEMERR"},
        {9701, "FPA01"},
        {9721, "FPA21"},
        {10201, "EP1-0"},
        {10208, "EP1-7"},
        {10209, "EP2-0"},
        {10216, "EP2-7"},
        {9521, "DIX1"},
        {9526, "DIX6"},
        {9527, "PID1NO"},
        {9528, "PID2NO"},
        {10101, "IPA01"},
        {10111, "IPA11"},
        {10301, "!#$%&?"},
        // The rules look at the absolute value of the code as a 16-bit number.
        {-9001, "SP1"},
        {-7041, "PPA41"},
        {-1, "UOV01"},
        {65536 + 9001, "SP1"},
    };
    for (const Case& c : kCases) {
        // Every one of these codes must also be reported as known.
        const ShortName name = SignalShortName(c.code);
        EXPECT_EQ(name.name, c.name) << c.code;
        EXPECT_TRUE(name.known) << c.code;
    }
}

TEST(SignalShortName, UnknownCodesGiveSixBlanks)
{
    // Most of these codes sit just outside one end of a rule's range, for example 7000 and 7042
    // around PPA01..PPA41.
    constexpr int kUnknown[] = {0,    9999,  -32768, 32767, -32767, 7042,  7000, 7112, 8000,
                                8005, 8100,  8110,   51,    1000,   1051,  9100, 9105, 9115,
                                9203, 9514,  9550,   9564,  9529,   9520,  9604, 9900, 9915,
                                9722, 10200, 10217,  10100, 10112,  10300, 10302};
    for (int code : kUnknown) {
        const ShortName name = SignalShortName(code);
        EXPECT_EQ(name.name, "      ") << code;
        EXPECT_FALSE(name.known) << code;
    }
}

// The design sheet writes the short name where the editor shows the catalogue name; the two
// agree except for the unit outputs, which are UOVnn rather than UNITn.
TEST(SignalShortName, AgreesWithTheCatalogueNamesExceptForUnitOutputs)
{
    // Group 8 holds the unit outputs, whose short names are UOVnn while the catalogue names them
    // UNITn.
    constexpr int kUnitOutputGroup = 8;
    int compared = 0;
    for (const SignalEntry& entry : SignalCatalogue()) {
        if (entry.group < 1 || entry.group > 13)
            continue;
        SCOPED_TRACE(entry.label);
        const ShortName name = SignalShortName(entry.code);
        EXPECT_TRUE(name.known);
        if (entry.group == kUnitOutputGroup) {
            EXPECT_TRUE(name.name.starts_with("UOV"));
            EXPECT_NE(name.name, NameOf(entry));
            continue;
        }
        EXPECT_EQ(name.name, NameOf(entry));
        ++compared;
    }
    // 236 filled entries, less the single entries of groups 14 and 99, less the 50 unit outputs,
    // leaves 184 compared by name.
    EXPECT_EQ(compared, 236 - 2 - 50);
}

} // namespace
} // namespace vk6
