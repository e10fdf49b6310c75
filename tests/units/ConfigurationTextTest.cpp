#include "units/ConfigurationText.h"
#include "UnitTestSupport.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "model/ParameterValues.h"
#include "support/Parameters.h"
#include "support/Programs.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDerivation.h"
#include "units/UnitDiff.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace vk6;

namespace {

using Lines = std::vector<std::string>;

constexpr int kAdd = 1, kHold = 57;

// Every parameter at its default, with a small unit program: unit 2 ADD at position 1 on AI1 with
// fixed H2, P1, P2; unit 5 HOLD at position 2 fed by unit 2, in flag mode; AO1 from unit 2.
ConfigImage Program()
{
    ConfigImage image = Defaults();
    PutUnit(image, 2, kAdd, 1, {9111, kFixedData, kFixedData, kFixedData});
    UnitRecordRef add(image, 2);
    add.setFixed(H2, -50);
    add.setFixed(P1, 1000);
    add.setFixed(P2, 1000);
    PutUnit(image, 5, kHold, 2, {2, kNotConnected, kNotConnected, kFixedData});
    UnitRecordRef hold(image, 5);
    hold.setFixed(H1, 77); // H1 takes a signal: its fixed value is no field
    hold.setFixed(P2, 3);
    UnitRecordRef(image, 30).setPosition(4); // leftovers of a unit not registered
    Put(image, 18, 1, 1, 2);
    DeriveUnitProgram(image, BuiltInDefinitions());
    return image;
}

Lines LinesOf(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Lines TextLines(const ConfigImage& image, Language lang)
{
    const std::string text = ConfigurationText(image, BuiltInDefinitions(), lang);
    EXPECT_TRUE(!text.empty() && text.back() == '\n');
    return LinesOf(text);
}

std::size_t LineOf(int c, int i, int n)
{
    return static_cast<std::size_t>(&Def(c, i, n) - Catalogue().data());
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    return fields;
}

// The unit lines of Program(), in English.
const Lines kUnitLines = {
    "UNIT\t2\tformula\t 1:ADD",
    "UNIT\t2\tposition\t1",
    "UNIT\t2\tH1 source\t9111:AI1",
    "UNIT\t2\tH2 source\t32767:FIXED PARA",
    "UNIT\t2\tH2 fixed\t-5.0",
    "UNIT\t2\tP1 source\t32767:FIXED PARA",
    "UNIT\t2\tP1 fixed\t100.0",
    "UNIT\t2\tP2 source\t32767:FIXED PARA",
    "UNIT\t2\tP2 fixed\t100.0",
    "UNIT\t5\tformula\t57:HOLD",
    "UNIT\t5\tposition\t2",
    "UNIT\t5\tH1 source\t2:UNIT2 ( 1:ADD)",
    "UNIT\t5\tP2 source\t32767:FIXED PARA",
    "UNIT\t5\tP2 fixed\t3",
};

} // namespace

TEST(ConfigurationText, EveryParameterThenTheRegisteredUnitsFields)
{
    const Lines lines = TextLines(Program(), Language::English);
    ASSERT_EQ(lines.size(), kParameterCount + kUnitLines.size());
    for (std::size_t k = 0; k < static_cast<std::size_t>(kParameterCount); ++k)
        EXPECT_EQ(Fields(lines[k]).size(), 3u) << lines[k];
    EXPECT_EQ(Lines(lines.begin() + kParameterCount, lines.end()), kUnitLines);

    // The code with the column as the sheet heads it, the name, the value as the sheet shows it.
    struct Spot {
        int c, i, n;
        const char* line;
    };
    for (const Spot& s : {
             Spot{1, 1, 1, "C01\tADMINISTRATION NO.\t0"},
             Spot{2, 2, 4, "IN04-2\tEU DISPLAY HIGH LIMIT 100%\t-----"},
             Spot{2, 6, 1, "IN01-6\tINPUT\t0: not used"},
             Spot{4, 1, 1, "P-0\tPROPORTIONAL BAND\t100.0"},
             Spot{4, 8, 3, "D-7\tDERIVATIVE TIME\t0.0"},
             Spot{15, 1, 1, "Id-01\tHARDWARE TYPE 1\t0C04(HEX)"},
             Spot{16, 1, 3, "Loc\tKEYLOCK [CAS ]\t0: keylock disabled"},
             Spot{17, 1, 2, "TRD.02\tTREND 2 ASSIGN\t0: CANCEL CONNECTION  "},
             Spot{18, 1, 1, "AO1\tANALOG OUTPUT1\t2: UNIT2"},
         })
        EXPECT_EQ(lines[LineOf(s.c, s.i, s.n)], s.line);
}

// The unit lines are the fields in which the configuration differs from one without units, with
// the same names and texts: for the crafted program and for fifty wired units.
TEST(ConfigurationText, UnitLinesAreWhatDiffersFromNoUnits)
{
    for (const ConfigImage& image : {Program(), DenseProgram()}) {
        ConfigImage none = image;
        for (int u = 1; u <= static_cast<int>(kUnitCount); ++u)
            UnitRecordRef(none, u).setFormula(0);
        Lines expected;
        for (const UnitDifference& d :
             CompareUnits(none, image, BuiltInDefinitions(), Language::Japanese)) {
            EXPECT_EQ(d.ours, "-----");
            expected.push_back("UNIT\t" + std::to_string(d.unit) + '\t' + d.field + '\t' +
                               d.theirs);
        }
        const Lines lines = TextLines(image, Language::Japanese);
        EXPECT_EQ(Lines(lines.begin() + kParameterCount, lines.end()), expected);
    }
}

TEST(ConfigurationText, JapaneseNamesTheSameLines)
{
    const ConfigImage image = Program();
    const Lines en = TextLines(image, Language::English);
    const Lines ja = TextLines(image, Language::Japanese);
    ASSERT_EQ(ja.size(), en.size());
    EXPECT_EQ(ja[LineOf(1, 1, 1)], "C01\t管理番号\t0");
    EXPECT_EQ(ja[LineOf(2, 1, 1)], "IN01-1\t入力使用\t0: 使用しない");
    EXPECT_EQ(Lines(ja.end() - 5, ja.end()),
              (Lines{"UNIT\t5\t演算式\t57:HOLD", "UNIT\t5\t表示位置\t2",
                     "UNIT\t5\tH1 設定データ\t2:UNIT2 ( 1:ADD)",
                     "UNIT\t5\tP2 設定データ\t32767:FIXED PARA", "UNIT\t5\tP2 固定データ\t3"}));
    // The codes do not depend on the language.
    for (std::size_t k = 0; k < en.size(); ++k)
        EXPECT_EQ(Fields(ja[k])[0], Fields(en[k])[0]);
}

// What the data sheet's search finds for the code column is the parameter of that line, first.
// Only where one column of the sheet repeats a code (the UF keys' items, the digital-input
// programs, the KEYLOCK bits) does the code find every parameter that carries it, in catalogue
// order; there the name tells the lines apart.
TEST(ConfigurationText, EachCodeFindsItsParameterFirst)
{
    const auto defs = Catalogue();
    const Lines en = TextLines(Program(), Language::English);
    const Lines ja = TextLines(Program(), Language::Japanese);
    std::map<std::string, std::vector<std::size_t>> byCode;
    std::set<std::string> codeAndName[2];
    for (std::size_t k = 0; k < defs.size(); ++k) {
        const std::vector<std::string> e = Fields(en[k]), j = Fields(ja[k]);
        byCode[e[0]].push_back(k);
        EXPECT_TRUE(codeAndName[0].insert(e[0] + '\t' + e[1]).second) << en[k];
        EXPECT_TRUE(codeAndName[1].insert(j[0] + '\t' + j[1]).second) << ja[k];
    }
    std::set<std::string> shared;
    for (const auto& [code, group] : byCode) {
        const std::vector<ParameterMatch> found = FindParameters(code, Language::English);
        ASSERT_GE(found.size(), group.size()) << code;
        for (std::size_t m = 0; m < group.size(); ++m) {
            const ParameterDef& def = defs[group[m]];
            EXPECT_TRUE(found[m].category == def.category && found[m].instance == def.instance &&
                        found[m].item == def.item)
                << code << " finds " << found[m].code << " " << found[m].name << " in the place of "
                << def.nameEn;
        }
        if (group.size() > 1)
            shared.insert(code);
    }
    EXPECT_EQ(shared,
              (std::set<std::string>{"DI.NBR", "DI.TOP", "Loc", "UF-01", "UF-02", "UF-03", "UF-04",
                                     "UF-05", "UF-06", "UF-07", "UF-08", "UF.SET"}));
}

// A value typed into the data sheet changes its own line and no other, and so does a unit field;
// a value that others depend on changes their lines too (an integral time shows the disturbance
// suppression's and hides the manual reset).
TEST(ConfigurationText, OneChangedValueIsOneChangedLine)
{
    using Changed = std::vector<std::pair<std::size_t, std::string>>;
    struct Case {
        const char* what;
        std::function<void(ConfigImage&)> change;
        Changed lines;
    };
    const std::size_t units = kParameterCount;
    const Case cases[] = {
        {"a word",
         [](ConfigImage& c) { SetFromText(c, 1, 1, 1, "4321"); },
         {{LineOf(1, 1, 1), "C01\tADMINISTRATION NO.\t4321"}}},
        {"a choice",
         [](ConfigImage& c) { SetFromText(c, 1, 1, 5, "1"); },
         {{LineOf(1, 1, 5), "C05\tSTARTUP METHOD\t1: hot start"}}},
        {"a PID group's value",
         [](ConfigImage& c) { SetFromText(c, 4, 4, 1, "50.0"); },
         {{LineOf(4, 4, 1), "P-3\tPROPORTIONAL BAND\t50.0"}}},
        {"a float",
         [](ConfigImage& c) { SetFromText(c, 8, 1, 7, "1.2"); },
         {{LineOf(8, 1, 7), "PPA07\tVariable parameter (% format) 7\t1.2"}}},
        {"a unit's fixed value",
         [](ConfigImage& c) { UnitRecordRef(c, 2).setFixed(P1, 500); },
         {{units + 6, "UNIT\t2\tP1 fixed\t50.0"}}},
        {"a value others depend on",
         [](ConfigImage& c) { SetFromText(c, 4, 4, 2, "12.5"); },
         {{LineOf(4, 4, 2), "I-3\tINTEGRAL TIME\t12.5"},
          {LineOf(4, 4, 8), "RE-3\tMANUAL RESET\t-----"},
          {LineOf(4, 4, 11), "DI-3\tDISTURBANCE SUPPR I.T\t120.0"}}},
    };
    const ConfigImage base = Program();
    const Lines before = TextLines(base, Language::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigImage image = base;
        c.change(image);
        const Lines after = TextLines(image, Language::English);
        ASSERT_EQ(after.size(), before.size());
        Changed changed;
        for (std::size_t k = 0; k < after.size(); ++k)
            if (after[k] != before[k])
                changed.emplace_back(k, after[k]);
        EXPECT_EQ(changed, c.lines);
    }
}
