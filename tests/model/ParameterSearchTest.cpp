#include "model/ParameterSearch.h"
#include "model/ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace vk6;

namespace {

using Cell = std::tuple<int, int, int>; // category, instance, item

std::vector<Cell> Cells(const std::vector<ParameterMatch>& matches)
{
    std::vector<Cell> cells;
    for (const ParameterMatch& m : matches)
        cells.emplace_back(m.category, m.instance, m.item);
    return cells;
}

std::vector<Cell> Found(const std::string& typed, std::size_t limit = 1000)
{
    return Cells(FindParameters(typed, Language::English, limit));
}

// Every instance 1..n of (category, item).
std::vector<Cell> Columns(int category, int item, int n)
{
    std::vector<Cell> cells;
    for (int k = 1; k <= n; ++k)
        cells.emplace_back(category, k, item);
    return cells;
}

std::string TrimmedCode(const ParameterDef& d)
{
    const std::string code = d.code;
    return code.substr(code.find_first_not_of(' '));
}

} // namespace

TEST(ParameterSearch, ByCodeAndColumn)
{
    const struct {
        const char* typed;
        std::vector<Cell> expected;
    } cases[] = {
        {"C07", {{1, 1, 7}}},
        {"in14", Columns(2, 14, 6)},
        {"  In14 ", Columns(2, 14, 6)},
        {"pv-in", Columns(3, 4, 2)},
        // PID groups are numbered from 0 on the data sheet: group 3 is the fourth column.
        {"P03", {{4, 4, 1}}},
        {"p3", {{4, 4, 1}}},
        {"P 3", {{4, 4, 1}}},
        {"P0", {{4, 1, 1}}},
        {"rl7", {{4, 8, 4}}},
        {"ACT 2", {{3, 2, 3}}},
        {"IN14-2", {{2, 2, 14}}},
        {"IN14 #6", {{2, 6, 14}}},
        {"pid.tp1", {{3, 1, 1}}},
        // A code ending in a digit takes its column only after a separator.
        {"IN142", {}},
        // There is no PID group 8 and no input 7.
        {"P8", {}},
        {"IN14-7", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(c.typed), c.expected) << c.typed;

    const auto matches = FindParameters("in14", Language::English);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches[0].code, "IN14");
    EXPECT_EQ(matches[0].name, "DIGITAL FILTER");
    EXPECT_EQ(FindParameters("p03", Language::English).at(0).code, "P"); // without its blanks
}

TEST(ParameterSearch, EveryParameterIsFoundByItsCodeAndColumn)
{
    for (const ParameterDef& d : Catalogue()) {
        std::string typed = TrimmedCode(d);
        if (CategoryRow(d.category)->columns > 1)
            typed += " " + std::to_string(ColumnNumber(d.category, d.instance));
        const auto matches = FindParameters(typed, Language::English, kParameterCount);
        bool found = false;
        for (const ParameterMatch& m : matches) {
            if (m.category == d.category && m.instance == d.instance && m.item == d.item) {
                found = true;
                break;
            }
            // Only parameters of the same code come before it.
            ASSERT_EQ(m.code, TrimmedCode(d)) << typed;
        }
        EXPECT_TRUE(found) << typed;
    }
}

TEST(ParameterSearch, PartialCodesAfterWholeOnesInCatalogueOrder)
{
    // IN10..IN15 of input 1, then of input 2, ...
    std::vector<Cell> in1;
    for (int k = 1; k <= 6; ++k)
        for (int item = 10; item <= 15; ++item)
            in1.emplace_back(2, k, item);
    EXPECT_EQ(Found("IN1"), in1);

    // "P" is the code of the proportional band: its eight groups come first, although PID.TP
    // (category 3) stands before them in the catalogue; then the codes that begin with P, then the
    // names.
    const auto p = FindParameters("p", Language::English, kParameterCount);
    ASSERT_GT(p.size(), 10u);
    const auto cells = Cells(p);
    EXPECT_EQ(std::vector<Cell>(cells.begin(), cells.begin() + 8), Columns(4, 1, 8));
    EXPECT_EQ(p[8].code, "PID.TP");
    std::size_t k = 9;
    for (; k < p.size() && p[k].code.front() == 'P'; ++k)
        EXPECT_LT(cells[k - 1], cells[k]) << p[k].code; // catalogue order
    ASSERT_LT(k, p.size());
    for (; k < p.size(); ++k)
        EXPECT_NE(p[k].code.front(), 'P') << p[k].code; // a name match, after every code
}

TEST(ParameterSearch, ByNameInEitherLanguage)
{
    EXPECT_EQ(Found("filter"), Columns(2, 14, 6));
    EXPECT_EQ(Found("Digital  FILTER"), Columns(2, 14, 6));
    EXPECT_EQ(Found("フィルタ"), Columns(2, 14, 6));
    EXPECT_EQ(Found("温度補正設計"), Columns(2, 8, 6));

    // The name comes in the display language whichever language matched.
    const auto ja = FindParameters("filter", Language::Japanese);
    ASSERT_EQ(ja.size(), 6u);
    EXPECT_EQ(ja[0].name, "デジタルフィルタ");
    const auto en = FindParameters("フィルタ", Language::English);
    ASSERT_EQ(en.size(), 6u);
    EXPECT_EQ(en[0].name, "DIGITAL FILTER");

    // "temp" is in C11 and IN06..IN08 of every input; none has a code that begins with it.
    std::vector<Cell> temp{{1, 1, 11}};
    for (int k = 1; k <= 6; ++k)
        for (int item = 6; item <= 8; ++item)
            temp.emplace_back(2, k, item);
    EXPECT_EQ(Found("temp"), temp);
}

TEST(ParameterSearch, WidthAndKanaFormsMatch)
{
    const struct {
        const char* typed;
        const char* same;
    } cases[] = {
        {"ＩＮ１４", "IN14"},       // an IME's full-width letters and digits
        {"ｉｎ１４－２", "IN14-2"}, // full-width lower case and sign
        {"ＬＳＰ１", "LSP1"},       // both forms in the names (C08 プリセットＬＳＰ１)
        {"（％形）", "(%形)"},      // full-width brackets in one name, half-width in another
        {"ﾃﾞｼﾞﾀﾙ", "デジタル"},     // half-width katakana
        {"でじたる", "デジタル"},   // hiragana
        {"　ＩＮ１４　", "IN14"},   // ideographic blanks around
    };
    for (const auto& c : cases) {
        const auto found = Found(c.typed);
        EXPECT_FALSE(found.empty()) << c.typed;
        EXPECT_EQ(found, Found(c.same)) << c.typed;
    }
    // Both directions: the names of category 14 are written in half-width katakana
    // (ﾃﾞｼﾞﾀﾙ入力処理１始点), and typed full-width "デジタル入力" finds them.
    std::vector<Cell> digitalInput;
    for (int item = 1; item <= 12; ++item)
        digitalInput.emplace_back(14, 1, item);
    EXPECT_EQ(Found("デジタル入力"), digitalInput);
    // A full-width digit in a name (ＵＦ１割付け内容１) matches a typed half-width one.
    EXPECT_EQ(Found("UF1割付け内容3"), (std::vector<Cell>{{13, 1, 4}}));
}

TEST(ParameterSearch, NothingFound)
{
    for (const char* typed : {"", "   ", "　", "zzz", "フィルタx", "P8"})
        EXPECT_TRUE(Found(typed).empty()) << typed;
}

TEST(ParameterSearch, Limit)
{
    const auto all = Found("a");
    ASSERT_GT(all.size(), 50u);
    EXPECT_EQ(FindParameters("a", Language::English).size(), 50u); // the default
    const auto five = Found("a", 5);
    EXPECT_EQ(five, std::vector<Cell>(all.begin(), all.begin() + 5));
    EXPECT_TRUE(Found("a", 0).empty());
    // A limit inside the exact group cuts it.
    EXPECT_EQ(Found("in14", 2), Columns(2, 14, 2));
}

TEST(ParameterSearch, CodeTextIsTheCodeWithItsColumn)
{
    EXPECT_EQ(CodeText(*Find(1, 1, 1)), "C01");     // one column: the code alone
    EXPECT_EQ(CodeText(*Find(2, 2, 14)), "IN14-2"); // input 2
    EXPECT_EQ(CodeText(*Find(4, 1, 1)), "P-0");     // PID groups are numbered from 0
    EXPECT_EQ(CodeText(*Find(4, 4, 1)), "P-3");
}

TEST(ParameterSearch, EveryUniqueCodeTextFindsItsParameter)
{
    std::map<std::string, int> carriers;
    for (const ParameterDef& d : Catalogue())
        ++carriers[CodeText(d)];

    int unique = 0;
    for (const ParameterDef& d : Catalogue()) {
        const std::string code = CodeText(d);
        const int n = carriers[code];
        EXPECT_EQ(ParametersWithCode(code).size(), static_cast<std::size_t>(n)) << code;
        for (const Language lang : {Language::Japanese, Language::English}) {
            const CodeLookup found = FindByCode(code, lang);
            if (n == 1) {
                EXPECT_EQ(found.def, &d) << code;
                EXPECT_TRUE(found.nearest.empty()) << code;
            } else {
                // A code that several parameters of one column carry names none of them.
                EXPECT_EQ(found.def, nullptr) << code;
                EXPECT_EQ(found.nearest, std::vector<std::string>{code}) << code;
            }
        }
        unique += n == 1;
    }
    // Only UF.SET, UF-01..UF-08 (twice each), DI.TOP, DI.NBR (six each) and Loc (five) repeat.
    EXPECT_EQ(unique, kParameterCount - 2 * 9 - 2 * 6 - 5);
}

TEST(ParameterSearch, FindByCodeOtherFormsAndNearest)
{
    using Codes = std::vector<std::string>;
    const struct {
        std::string typed;
        std::optional<Cell> cell; // the parameter found, or none
        Codes nearest;
    } cases[] = {
        // The forms in which the search finds one parameter by its whole code.
        {"Ｃ０１", Cell{1, 1, 1}, {}},
        {" c01 ", Cell{1, 1, 1}, {}},
        {"in14 2", Cell{2, 2, 14}, {}},
        {"ｉｎ１４－２", Cell{2, 2, 14}, {}},
        {"IN14#2", Cell{2, 2, 14}, {}},
        {"P3", Cell{4, 4, 1}, {}},
        {"p 03", Cell{4, 4, 1}, {}},
        // Nothing to find, nothing to suggest.
        {"", std::nullopt, {}},
        {"   ", std::nullopt, {}},
        {"zzz", std::nullopt, {}},
        {std::string(100000, 'x'), std::nullopt, {}},
        // The code of every column: its columns, in order.
        {"IN14", std::nullopt, {"IN14-1", "IN14-2", "IN14-3", "IN14-4", "IN14-5"}},
        {"pv-in", std::nullopt, {"PV-IN-1", "PV-IN-2"}},
        // Unknown: first the codes that begin with the text...
        {"C1", std::nullopt, {"C10", "C11", "C12", "C13", "C14"}},
        {"IN14-", std::nullopt, {"IN14-1", "IN14-2", "IN14-3", "IN14-4", "IN14-5"}},
        {"pid", std::nullopt, {"PID.TP-1", "PID.NO-1", "PID.TP-2", "PID.NO-2"}},
        // ... else those a slip or two away, the closest first.
        {"IN99", std::nullopt, {"IN09-1", "IN09-2", "IN09-3", "IN09-4", "IN09-5"}},
        {"IN142", std::nullopt, {"IN14-2", "IN14-1", "IN14-3", "IN14-4", "IN14-5"}},
        {"IN14-7", std::nullopt, {"IN14-1", "IN14-2", "IN14-3", "IN14-4", "IN14-5"}},
        {"Q01", std::nullopt, {"C01"}},
        {"Lox", std::nullopt, {"Loc"}},
        {"P8", std::nullopt, {"P-0", "P-1", "P-2", "P-3", "P-4"}},
    };
    for (const auto& c : cases) {
        const std::string shown = c.typed.substr(0, 20);
        const CodeLookup found = FindByCode(c.typed, Language::English);
        if (c.cell) {
            ASSERT_NE(found.def, nullptr) << shown;
            EXPECT_EQ(Cell(found.def->category, found.def->instance, found.def->item), *c.cell)
                << shown;
            // The first of the search's matches is the parameter the whole code names.
            EXPECT_EQ(Found(c.typed, 1), std::vector<Cell>{*c.cell}) << shown;
        } else {
            EXPECT_EQ(found.def, nullptr) << shown;
        }
        EXPECT_EQ(found.nearest, c.nearest) << shown;
    }
}
