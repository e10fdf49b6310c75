/*
 * Drives UnitEditorModel, the editor of a working copy of the 50 computation units and of the
 * output and trend assignments that may refer to them. Each test builds a ConfigImage with the
 * helpers below and loads it with showForPosition. It then acts through clicks, typed text, menu
 * choices and unit commands, and reads the result back through the model's text, style and menu
 * accessors; apply writes the copy back into an image. Questions and warnings go through an
 * EditorPrompts double, so a test can script the answers and check the exact messages. State
 * captures everything the model shows, so refused or cancelled actions, undo and redo can be
 * compared with a snapshot taken earlier.
 */
#include "units/UnitEditor.h"

#include "model/ConfigImage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/ComputationDefinition.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace vk6;

namespace {

// ---- Test doubles and image builders ------------------------------------------------------------

// Records every warning and question; answers questions from a queue, OK when it is empty.
class FakePrompts : public EditorPrompts {
public:
    // Warnings never block, so they are only recorded in order for the message checks.
    void warn(const std::string& text) override { warnings.push_back(text); }
    // Each question is recorded before it is answered, so a test sees it even when it is declined.
    bool confirm(const std::string& text) override
    {
        questions.push_back(text);
        // An empty queue accepts, so tests that script no answers run every confirmed command
        // through.
        if (answers.empty())
            return true;
        // Answers are used front first, one per question, so a test that expects several questions
        // queues them in the order they will be asked.
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    // Scripted replies for confirm; FakePrompts does not override askYesNo.
    std::deque<bool> answers;
};

using Strings = std::vector<std::string>;
using Row4 = std::array<const char*, 4>;

// Formula numbers index the definition table and appear in labels such as " 1:ADD" and "51:PMD1",
// with the number padded to two characters.
constexpr int kAdd = 1, kSub = 2, kMul = 3, kDrl = 16, kDrm = 17, kPid1 = 19, kDed = 21, kAnd = 27,
              kTsw = 33, kTim = 36, kCpx = 41, kPmd1 = 51, kMod = 53, kModx = 54, kHold = 57,
              kTtb1 = 85;

// As a source, kFixed puts the terminal on its own fixed value; the menu item that carries this
// code is captioned kFixedPara.
constexpr int16_t kFixed = kFixedData;
// Marks a terminal whose source was cut or never set; such a terminal shows kNonset and turns its
// rows red.
constexpr int16_t kUnset = kUnsetSource;

// Output records 1..11: AO1..AO3, DO1..DO8.
constexpr int kAo1 = 1, kDo1 = 4, kDo2 = 5, kDo3 = 6;

// Setting-column text of a terminal on fixed data.
const char* const kFixedPara = "32767:FIXED PARA";
// Setting-column text of a terminal whose source is kUnset.
const char* const kNonset = "???:NONSET INPUT TERMINAL";
// Shown in any cell with nothing to show: an unused terminal, the fixed cell of a wired terminal,
// or in place of an empty unit's label.
const char* const kNone = "-----";

// Registers unit u with formula f at position p, every used terminal on fixed data holding the
// formula's default in stored form, every unused one with source 0 and fixed -32768.
void Register(ConfigImage& image, int u, int f, int p)
{
    // Definitions are looked up by formula number, so f must name a defined formula.
    const ComputationDefinition& def = BuiltInDefinitions()[f];
    UnitRecordRef unit(image, u);
    unit.setFormula(f);
    unit.setPosition(p);
    for (int t = 0; t < kTerminalCount; ++t) {
        // The format code of terminal t decides whether the terminal is used and how its default
        // is stored.
        const uint8_t code = def.formatCode(t);
        if (code == kFormatUnused) {
            unit.setSource(t, 0);
            // Unused terminals get source 0 and fixed kFixed, the same pair that applying a
            // formula writes for them (see MUL and TIM below).
            unit.setFixed(t, kFixed);
            continue;
        }
        const int x = static_cast<int>(def.defaultValue(t));
        // Percent, time and mixed values are stored in tenths, so ADD's P1 default of 100 becomes
        // 1000 and shows as "100.0". Index and flag defaults are stored as they are, so CPX's H2
        // default of 1 stays 1.
        const bool tenths = code == kFormatPercent || code == kFormatTime || code == kFormatMixed;
        unit.setSource(t, kFixed);
        // Every used terminal starts on fixed data, so its setting cell reads kFixedPara until a
        // test wires it.
        unit.setFixed(t, static_cast<int16_t>(tenths ? x * 10 : x));
    }
}

void SetSource(ConfigImage& image, int u, int t, int16_t code)
{
    UnitRecordRef(image, u).setSource(t, code);
}

void SetFixed(ConfigImage& image, int u, int t, int16_t value)
{
    UnitRecordRef(image, u).setFixed(t, value);
}

void SetOutputRef(ConfigImage& image, int k, int16_t value)
{
    // k counts output records from 1 (AO1) to 11 (DO8); the values are unit numbers or signal
    // codes such as 9001.
    image.parameters.setI16(ConfigImage::outputTerminal(static_cast<std::size_t>(k)), value);
}

int16_t OutputRefOf(const ConfigImage& image, int k)
{
    return image.parameters.i16(ConfigImage::outputTerminal(static_cast<std::size_t>(k)));
}

void SetParameter(ConfigImage& image, int category, int instance, int item, int32_t value)
{
    // ASSERT_NE returns only from this helper, so a missing catalogue entry fails the test without
    // stopping the caller.
    const ParameterDef* def = Find(category, instance, item);
    ASSERT_NE(def, nullptr);
    StoreRaw(image, *def, value);
}

int32_t TrendOf(const ConfigImage& image, int n)
{
    // Reads trend assignment n (1..3), the same entries that SetTrend writes and that the model
    // keeps in trendRefs.
    return RawValue(image, *Find(17, 1, n));
}

void SetTrend(ConfigImage& image, int n, int32_t value)
{
    SetParameter(image, 17, 1, n, value);
}

void SetHardwareType(ConfigImage& image, int32_t value)
{
    // Writes the hardware-type parameter that decides whether AO2 is enabled in the signal menus.
    SetParameter(image, 15, 1, 1, value);
}

// ---- Reading the model --------------------------------------------------------------------------

void Select(UnitEditorModel& model, int unit)
{
    // Clicking column 1 of a unit row makes that unit current, and the terminal rows then show its
    // four terminals.
    model.clickUnitCell(unit, 1);
}

Strings Column(const UnitEditorModel& model, std::string UnitEditorModel::TerminalRow::*cell)
{
    // Reads one cell from each terminal row of the current unit through a pointer to member, so
    // Formats, Settings and FixedTexts share this loop.
    Strings texts;
    for (int t = 0; t < kTerminalCount; ++t)
        texts.push_back(model.terminalRow(t).*cell);
    return texts;
}

Strings Formats(const UnitEditorModel& m)
{
    return Column(m, &UnitEditorModel::TerminalRow::format);
}
Strings Settings(const UnitEditorModel& m)
{
    return Column(m, &UnitEditorModel::TerminalRow::setting);
}
Strings FixedTexts(const UnitEditorModel& m)
{
    return Column(m, &UnitEditorModel::TerminalRow::fixed);
}

Strings Of(const Row4& row)
{
    return Strings(row.begin(), row.end());
}

std::array<int32_t, 4> SourcesOf(const UnitEditorModel& m, int u)
{
    // Sources are read back as int32_t, while fixed values keep the stored int16_t, so a time
    // value above 32767 compares in its wrapped form.
    return {m.source(u, 0), m.source(u, 1), m.source(u, 2), m.source(u, 3)};
}

std::array<int16_t, 4> FixedOf(const UnitEditorModel& m, int u)
{
    return {m.fixed(u, 0), m.fixed(u, 1), m.fixed(u, 2), m.fixed(u, 3)};
}

// Everything of the working copy, to show that a refused or cancelled action changed nothing.
struct State {
    // Formula and position texts of all 50 units, and each unit's four sources and fixed values,
    // row by row.
    Strings formulas, positions;
    std::vector<int32_t> sources;
    std::vector<int16_t> fixed;
    // All output and trend assignments, since unit commands renumber or cut them.
    std::array<int32_t, UnitEditorModel::kOutputRefs> outputs;
    std::array<int32_t, UnitEditorModel::kTrendRefs> trends;
    // Part of the snapshot so that undo can be shown to clear the modified flag as well.
    bool modified;
    // Terminal texts of the current unit only; they catch a display left stale after a refused
    // action.
    Strings settings, fixedTexts;
    // Memberwise comparison, so one differing value anywhere makes two snapshots unequal.
    bool operator==(const State&) const = default;
};

State Capture(const UnitEditorModel& m)
{
    State s;
    s.outputs = m.outputRefs();
    s.trends = m.trendRefs();
    s.modified = m.modified();
    s.settings = Settings(m);
    s.fixedTexts = FixedTexts(m);
    // Units are numbered 1..kUnits, with terminals 0..kTerminalCount-1 inside each unit.
    for (int u = 1; u <= UnitEditorModel::kUnits; ++u) {
        s.formulas.push_back(m.formulaText(u));
        s.positions.push_back(m.positionText(u));
        for (int t = 0; t < kTerminalCount; ++t) {
            s.sources.push_back(m.source(u, t));
            s.fixed.push_back(m.fixed(u, t));
        }
    }
    return s;
}

TerminalMenu MenuAt(UnitEditorModel& model, int unit, int t, int column)
{
    // A menu belongs to one cell, so the unit is selected first, then the cell is clicked, and
    // terminalMenu returns what that click built. Column 1 is the format, column 2 the setting and
    // column 3 the fixed cell.
    Select(model, unit);
    model.clickTerminalCell(t, column);
    return model.terminalMenu();
}

Strings Captions(const std::vector<TerminalMenuItem>& items)
{
    Strings captions;
    for (const TerminalMenuItem& item : items)
        captions.push_back(item.caption);
    return captions;
}

// Index 0 is empty so that a group number indexes its heading directly; the trailing spaces are
// part of the captions and must match.
const char* const kHeading[] = {
    "",
    "1. PID CONTROL PARAMETERS  ",
    "2. CONTROLLER MODE/ALARM/SWITCH  ",
    "3. CONTROLLER INT.SIG I FORMAT  ",
    "4. CONTROL VARIABLE DATA  ",
    "5. ANALOG INPUT  ",
    "6. DIGITAL INPUT  ",
    "7. ANALOG OUTPUT  ",
    "8. COMP. UNIT OUTPUT DATA  ",
    "9. VARIABLE PARAMETER (% FORMAT)  ",
    "10. VARIABLE PARAMETER (T FORMAT)  ",
    "11. VARIABLE PARAMETER (F FORMAT)  ",
    "12. VARIABLE PARAMETER (I FORMAT)  ",
    "13. ENGINEERING UNIT PARAMETER  ",
};

const TerminalMenuItem* Submenu(const TerminalMenu& menu, int group)
{
    // Only header items are compared, so a leaf with the same caption is not taken for a submenu.
    for (const TerminalMenuItem& item : menu.items)
        if (item.header && item.caption == kHeading[group])
            return &item;
    return nullptr;
}

// The unit numbers whose items are enabled in the units submenu of a signal menu.
std::set<int> EnabledUnits(const TerminalMenu& menu)
{
    std::set<int> enabled;
    // Group 8 is the units submenu.
    const TerminalMenuItem* units = Submenu(menu, 8);
    if (units == nullptr) {
        ADD_FAILURE() << "no units submenu";
        return enabled;
    }
    // Each units submenu is expected to list all 50 units, enabled or not, coded by unit number.
    EXPECT_EQ(units->children.size(), 50u);
    for (std::size_t k = 0; k < units->children.size(); ++k) {
        EXPECT_EQ(units->children[k].code, static_cast<int>(k) + 1);
        // An item is enabled when that unit's output fits the terminal the menu was opened for.
        if (units->children[k].enabled)
            enabled.insert(static_cast<int>(k) + 1);
    }
    return enabled;
}

// ---- Showing ------------------------------------------------------------------------------------

TEST(UnitEditorShow, OpenPositionSelectsTheRowOfThatPositionOrAFreeRow)
{
    ConfigImage image;
    for (int u = 1; u <= 3; ++u)
        Register(image, u, kAdd, u);
    Register(image, 12, kAdd, 7);
    Register(image, 20, kAdd, 30);
    Register(image, 25, kAdd, 30); // two rows at one position: the last one wins

    // Position 9 has no unit, so the first row without a formula, unit 4, is selected and shows
    // position 9 while its formula stays empty. Position 0 picks row 1.
    struct Case {
        int position;
        int row;
        const char* rowPosition;
    } const cases[] = {
        {7, 12, "7"}, {30, 25, "30"}, {1, 1, "1"}, {9, 4, "9"}, {0, 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // A fresh model for each case, so no selection carries over.
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, c.position);
        EXPECT_EQ(model.currentUnit(), c.row);
        EXPECT_EQ(model.currentUnitColumn(), 1);
        EXPECT_EQ(model.positionText(c.row), c.rowPosition);
        EXPECT_EQ(model.formulaText(4), "");
        // Filling a free row with the requested position does not count as an edit.
        EXPECT_FALSE(model.modified());
    }
}

TEST(UnitEditorShow, LoadsUnitsTerminalsAndAssignmentsFromTheImage)
{
    ConfigImage image;
    Register(image, 1, kAdd, 4);
    SetSource(image, 1, H1, 9001);
    SetFixed(image, 1, H2, 123);
    SetSource(image, 1, P1, 2);
    SetSource(image, 1, P2, kUnset);
    Register(image, 2, kTim, 2);
    SetSource(image, 2, H1, 9501);
    // 60000 does not fit int16_t and is stored in wrapped form, yet TIM's P1 shows "6000.0" below,
    // so time values are read back as unsigned.
    SetFixed(image, 2, P1, static_cast<int16_t>(60000));
    Register(image, 3, kPmd1, 3);
    SetFixed(image, 3, H1, 250); // index by P2 = 16
    SetFixed(image, 3, P1, 1);
    SetFixed(image, 3, P2, 16);
    Register(image, 4, kHold, 1);
    SetFixed(image, 4, H1, 1); // flag by P2 = 3
    SetFixed(image, 4, P2, 3);
    Register(image, 5, kAdd, 5);
    // Covers both percent limits and a negative value: -55 shows as "-5.5" and 9999 as "999.9".
    for (int t = 0; t < 4; ++t)
        SetFixed(image, 5, t, std::array<int16_t, 4>{-55, 0, 9999, -9999}[t]);
    Register(image, 6, kCpx, 6);
    SetFixed(image, 6, H2, 25);

    // Output records hold unit numbers and signal codes alike; 50 names an empty unit and is still
    // loaded as it is.
    const std::array<int16_t, 11> outputs = {3, 9001, 0, 9501, 12, 5, 0, 0, 0, 0, 50};
    for (int k = 1; k <= 11; ++k)
        SetOutputRef(image, k, outputs[k - 1]);
    // Trend 3 is left unset and loads as 0.
    SetTrend(image, 1, 2);
    SetTrend(image, 2, 9002);

    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 4);
    ASSERT_EQ(model.currentUnit(), 1);

    // Labels pad one-digit formula numbers to two characters.
    EXPECT_EQ(model.formulaText(1), " 1:ADD");
    EXPECT_EQ(model.formulaText(2), "36:TIM");
    EXPECT_EQ(model.formulaText(7), "");
    EXPECT_EQ(model.positionText(1), "4");
    EXPECT_EQ(model.positionText(7), "");
    EXPECT_EQ(model.formulaOf(3), kPmd1);
    EXPECT_EQ(model.positionOf(4), 1);
    EXPECT_EQ(model.source(2, H1), 9501);
    EXPECT_EQ(model.fixed(2, P1), static_cast<int16_t>(60000));
    // kUnset is loaded as it is and is not replaced by a default.
    EXPECT_EQ(model.source(1, P2), kUnset);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(model.outputRefs()[k], outputs[k]) << "output record " << k + 1;
    EXPECT_EQ(model.trendRefs(), (std::array<int32_t, 3>{2, 9002, 0}));

    // A terminal wired to a unit shows that unit's number and its current formula label, and the
    // fixed cell of a wired terminal shows kNone. The H1 of PMD1 and HOLD is mixed, and the mode
    // in P2 decides how its fixed value reads: 16 shows 250 as an index without tenths, and 3
    // shows 1 as the flag "1:ON". PMD1's P2 reads as a control-variable name and HOLD's P2 as a
    // plain number.
    struct Case {
        int unit;
        Row4 formats, settings, fixed;
    } const cases[] = {
        {1,
         {"% format", "% format", "% format", "% format"},
         {"9001:SP1", kFixedPara, "2:UNIT2 (36:TIM)", kNonset},
         {kNone, "12.3", kNone, kNone}},
        {2,
         {"Flag format", "", "Time format", ""},
         {"9501:DI01", kNone, kFixedPara, kNone},
         {kNone, kNone, "6000.0", kNone}},
        {3,
         {"Mixed format", "", "Flag format", "Index format"},
         {kFixedPara, kNone, kFixedPara, kFixedPara},
         {"250", kNone, "1:ON", "16:PID.No"}},
        {4,
         {"Mixed format", "", "", "Index format"},
         {kFixedPara, kNone, kNone, kFixedPara},
         {"1:ON", kNone, kNone, "3"}},
        {5,
         {"% format", "% format", "% format", "% format"},
         {kFixedPara, kFixedPara, kFixedPara, kFixedPara},
         {"-5.5", "0.0", "999.9", "-999.9"}},
        {6,
         {"% format", "Index format", "Index format", "Flag format"},
         {kFixedPara, kFixedPara, kFixedPara, kFixedPara},
         {"0.0", "25", "1", "0:OFF"}},
        {7, {"", "", "", ""}, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // The terminal rows follow the selection, so each case selects its unit before reading the
        // columns.
        Select(model, c.unit);
        EXPECT_EQ(Formats(model), Of(c.formats));
        EXPECT_EQ(Settings(model), Of(c.settings));
        EXPECT_EQ(FixedTexts(model), Of(c.fixed));
    }
}

TEST(UnitEditorShow, DataFormatNamesFollowTheLanguage)
{
    ConfigImage image;
    // One formula of each shape: CPX has percent, index and flag terminals, TSW has time
    // terminals, and PMD1 has a mixed terminal and an unused H2.
    Register(image, 1, kCpx, 1);
    Register(image, 2, kTsw, 2);
    Register(image, 3, kPmd1, 3);

    struct Case {
        Language lang;
        int unit;
        Row4 formats;
    } const cases[] = {
        {Language::English, 1, {"% format", "Index format", "Index format", "Flag format"}},
        {Language::English, 2, {"Time format", "Time format", "Flag format", ""}},
        {Language::English, 3, {"Mixed format", "", "Flag format", "Index format"}},
        {Language::Japanese, 1, {"%形", "インデックス形", "インデックス形", "フラグ形"}},
        {Language::Japanese, 2, {"時間形", "時間形", "フラグ形", ""}},
        {Language::Japanese, 3, {"混合形", "", "フラグ形", "インデックス形"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Only the language given to the constructor differs; the same image and unit give the
        // same formats in the other language.
        UnitEditorModel model(c.lang, BuiltInDefinitions());
        model.showForPosition(image, c.unit);
        ASSERT_EQ(model.currentUnit(), c.unit);
        EXPECT_EQ(Formats(model), Of(c.formats));
    }
}

TEST(UnitEditorShow, ShowDiscardsEditsButKeepsTheCopyBufferAndTheActiveGrid)
{
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);

    FakePrompts prompts;
    // The copy buffer is filled before the reload, to show that it survives it.
    ASSERT_TRUE(model.copyUnit(prompts));
    model.typePosition(1, "9");
    model.enterGrid(2);
    // Typing a position and entering grid 2 leave the model modified, with grid 2 active.
    ASSERT_TRUE(model.modified());

    // Reloading from an empty image drops every edit and the modified flag, but keeps the copy
    // buffer and the active grid.
    model.showForPosition(ConfigImage{}, 0);
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(model.formulaText(1), "");
    EXPECT_EQ(model.positionText(1), "");
    EXPECT_TRUE(model.hasCopy());
    EXPECT_EQ(model.activeGrid(), 2);

    Select(model, 3);
    // ADD may run on several units, so pasting it onto unit 3 succeeds without a warning.
    EXPECT_TRUE(model.pasteUnit(prompts));
    EXPECT_EQ(model.formulaText(3), " 1:ADD");
    EXPECT_TRUE(prompts.warnings.empty());
}

// ---- Editing state, keys, typed positions -------------------------------------------------------

TEST(UnitEditorEditing, UnitsGridAcceptsDigitsAndEditingKeysOnly)
{
    // Digits, backspace, carriage return and tab are accepted; letters, the point, the signs,
    // space and the colon are refused.
    for (char key : std::string("0123456789\b\r\t"))
        EXPECT_TRUE(UnitEditorModel::unitKeyAccepted(key)) << int(key);
    for (char key : std::string("a.- +:"))
        EXPECT_FALSE(UnitEditorModel::unitKeyAccepted(key)) << key;
}

TEST(UnitEditorEditing, FixedCellIsEditableOnlyOnTypeableFixedData)
{
    ConfigImage image;
    Register(image, 1, kPid1, 1); // % % % F
    SetSource(image, 1, H2, 9001);
    Register(image, 2, kPmd1, 2); // M - F C
    Register(image, 3, kMul, 3);  // % % - -

    // Only column 3 of a used terminal on fixed data is editable, and only where the value is
    // typed rather than picked from a menu. PID1's flag P2, and PMD1's flag P1 and
    // control-variable P2, are not editable. PID1's H2, wired to 9001, is not editable either,
    // while PMD1's mixed H1 is.
    struct Case {
        int unit, t, column;
        bool editable;
    } const cases[] = {
        {1, H1, 3, true},  {1, H1, 2, false}, {1, H1, 1, false},
        {1, H2, 3, false}, {1, P2, 3, false}, {2, H1, 3, true},
        {2, P1, 3, false}, {2, P2, 3, false}, {3, P1, 3, false},
    };
    // One model serves all cases; only the selection changes between them.
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "unit " << c.unit << " t " << c.t << " col " << c.column);
        Select(model, c.unit);
        EXPECT_EQ(model.terminalCellEditable(c.t, c.column), c.editable);
    }
}

TEST(UnitEditorEditing, TerminalKeysDependOnTheDataFormat)
{
    ConfigImage image;
    Register(image, 1, kCpx, 1);  // % I I F
    Register(image, 2, kPmd1, 2); // M - F C
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);

    // Percent and flag terminals take digits, a point and a minus, and index terminals lose the
    // point. PMD1's mixed H1 refuses every key listed, the editing keys included.
    struct Case {
        int unit, t;
        const char* accepted;
        const char* refused;
    } const cases[] = {
        {1, H1, "0123456789.-\b\r\t", "a+ :"},
        {1, P2, "0123456789.-\b\r\t", "a+ :"},
        {1, H2, "0123456789-\b\r\t", ".a+ :"},
        {2, H1, "", "05.-\b\r\ta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " t " << c.t);
        Select(model, c.unit);
        for (char key : std::string(c.accepted))
            EXPECT_TRUE(model.terminalKeyAccepted(c.t, key)) << int(key);
        for (char key : std::string(c.refused))
            EXPECT_FALSE(model.terminalKeyAccepted(c.t, key)) << int(key);
    }
}

TEST(UnitEditorEditing, TypedPositionIsClampedAndEveryTypedPositionSetsModified)
{
    ConfigImage image;
    Register(image, 4, kAdd, 4);
    // An empty text counts as 1, which is in range: the text stays as typed. A clamped entry is an
    // edit too, so closing asks before it is lost.
    struct Case {
        const char* typed;
        const char* shown;
        bool modified;
    } const cases[] = {
        {"0", "1", true}, {"75", "50", true}, {"", "", true},
        {"1", "1", true}, {"7", "7", true},   {"50", "50", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        // Values are clamped into 1..50, so 0 shows as 1 and 75 as 50.
        model.clickUnitCell(4, 2);
        // Unit 4 starts at position 4, so every case here is a change from the loaded value.
        model.typePosition(4, c.typed);
        EXPECT_EQ(model.positionText(4), c.shown);
        EXPECT_EQ(model.modified(), c.modified);
    }
}

// ---- Typed fixed values -------------------------------------------------------------------------

TEST(UnitEditorFixedData, TypedValuesAreLimitedByFormat)
{
    // first is typed and accepted before typed, so a refused entry can be seen to keep the earlier
    // value rather than fall back to the default.
    struct Case {
        int formula, t;
        const char* first; // typed before, accepted ("" for none)
        const char* typed;
        const char* shown;
        // The stored form is tenths for percent and time and the plain number for index; 60000 is
        // written through int16_t, as the model stores it.
        int16_t stored;
    } const cases[] = {
        {kAdd, H1, "", "999.95", "999.9", 9999},
        {kAdd, H1, "", "-999.95", "-999.9", -9999},
        {kAdd, H1, "12.3", "1000", "12.3", 123},
        {kAdd, H1, "12.3", "-1000", "12.3", 123},
        {kAdd, P1, "", "2.3", "2.3", 23},
        {kAdd, P2, "", "5", "5.0", 50},
        {kAdd, H1, "4", "abc", "0.0", 0},
        {kTim, P1, "", "6000.05", "6000.0", static_cast<int16_t>(60000)},
        {kTim, P1, "", "6000", "6000.0", static_cast<int16_t>(60000)},
        {kTim, P1, "12.5", "6000.1", "12.5", 125},
        {kTim, P1, "12.5", "-1", "12.5", 125},
        {kCpx, H2, "", "12.6", "13", 13},
        {kCpx, H2, "", "30000", "30000", 30000},
        {kCpx, H2, "7", "30001", "7", 7},
        {kCpx, H2, "7", "-1", "7", 7},
        {kPmd1, H1, "", "25", "25.0", 250}, // mixed, percent by P2 = 1
    };
    // Percent accepts -999.9..999.9, so 999.95 ends as 999.9, while 1000 is refused and 12.3
    // stays. Time accepts 0..6000.0, and index accepts 0..30000, with 12.6 ending as 13. Text that
    // does not parse stores 0 and shows "0.0" instead of keeping the earlier 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << FormulaLabel(BuiltInDefinitions(), c.formula) << " t" << c.t << " first '"
                     << c.first << "' typed '" << c.typed << "'");
        ConfigImage image;
        Register(image, 1, c.formula, 1);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 1);
        model.clickTerminalCell(c.t, 3);
        // An empty first means no earlier entry, so the terminal holds its formula default.
        if (*c.first)
            model.typeFixed(c.t, c.first);
        model.typeFixed(c.t, c.typed);
        EXPECT_EQ(model.terminalRow(c.t).fixed, c.shown);
        EXPECT_EQ(model.fixed(1, c.t), c.stored);
        // Typing a value never changes the terminal's source, which stays on fixed data.
        EXPECT_EQ(model.terminalRow(c.t).setting, kFixedPara);
    }
}

TEST(UnitEditorFixedData, TypedHoldModeCutsH1AndEverythingWiredToTheUnit)
{
    ConfigImage image;
    Register(image, 1, kHold, 1);
    Register(image, 2, kAdd, 2);
    SetSource(image, 2, H1, 1);
    // Unit 2's H1 and AO1 both read unit 1, the HOLD unit whose mode is about to change.
    SetOutputRef(image, kAo1, 1);

    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 1);
    model.clickTerminalCell(P2, 3);
    // Changing HOLD's mode cuts unit 1's own H1 to kUnset and cuts every reference to unit 1: unit
    // 2's H1 becomes kUnset and AO1 falls to 0.
    model.typeFixed(P2, "3");

    EXPECT_EQ(model.terminalRow(P2).fixed, "3");
    EXPECT_EQ(model.fixed(1, P2), 3);
    EXPECT_EQ(model.terminalRow(H1).setting, kNonset);
    EXPECT_EQ(model.terminalRow(H1).fixed, kNone);
    EXPECT_EQ(model.source(1, H1), kUnset);
    EXPECT_EQ(model.source(2, H1), kUnset);
    EXPECT_EQ(model.outputRefs()[kAo1 - 1], 0);
    // A cut terminal turns both its terminal row and the row of the unit that owns it red.
    EXPECT_TRUE(model.terminalRowStyle(H1).red);
    EXPECT_TRUE(model.unitRowStyle(2).red);
    EXPECT_TRUE(model.modified());
}

// ---- Formula application ------------------------------------------------------------------------

TEST(UnitEditorFormula, AppliedFormulaFillsItsDefaults)
{
    struct Case {
        const char* label;
        Row4 formats, settings, fixed;
        std::array<int32_t, 4> sources;
        // Each case applies one formula to unit 1 of an empty image. Used terminals get fixed data
        // holding the default in stored form (100.0 as 1000), and unused ones get source 0 and
        // fixed kFixed, the reverse of a used terminal's pair. Flag defaults show as "0:OFF", and
        // PMD1's P2 shows as the control variable "1:P".
        std::array<int16_t, 4> stored;
    } const cases[] = {
        {" 1:ADD",
         {"% format", "% format", "% format", "% format"},
         {kFixedPara, kFixedPara, kFixedPara, kFixedPara},
         {"0.0", "0.0", "100.0", "100.0"},
         {kFixed, kFixed, kFixed, kFixed},
         {0, 0, 1000, 1000}},
        {" 3:MUL",
         {"% format", "% format", "", ""},
         {kFixedPara, kFixedPara, kNone, kNone},
         {"100.0", "100.0", kNone, kNone},
         {kFixed, kFixed, 0, 0},
         {1000, 1000, kFixed, kFixed}},
        {"36:TIM",
         {"Flag format", "", "Time format", ""},
         {kFixedPara, kNone, kFixedPara, kNone},
         {"0:OFF", kNone, "0.0", kNone},
         {kFixed, 0, kFixed, 0},
         {0, kFixed, 0, kFixed}},
        {"40:CPO",
         {"% format", "", "% format", "Flag format"},
         {kFixedPara, kNone, kFixedPara, kFixedPara},
         {"100.0", kNone, "100.0", "0:OFF"},
         {kFixed, 0, kFixed, kFixed},
         {1000, kFixed, 1000, 0}},
        {"41:CPX",
         {"% format", "Index format", "Index format", "Flag format"},
         {kFixedPara, kFixedPara, kFixedPara, kFixedPara},
         {"0.0", "1", "1", "0:OFF"},
         {kFixed, kFixed, kFixed, kFixed},
         {0, 1, 1, 0}},
        {"51:PMD1",
         {"Mixed format", "", "Flag format", "Index format"},
         {kFixedPara, kNone, kFixedPara, kFixedPara},
         {"0.0", kNone, "0:OFF", "1:P"},
         {kFixed, 0, kFixed, kFixed},
         {0, kFixed, 0, 1}},
        {"57:HOLD",
         {"Mixed format", "", "", "Index format"},
         {kFixedPara, kNone, kNone, kFixedPara},
         {"0.0", kNone, kNone, "1"},
         {kFixed, 0, 0, kFixed},
         {0, kFixed, kFixed, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        // An empty image makes unit 1 a free row and position 1 the smallest free position.
        model.showForPosition(ConfigImage{}, 0);
        FakePrompts prompts;
        // applyFormula takes the label as the formula list shows it, not the number.
        ASSERT_TRUE(model.applyFormula(1, c.label, prompts));
        EXPECT_TRUE(prompts.warnings.empty());
        EXPECT_EQ(model.formulaText(1), c.label);
        EXPECT_EQ(model.positionText(1), "1");
        EXPECT_EQ(Formats(model), Of(c.formats));
        EXPECT_EQ(Settings(model), Of(c.settings));
        EXPECT_EQ(FixedTexts(model), Of(c.fixed));
        EXPECT_EQ(SourcesOf(model, 1), c.sources);
        EXPECT_EQ(FixedOf(model, 1), c.stored);
        EXPECT_TRUE(model.modified());
    }
}

TEST(UnitEditorFormula, NewUnitTakesTheSmallestFreePositionAndAKeptPositionStays)
{
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    Register(image, 2, kAdd, 2);
    Register(image, 3, kAdd, 4);
    UnitRecordRef(image, 6).setPosition(9); // a position without formula

    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    FakePrompts prompts;
    Select(model, 5);
    // Positions 1, 2 and 4 are taken, so the new SUB unit gets 3, the smallest free one.
    ASSERT_TRUE(model.applyFormula(5, " 2:SUB", prompts));
    EXPECT_EQ(model.positionText(5), "3");
    Select(model, 6);
    // Unit 6 already has position 9, so it keeps it instead of taking a free one.
    ASSERT_TRUE(model.applyFormula(6, " 2:SUB", prompts));
    EXPECT_EQ(model.positionText(6), "9");
}

TEST(UnitEditorFormula, OnceOnlyFormulasAreRefusedOnASecondUnit)
{
    // These formulas may run on one unit only, while the second list may repeat. Numbers in
    // neither list are skipped by the loop.
    const int onceOnly[] = {18, 19, 20, 53, 54, 55, 56, 59, 69, 70, 91, 92, 93, 94, 95, 96, 97, 98};
    const int repeatable[] = {1, 16, 36, 51, 52, 57, 61};
    for (int f = 1; f <= 98; ++f) {
        const bool once = std::ranges::find(onceOnly, f) != std::end(onceOnly);
        if (!once && std::ranges::find(repeatable, f) == std::end(repeatable))
            continue;
        SCOPED_TRACE(FormulaLabel(BuiltInDefinitions(), f));
        ConfigImage image;
        Register(image, 1, f, 1);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);

        FakePrompts prompts;
        // checkFormula only checks: it returns whether f may go on unit 2, and it warns when it
        // may not.
        EXPECT_EQ(model.checkFormula(2, f, prompts), !once);
        EXPECT_EQ(prompts.warnings,
                  once ? Strings{"Only one formula can be selected for use."} : Strings{});

        FakePrompts same;
        EXPECT_TRUE(model.checkFormula(1, f, same)); // the unit that already runs it
        EXPECT_TRUE(same.warnings.empty());
    }
}

TEST(UnitEditorFormula, RefusedFormulaLeavesTheUnitUnchanged)
{
    ConfigImage image;
    Register(image, 1, kPid1, 1);
    Register(image, 2, kAdd, 2);
    SetSource(image, 2, H1, 9001);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 2);
    // Snapshot of everything the model shows, to compare with after the refusal.
    const State before = Capture(model);

    FakePrompts prompts;
    // PID1 already runs on unit 1, so putting it on unit 2 is refused with a warning and changes
    // nothing.
    EXPECT_FALSE(model.applyFormula(2, "19:PID1", prompts));
    EXPECT_EQ(prompts.warnings, Strings{"Only one formula can be selected for use."});
    EXPECT_EQ(Capture(model), before);

    FakePrompts again;
    Select(model, 1);
    // Applying PID1 again to the unit that holds it is allowed.
    EXPECT_TRUE(model.applyFormula(1, "19:PID1", again));
    EXPECT_TRUE(again.warnings.empty());
}

TEST(UnitEditorFormula, ModAndModxExcludeEachOtherExceptOnTheSameUnit)
{
    const std::string both = "\"53:MOD\" and \"54:MODX\" cannot be used at the same time.";
    const std::string once = "Only one formula can be selected for use.";
    struct Case {
        int held; // formula of unit 4
        int unit, f;
        bool ok;
        Strings warnings;
    } const cases[] = {
        {kMod, 9, kModx, false, {both}}, {kModx, 9, kMod, false, {both}},
        {kMod, 4, kModx, true, {}},      {kModx, 4, kMod, true, {}},
        {kMod, 9, kMod, false, {once}},
    };
    // MOD and MODX may not run together, but a unit that holds one may switch to the other. A
    // second MOD on unit 9 reports only the once-only warning, not the pairing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " on 4, " << c.f << " on " << c.unit);
        ConfigImage image;
        Register(image, 4, c.held, 4);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        Select(model, c.unit);
        FakePrompts prompts;
        EXPECT_EQ(model.applyFormula(c.unit, FormulaLabel(BuiltInDefinitions(), c.f), prompts),
                  c.ok);
        EXPECT_EQ(prompts.warnings, c.warnings);
        // After a refusal, unit 9 keeps its empty formula 0 and unit 4 keeps the formula it held.
        EXPECT_EQ(model.formulaOf(c.unit), c.ok ? c.f : (c.unit == 4 ? c.held : 0));
    }
}

TEST(UnitEditorFormula, DynamicAreasHoldTwentyTypeAAndEightTypeBUnits)
{
    struct Case {
        int typeA; // units 1..typeA run DRL
        int typeB; // units 21..20+typeB run DED
        int unit, f;
        bool ok;
    } const cases[] = {
        {20, 0, 30, kDrl, false}, {20, 0, 5, kDrl, true},  {20, 0, 5, 22, true},
        {19, 0, 30, kDrl, true},  {0, 8, 30, kDed, false}, {0, 8, 30, kDrm, false},
        {0, 8, 23, 25, true},     {0, 7, 30, kDed, true},  {20, 8, 5, kDed, false},
        {20, 8, 30, kAdd, true},
    };
    // DRL units take type-A slots, 20 in all, and DED and DRM units take type-B slots, 8 in all;
    // when an area is full, a unit needing a slot there is refused. Changing the formula of a unit
    // that already holds a slot is accepted in these cases (unit 5 among the DRL units, unit 23
    // among the DED units), but unit 5 cannot switch to DED while type B is full.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.typeA << " A, " << c.typeB << " B, " << c.f << " on " << c.unit);
        ConfigImage image;
        for (int u = 1; u <= c.typeA; ++u)
            Register(image, u, kDrl, u);
        for (int u = 21; u < 21 + c.typeB; ++u)
            Register(image, u, kDed, u);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        Select(model, c.unit);
        // The formula before the attempt, which a refusal must leave in place.
        const int before = model.formulaOf(c.unit);
        FakePrompts prompts;
        EXPECT_EQ(model.applyFormula(c.unit, FormulaLabel(BuiltInDefinitions(), c.f), prompts),
                  c.ok);
        EXPECT_EQ(prompts.warnings,
                  c.ok ? Strings{} : Strings{"There is no usable dynamic area left."});
        EXPECT_EQ(model.formulaOf(c.unit), c.ok ? c.f : before);
    }
}

TEST(UnitEditorFormula, ChangingAFormulaCutsEverythingWiredToTheUnit)
{
    ConfigImage image;
    Register(image, 5, kAdd, 5);
    Register(image, 8, kAdd, 8);
    SetSource(image, 8, H1, 5);
    SetSource(image, 8, H2, 6);
    // DO3 reads unit 5, while DO1 reads 9005, which is not a unit number.
    SetOutputRef(image, kDo3, 5);
    SetOutputRef(image, kDo1, 9005);
    SetTrend(image, 1, 5);
    // Trend 1 reads unit 5 and trend 2 reads unit 6.
    SetTrend(image, 2, 6);

    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 5);
    EXPECT_FALSE(model.unitRowStyle(8).red);
    FakePrompts prompts;
    // Changing unit 5's formula, here from ADD to SUB, cuts every reference to unit 5 and leaves
    // the references to unit 6 and to signals alone.
    ASSERT_TRUE(model.applyFormula(5, " 2:SUB", prompts));

    EXPECT_EQ(model.source(8, H1), kUnset);
    EXPECT_EQ(model.source(8, H2), 6);
    EXPECT_TRUE(model.unitRowStyle(8).red);
    // Unit 5's own terminals get the new defaults, so its row is not red.
    EXPECT_FALSE(model.unitRowStyle(5).red);
    EXPECT_EQ(model.outputRefs()[kDo3 - 1], 0);
    EXPECT_EQ(model.outputRefs()[kDo1 - 1], 9005);
    EXPECT_EQ(model.trendRefs()[0], 0);
    EXPECT_EQ(model.trendRefs()[1], 6);
    Select(model, 8);
    EXPECT_EQ(model.terminalRow(H1).setting, kNonset);
    EXPECT_TRUE(model.terminalRowStyle(H1).red);
    EXPECT_FALSE(model.terminalRowStyle(H2).red);
}

// ---- Terminal menus -----------------------------------------------------------------------------

TEST(UnitEditorMenus, SignalMenusOfferTheGroupsOfTheirFormat)
{
    ConfigImage image;
    Register(image, 1, kCpx, 1);  // % I I F
    Register(image, 2, kTsw, 2);  // T T F -
    Register(image, 3, kPmd1, 3); // mixed H1 by P2
    SetFixed(image, 3, P2, 1);
    Register(image, 4, kPmd1, 4);
    SetFixed(image, 4, P2, 16);
    Register(image, 5, kPmd1, 5);
    SetFixed(image, 5, P2, 2);
    Register(image, 6, kHold, 6);
    SetFixed(image, 6, P2, 3);
    Register(image, 7, kHold, 7);
    SetFixed(image, 7, P2, 9);

    using Groups = std::vector<int>;
    // The heading groups offered for each format, in menu order, and below them the number of
    // children each group is expected to hold.
    const Groups percent = {1, 5, 7, 8, 9, 13}, flag = {2, 6, 8, 11}, time = {8, 10},
                 index = {3, 8, 12};
    const std::vector<std::size_t> percentCounts = {14, 6, 3, 50, 40, 16},
                                   flagCounts = {33, 24, 50, 20}, timeCounts = {50, 10},
                                   indexCounts = {8, 50, 10};
    struct Case {
        const char* name;
        int unit, t;
        const Groups& groups;
        const std::vector<std::size_t>& counts;
        // Only plain-format terminals end with the fixed-data item; mixed terminals, whose format
        // follows P2, do not get it.
        bool fixedItem;
    } const cases[] = {
        {"percent", 1, H1, percent, percentCounts, true},
        {"index", 1, H2, index, indexCounts, true},
        {"flag", 1, P2, flag, flagCounts, true},
        {"time", 2, H1, time, timeCounts, true},
        {"PMD1 mixed, P2 1", 3, H1, percent, percentCounts, false},
        {"PMD1 mixed, P2 16", 4, H1, index, indexCounts, false},
        {"PMD1 mixed, P2 2", 5, H1, time, timeCounts, false},
        {"HOLD mixed, P2 3", 6, H1, flag, flagCounts, false},
        {"HOLD mixed, P2 9", 7, H1, percent, percentCounts, false},
    };
    // For a mixed H1, P2 picks the groups: PMD1 with 1, 16 and 2 gives percent, index and time,
    // and HOLD with 3 and 9 gives flag and percent.
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalMenu menu = MenuAt(model, c.unit, c.t, 2);
        EXPECT_EQ(menu.kind, TerminalMenuKind::Signals);
        // One entry per group, plus the fixed item when the terminal may take fixed data.
        ASSERT_EQ(menu.items.size(), c.groups.size() + (c.fixedItem ? 1 : 0));
        for (std::size_t k = 0; k < c.groups.size(); ++k) {
            const TerminalMenuItem& sub = menu.items[k];
            EXPECT_TRUE(sub.header);
            EXPECT_EQ(sub.caption, kHeading[c.groups[k]]);
            EXPECT_EQ(sub.children.size(), c.counts[k]) << sub.caption;
        }
        if (c.fixedItem) {
            const TerminalMenuItem& last = menu.items.back();
            EXPECT_FALSE(last.header);
            EXPECT_EQ(last.caption, kFixedPara);
            // The fixed item carries kFixed as its code, the same code chooseSignal takes to put a
            // terminal back on fixed data.
            EXPECT_EQ(last.code, kFixed);
            EXPECT_TRUE(last.enabled);
        }
    }

    // Spot checks of the item captions and codes.
    const TerminalMenu menu = MenuAt(model, 1, H1, 2);
    ASSERT_NE(Submenu(menu, 1), nullptr);
    // Captions join the code and the name with a colon, and the item's code is the number before
    // the colon.
    EXPECT_EQ(Submenu(menu, 1)->children.front().caption, "9001:SP1");
    EXPECT_EQ(Submenu(menu, 1)->children.front().code, 9001);
    EXPECT_EQ(Submenu(menu, 1)->children.back().caption, "8004:MFB");
    ASSERT_NE(Submenu(menu, 13), nullptr);
    EXPECT_EQ(Submenu(menu, 13)->children.back().caption, "10216:EP2-7");
}

TEST(UnitEditorMenus, UnitOutputsAreOfferedWhereTheirFormatFits)
{
    struct Source {
        int unit, formula;
        int16_t p2; // 0: the formula's default
    } const sources[] = {
        {1, kAdd, 0},    // class flags 0x01: percent
        {2, kAnd, 0},    // 0x02: flag
        {3, kTim, 0},    // 0x42: flag
        {4, kTtb1, 0},   // 0x03: time
        {5, kPmd1, 16},  // index
        {7, kHold, 2},   // time
        {8, kDrm, 0},    // 0x62: flag
        {9, kDrl, 0},    // 0x41: percent
        {10, kMod, 0},   // no output
        {11, kPmd1, 8},  // no control variable: fits nowhere
        {12, kDed, 0},   // 0x61: percent
        {13, kHold, 9},  // percent
        {14, kPmd1, 3},  // time
        {15, kHold, 4},  // index
        {16, kHold, 3},  // flag
        {17, kPmd1, 17}, // percent
        {20, kCpx, 0},   // 0x42: flag; the unit whose menus are opened
        {21, kTsw, 0},   // 0x03: time
    };
    // Each source unit sits at the position of its own number, and P2 is set only where a mode is
    // given.
    ConfigImage image;
    for (const Source& src : sources) {
        Register(image, src.unit, src.formula, src.unit);
        if (src.p2 != 0)
            SetFixed(image, src.unit, P2, src.p2);
    }

    struct Case {
        const char* name;
        int unit, t;
        std::set<int> enabled;
    } const cases[] = {
        {"percent", 20, H1, {1, 9, 12, 13, 17}},
        {"flag", 20, P2, {2, 3, 8, 16, 20}},
        {"time", 21, H1, {4, 7, 14, 21}},
        {"index", 20, H2, {5, 15}},
    };
    // Unit 20's flag output is offered on its own P2, so a unit may feed itself. MOD, which has no
    // output, PMD1 with mode 8, and every empty unit are disabled in all four menus.
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnabledUnits(MenuAt(model, c.unit, c.t, 2)), c.enabled);
    }

    const TerminalMenu menu = MenuAt(model, 20, H1, 2);
    const TerminalMenuItem* units = Submenu(menu, 8);
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->children.size(), 50u);
    // Unit captions read "n:UNITn (label)", and empty units show kNone in place of the label.
    EXPECT_EQ(units->children[0].caption, "1:UNIT1 ( 1:ADD)");
    EXPECT_EQ(units->children[4].caption, "5:UNIT5 (51:PMD1)");
    EXPECT_EQ(units->children[5].caption, "6:UNIT6 (-----)");
    EXPECT_EQ(units->children[49].caption, "50:UNIT50 (-----)");

    UnitEditorModel japanese(Language::Japanese, BuiltInDefinitions());
    japanese.showForPosition(image, 0);
    const TerminalMenu jaMenu = MenuAt(japanese, 20, H1, 2);
    ASSERT_NE(Submenu(jaMenu, 8), nullptr); // headings stay English
    // Only the empty-unit text follows the language.
    EXPECT_EQ(Submenu(jaMenu, 8)->children[5].caption, "6:UNIT6 (未設定)");
    EXPECT_EQ(Submenu(jaMenu, 8)->children[0].caption, "1:UNIT1 ( 1:ADD)");
}

TEST(UnitEditorMenus, Ao2IsDisabledForAPositionProportionalOutput)
{
    struct Case {
        int32_t hardwareType;
        // Of these hardware types, only 2056 disables AO2; AO1 and AO3 stay enabled in every case.
        bool ao2Enabled;
    } const cases[] = {{2056, false}, {3076, true}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hardwareType);
        ConfigImage image;
        SetHardwareType(image, c.hardwareType);
        Register(image, 1, kAdd, 1);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        const TerminalMenu menu = MenuAt(model, 1, H1, 2);
        const TerminalMenuItem* outputs = Submenu(menu, 7);
        ASSERT_NE(outputs, nullptr);
        // Group 7 lists the three analogue outputs in order.
        ASSERT_EQ(Captions(outputs->children), (Strings{"8001:AO1", "8002:AO2", "8003:AO3"}));
        EXPECT_TRUE(outputs->children[0].enabled);
        EXPECT_EQ(outputs->children[1].enabled, c.ao2Enabled);
        EXPECT_TRUE(outputs->children[2].enabled);
    }
}

TEST(UnitEditorMenus, ModeSelectorOfPmdAndHoldCannotBeWired)
{
    ConfigImage image;
    Register(image, 1, kPmd1, 1);
    Register(image, 2, kHold, 2);
    struct Case {
        Language lang;
        int unit;
        const char* text;
    } const cases[] = {
        {Language::English, 1, "Modification is not possible."},
        {Language::English, 2, "Modification is not possible."},
        {Language::Japanese, 1, "変更できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        UnitEditorModel model(c.lang, BuiltInDefinitions());
        model.showForPosition(image, 0);
        const TerminalMenu menu = MenuAt(model, c.unit, P2, 2);
        // P2 of PMD1 and HOLD selects the mode, so its setting cell opens an inert menu with one
        // message and no choices.
        EXPECT_EQ(menu.kind, TerminalMenuKind::Inert);
        ASSERT_EQ(menu.items.size(), 1u);
        EXPECT_EQ(menu.items[0].caption, c.text);
        EXPECT_TRUE(menu.items[0].inert);
        EXPECT_TRUE(menu.items[0].children.empty());
    }
}

TEST(UnitEditorMenus, FixedDataMenusAndEmptyMenus)
{
    ConfigImage image;
    Register(image, 1, kPmd1, 1);
    Register(image, 2, kPid1, 2); // % % % F
    SetSource(image, 2, H2, 9001);
    Register(image, 3, kTim, 3); // F - T -
    SetSource(image, 3, H1, 9501);
    Register(image, 4, kMul, 4);

    // The control variables offered for PMD1's mode; codes 8, 9 and 15 are not among them.
    const Strings controlVariables = {"1:P",       "2:I",       "3:D",       "4:RL",    "5:RH",
                                      "6:GAP",     "7:OUTL",    "10:RA",     "11:BIAS", "12:DEV.AL",
                                      "13:PVL.AL", "14:PVH.AL", "16:PID.No", "17:LSP"};
    const std::vector<int> controlCodes = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 16, 17};
    struct Case {
        const char* name;
        int unit, t, column;
        TerminalMenuKind kind;
        Strings captions;
    } const cases[] = {
        {"PMD1 P2 fixed", 1, P2, 3, TerminalMenuKind::ControlVariables, controlVariables},
        {"flag on fixed data", 2, P2, 3, TerminalMenuKind::OnOff, {"0:OFF", "1:ON"}},
        {"flag wired to a signal", 3, H1, 3, TerminalMenuKind::None, {}},
        {"percent fixed", 2, H1, 3, TerminalMenuKind::None, {}},
        {"time fixed", 3, P1, 3, TerminalMenuKind::None, {}},
        {"unused setting", 4, P1, 2, TerminalMenuKind::None, {}},
        {"unused fixed", 4, P2, 3, TerminalMenuKind::None, {}},
        {"format column", 2, H1, 1, TerminalMenuKind::None, {}},
    };
    // A fixed-data menu opens only where the value is picked rather than typed: a control
    // variable, or a flag on fixed data. A flag wired to a signal, typed percent and time values,
    // unused terminals and the format column give no items.
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalMenu menu = MenuAt(model, c.unit, c.t, c.column);
        // The kind is checked only where items are expected; an empty menu passes whatever its
        // kind.
        if (!c.captions.empty()) {
            EXPECT_EQ(menu.kind, c.kind);
        }
        EXPECT_EQ(Captions(menu.items), c.captions);
    }

    // Codes match the numbers in the captions, so chooseFixedValue takes the number shown before
    // the colon.
    const TerminalMenu cv = MenuAt(model, 1, P2, 3);
    std::vector<int> codes;
    for (const TerminalMenuItem& item : cv.items)
        codes.push_back(item.code);
    EXPECT_EQ(codes, controlCodes);
    const TerminalMenu onOff = MenuAt(model, 2, P2, 3);
    ASSERT_EQ(onOff.items.size(), 2u);
    EXPECT_EQ(onOff.items[0].code, 0);
    EXPECT_EQ(onOff.items[1].code, 1);
}

TEST(UnitEditorMenus, ChosenControlVariableCutsH1AndChangesWhereTheOutputFits)
{
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(ConfigImage{}, 0);
    FakePrompts prompts;
    // PMD1's default P2 is 1, which gives a percent output.
    ASSERT_TRUE(model.applyFormula(1, "51:PMD1", prompts));
    Select(model, 2);
    ASSERT_TRUE(model.applyFormula(2, "41:CPX", prompts)); // % I I F
    model.clickTerminalCell(H1, 2);
    // Unit 1 is offered on CPX's percent H1 and is wired to it.
    ASSERT_TRUE(model.chooseSignal(1)); // PMD1 with P2 = 1 gives percent
    EXPECT_EQ(model.source(2, H1), 1);

    // With a percent output, unit 1 does not fit CPX's index H2.
    EXPECT_FALSE(EnabledUnits(MenuAt(model, 2, H2, 2)).contains(1));

    Select(model, 1);
    model.clickTerminalCell(P2, 3);
    // Picking control variable 16 switches PMD1 to an index output.
    ASSERT_TRUE(model.chooseFixedValue(16));
    EXPECT_EQ(model.terminalRow(P2).fixed, "16:PID.No");
    EXPECT_EQ(model.fixed(1, P2), 16);
    EXPECT_EQ(model.terminalRow(H1).setting, kNonset);
    EXPECT_EQ(model.terminalRow(H1).fixed, kNone);
    EXPECT_EQ(model.source(1, H1), kUnset);
    EXPECT_EQ(model.source(2, H1), kUnset); // was wired to unit 1
    EXPECT_TRUE(model.modified());

    // Now the index H2 accepts unit 1 and the percent H1 does not.
    EXPECT_TRUE(EnabledUnits(MenuAt(model, 2, H2, 2)).contains(1));
    EXPECT_FALSE(EnabledUnits(MenuAt(model, 2, H1, 2)).contains(1));

    // H1 of the PMD1 unit now takes index data (and, being mixed, never fixed data).
    const TerminalMenu h1 = MenuAt(model, 1, H1, 2);
    // The percent groups are gone: only the index, units and index-parameter groups remain, with
    // no fixed item.
    EXPECT_EQ(Captions(h1.items), (Strings{kHeading[3], kHeading[8], kHeading[12]}));
    ASSERT_TRUE(model.chooseSignal(9521));
    EXPECT_EQ(model.terminalRow(H1).setting, "9521:DIX1");
    EXPECT_EQ(model.source(1, H1), 9521);
    // Wiring the cut H1 again clears its red style.
    EXPECT_FALSE(model.terminalRowStyle(H1).red);
}

TEST(UnitEditorMenus, ChosenOnOffValueIsStored)
{
    ConfigImage image;
    Register(image, 1, kPid1, 1);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    model.clickTerminalCell(P2, 3);
    // chooseFixedValue writes to the fixed cell clicked last, here PID1's P2.
    ASSERT_TRUE(model.chooseFixedValue(1));
    EXPECT_EQ(model.terminalRow(P2).fixed, "1:ON");
    EXPECT_EQ(model.fixed(1, P2), 1);
    // Choosing OFF after ON shows that the value is replaced, not toggled.
    ASSERT_TRUE(model.chooseFixedValue(0));
    EXPECT_EQ(model.terminalRow(P2).fixed, "0:OFF");
    EXPECT_EQ(model.fixed(1, P2), 0);
    EXPECT_TRUE(model.modified());
}

TEST(UnitEditorMenus, ChosenSignalSetsTheSourceAndTheFixedCell)
{
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    Register(image, 2, kAdd, 2);
    Register(image, 3, kTim, 3);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);

    struct Case {
        int unit, t, code;
        const char* setting;
        const char* fixed;
        int32_t source;
        int16_t stored;
    } const cases[] = {
        {1, P1, 9001, "9001:SP1", kNone, 9001, 0},
        {1, P1, kFixed, kFixedPara, "100.0", kFixed, 1000},
        {1, H1, 2, "2:UNIT2 ( 1:ADD)", kNone, 2, 0},
        {3, H1, 9501, "9501:DI01", kNone, 9501, 0},
        {3, H1, kFixed, kFixedPara, "0:OFF", kFixed, 0},
        {3, P1, 7101, "7101:TPA01", kNone, 7101, 0},
        {3, P1, kFixed, kFixedPara, "0.0", kFixed, 0},
    };
    // The cases run in order on one model: unit 1's P1 is wired to SP1 and then put back on fixed
    // data, where it shows 100.0 again, stored as 1000. The fixed cell of a wired terminal shows
    // kNone.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " t " << c.t << " " << c.code);
        Select(model, c.unit);
        model.clickTerminalCell(c.t, 2);
        ASSERT_TRUE(model.chooseSignal(c.code));
        EXPECT_EQ(model.terminalRow(c.t).setting, c.setting);
        EXPECT_EQ(model.terminalRow(c.t).fixed, c.fixed);
        EXPECT_EQ(model.source(c.unit, c.t), c.source);
        // The stored fixed value is checked only once the terminal is back on fixed data.
        if (c.code == kFixed) {
            EXPECT_EQ(model.fixed(c.unit, c.t), c.stored);
        }
        EXPECT_TRUE(model.modified());
    }
}

// The captions of the marked items of a menu, a submenu's before its own items.
Strings Marked(const std::vector<TerminalMenuItem>& items)
{
    Strings marked;
    // Depth first: an item's own caption comes before the marks found among its children, so a
    // submenu heading precedes the item it leads to.
    for (const TerminalMenuItem& item : items) {
        if (item.current)
            marked.push_back(item.caption);
        const Strings below = Marked(item.children);
        marked.insert(marked.end(), below.begin(), below.end());
    }
    return marked;
}

TEST(UnitEditorMenus, MenusMarkTheTerminalsValueNowAndTheSubmenuLeadingToIt)
{
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    SetSource(image, 1, H1, 9111);
    Register(image, 2, kAdd, 2);
    SetSource(image, 2, H2, 1);
    SetSource(image, 2, P1, kUnset);
    Register(image, 3, kPid1, 3); // P2: ON/OFF on fixed data
    SetFixed(image, 3, P2, 1);
    Register(image, 4, kPmd1, 4); // P2: a control variable
    SetFixed(image, 4, P2, 16);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    // A source on an input marks its heading and its item, fixed data marks the fixed item, and an
    // unset source marks nothing.
    struct Case {
        const char* name;
        int unit, t, column;
        Strings marked;
    } const cases[] = {
        {"an input", 1, H1, 2, {kHeading[5], "9111:AI1"}},
        {"fixed data", 1, P1, 2, {kFixedPara}},
        {"another unit", 2, H2, 2, {kHeading[8], "1:UNIT1 ( 1:ADD)"}},
        {"unset", 2, P1, 2, {}},
        {"ON/OFF", 3, P2, 3, {"1:ON"}},
        {"control variable", 4, P2, 3, {"16:PID.No"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Marked(MenuAt(model, c.unit, c.t, c.column).items), c.marked);
    }
    // A value chosen is marked from then on.
    MenuAt(model, 1, H1, 2);
    // The cell is clicked through MenuAt just before, so chooseSignal changes H1 of unit 1.
    ASSERT_TRUE(model.chooseSignal(9112));
    // terminalMenu is read again without a new click and already marks the new choice.
    EXPECT_EQ(Marked(model.terminalMenu().items), (Strings{kHeading[5], "9112:AI2"}));
}

// ---- Unit commands ------------------------------------------------------------------------------

TEST(UnitEditorCommands, CopyAndPaste)
{
    ConfigImage image;
    Register(image, 1, kPid1, 1);
    SetSource(image, 1, H1, 9001);
    Register(image, 2, kAdd, 2);
    SetSource(image, 2, H1, 1);
    Register(image, 3, kAdd, 3);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);

    {
        SCOPED_TRACE("copy of an empty unit");
        FakePrompts prompts;
        Select(model, 10);
        // Unit 10 has no formula, so there is nothing to copy and the buffer stays empty.
        EXPECT_FALSE(model.copyUnit(prompts));
        EXPECT_EQ(prompts.warnings, Strings{"The unit to be copied does not have a formula."});
        EXPECT_FALSE(model.hasCopy());
    }
    {
        SCOPED_TRACE("paste without a copy");
        FakePrompts prompts;
        const State before = Capture(model);
        // Nothing has been copied yet, and the refusal leaves the working copy as it was.
        EXPECT_FALSE(model.pasteUnit(prompts));
        EXPECT_EQ(prompts.warnings, Strings{"No unit was copied."});
        EXPECT_EQ(Capture(model), before);
    }
    FakePrompts copy;
    Select(model, 1);
    ASSERT_TRUE(model.copyUnit(copy));
    EXPECT_TRUE(model.hasCopy());
    // Copying changes no unit and is not an edit.
    EXPECT_FALSE(model.modified());
    {
        SCOPED_TRACE("PID1 onto unit 4");
        FakePrompts prompts;
        Select(model, 4);
        const State before = Capture(model);
        // PID1 may run on one unit only and unit 1 holds it, so pasting onto unit 4 is refused;
        // unit 4 has no formula, so nothing is asked.
        EXPECT_FALSE(model.pasteUnit(prompts));
        EXPECT_EQ(prompts.warnings, Strings{"Only one formula can be selected for use."});
        EXPECT_TRUE(prompts.questions.empty());
        EXPECT_EQ(Capture(model), before);
    }
    {
        SCOPED_TRACE("PID1 back onto unit 1");
        FakePrompts prompts;
        Select(model, 1);
        // Unit 1 has a formula, so pasting over it asks first, and the empty answer queue accepts.
        EXPECT_TRUE(model.pasteUnit(prompts));
        EXPECT_EQ(prompts.questions, Strings{"Overwrite the copied unit?"});
        EXPECT_TRUE(prompts.warnings.empty());
        EXPECT_EQ(model.formulaText(1), "19:PID1");
        EXPECT_EQ(model.positionText(1), "1");
        // The paste brings the formula's defaults, not the copied wiring: unit 1's H1 was on 9001
        // when it was copied and is on fixed data now.
        EXPECT_EQ(Settings(model), Strings(4, kFixedPara));
        EXPECT_EQ(FixedTexts(model), (Strings{"0.0", "0.0", "0.0", "0:OFF"}));
        EXPECT_EQ(SourcesOf(model, 1), (std::array<int32_t, 4>{kFixed, kFixed, kFixed, kFixed}));
        EXPECT_EQ(model.source(2, H1), kUnset); // wired to the pasted unit
        EXPECT_TRUE(model.modified());
    }
    {
        SCOPED_TRACE("ADD onto an empty unit");
        FakePrompts prompts;
        Select(model, 3);
        ASSERT_TRUE(model.copyUnit(prompts));
        Select(model, 5);
        EXPECT_TRUE(model.pasteUnit(prompts));
        EXPECT_TRUE(prompts.questions.empty());
        EXPECT_EQ(model.formulaText(5), " 1:ADD");
        // Positions 1 to 3 are taken, so the pasted unit gets 4, as a newly applied formula would.
        EXPECT_EQ(model.positionText(5), "4");
        EXPECT_EQ(FixedTexts(model), (Strings{"0.0", "0.0", "100.0", "100.0"}));
        EXPECT_EQ(FixedOf(model, 5), (std::array<int16_t, 4>{0, 0, 1000, 1000}));
    }
}

// Units 1 MUL, 2 SUB, 3 ADD at positions 1..3; unit 3's H1 is wired to unit 2 and its H2 to
// itself; AO1 takes unit 3.
ConfigImage ThreeUnits()
{
    ConfigImage image;
    Register(image, 1, kMul, 1);
    Register(image, 2, kSub, 2);
    Register(image, 3, kAdd, 3);
    SetSource(image, 3, H1, 2);
    SetSource(image, 3, H2, 3);
    SetOutputRef(image, kAo1, 3);
    return image;
}

TEST(UnitEditorCommands, InsertPushesUnitsDownAndRenumbersReferences)
{
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(ThreeUnits(), 0);
    Select(model, 2);
    FakePrompts prompts;
    // Inserting at unit 2 opens an empty row there and moves units 2 and 3 down to rows 3 and 4,
    // together with their positions.
    EXPECT_TRUE(model.insertUnit(prompts));
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_TRUE(prompts.questions.empty());

    EXPECT_EQ(model.formulaText(1), " 3:MUL");
    EXPECT_EQ(model.formulaText(2), "");
    EXPECT_EQ(model.positionText(2), "");
    EXPECT_EQ(model.formulaText(3), " 2:SUB");
    EXPECT_EQ(model.positionText(3), "2");
    EXPECT_EQ(model.formulaText(4), " 1:ADD");
    EXPECT_EQ(model.positionText(4), "3");
    // References follow the move: unit 4's H1, which read unit 2, now reads 3, its self-reference
    // H2 goes from 3 to 4, and AO1 goes from 3 to 4.
    EXPECT_EQ(model.source(4, H1), 3);
    EXPECT_EQ(model.source(4, H2), 4);
    // The inserted row is all zeros, not the kFixed pattern that a formula's unused terminals get.
    EXPECT_EQ(SourcesOf(model, 2), (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(FixedOf(model, 2), (std::array<int16_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(model.outputRefs()[kAo1 - 1], 4);
    // The selection stays on the inserted row, whose terminal rows are blank.
    EXPECT_EQ(model.currentUnit(), 2);
    EXPECT_EQ(Formats(model), Strings(4, ""));
    EXPECT_EQ(Settings(model), Strings(4, kNone));
    EXPECT_EQ(FixedTexts(model), Strings(4, kNone));
    EXPECT_TRUE(model.modified());
}

TEST(UnitEditorCommands, InsertIsRefusedWhileUnit50IsInUse)
{
    struct Case {
        const char* name;
        int formula, position;
    } const cases[] = {{"position only", 0, 50}, {"formula only", kAdd, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage image = ThreeUnits();
        // Unit 50 counts as in use with either a formula or a position.
        UnitRecordRef(image, 50).setFormula(c.formula);
        UnitRecordRef(image, 50).setPosition(c.position);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        Select(model, 2);
        const State before = Capture(model);
        FakePrompts prompts;
        EXPECT_FALSE(model.insertUnit(prompts));
        EXPECT_EQ(prompts.warnings,
                  Strings{"Because 50 units are already being used, no additional units can "
                          "be inserted."});
        // The refusal leaves every unit, assignment and text as it was.
        EXPECT_EQ(Capture(model), before);
    }
}

TEST(UnitEditorCommands, DeletePullsUnitsUpAndCutsReferencesToTheDeletedUnit)
{
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(ThreeUnits(), 0);
    Select(model, 2);
    FakePrompts prompts;
    // Unit 2 has a formula, so deleting it asks first.
    EXPECT_TRUE(model.deleteUnit(prompts));
    EXPECT_EQ(prompts.questions, Strings{"Delete the selected unit?"});

    // Unit 3 moves up to row 2 and keeps its position 3.
    EXPECT_EQ(model.formulaText(2), " 1:ADD");
    EXPECT_EQ(model.positionText(2), "3");
    EXPECT_EQ(model.formulaText(3), "");
    EXPECT_EQ(model.positionText(3), "");
    // H1 read the deleted unit 2 and is cut; H2's self-reference follows unit 3 to 2, and so does
    // AO1.
    EXPECT_EQ(model.source(2, H1), kUnset);
    EXPECT_EQ(model.source(2, H2), 2);
    // The row freed at the end is all zeros.
    EXPECT_EQ(SourcesOf(model, 50), (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(model.outputRefs()[kAo1 - 1], 2);
    EXPECT_TRUE(model.unitRowStyle(2).red);
    EXPECT_FALSE(model.unitRowStyle(1).red);
    EXPECT_EQ(model.currentUnit(), 2);
    EXPECT_EQ(Settings(model), (Strings{kNonset, "2:UNIT2 ( 1:ADD)", kFixedPara, kFixedPara}));
    EXPECT_TRUE(model.terminalRowStyle(H1).red);
    EXPECT_TRUE(model.modified());
}

TEST(UnitEditorCommands, DeleteOfAnEmptyRowAsksNothing)
{
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    Register(image, 3, kAdd, 3);
    SetSource(image, 3, H1, 1);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    Select(model, 2);
    FakePrompts prompts;
    // An empty row is deleted without a question. The rows below still move up, but unit 1 keeps
    // its number, so the reference to it is unchanged.
    EXPECT_TRUE(model.deleteUnit(prompts));
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(model.formulaText(2), " 1:ADD");
    EXPECT_EQ(model.source(2, H1), 1);
    EXPECT_TRUE(model.modified());
}

TEST(UnitEditorCommands, DeleteRenumbersTrendAssignments)
{
    struct Case {
        int32_t trend, expected;
    } const cases[] = {{5, 0}, {9002, 9002}, {6, 5}, {4, 4}, {50, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trend);
        ConfigImage image;
        Register(image, 5, kAdd, 5);
        SetTrend(image, 2, c.trend);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        // Opening at position 5 selects unit 5, which is the unit deleted.
        model.showForPosition(image, 5);
        FakePrompts prompts;
        ASSERT_TRUE(model.deleteUnit(prompts));
        EXPECT_EQ(model.trendRefs()[1], c.expected);
    }
}

TEST(UnitEditorCommands, DeleteAllClearsUnitsAndUnitAssignmentsOnly)
{
    ConfigImage image = ThreeUnits();
    Register(image, 12, kAdd, 12);
    SetOutputRef(image, kDo1, 9501);
    SetOutputRef(image, kDo2, 12);
    SetTrend(image, 2, 9002);
    SetTrend(image, 3, 1);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 3);
    FakePrompts prompts;
    EXPECT_TRUE(model.deleteAllUnits(prompts));
    EXPECT_EQ(prompts.questions, Strings{"Delete all units?"});

    for (int u = 1; u <= 50; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(model.formulaText(u), "");
        EXPECT_EQ(model.positionText(u), "");
        EXPECT_EQ(SourcesOf(model, u), (std::array<int32_t, 4>{0, 0, 0, 0}));
        EXPECT_EQ(FixedOf(model, u), (std::array<int16_t, 4>{0, 0, 0, 0}));
    }
    // Only references to units are cleared: AO1 (unit 3) and DO2 (unit 12) fall to 0, while DO1's
    // 9501 and trend 2's 9002 stay.
    EXPECT_EQ(model.outputRefs()[kAo1 - 1], 0);
    EXPECT_EQ(model.outputRefs()[kDo1 - 1], 9501);
    EXPECT_EQ(model.outputRefs()[kDo2 - 1], 0);
    EXPECT_EQ(model.trendRefs(), (std::array<int32_t, 3>{0, 9002, 0}));
    EXPECT_EQ(Formats(model), Strings(4, ""));
    EXPECT_EQ(Settings(model), Strings(4, kNone));
    EXPECT_EQ(FixedTexts(model), Strings(4, kNone));
    EXPECT_TRUE(model.modified());
}

TEST(UnitEditorCommands, CancelledConfirmationsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<bool(UnitEditorModel&, FakePrompts&)> run;
        const char* question;
    } const cases[] = {
        {"delete", [](UnitEditorModel& m, FakePrompts& p) { return m.deleteUnit(p); },
         "Delete the selected unit?"},
        {"delete all", [](UnitEditorModel& m, FakePrompts& p) { return m.deleteAllUnits(p); },
         "Delete all units?"},
        {"paste over", [](UnitEditorModel& m, FakePrompts& p) { return m.pasteUnit(p); },
         "Overwrite the copied unit?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(ThreeUnits(), 0);
        FakePrompts prompts;
        Select(model, 2);
        // The copy gives the paste case something to paste over unit 2.
        ASSERT_TRUE(model.copyUnit(prompts));
        const State before = Capture(model);
        // One false answer declines the single question each command asks.
        prompts.answers = {false};
        EXPECT_FALSE(c.run(model, prompts));
        EXPECT_EQ(prompts.questions, Strings{c.question});
        EXPECT_EQ(Capture(model), before);
    }
}

TEST(UnitEditorCommands, RenumberMovesUnitReferencesOnly)
{
    const std::array<int16_t, 11> outputs = {5, 6, 50, 4, 49, 9002, 0, 9501, 1, 10, 20};
    const std::array<int32_t, 3> trends = {5, 9002, 50};
    using Outputs = std::array<int32_t, 11>;
    using Trends = std::array<int32_t, 3>;
    struct Case {
        UnitEditorModel::RenumberKind kind;
        Outputs outputs;
        Trends trends;
    } const cases[] = {
        {UnitEditorModel::RenumberKind::Delete,
         {0, 5, 49, 4, 48, 9002, 0, 9501, 1, 9, 19},
         {0, 9002, 49}},
        {UnitEditorModel::RenumberKind::Insert,
         {6, 7, 50, 4, 50, 9002, 0, 9501, 1, 11, 21},
         {6, 9002, 50}},
        {UnitEditorModel::RenumberKind::Clear,
         {0, 6, 50, 4, 49, 9002, 0, 9501, 1, 10, 20},
         {0, 9002, 50}},
    };
    // Renumbering around unit 5. Delete turns 5 into 0 and lowers 6..50 by one (50 to 49, 10 to
    // 9). Insert raises 5..49 by one and leaves 50 at 50, so 49 and 50 both end as 50. Clear turns
    // only 5 into 0. Zero, units below 5 and signal codes such as 9002 and 9501 are never changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ConfigImage image;
        for (int k = 1; k <= 11; ++k)
            SetOutputRef(image, k, outputs[k - 1]);
        for (int n = 1; n <= 3; ++n)
            SetTrend(image, n, trends[n - 1]);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        // renumber is called directly and changes only the output and trend assignments here,
        // since no unit is registered.
        model.renumber(5, c.kind);
        EXPECT_EQ(model.outputRefs(), c.outputs);
        EXPECT_EQ(model.trendRefs(), c.trends);
    }
}

// ---- Selection lists ----------------------------------------------------------------------------

TEST(UnitEditorLists, FormulaListHoldsEveryNamedFormulaInOrder)
{
    const UnitEditorModel model(Language::English, BuiltInDefinitions());
    const std::vector<std::string>& list = model.formulaList();
    // 80 labels: formulas 1-45, 51-59, 61-70, 81-88 and 91-98 give 45+9+10+8+8, so the numbers in
    // between are skipped.
    ASSERT_EQ(list.size(), 80u);
    EXPECT_EQ(list.front(), " 1:ADD");
    EXPECT_EQ(list.back(), "98:DSP4");
    // 45 is followed directly by 51.
    const auto exp = std::ranges::find(list, "45:EXP");
    ASSERT_NE(exp, list.end());
    ASSERT_NE(exp + 1, list.end());
    EXPECT_EQ(*(exp + 1), "51:PMD1");

    std::vector<int> expected;
    for (auto [from, to] : {std::pair{1, 45}, {51, 59}, {61, 70}, {81, 88}, {91, 98}})
        for (int f = from; f <= to; ++f)
            expected.push_back(f);
    std::vector<int> numbers;
    for (const std::string& item : list)
        numbers.push_back(std::stoi(item.substr(0, 2)));
    EXPECT_EQ(numbers, expected);
}

TEST(UnitEditorLists, FormulaListSelectsTheUnitsFormulaOrTheFirstItem)
{
    ConfigImage image;
    Register(image, 2, kPid1, 2);
    Register(image, 3, kPmd1, 3);
    UnitRecordRef(image, 4).setFormula(46); // a number without a formula
    UnitRecordRef(image, 4).setPosition(4);
    struct Case {
        int unit;
        const char* item;
    } const cases[] = {{1, " 1:ADD"}, {2, "19:PID1"}, {3, "51:PMD1"}, {4, " 1:ADD"}};
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // A unit without a listed formula, such as empty unit 1 or unit 4 with the unlisted 46,
        // selects index 0.
        const int at = model.formulaListSelection(c.unit);
        ASSERT_GE(at, 0);
        ASSERT_LT(at, 80);
        EXPECT_EQ(model.formulaList()[static_cast<std::size_t>(at)], c.item);
    }
}

TEST(UnitEditorLists, FormulasAreNamedAsTheLoadedDefinitionsNameThem)
{
    // A definition file that renames ADD and leaves EXP out.
    ComputationDefinitionTable definitions = BuiltInDefinitions();
    auto& name = definitions.record(1)->bytes;
    // Clearing the first six bytes of the record and writing SUM there renames formula 1.
    std::fill_n(name.begin(), 6, uint8_t{0});
    std::copy_n("SUM", 3, name.begin());
    // An all-zero record drops formula 45 from the list, which leaves 79.
    definitions.record(45)->bytes.fill(0);

    ConfigImage image;
    Register(image, 1, 1, 1);
    UnitRecordRef(image, 2).setPosition(2);
    UnitRecordRef(image, 2).setFormula(kPid1);
    // Unit 2's first terminal reads unit 1, so its caption shows the new name as well.
    UnitRecordRef(image, 2).setSource(0, 1);
    // The model takes its labels from the table passed here, not from the built-in one.
    UnitEditorModel model(Language::English, definitions);
    model.showForPosition(image, 0);

    EXPECT_EQ(model.formulaList().size(), 79u);
    EXPECT_EQ(model.formulaList().front(), " 1:SUM");
    EXPECT_EQ(std::ranges::find(model.formulaList(), "45:EXP"), model.formulaList().end());
    EXPECT_EQ(model.formulaText(1), " 1:SUM");
    model.clickUnitCell(2, 1);
    EXPECT_EQ(model.terminalRow(0).setting, "1:UNIT1 ( 1:SUM)");
}

// 1..50 without the given positions.
std::vector<int> FreePositions(std::initializer_list<int> used)
{
    std::vector<int> free;
    for (int p = 1; p <= 50; ++p)
        if (std::ranges::find(used, p) == used.end())
            free.push_back(p);
    return free;
}

TEST(UnitEditorLists, PositionListOffersFreePositionsAndTheUnitsOwn)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> units; // unit, position; units with formula ADD
        std::vector<std::pair<int, int>> bare;  // unit, position; units without formula
        std::vector<int> choices;               // for unit 7
    } const cases[] = {
        {"unit 7 at 7 after 1..6",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}},
         {},
         FreePositions({1, 2, 3, 4, 5, 6})},
        {"unit 7 without position", {{1, 1}, {2, 2}, {3, 3}}, {{7, 0}}, FreePositions({1, 2, 3})},
        {"gaps and a bare position",
         {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {7, 3}},
         {{20, 10}},
         FreePositions({1, 2, 4, 5, 10})},
    };
    // The choices are the positions no other unit holds, plus the unit's own, so unit 7 at 7 keeps
    // 7 among them. A position held by a unit without a formula still counts as taken, as position
    // 10 of unit 20 shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage image;
        for (auto [u, p] : c.units)
            Register(image, u, kAdd, p);
        for (auto [u, p] : c.bare)
            UnitRecordRef(image, u).setPosition(p);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        EXPECT_EQ(model.positionChoices(7), c.choices);
    }

    ConfigImage image;
    Register(image, 7, kAdd, 7);
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    // choosePosition sets the position at once and marks the model modified.
    model.choosePosition(7, 9);
    EXPECT_EQ(model.positionText(7), "9");
    EXPECT_EQ(model.positionOf(7), 9);
    EXPECT_TRUE(model.modified());
}

// ---- OK / Apply and closing ---------------------------------------------------------------------

TEST(UnitEditorApply, ValidationReportsEachFailingCheckInOrderAndWritesNothing)
{
    const std::string unset = "There is an input terminal that has not been configured.";
    const std::string incomplete = "Input of unit information is not complete.";
    const std::string duplicate = "Multiple identical display positions are in use.";
    struct Case {
        const char* name;
        std::function<void(ConfigImage&)> setup;
        int openPosition;
        Strings warnings;
    } const cases[] = {
        {"unset source",
         [](ConfigImage& m) {
             Register(m, 1, kAdd, 1);
             SetSource(m, 1, P2, kUnset);
         },
         0,
         {unset}},
        {"position without formula",
         [](ConfigImage& m) { UnitRecordRef(m, 2).setPosition(2); },
         0,
         {incomplete}},
        {"formula without position",
         [](ConfigImage& m) { Register(m, 2, kAdd, 0); },
         0,
         {incomplete}},
        {"opened at an empty spot", [](ConfigImage&) {}, 7, {incomplete}},
        {"duplicate positions",
         [](ConfigImage& m) {
             Register(m, 1, kAdd, 4);
             Register(m, 2, kAdd, 4);
         },
         0,
         {duplicate}},
        {"all three",
         [](ConfigImage& m) {
             Register(m, 1, kAdd, 1);
             SetSource(m, 1, H1, kUnset);
             Register(m, 2, kAdd, 1);
             UnitRecordRef(m, 3).setPosition(5);
         },
         0,
         {unset, incomplete, duplicate}},
    };
    // Three checks run in order: unset sources, units with only one of formula and position, and
    // shared positions. Each failing check adds one warning, the later checks still run, and
    // nothing is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage image;
        c.setup(image);
        // A valid output assignment that the unchanged image must still hold.
        SetOutputRef(image, kAo1, 9001);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        // Opening at position 7 on an empty image fills a free row with position 7 but no formula,
        // which the second check rejects.
        model.showForPosition(image, c.openPosition);
        const State before = Capture(model);
        // A copy of the image, to show that a failed apply writes nothing.
        const ConfigImage original = image;

        FakePrompts prompts;
        EXPECT_FALSE(model.apply(image, BuiltInDefinitions(), prompts));
        EXPECT_EQ(prompts.warnings, c.warnings);
        EXPECT_TRUE(image == original);
        EXPECT_EQ(Capture(model), before);
        // A failed apply leaves an unedited model unmodified, so closing asks nothing.
        EXPECT_FALSE(model.modified());

        FakePrompts closing; // nothing was edited: closes without a question
        EXPECT_TRUE(model.closeQuery(closing));
        EXPECT_TRUE(closing.questions.empty());
    }
}

TEST(UnitEditorApply, WritesRecordsSlotsAndAssignments)
{
    ConfigImage image;
    SetOutputRef(image, kAo1, 9001);
    SetOutputRef(image, kDo1, 9501);
    SetOutputRef(image, kDo2, 4); // unit 4 gets a formula below: cut
    SetTrend(image, 1, 4);
    SetTrend(image, 2, 9002);
    // A layout byte and a drawing byte of the unused unit 40 are set, to show that apply clears
    // them.
    image.layout.setU8(100, 0x55);
    image.units.setU8(ConfigImage::unitRecord(40) + unitfield::kDrawing, 0x77);

    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    FakePrompts prompts;
    const char* const formulas[] = {"16:DRL", "21:DED", " 1:ADD", "36:TIM", "25:MAV", "51:PMD1"};
    for (int u = 1; u <= 6; ++u) {
        Select(model, u);
        // Of these formulas, DRL, DED, TIM and MAV receive dynamic slots below, while ADD and PMD1
        // get slot 0.
        ASSERT_TRUE(model.applyFormula(u, formulas[u - 1], prompts)) << u;
    }
    Select(model, 3);
    model.clickTerminalCell(H1, 2);
    ASSERT_TRUE(model.chooseSignal(1));
    Select(model, 6);
    model.clickTerminalCell(P2, 3);
    ASSERT_TRUE(model.chooseFixedValue(16)); // H1 becomes unset and index
    model.clickTerminalCell(H1, 2);
    ASSERT_TRUE(model.chooseSignal(9521));
    // Unit 5 moves to position 20, while the other units keep the positions they were given.
    model.choosePosition(5, 20);
    ASSERT_TRUE(prompts.warnings.empty());
    ASSERT_TRUE(model.modified());

    // Apply validates, writes the working copy and clears the modified flag.
    ASSERT_TRUE(model.apply(image, BuiltInDefinitions(), prompts));
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_FALSE(model.modified());

    // In these units' order within each area, DRL on unit 1 takes type-A slot 0 (0x40) and TIM on
    // unit 4 slot 1 (0x41). DED on unit 2 takes type-B slot 0 (0x80) and MAV on unit 5 slot 1
    // (0x81). Unused terminals get format byte 0, source 0 and fixed kFixed.
    struct Expected {
        int unit, position, formula, outputFormat, slot;
        std::array<int, 4> formats;
        std::array<int16_t, 4> sources, fixed;
    } const expected[] = {
        {1, 1, 16, 1, 0x40, {0x10, 0x10, 0x10, 0}, {kFixed, kFixed, kFixed, 0}, {0, 0, 0, kFixed}},
        {2, 2, 21, 1, 0x80, {0x10, 0, 0x30, 0}, {kFixed, 0, kFixed, 0}, {0, kFixed, 0, kFixed}},
        {3, 3, 1, 1, 0, {0x10, 0x10, 0x10, 0x10}, {1, kFixed, kFixed, kFixed}, {0, 0, 1000, 1000}},
        {4, 4, 36, 2, 0x41, {0x20, 0, 0x30, 0}, {kFixed, 0, kFixed, 0}, {0, kFixed, 0, kFixed}},
        {5, 20, 25, 1, 0x81, {0x10, 0, 0x30, 0}, {kFixed, 0, kFixed, 0}, {0, kFixed, 0, kFixed}},
        {6, 6, 51, 1, 0, {0x40, 0, 0x20, 0x40}, {9521, 0, kFixed, kFixed}, {0, kFixed, 0, 16}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.unit);
        const UnitView unit(image, e.unit);
        EXPECT_EQ(unit.position(), e.position);
        EXPECT_EQ(unit.formula(), e.formula);
        EXPECT_EQ(unit.outputFormat(), e.outputFormat);
        EXPECT_EQ(unit.slot(), e.slot);
        for (int t = 0; t < kTerminalCount; ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(unit.formatByte(t), e.formats[t]);
            EXPECT_EQ(unit.source(t), e.sources[t]);
            EXPECT_EQ(unit.fixed(t), e.fixed[t]);
        }
    }
    const std::size_t unit40 = ConfigImage::unitRecord(40);
    // Every byte of unit 40's record is zero, the drawing byte included.
    for (std::size_t k = 0; k < kUnitRecordSize; ++k)
        EXPECT_EQ(image.units.u8(unit40 + k), 0) << "unit 40 byte " << k;
    EXPECT_EQ(image.layout.u8(100), 0);

    EXPECT_EQ(OutputRefOf(image, kAo1), 9001);
    EXPECT_EQ(OutputRefOf(image, kDo1), 9501);
    // DO2 read unit 4, which got a new formula, so it is cut, and so is trend 1.
    EXPECT_EQ(OutputRefOf(image, kDo2), 0);
    EXPECT_EQ(TrendOf(image, 1), 0);
    EXPECT_EQ(TrendOf(image, 2), 9002);

    // A second Apply without a change writes the same image.
    const ConfigImage first = image;
    // Applying again without an edit must reproduce the image byte for byte.
    ASSERT_TRUE(model.apply(image, BuiltInDefinitions(), prompts));
    EXPECT_TRUE(image == first);
}

TEST(UnitEditorApply, RecordFormatsComeFromTheLoadedDefinitions)
{
    ComputationDefinitionTable loaded = BuiltInDefinitions();
    loaded.record(kAdd)->bytes[28] = kFormatTime; // H1
    loaded.record(kAdd)->bytes[48] = 0x02;        // flag output
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    // The model itself uses the built-in table, and only the table passed to apply decides the
    // format bytes written.
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    FakePrompts prompts;
    ASSERT_TRUE(model.apply(image, loaded, prompts));
    const UnitView unit(image, 1);
    // H1 is written as time (0x30), while H2 keeps percent (0x10).
    EXPECT_EQ(unit.formatByte(H1), 0x30);
    EXPECT_EQ(unit.formatByte(H2), 0x10);
    EXPECT_EQ(unit.outputFormat(), 2);
}

TEST(UnitEditorApply, CloseAsksOnlyWithUnappliedEdits)
{
    struct Case {
        const char* name;
        bool edit, applyFirst;
        bool answer;
        bool closes;
        bool asked;
    } const cases[] = {
        {"untouched", false, false, false, true, false},
        {"edited, Yes", true, false, true, true, true},
        {"edited, No", true, false, false, false, true},
        {"edited and applied", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage image;
        Register(image, 1, kAdd, 1);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 0);
        // Typing position 3 is the edit.
        if (c.edit)
            model.typePosition(1, "3");
        if (c.applyFirst) {
            FakePrompts applyPrompts;
            // Applying first leaves nothing unapplied, so closing asks no question.
            ASSERT_TRUE(model.apply(image, BuiltInDefinitions(), applyPrompts));
        }
        FakePrompts prompts;
        prompts.answers = {c.answer};
        // closeQuery returns whether the editor may close: at once when nothing is unapplied, and
        // otherwise as the question is answered.
        EXPECT_EQ(model.closeQuery(prompts), c.closes);
        EXPECT_EQ(prompts.questions, c.asked ? Strings{"Stop editing the unit?"} : Strings{});
    }
}

// A view that tells the Yes/No question apart from the OK/Cancel confirmations.
class YesNoPrompts : public FakePrompts {
public:
    // Records Yes/No questions apart from the confirm questions and answers every one of them with
    // yesNoAnswer.
    bool askYesNo(const std::string& text) override
    {
        yesNo.push_back(text);
        return yesNoAnswer;
    }
    Strings yesNo;
    bool yesNoAnswer = true;
};

TEST(UnitEditorApply, StoppingAnEditIsAYesNoQuestionAndTheCommandsConfirm)
{
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(ThreeUnits(), 0);
    YesNoPrompts prompts;
    Select(model, 2);
    ASSERT_TRUE(model.deleteUnit(prompts));
    ASSERT_TRUE(model.deleteAllUnits(prompts));
    EXPECT_EQ(prompts.questions, (Strings{"Delete the selected unit?", "Delete all units?"}));
    // Delete and delete-all go through confirm and never through askYesNo.
    EXPECT_TRUE(prompts.yesNo.empty());

    prompts.yesNoAnswer = false;
    EXPECT_FALSE(model.closeQuery(prompts));
    prompts.yesNoAnswer = true;
    EXPECT_TRUE(model.closeQuery(prompts));
    // Both close attempts went through askYesNo, and confirm still holds only the two command
    // questions.
    EXPECT_EQ(prompts.yesNo, Strings(2, "Stop editing the unit?"));
    EXPECT_EQ(prompts.questions.size(), 2u);
}

// ---- Undo and redo ------------------------------------------------------------------------------

TEST(UnitEditorHistory, EveryKindOfEditIsUndoneAndRedoneExactly)
{
    struct Case {
        const char* name;
        int unit; // the unit the edit is made on
        std::function<bool(UnitEditorModel&, FakePrompts&)> edit;
    };
    // Each edit is made on the given unit of ThreeUnits. Undo and redo must bring back the exact
    // snapshot and select that unit again.
    const Case cases[] = {
        {"typed position", 2,
         [](auto& m, auto&) {
             m.typePosition(2, "9");
             return true;
         }},
        {"formula", 5, [](auto& m, auto& p) { return m.applyFormula(5, " 3:MUL", p); }},
        {"formula cutting references", 2,
         [](auto& m, auto& p) { return m.applyFormula(2, " 1:ADD", p); }},
        {"chosen position", 1,
         [](auto& m, auto&) {
             m.choosePosition(1, 40);
             return true;
         }},
        {"chosen signal", 3,
         [](auto& m, auto&) {
             m.clickTerminalCell(P1, 2);
             return m.chooseSignal(9111);
         }},
        {"typed fixed value", 3,
         [](auto& m, auto&) {
             m.clickTerminalCell(P1, 3);
             return m.typeFixed(P1, "12.3");
         }},
        {"paste", 7,
         [](auto& m, auto& p) {
             Select(m, 1);
             // Copying is part of the action; the paste is the edit being checked.
             m.copyUnit(p);
             Select(m, 7);
             return m.pasteUnit(p);
         }},
        {"insert", 2, [](auto& m, auto& p) { return m.insertUnit(p); }},
        {"delete", 2, [](auto& m, auto& p) { return m.deleteUnit(p); }},
        {"delete all", 2, [](auto& m, auto& p) { return m.deleteAllUnits(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(ThreeUnits(), 0);
        Select(model, c.unit);
        EXPECT_FALSE(model.canUndo());
        const State shown = Capture(model);
        FakePrompts prompts;
        ASSERT_TRUE(c.edit(model, prompts));
        const State edited = Capture(model);
        ASSERT_NE(edited, shown);
        EXPECT_TRUE(model.canUndo());
        EXPECT_FALSE(model.canRedo());

        // The selection is not part of the history, and undo moves it back to the edited unit.
        Select(model, 30); // the user has moved on
        ASSERT_TRUE(model.undo());
        EXPECT_EQ(model.currentUnit(), c.unit);
        EXPECT_EQ(Capture(model), shown); // the modified flag included: nothing left to apply
        EXPECT_FALSE(model.modified());
        EXPECT_FALSE(model.canUndo());
        // A single edit gives a single undo step.
        EXPECT_FALSE(model.undo());

        Select(model, 30);
        ASSERT_TRUE(model.redo());
        EXPECT_EQ(model.currentUnit(), c.unit);
        EXPECT_EQ(Capture(model), edited);
        // Redo is used up once the edit is back.
        EXPECT_FALSE(model.redo());
    }
}

TEST(UnitEditorHistory, StepsBackOneEditAtATimeAndANewEditDropsWhatWasUndone)
{
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(ThreeUnits(), 0);
    FakePrompts prompts;
    Select(model, 2);
    ASSERT_TRUE(model.deleteUnit(prompts));
    Select(model, 1);
    // Selecting another unit between the edits adds no step to the history.
    const State afterDelete = Capture(model);
    model.typePosition(1, "20");
    const State afterTyping = Capture(model);

    ASSERT_TRUE(model.undo());
    EXPECT_EQ(Capture(model), afterDelete);
    // Undoing the typing leaves the delete in place, so the model is still modified.
    EXPECT_TRUE(model.modified());
    ASSERT_TRUE(model.redo());
    EXPECT_EQ(Capture(model), afterTyping);
    ASSERT_TRUE(model.undo());
    // Two undos take back both edits: unit 2 is SUB again and AO1 reads unit 3.
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.formulaText(2), " 2:SUB");
    EXPECT_EQ(model.outputRefs()[kAo1 - 1], 3);

    model.typePosition(3, "30"); // a new edit: the undone ones cannot come back
    EXPECT_FALSE(model.canRedo());
    EXPECT_TRUE(model.canUndo());
}

TEST(UnitEditorHistory, RefusedAndUnchangingActionsAreNoEdits)
{
    struct Case {
        const char* name;
        std::function<void(UnitEditorModel&, FakePrompts&)> action;
    };
    const Case cases[] = {
        {"cancelled delete",
         [](auto& m, auto& p) {
             p.answers = {false};
             Select(m, 1);
             m.deleteUnit(p);
         }},
        {"paste without a copy", [](auto& m, auto& p) { m.pasteUnit(p); }},
        {"cancelled overwrite",
         [](auto& m, auto& p) {
             Select(m, 1);
             m.copyUnit(p);
             Select(m, 2);
             p.answers = {false};
             m.pasteUnit(p);
         }},
        {"typed value out of range",
         [](auto& m, auto&) {
             Select(m, 3);
             m.clickTerminalCell(P1, 3);
             m.typeFixed(P1, "1000");
         }},
        {"copy", [](auto& m, auto& p) { m.copyUnit(p); }},
        {"the same position typed again", [](auto& m, auto&) { m.typePosition(1, "1"); }},
        {"clicks", [](auto& m, auto&) { m.clickUnitCell(3, 2); }},
    };
    // Nothing here changes the working copy: refused, cancelled and out-of-range actions, copying,
    // typing a position a unit already has, and clicks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(ThreeUnits(), 0);
        FakePrompts prompts;
        c.action(model, prompts);
        EXPECT_FALSE(model.canUndo());
        EXPECT_FALSE(model.canRedo());
    }
}

TEST(UnitEditorHistory, ShowAndApplyStartAFreshHistory)
{
    ConfigImage image = ThreeUnits();
    UnitEditorModel model(Language::English, BuiltInDefinitions());
    model.showForPosition(image, 0);
    model.typePosition(1, "9");
    model.typePosition(1, "8");
    // Two typed positions and one undo leave both an undo step and a redo step before the reload.
    ASSERT_TRUE(model.undo());
    // Reloading clears both.
    model.showForPosition(image, 0);
    EXPECT_FALSE(model.canUndo());
    EXPECT_FALSE(model.canRedo());

    model.typePosition(1, "9");
    FakePrompts prompts;
    // Apply makes the applied state the new base of the history.
    ASSERT_TRUE(model.apply(image, BuiltInDefinitions(), prompts));
    EXPECT_FALSE(model.canUndo());
    EXPECT_FALSE(model.undo());
    EXPECT_EQ(model.positionText(1), "9");
    EXPECT_FALSE(model.modified());

    model.typePosition(1, "7");
    ASSERT_TRUE(model.undo()); // back to the state applied last
    EXPECT_EQ(model.positionText(1), "9");
    // Going back to the applied state clears the modified flag again.
    EXPECT_FALSE(model.modified());
}

// ---- Messages in both languages -----------------------------------------------------------------

struct MessageTexts {
    Language lang;
    // The warnings, in the order the message test triggers them.
    const char *copyEmpty, *noCopy, *onceOnly, *modAndModx, *dynamicArea, *insertRefused, *unset,
        *incomplete, *duplicate;
    // The questions, in the order they are asked.
    const char *overwrite, *deleteOne, *deleteAll, *stopEditing;
};

const MessageTexts kMessages[] = {
    {Language::English, "The unit to be copied does not have a formula.", "No unit was copied.",
     "Only one formula can be selected for use.",
     "\"53:MOD\" and \"54:MODX\" cannot be used at the same time.",
     "There is no usable dynamic area left.",
     "Because 50 units are already being used, no additional units can be inserted.",
     "There is an input terminal that has not been configured.",
     "Input of unit information is not complete.",
     "Multiple identical display positions are in use.", "Overwrite the copied unit?",
     "Delete the selected unit?", "Delete all units?", "Stop editing the unit?"},
    {Language::Japanese, "コピーするユニットが未使用状態です", "ユニットがコピーされていません",
     "選択した演算は１つしか使用出来ません", "「53:MOD」と「54:MODX」は同時に使用出来ません",
     "使用出来るダイナミックエリアを越えています",
     "ユニット50が使用されている状態で挿入は出来ません", "未設定入力端子が有ります",
     "入力途中のユニット情報があります", "同じ表示位置が二つ以上使用されています",
     "コピーしたユニットを上書きしてもよろしいですか？",
     "選択中のユニットを削除してもよろしいですか？", "ユニットを全て削除してもよろしいですか？",
     "ユニットの編集を中止しますか？"},
};

TEST(UnitEditorMessages, EveryWarningAndQuestionIsInTheModelsLanguage)
{
    ConfigImage image;
    Register(image, 1, kPid1, 1);
    SetSource(image, 1, H1, kUnset);
    Register(image, 3, kAdd, 1); // same position as unit 1
    Register(image, 4, kMod, 4);
    // Units 10..29 fill all 20 type-A slots with DRL.
    for (int u = 10; u < 30; ++u)
        Register(image, u, kDrl, u);
    // Unit 50 holds a position without a formula, which blocks insertion and fails the
    // completeness check.
    UnitRecordRef(image, 50).setPosition(50);

    for (const MessageTexts& texts : kMessages) {
        SCOPED_TRACE(static_cast<int>(texts.lang));
        UnitEditorModel model(texts.lang, BuiltInDefinitions());
        model.showForPosition(image, 0);
        FakePrompts prompts;
        // Four declined answers, one for each question asked below.
        prompts.answers = {false, false, false, false};

        // Unit 2 is empty: copying it fails, pasting finds nothing copied, and each formula check
        // meets a different rule.
        Select(model, 2);
        EXPECT_FALSE(model.copyUnit(prompts));
        EXPECT_FALSE(model.pasteUnit(prompts));
        EXPECT_FALSE(model.checkFormula(2, kPid1, prompts));
        EXPECT_FALSE(model.checkFormula(2, kModx, prompts));
        EXPECT_FALSE(model.checkFormula(2, kDrl, prompts));
        EXPECT_FALSE(model.insertUnit(prompts));
        Select(model, 1);
        ASSERT_TRUE(model.copyUnit(prompts));
        // Pasting over unit 1 asks to overwrite, and the answer declines.
        EXPECT_FALSE(model.pasteUnit(prompts));
        EXPECT_FALSE(model.deleteUnit(prompts));
        EXPECT_FALSE(model.deleteAllUnits(prompts));
        model.clickUnitCell(2, 2);
        // An edit, so that closing asks its question; the answer is No.
        model.typePosition(2, "5");
        EXPECT_FALSE(model.closeQuery(prompts));
        // Apply reports each check once: unit 1's unset H1, the incomplete units 2 and 50, and
        // units 1 and 3 sharing position 1.
        EXPECT_FALSE(model.apply(image, BuiltInDefinitions(), prompts));

        EXPECT_EQ(prompts.warnings,
                  (Strings{texts.copyEmpty, texts.noCopy, texts.onceOnly, texts.modAndModx,
                           texts.dynamicArea, texts.insertRefused, texts.unset, texts.incomplete,
                           texts.duplicate}));
        EXPECT_EQ(prompts.questions,
                  (Strings{texts.overwrite, texts.deleteOne, texts.deleteAll, texts.stopEditing}));
    }
}

// ---- Hints and colours --------------------------------------------------------------------------

TEST(UnitEditorHints, PanelsDescribeTheSelectedCell)
{
    ConfigImage image;
    Register(image, 1, kCpx, 1); // % I I F
    Register(image, 2, kPmd1, 2);
    Register(image, 3, kMul, 3);
    Register(image, 4, kAdd, 4);
    SetSource(image, 4, H1, 9001);
    Register(image, 5, kTsw, 5); // T T F -

    const char* const formula[] = {"A Formula cell is selected.", "演算式欄を選択中です"};
    const char* const rightClick[] = {"To change the data, right-click the column.",
                                      "右クリックでデータの変更を行います"};
    const char* const position[] = {"A Display position cell is selected.",
                                    "表示位置欄を選択中です"};
    const char* const setting[] = {"A Setting data cell is selected.", "設定データ欄を選択中です"};
    const char* const settingRight[] = {"To change the data, right-click the column.",
                                        "右クリックで設定データの変更を行います"};
    const char* const noTerminal[] = {"There is no internal terminal.", "内部端子が存在しません"};
    const char* const fixed[] = {"A Fixed data cell is selected.", "固定データ欄を選択中です"};
    const char* const percent[] = {"Setting range:-999.9 to 999.9", "設定範囲：-999.9～999.9"};
    const char* const index[] = {"Setting range:0 to 30000", "設定範囲：0～30000"};
    const char* const flag[] = {"Setting range:ON=1 , OFF=0", "設定範囲：ON=1, OFF=0"};
    const char* const time[] = {"Setting range:0 to 6000.0", "設定範囲：0～6000.0"};
    const char* const fixedRight[] = {"To change the data, right-click the column.",
                                      "右クリックで固定データの変更を行います"};
    const char* const mixed[] = {"First, change the Setting data.",
                                 "先に設定データを変更して下さい"};
    const char* const onlyFixed[] = {
        "Fixed data is used only when the setting data is \"32767: FIXED PARA.\"",
        "固定値は固定データを使用する時のみ使用します"};

    // Each case names the grid entered, the cell clicked and the expected texts of both hint
    // panels, each an English and Japanese pair.
    struct Case {
        const char* name;
        int grid, unit, t, column;
        const char* const* panel0;
        const char* const* panel1;
    } const cases[] = {
        {"no grid entered yet", 0, 1, 0, 0, formula, rightClick},
        {"formula cell", 1, 3, 0, 1, formula, rightClick},
        {"position cell", 1, 3, 0, 2, position, rightClick},
        {"setting of an unused terminal", 2, 3, P1, 2, setting, noTerminal},
        {"setting of a used terminal", 2, 1, H1, 2, setting, settingRight},
        {"fixed %", 2, 1, H1, 3, fixed, percent},
        {"fixed index", 2, 1, H2, 3, fixed, index},
        {"fixed flag", 2, 1, P2, 3, fixed, flag},
        {"fixed time", 2, 5, H1, 3, fixed, time},
        {"fixed index on PMD1", 2, 2, P2, 3, fixed, fixedRight},
        {"fixed mixed", 2, 2, H1, 3, fixed, mixed},
        {"fixed of a wired terminal", 2, 4, H1, 3, fixed, onlyFixed},
        {"fixed of an unused terminal", 2, 3, P2, 3, fixed, noTerminal},
    };
    for (Language lang : {Language::English, Language::Japanese}) {
        // l picks the English or the Japanese text of each pair.
        const int l = lang == Language::English ? 0 : 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (l ? " (ja)" : " (en)"));
            UnitEditorModel model(lang, BuiltInDefinitions());
            model.showForPosition(image, c.unit);
            ASSERT_EQ(model.currentUnit(), c.unit);
            // Grid 0 enters nothing, and the model then shows the formula-cell hints.
            if (c.grid == 1) {
                model.enterGrid(1);
                model.clickUnitCell(c.unit, c.column);
            } else if (c.grid == 2) {
                model.enterGrid(2);
                model.clickTerminalCell(c.t, c.column);
            }
            // hints returns both panel texts as a pair.
            const auto [panel0, panel1] = model.hints();
            EXPECT_EQ(panel0, c.panel0[l]);
            EXPECT_EQ(panel1, c.panel1[l]);
        }
    }
}

TEST(UnitEditorColours, UnsetSourcesAreRedAndTheActiveGridHasTheWindowColour)
{
    ConfigImage image;
    Register(image, 1, kAdd, 1);
    // An unset source turns unit 1's row and its P1 terminal row red.
    SetSource(image, 1, P1, kUnset);
    Register(image, 2, kAdd, 2);
    // Unit 2 reads unit 1's output, which does not make unit 2 red.
    SetSource(image, 2, H1, 1);

    for (int grid : {1, 2}) {
        SCOPED_TRACE(grid);
        UnitEditorModel model(Language::English, BuiltInDefinitions());
        model.showForPosition(image, 1);
        model.enterGrid(grid);
        EXPECT_EQ(model.activeGrid(), grid);
        EXPECT_TRUE(model.unitRowStyle(1).red);
        EXPECT_FALSE(model.unitRowStyle(2).red);
        EXPECT_FALSE(model.unitRowStyle(3).red);
        EXPECT_EQ(model.terminalRowStyle(H1).red, false);
        EXPECT_EQ(model.terminalRowStyle(P1).red, true);
        // Only the rows of the entered grid get the active style.
        for (int u : {1, 3})
            EXPECT_EQ(model.unitRowStyle(u).active, grid == 1) << u;
        for (int t = 0; t < kTerminalCount; ++t)
            EXPECT_EQ(model.terminalRowStyle(t).active, grid == 2) << t;
    }
}

} // namespace
