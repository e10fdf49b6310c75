/*
 * Keeps an editable working copy of a configuration's unit program (for each of the 50 units: a
 * formula label, a display position, and a source and a fixed value per terminal), together with
 * the output-terminal and trend references that may point at units. showForPosition loads the copy
 * from an image. The terminal grid (m_rows) shows only the selected unit m_row as texts, and
 * storeRow converts those texts back into stored values. Inserting, deleting and clearing units
 * shift or unset both terminal sources and output/trend references, so they keep following the
 * same units. Every editing command runs inside an EditScope whose outermost instance records a
 * before/after snapshot for undo and redo, and apply checks the copy before rewriting the image.
 */
#include "units/UnitEditor.h"

#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/SignalCatalogue.h"
#include "units/TerminalFormat.h"
#include "units/UnitDerivation.h"
#include "units/UnitProgramClear.h"
#include "units/UnitRecord.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace vk6 {
namespace {

// Text of a terminal cell with nothing in it; hints and terminalMenu test for this exact text to
// tell an empty cell apart.
constexpr const char* kEmptyCell = "-----";
// Setting label for a terminal that takes a fixed value; terminalCellEditable and the on/off menu
// require the setting to equal exactly this text.
constexpr const char* kFixedLabel = "32767:FIXED PARA";
// Put into H1's setting when a mode change makes the current H1 source meaningless; terminalMenu
// marks no item current while the setting is this text.
constexpr const char* kUnsetLabel = "???:NONSET INPUT TERMINAL";

// The editor's own texts.
namespace text {
// The format names are compared as texts in terminalKeyAccepted and hints, so each must stay
// distinct within a language; control-variable terminals are also shown with kIndex.
constexpr BiText kPercent{"%形", "% format"};
constexpr BiText kFlag{"フラグ形", "Flag format"};
constexpr BiText kTime{"時間形", "Time format"};
constexpr BiText kMixed{"混合形", "Mixed format"};
constexpr BiText kIndex{"インデックス形", "Index format"};
// Put in parentheses after a unit-output menu entry whose unit has no formula.
constexpr BiText kNoFormula{"未設定", "-----"};
// The only, inert, item of the menu for P2 of a formula with a mode selector when P2 has index
// format.
constexpr BiText kNotModifiable{"変更できません", "Modification is not possible."};
constexpr BiText kOnlyOne{"選択した演算は１つしか使用出来ません",
                          "Only one formula can be selected for use."};
constexpr BiText kModModx{"「53:MOD」と「54:MODX」は同時に使用出来ません",
                          "\"53:MOD\" and \"54:MODX\" cannot be used at the same time."};
constexpr BiText kNoDynamicArea{"使用出来るダイナミックエリアを越えています",
                                "There is no usable dynamic area left."};
constexpr BiText kCopyEmpty{"コピーするユニットが未使用状態です",
                            "The unit to be copied does not have a formula."};
constexpr BiText kNothingCopied{"ユニットがコピーされていません", "No unit was copied."};
constexpr BiText kOverwrite{"コピーしたユニットを上書きしてもよろしいですか？",
                            "Overwrite the copied unit?"};
// Insert shifts every unit down by one, so it is refused while unit 50 holds a formula or a
// position that would be pushed out.
constexpr BiText kInsertFull{
    "ユニット50が使用されている状態で挿入は出来ません",
    "Because 50 units are already being used, no additional units can be inserted."};
constexpr BiText kDeleteOne{"選択中のユニットを削除してもよろしいですか？",
                            "Delete the selected unit?"};
constexpr BiText kDeleteAll{"ユニットを全て削除してもよろしいですか？", "Delete all units?"};
constexpr BiText kUnsetTerminal{"未設定入力端子が有ります",
                                "There is an input terminal that has not been configured."};
constexpr BiText kIncomplete{"入力途中のユニット情報があります",
                             "Input of unit information is not complete."};
constexpr BiText kDuplicate{"同じ表示位置が二つ以上使用されています",
                            "Multiple identical display positions are in use."};
constexpr BiText kStopEditing{"ユニットの編集を中止しますか？", "Stop editing the unit?"};

// Status-bar hints.
constexpr BiText kFormulaCell{"演算式欄を選択中です", "A Formula cell is selected."};
constexpr BiText kPositionCell{"表示位置欄を選択中です", "A Display position cell is selected."};
constexpr BiText kRightClick{"右クリックでデータの変更を行います",
                             "To change the data, right-click the column."};
constexpr BiText kSettingCell{"設定データ欄を選択中です", "A Setting data cell is selected."};
constexpr BiText kFixedCell{"固定データ欄を選択中です", "A Fixed data cell is selected."};
constexpr BiText kNoTerminal{"内部端子が存在しません", "There is no internal terminal."};
constexpr BiText kRightClickSetting{"右クリックで設定データの変更を行います",
                                    "To change the data, right-click the column."};
// Hint for a fixed-data cell whose setting is not fixed data.
constexpr BiText kFixedOnlyWhen{"固定値は固定データを使用する時のみ使用します",
                                "Fixed data is used only when the setting data is \"32767: FIXED "
                                "PARA.\""};
constexpr BiText kRangePercent{"設定範囲：-999.9～999.9", "Setting range:-999.9 to 999.9"};
constexpr BiText kRangeFlag{"設定範囲：ON=1, OFF=0", "Setting range:ON=1 , OFF=0"};
constexpr BiText kRangeTime{"設定範囲：0～6000.0", "Setting range:0 to 6000.0"};
constexpr BiText kRightClickFixed{"右クリックで固定データの変更を行います",
                                  "To change the data, right-click the column."};
constexpr BiText kRangeIndex{"設定範囲：0～30000", "Setting range:0 to 30000"};
constexpr BiText kSettingFirst{"先に設定データを変更して下さい", "First, change the Setting data."};
// Fallback hint for a fixed cell whose format name matches none of the known names.
constexpr BiText kNoData{"この端子に設定するデータがありません", "There is no internal terminal."};
} // namespace text

// Formulas that checkFormula allows in at most one unit at a time.
constexpr int kOnceOnly[] = {18, 19, 20, 53, 54, 55, 56, 59, 69,
                             70, 91, 92, 93, 94, 95, 96, 97, 98};

// Linear search of kOnceOnly.
bool IsOnceOnly(int f)
{
    return std::find(std::begin(kOnceOnly), std::end(kOnceOnly), f) != std::end(kOnceOnly);
}

// The number written in the first two characters of a cell, 0 when there is none.
int LeadingNumber(const std::string& cell)
{
    // Both formula labels and position texts are read through FormulaFromLabel, so formulaOf and
    // positionOf share one parser, and an empty cell gives 0.
    return FormulaFromLabel(cell);
}

// "12.3" -> 123: a decimal text times ten, truncated toward zero, exact for one decimal;
// 0 for a text that is not a number.
int32_t TenthsOf(const std::string& s)
{
    // The double only screens out zero and non-numbers; the tenths are then built from the digits
    // of the text, so no binary rounding creeps in.
    const double v = ParseRealOrZero(s);
    if (v == 0.0)
        return 0;
    const bool negative = !s.empty() && s[0] == '-';
    // Example "-12.35": negative, point is 3, and whole is substr(1, 2), which is "12". The length
    // is point-1 because the substring starts after the sign.
    const std::size_t point = s.find('.');
    const std::string whole =
        s.substr(negative ? 1 : 0,
                 point == std::string::npos ? std::string::npos : point - (negative ? 1 : 0));
    // Continuing the example, 12 times 10 is 120. An empty whole part, as in "-.5", counts as 0.
    long long tenths = (whole.empty() ? 0 : ParseIntegerOrZero(whole)) * 10;
    // Only the first digit after the point is added, so "-12.35" becomes 123 and then -123; later
    // digits are dropped rather than rounded.
    if (point != std::string::npos && point + 1 < s.size())
        tenths += s[point + 1] - '0';
    return static_cast<int32_t>(negative ? -tenths : tenths);
}

// The fixed value a text stands for, by a (resolved) format code.
int16_t ConvertFixed(uint8_t code, const std::string& s)
{
    switch (code) {
    case kFormatPercent:
    // Tenths are stored as 16 bits through uint16, so a time of 6000.0 (60000 tenths) keeps its
    // bit pattern and reads as -5536 when taken as int16.
    case kFormatTime: return static_cast<int16_t>(static_cast<uint16_t>(TenthsOf(s)));
    // Only the exact menu caption "1:ON" stores 1; any other text stores 0.
    case kFormatFlag: return s == "1:ON" ? 1 : 0;
    case kFormatControlVariable: return static_cast<int16_t>(ParseSignalCode(s));
    case kFormatIndex: return static_cast<int16_t>(ParseInteger(s).value_or(0));
    // Any other format, including an unused terminal or a mixed format that was not resolved,
    // stores kFixedData.
    default: return kFixedData;
    }
}

// The text of a formula's default fixed value for a terminal of (unresolved) format code `code`.
std::string DefaultText(uint8_t code, float value)
{
    // The default is truncated toward zero first, so a default of 12.7 is shown as 12 with one
    // decimal and a flag default of 0.4 shows "0:OFF".
    const auto x = static_cast<long long>(std::trunc(value));
    switch (code) {
    case kFormatUnused: return {};
    // A control-variable terminal always defaults to "1:P", whatever the definition's value.
    case kFormatControlVariable: return "1:P";
    case kFormatPercent:
    case kFormatTime:
    // Mixed terminals share the percent text until the mode selector resolves them.
    case kFormatMixed: return FormatFixed(static_cast<double>(x), 1);
    case kFormatFlag: return x != 0 ? "1:ON" : "0:OFF";
    case kFormatIndex: return std::to_string(x);
    default: return {};
    }
}

// The menu a format code opens, as a DataFormat; FormatNone for no menu.
int MenuFormat(uint8_t code)
{
    // Control-variable terminals open the same signal menu as index terminals; mixed and unused
    // terminals open none.
    switch (code) {
    case kFormatPercent: return FormatPercent;
    case kFormatFlag: return FormatFlag;
    case kFormatTime: return FormatTime;
    case kFormatIndex:
    case kFormatControlVariable: return FormatIndex;
    default: return FormatNone;
    }
}

// Turns a menu format back into the catalogue format code used to filter signal groups and
// entries; every menu other than percent, flag and time filters as index.
uint8_t CatalogueFormat(int menuFormat)
{
    switch (menuFormat) {
    case FormatPercent: return kFormatPercent;
    case FormatFlag: return kFormatFlag;
    case FormatTime: return kFormatTime;
    default: return kFormatIndex;
    }
}

// Whether a unit's class flags fit a menu of a format (formulas without a mode selector).
bool FlagsFit(uint8_t flags, int menuFormat)
{
    // Exact byte comparisons: a formula whose class flags are none of the listed values is
    // disabled as a unit output in every menu.
    switch (menuFormat) {
    case FormatPercent: return flags == 0x01 || flags == 0x41 || flags == 0x61;
    case FormatFlag: return flags == 0x02 || flags == 0x42 || flags == 0x62;
    case FormatTime: return flags == 0x03;
    default: return flags == 0x85;
    }
}

// Depth-first search through headers' children that skips disabled and inert items, so choosing a
// greyed-out code fails. The pointer returned points into `items` and lives only as long as that
// menu.
const TerminalMenuItem* FindItem(const std::vector<TerminalMenuItem>& items, int code)
{
    for (const TerminalMenuItem& it : items) {
        if (!it.enabled || it.inert)
            continue;
        if (it.header) {
            if (const TerminalMenuItem* found = FindItem(it.children, code))
                return found;
        } else if (it.code == code) {
            return &it;
        }
    }
    return nullptr;
}

// Marks the items for which `isCurrent` holds, and the submenus that lead to them.
bool MarkCurrent(std::vector<TerminalMenuItem>& items,
                 const std::function<bool(const TerminalMenuItem&)>& isCurrent)
{
    // The flag of every item is overwritten, which clears marks left from earlier. A header is
    // current when any item below it is. The recursion sits inside the assignment, so every
    // subtree is visited even after a match.
    bool any = false;
    for (TerminalMenuItem& item : items) {
        item.current = item.header ? MarkCurrent(item.children, isCurrent) : isCurrent(item);
        any = any || item.current;
    }
    return any;
}

} // namespace

// Lists every formula from 1 to 98 that the table marks as used, in ascending order;
// formulaListSelection indexes this list.
UnitEditorModel::UnitEditorModel(Language lang, const ComputationDefinitionTable& definitions)
    : m_lang(lang), m_definitions(definitions)
{
    for (int f = 1; f <= 98; ++f)
        if (definitions[f].used())
            m_formulaList.push_back(FormulaLabel(definitions, f));
}

// ---- Showing ------------------------------------------------------------------------------------

void UnitEditorModel::showForPosition(const ConfigImage& image, int p)
{
    // p is a display position, or 0 for none. The loaded state is the new baseline, so the
    // modified flag and the undo history are reset.
    m_openPosition = p;
    m_modified = false;
    clearHistory();
    for (int u = 1; u <= kUnits; ++u) {
        // A formula or position of 0 becomes an empty cell, which the rest of the model reads as
        // "not set".
        const UnitView unit(image, u);
        auto& f = m_formulaText[static_cast<std::size_t>(u - 1)];
        auto& pos = m_positionText[static_cast<std::size_t>(u - 1)];
        f = unit.formula() ? FormulaLabel(m_definitions, unit.formula()) : std::string();
        pos = unit.position() ? std::to_string(unit.position()) : std::string();
        for (int t = 0; t < kTerminalCount; ++t) {
            m_source[static_cast<std::size_t>(u - 1)][static_cast<std::size_t>(t)] = unit.source(t);
            m_fixed[static_cast<std::size_t>(u - 1)][static_cast<std::size_t>(t)] = unit.fixed(t);
        }
    }

    // Default selection: unit 1, formula column.
    m_row = 1;
    m_unitColumn = 1;
    // Selects the unit shown at p, and the last one wins if several show it. When none does, the
    // first unit without a formula takes p as its position. Example: p=7 with units 1–4 registered
    // and none at 7 gives unit 5 position "7", selected. If all 50 units have formulas, row 1
    // stays selected.
    if (p != 0) {
        int match = 0;
        for (int u = 1; u <= kUnits; ++u)
            if (positionText(u) == std::to_string(p))
                match = u;
        if (match == 0) {
            for (int u = 1; u <= kUnits; ++u)
                if (formulaText(u).empty()) {
                    match = u;
                    m_positionText[static_cast<std::size_t>(u - 1)] = std::to_string(p);
                    break;
                }
        }
        if (match != 0)
            m_row = match;
    }

    // Output and trend references are copied so that renumber can keep them following units while
    // editing; apply writes them back in the same places.
    for (int k = 0; k < kOutputRefs; ++k)
        m_outputRefs[static_cast<std::size_t>(k)] =
            image.parameters.i16(ConfigImage::outputTerminal(static_cast<std::size_t>(k + 1)));
    for (int k = 0; k < kTrendRefs; ++k)
        m_trendRefs[static_cast<std::size_t>(k)] = RawValue(image, *Find(17, 1, k + 1));
    // The hardware word is kept only for the AO2 rule in terminalMenu.
    m_hw1 = static_cast<int16_t>(RawValue(image, *Find(15, 1, 1)));
    // Fills the terminal grid for the unit just selected.
    refreshTerminalGrid();
}

// ---- Units grid ---------------------------------------------------------------------------------

const std::string& UnitEditorModel::formulaText(int unit) const
{
    // Out-of-range units get a shared empty string, which reads as an unregistered unit.
    static const std::string kNone;
    return unit >= 1 && unit <= kUnits ? m_formulaText[static_cast<std::size_t>(unit - 1)] : kNone;
}

const std::string& UnitEditorModel::positionText(int unit) const
{
    static const std::string kNone;
    return unit >= 1 && unit <= kUnits ? m_positionText[static_cast<std::size_t>(unit - 1)] : kNone;
}

int UnitEditorModel::formulaOf(int unit) const
{
    return LeadingNumber(formulaText(unit));
}

int UnitEditorModel::positionOf(int unit) const
{
    return LeadingNumber(positionText(unit));
}

void UnitEditorModel::clickUnitCell(int row, int column)
{
    // Column 1 is the formula and column 2 the position; any other column is clamped. Selecting a
    // unit redraws the terminal grid for it.
    if (row < 1 || row > kUnits)
        return;
    m_row = row;
    m_unitColumn = std::clamp(column, 1, 2);
    refreshTerminalGrid();
}

void UnitEditorModel::enterGrid(int grid)
{
    // Grid 1 is the units grid and grid 2 the terminal grid; any other value is ignored. The
    // active grid drives row styles and hints.
    if (grid == 1 || grid == 2)
        m_activeGrid = grid;
}

bool UnitEditorModel::unitKeyAccepted(char key)
{
    // Digits plus backspace, enter and tab only; signs and points cannot be typed into a units
    // cell.
    return (key >= '0' && key <= '9') || key == '\b' || key == '\r' || key == '\t';
}

void UnitEditorModel::typePosition(int row, std::string_view typed)
{
    // The scope opens before the range check; an early return leaves the data unchanged, so
    // nothing is recorded.
    const EditScope edit(*this);
    if (row < 1 || row > kUnits)
        return;
    // Numbers outside 1..50 are clamped, so "0" becomes "1" and "75" becomes "50". Duplicate
    // positions are not refused here; apply reports them.
    const auto n = ParseInteger(typed).value_or(1);
    std::string& cell = m_positionText[static_cast<std::size_t>(row - 1)];
    if (n < 1)
        cell = "1";
    else if (n > kUnits)
        cell = std::to_string(kUnits);
    else
        cell = std::string(typed);
    m_modified = true;
}

// ---- Terminal grid ------------------------------------------------------------------------------

const UnitEditorModel::TerminalRow& UnitEditorModel::terminalRow(int t) const
{
    // Any index is clamped to H1..P2, so a row is always returned.
    return m_rows[static_cast<std::size_t>(std::clamp(t, 0, 3))];
}

int32_t UnitEditorModel::source(int unit, int t) const
{
    // Out-of-range units and terminals read as 0.
    if (unit < 1 || unit > kUnits || t < 0 || t > 3)
        return 0;
    return m_source[static_cast<std::size_t>(unit - 1)][static_cast<std::size_t>(t)];
}

int16_t UnitEditorModel::fixed(int unit, int t) const
{
    if (unit < 1 || unit > kUnits || t < 0 || t > 3)
        return 0;
    return m_fixed[static_cast<std::size_t>(unit - 1)][static_cast<std::size_t>(t)];
}

void UnitEditorModel::clickTerminalCell(int t, int column)
{
    // Columns 0..3; only the setting (2) and fixed (3) columns move the hint column, so clicking a
    // format column keeps the previous hint. terminalMenu uses m_terminalColumn.
    if (t < 0 || t > 3)
        return;
    m_terminal = t;
    m_terminalColumn = std::clamp(column, 0, 3);
    if (m_terminalColumn >= 2)
        m_hintColumn = m_terminalColumn;
}

int UnitEditorModel::resolvedFormat(int unit, int t) const
{
    // P2's fixed value is passed because, for formulas with a mode selector, P2 decides what a
    // mixed terminal really is.
    return ResolvedFormatCode(m_definitions, formulaOf(unit), t, fixed(unit, P2));
}

std::string UnitEditorModel::formatName(int unit, int t) const
{
    // Uses the unresolved format code, so a mixed terminal shows the mixed name. An unused
    // terminal gives an empty name, which elsewhere means "no terminal".
    switch (m_definitions[formulaOf(unit)].formatCode(t)) {
    case kFormatPercent: return text::kPercent.in(m_lang);
    case kFormatFlag: return text::kFlag.in(m_lang);
    case kFormatTime: return text::kTime.in(m_lang);
    case kFormatMixed: return text::kMixed.in(m_lang);
    case kFormatIndex:
    case kFormatControlVariable: return text::kIndex.in(m_lang);
    default: return {};
    }
}

// Sources that take a unit's output are labelled with that unit's formula, so the formula of every
// unit is gathered first.
void UnitEditorModel::refreshTerminalGrid()
{
    UnitFormulas formulas{};
    for (int u = 1; u <= kUnits; ++u)
        formulas[static_cast<std::size_t>(u - 1)] = formulaOf(u);
    for (int t = 0; t < kTerminalCount; ++t) {
        TerminalRow& row = m_rows[static_cast<std::size_t>(t)];
        row.format = formatName(m_row, t);
        const int32_t s = source(m_row, t);
        const std::string label = SignalLabel(s, formulas, m_definitions);
        row.setting = label.empty() ? kEmptyCell : label;
        // A fixed value is shown only when the terminal takes fixed data, formatted by the
        // resolved format so mixed terminals show as percent, flag or index.
        row.fixed = s == kFixedData
                        ? FixedText(static_cast<uint8_t>(resolvedFormat(m_row, t)), fixed(m_row, t))
                        : kEmptyCell;
    }
}

// Only the fixed column of a terminal set to fixed data can be typed in. Flag and control-variable
// values come from menus instead.
bool UnitEditorModel::terminalCellEditable(int t, int column) const
{
    if (column != 3)
        return false;
    const uint8_t code = m_definitions[formulaOf(m_row)].formatCode(t);
    return terminalRow(t).setting == kFixedLabel && code != kFormatFlag &&
           code != kFormatControlVariable;
}

bool UnitEditorModel::terminalKeyAccepted(int t, char key) const
{
    // Format names are compared as texts. A mixed terminal refuses every key, even backspace, and
    // an index terminal refuses the decimal point.
    const bool control = key == '\b' || key == '\r' || key == '\t';
    const bool digit = key >= '0' && key <= '9';
    const std::string& format = terminalRow(t).format;
    if (format == text::kMixed.in(m_lang))
        return false;
    if (format == text::kIndex.in(m_lang))
        return digit || key == '-' || control;
    return digit || key == '.' || key == '-' || control;
}

// The scope records one undo step that covers the typed value and any H1 reset and reference
// unsetting that follow.
bool UnitEditorModel::typeFixed(int t, std::string_view typed)
{
    const EditScope edit(*this);
    if (t < 0 || t > 3)
        return false;
    const int f = formulaOf(m_row);
    uint8_t code = m_definitions[f].formatCode(t);
    // A mixed terminal is resolved through P2. A Hold whose P2 lies outside 1..4 has no resolved
    // format, so nothing can be entered.
    if (code == kFormatMixed) {
        const int16_t p2 = fixed(m_row, P2);
        if (f == formula::kHold && (p2 < 1 || p2 > 4))
            return false; // unresolved: nothing to enter
        code = static_cast<uint8_t>(resolvedFormat(m_row, t));
    }
    // Text that is not a number parses as 0, which all three formats below accept.
    const float v = static_cast<float>(ParseRealOrZero(typed));
    TerminalRow& row = m_rows[static_cast<std::size_t>(t)];
    bool accepted = false;
    switch (code) {
    case kFormatPercent:
        // The open range (-1000, 1000) is accepted and the shown value is clamped to ±999.9, so
        // 999.95 is shown as "999.9".
        if (v > -1000.0f && v < 1000.0f) {
            float shown = v;
            if (shown > 999.9f)
                shown = 999.9f;
            if (shown < -999.9f)
                shown = -999.9f;
            row.fixed = FormatFixed(shown, 1);
            accepted = true;
        }
        break;
    case kFormatTime:
        // Accepts 0 up to but not including 6000.1; 6000.05 is shown as 6000.0.
        if (v >= 0.0f && static_cast<double>(v) < 6000.1) {
            row.fixed = FormatFixed(v > 6000.0f ? 6000.0 : static_cast<double>(v), 1);
            accepted = true;
        }
        break;
    case kFormatIndex:
        // Rounded to the nearest integer, so 12.6 becomes "13"; negative values are refused,
        // although the '-' key is accepted.
        if (v >= 0.0f && v < 30001.0f) {
            row.fixed = std::to_string(static_cast<long long>(std::round(v)));
            accepted = true;
        }
        break;
    default: return false; // flags and control variables are chosen from menus
    }
    if (!accepted) {
        // Puts back the text of the stored value, dropping what was typed.
        refreshTerminalGrid(); // the stored value again
        return false;
    }
    // Any accepted fixed value on a Hold unit may change its mode. H1 is therefore reset to unset,
    // and every terminal or reference that took this unit's output is unset, so each must be
    // chosen again.
    if (f == formula::kHold) {
        m_rows[H1].setting = kUnsetLabel;
        m_rows[H1].fixed = kEmptyCell;
        invalidateReferencesTo(m_row);
    }
    storeRow(m_row);
    return true;
}

// Converts the grid texts of the selected unit into stored sources and fixed values. A call for
// any other unit does nothing, so callers must select the unit first.
void UnitEditorModel::storeRow(int unit)
{
    if (unit != m_row)
        return; // the grid shows the current unit only
    auto& src = m_source[static_cast<std::size_t>(unit - 1)];
    auto& fix = m_fixed[static_cast<std::size_t>(unit - 1)];
    const int f = formulaOf(unit);
    for (int t = 0; t < kTerminalCount; ++t) {
        const TerminalRow& row = m_rows[static_cast<std::size_t>(t)];
        // The setting label is parsed back into its signal code; this is why menu choices store
        // their caption as the setting.
        src[static_cast<std::size_t>(t)] = ParseSignalCode(row.setting);
        uint8_t code = m_definitions[f].formatCode(t);
        if (code == kFormatMixed) {
            // The mode selector as the working copy holds it while H1 is converted.
            const int16_t p2 = fix[P2];
            if (f == formula::kHold)
                code = p2 == 3 ? kFormatFlag : (p2 == 4 ? kFormatIndex : kFormatPercent);
            else
                code = p2 == 16 ? kFormatIndex : kFormatPercent;
        }
        fix[static_cast<std::size_t>(t)] = ConvertFixed(code, row.fixed);
    }
    m_modified = true;
    // Redrawing from the stored values normalises the texts, for example a fixed text that did not
    // convert.
    refreshTerminalGrid();
}

// ---- Colours and hints --------------------------------------------------------------------------

RowStyle UnitEditorModel::unitRowStyle(int unit) const
{
    // A unit row is red when any of its terminals is unset; apply refuses to write while any is.
    RowStyle style;
    for (int t = 0; t < kTerminalCount; ++t)
        style.red = style.red || source(unit, t) == kUnsetSource;
    style.active = m_activeGrid == 1;
    return style;
}

RowStyle UnitEditorModel::terminalRowStyle(int t) const
{
    return {source(m_row, t) == kUnsetSource, m_activeGrid == 2};
}

// Returns the pair (what is selected, what to do). When the terminal grid is not active, only the
// units-grid column matters.
std::pair<std::string, std::string> UnitEditorModel::hints() const
{
    const auto pick = [&](const BiText& a, const BiText& b) {
        return std::pair<std::string, std::string>(a.in(m_lang), b.in(m_lang));
    };
    if (m_activeGrid != 2) {
        if (m_activeGrid == 1 && m_unitColumn == 2)
            return pick(text::kPositionCell, text::kRightClick);
        return pick(text::kFormulaCell, text::kRightClick);
    }
    const TerminalRow& row = terminalRow(m_terminal);
    // The hint follows the last setting or fixed column clicked, not a click on a format column.
    if (m_hintColumn == 2)
        return pick(text::kSettingCell,
                    row.format.empty() ? text::kNoTerminal : text::kRightClickSetting);

    // For the fixed column: an empty cell means either no terminal or a setting that is not fixed
    // data. Otherwise the format name picks the range to show, and index terminals of IsPmd
    // formulas are chosen by right-click instead.
    const BiText* second = &text::kNoData;
    if (row.fixed == kEmptyCell)
        second = row.format.empty() ? &text::kNoTerminal : &text::kFixedOnlyWhen;
    else if (row.format == text::kPercent.in(m_lang))
        second = &text::kRangePercent;
    else if (row.format == text::kFlag.in(m_lang))
        second = &text::kRangeFlag;
    else if (row.format == text::kTime.in(m_lang))
        second = &text::kRangeTime;
    else if (row.format == text::kIndex.in(m_lang))
        second = IsPmd(formulaOf(m_row)) ? &text::kRightClickFixed : &text::kRangeIndex;
    else if (row.format == text::kMixed.in(m_lang))
        second = &text::kSettingFirst;
    return pick(text::kFixedCell, *second);
}

// ---- Menus --------------------------------------------------------------------------------------

TerminalMenu UnitEditorModel::terminalMenu() const
{
    TerminalMenu menu;
    const int f = formulaOf(m_row);
    const int t = m_terminal;
    const uint8_t code = m_definitions[f].formatCode(t);

    // Fixed column: control-variable terminals list control variables, and flag terminals list
    // on/off only while set to fixed data. Any other terminal gets an empty menu. The current item
    // is matched by caption against the shown fixed text.
    if (m_terminalColumn == 3) {
        if (code == kFormatControlVariable) {
            menu.kind = TerminalMenuKind::ControlVariables;
            for (const ListedValue& v : ControlVariableList())
                menu.items.push_back({v.label, v.code});
        } else if (code == kFormatFlag && terminalRow(t).setting == kFixedLabel) {
            menu.kind = TerminalMenuKind::OnOff;
            for (const ListedValue& v : FlagValueList())
                menu.items.push_back({v.label, v.code});
        }
        const std::string& shown = terminalRow(t).fixed;
        MarkCurrent(menu.items,
                    [&](const TerminalMenuItem& item) { return item.caption == shown; });
        return menu;
    }
    // Format columns have no menu.
    if (m_terminalColumn != 2)
        return menu;

    // Mixed terminals of formulas with a mode selector resolve through P2. Mixed terminals of
    // other formulas get FormatNone and no menu.
    int format = MenuFormat(code);
    if (code == kFormatMixed && HasModeSelector(f))
        format = MenuFormat(static_cast<uint8_t>(resolvedFormat(m_row, t)));
    if (format == FormatNone)
        return menu;

    // P2 of a mode-selector formula is held at fixed data, so its setting menu offers only an
    // inert entry and chooseSignal fails for it.
    if (format == FormatIndex && HasModeSelector(f) && t == P2) {
        menu.kind = TerminalMenuKind::Inert;
        TerminalMenuItem inert{text::kNotModifiable.in(m_lang)};
        inert.inert = true;
        menu.items.push_back(inert);
        return menu;
    }

    menu.kind = TerminalMenuKind::Signals;
    const uint8_t accepted = CatalogueFormat(format);
    // Maps a group number to its header's position in menu.items; -1 marks a group filtered out by
    // format. Headers come first, in the order of SignalGroupTable.
    std::vector<int> groupIndex(100, -1);
    for (const SignalGroup& g : SignalGroupTable()) {
        if (g.format != kFormatAny && g.format != accepted)
            continue;
        groupIndex[static_cast<std::size_t>(g.group)] = static_cast<int>(menu.items.size());
        TerminalMenuItem header{g.heading};
        header.header = true;
        header.code = -1;
        menu.items.push_back(header);
    }
    // Mixed terminals never offer fixed data (group 14). For the others, the fixed-data entry is
    // added after all the groups.
    const bool mixed = terminalRow(t).format == text::kMixed.in(m_lang);
    TerminalMenuItem fixedItem;
    bool haveFixed = false;
    for (const SignalEntry& e : SignalCatalogue()) {
        if (e.format != kFormatAny && e.format != accepted)
            continue;
        TerminalMenuItem item{e.label, e.code};
        if (e.group == 14) {
            if (!mixed) {
                fixedItem = item;
                haveFixed = true;
            }
            continue;
        }
        // Entries outside groups 1..13, or whose group header was filtered out, are dropped.
        if (e.group < 1 || e.group > 13 || groupIndex[static_cast<std::size_t>(e.group)] < 0)
            continue;
        // Group 8 entries take a unit's output, and their code is the unit number. The caption
        // gains that unit's formula, for example "( 1:ADD)", and the entry is enabled only when
        // that unit's output format matches this menu: through P2 for mode-selector formulas,
        // through class flags otherwise.
        if (e.group == 8) {
            const int k = e.code;
            const std::string& ftext = formulaText(k);
            item.caption +=
                " (" + (ftext.empty() ? std::string(text::kNoFormula.in(m_lang)) : ftext) + ")";
            const int kf = formulaOf(k);
            if (kf == 0)
                item.enabled = false;
            else if (HasModeSelector(kf))
                item.enabled = ModeOutputFormat(kf, fixed(k, P2)) == format;
            else
                item.enabled = FlagsFit(m_definitions[kf].classFlags(), format);
        }
        menu.items[static_cast<std::size_t>(groupIndex[static_cast<std::size_t>(e.group)])]
            .children.push_back(item);
    }
    if (haveFixed)
        menu.items.push_back(fixedItem);

    // The position-proportional model has no AO2.
    if (format == FormatPercent && m_hw1 == 2056 && groupIndex[7] >= 0) {
        auto& outputs = menu.items[static_cast<std::size_t>(groupIndex[7])].children;
        if (outputs.size() > 1)
            outputs[1].enabled = false;
    }
    const std::string& setting = terminalRow(t).setting;
    // The unset and empty settings name no code, so nothing is marked in those cases.
    if (setting != kEmptyCell && setting != kUnsetLabel) {
        const int current = ParseSignalCode(setting);
        MarkCurrent(menu.items, [&](const TerminalMenuItem& item) { return item.code == current; });
    }
    return menu;
}

// The menu is rebuilt so that only codes it currently offers, enabled and not inert, can be
// chosen; any other menu kind, such as the fixed column's, is refused.
bool UnitEditorModel::chooseSignal(int code)
{
    const EditScope edit(*this);
    const TerminalMenu menu = terminalMenu();
    if (menu.kind != TerminalMenuKind::Signals)
        return false;
    const TerminalMenuItem* item = FindItem(menu.items, code);
    if (!item)
        return false;
    TerminalRow& row = m_rows[static_cast<std::size_t>(m_terminal)];
    // The caption becomes the setting text, and storeRow parses the code back from it.
    row.setting = item->caption;
    // Choosing fixed data starts from the formula's default value for this terminal; any other
    // source hides the fixed cell.
    if (ParseSignalCode(item->caption) == kFixedData) {
        const ComputationDefinition& def = m_definitions[formulaOf(m_row)];
        row.fixed = DefaultText(def.formatCode(m_terminal), def.defaultValue(m_terminal));
    } else {
        row.fixed = kEmptyCell;
    }
    storeRow(m_row);
    return true;
}

bool UnitEditorModel::chooseFixedValue(int value)
{
    const EditScope edit(*this);
    const TerminalMenu menu = terminalMenu();
    // Only the fixed column's on/off and control-variable menus qualify.
    if (menu.kind != TerminalMenuKind::OnOff && menu.kind != TerminalMenuKind::ControlVariables)
        return false;
    const TerminalMenuItem* item = FindItem(menu.items, value);
    if (!item)
        return false;
    // storeRow turns the caption into the stored value, for example "1:ON" into 1.
    m_rows[static_cast<std::size_t>(m_terminal)].fixed = item->caption;
    // For IsPmd formulas P2 decides the output, so changing it resets H1 and unsets every use of
    // this unit's output, as for Hold in typeFixed.
    if (IsPmd(formulaOf(m_row)) && m_terminal == P2) {
        m_rows[H1].setting = kUnsetLabel;
        m_rows[H1].fixed = kEmptyCell;
        invalidateReferencesTo(m_row);
    }
    storeRow(m_row);
    return true;
}

// ---- Formulas -----------------------------------------------------------------------------------

bool UnitEditorModel::checkFormula(int unit, int f, EditorPrompts& prompts) const
{
    // Keeping the same formula, or swapping MOD for MODX, skips the once-only and MOD/MODX checks,
    // because the unit already held that slot. Each conflicting unit raises its own warning, and
    // every check runs before the result is returned.
    bool limitsOk = true;
    const int current = formulaOf(unit);
    const bool sameOrSwap = f == current || (current == formula::kMod && f == formula::kModx) ||
                            (current == formula::kModx && f == formula::kMod);
    if (!sameOrSwap) {
        if (IsOnceOnly(f)) {
            for (int u = 1; u <= kUnits; ++u)
                if (formulaOf(u) == f) {
                    prompts.warn(text::kOnlyOne.in(m_lang));
                    limitsOk = false;
                }
        }
        const int other =
            f == formula::kMod ? formula::kModx : (f == formula::kModx ? formula::kMod : 0);
        if (other != 0) {
            for (int u = 1; u <= kUnits; ++u)
                if (formulaOf(u) == other) {
                    prompts.warn(text::kModModx.in(m_lang));
                    limitsOk = false;
                }
        }
    }

    // Dynamic areas: the new formula plus every other unit's formula, with this unit's old one
    // left out. Example: 20 other type-A units plus a type-A formula make 21 and are refused;
    // replacing a type-A formula with another type-A one does not add a unit to the count.
    int typeA = IsTypeA(m_definitions[f].classFlags()) ? 1 : 0;
    int typeB = IsTypeB(m_definitions[f].classFlags()) ? 1 : 0;
    for (int u = 1; u <= kUnits; ++u) {
        if (u == unit)
            continue;
        const uint8_t flags = m_definitions[formulaOf(u)].classFlags();
        typeA += IsTypeA(flags);
        typeB += IsTypeB(flags);
    }
    bool areasOk = true;
    if (typeA > 20 || typeB > 8) {
        prompts.warn(text::kNoDynamicArea.in(m_lang));
        areasOk = false;
    }
    return limitsOk && areasOk;
}

// Example: positions {1, 2, 4} in use give 3. When all 50 are used it returns 1, a duplicate that
// apply reports.
int UnitEditorModel::smallestFreePosition() const
{
    std::set<int> used;
    for (int u = 1; u <= kUnits; ++u)
        if (!positionText(u).empty())
            used.insert(positionOf(u));
    for (int p = 1; p <= kUnits; ++p)
        if (!used.count(p))
            return p;
    return 1;
}

// Writes only the grid texts: each terminal with a format is set to fixed data with the formula's
// default, and each without one gets empty cells. The caller must select the unit and call
// storeRow afterwards.
void UnitEditorModel::setFormulaDefaults(int unit)
{
    const ComputationDefinition& def = m_definitions[formulaOf(unit)];
    for (int t = 0; t < kTerminalCount; ++t) {
        TerminalRow& row = m_rows[static_cast<std::size_t>(t)];
        row.format = formatName(unit, t);
        if (row.format.empty()) {
            row.setting = kEmptyCell;
            row.fixed = kEmptyCell;
        } else {
            row.setting = kFixedLabel;
            row.fixed = DefaultText(def.formatCode(t), def.defaultValue(t));
        }
    }
}

// The unit is selected first, so that setFormulaDefaults and storeRow act on its grid rows.
bool UnitEditorModel::applyFormula(int unit, const std::string& formulaLabel,
                                   EditorPrompts& prompts)
{
    const EditScope edit(*this);
    if (unit < 1 || unit > kUnits)
        return false;
    if (unit != m_row)
        clickUnitCell(unit, m_unitColumn);
    const int f = FormulaFromLabel(formulaLabel);
    if (!checkFormula(unit, f, prompts))
        return false;
    // The label must be stored before setFormulaDefaults, which reads the formula back from it.
    m_formulaText[static_cast<std::size_t>(unit - 1)] = formulaLabel;
    if (positionText(unit).empty())
        m_positionText[static_cast<std::size_t>(unit - 1)] = std::to_string(smallestFreePosition());
    setFormulaDefaults(unit);
    storeRow(unit);
    // The output format of a new formula may differ, so every terminal and reference that took
    // this unit's output is unset.
    invalidateReferencesTo(unit);
    return true;
}

// Sources store a unit's number when they take that unit's output, so equality with `unit` finds
// every use. Output and trend references are cleared through renumber.
void UnitEditorModel::invalidateReferencesTo(int unit)
{
    const EditScope edit(*this);
    for (auto& terminals : m_source)
        for (auto& s : terminals)
            if (s == unit)
                s = kUnsetSource;
    renumber(unit, RenumberKind::Clear);
}

// Index of the unit's formula in formulaList; an empty or unlisted formula selects entry 0.
int UnitEditorModel::formulaListSelection(int unit) const
{
    const auto& list = formulaList();
    const auto it = std::find(list.begin(), list.end(), formulaText(unit));
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

// Free positions plus the unit's own position. Example: with positions 1, 2 and 3 in use, unit 2
// may take 2 and 4..50. For a unit without a position, the erase of 0 removes nothing.
std::vector<int> UnitEditorModel::positionChoices(int unit) const
{
    std::set<int> used;
    for (int u = 1; u <= kUnits; ++u)
        if (!positionText(u).empty())
            used.insert(positionOf(u));
    used.erase(positionOf(unit));
    std::vector<int> free;
    for (int p = 1; p <= kUnits; ++p)
        if (!used.count(p))
            free.push_back(p);
    return free;
}

// The position is stored without a duplicate check; apply reports duplicates.
void UnitEditorModel::choosePosition(int unit, int p)
{
    const EditScope edit(*this);
    if (unit < 1 || unit > kUnits || p < 1 || p > kUnits)
        return;
    m_positionText[static_cast<std::size_t>(unit - 1)] = std::to_string(p);
    m_modified = true;
}

// ---- Unit commands ------------------------------------------------------------------------------

void UnitEditorModel::renumber(int unit, RenumberKind kind)
{
    // Adjusts only the output and trend references; terminal sources are renumbered by the caller.
    const EditScope edit(*this);
    const auto apply = [&](int32_t& v) {
        if (v < 1 || v > kUnits)
            return; // a signal code, not a unit
        switch (kind) {
        // Example of deleting unit 3: a reference to 3 becomes 0 and a reference to 7 becomes 6.
        case RenumberKind::Delete:
            if (v == unit)
                v = 0;
            else if (v > unit)
                --v;
            break;
        case RenumberKind::Insert:
            // Example of inserting at 3: a reference to 3 becomes 4 and one to 49 becomes 50,
            // while a reference to 50 stays 50.
            if (v >= unit && v < kUnits)
                ++v;
            break;
        case RenumberKind::Clear:
            if (v == unit)
                v = 0;
            break;
        }
    };
    for (auto& v : m_outputRefs)
        apply(v);
    for (auto& v : m_trendRefs)
        apply(v);
}

// Only the formula label is copied. A paste gives the formula's default terminals and does not
// bring the copied sources, fixed values or position. The working data is not changed, so no edit
// is recorded.
bool UnitEditorModel::copyUnit(EditorPrompts& prompts)
{
    if (formulaText(m_row).empty()) {
        prompts.warn(text::kCopyEmpty.in(m_lang));
        return false;
    }
    m_copiedFormula = formulaText(m_row);
    m_copied = true;
    return true;
}

bool UnitEditorModel::pasteUnit(EditorPrompts& prompts)
{
    const EditScope edit(*this);
    if (!m_copied) {
        prompts.warn(text::kNothingCopied.in(m_lang));
        return false;
    }
    const int r = m_row;
    // The same formula checks as choosing it apply, and they run before the overwrite question.
    if (!checkFormula(r, FormulaFromLabel(m_copiedFormula), prompts))
        return false;
    if (!formulaText(r).empty() && !prompts.confirm(text::kOverwrite.in(m_lang)))
        return false;
    m_formulaText[static_cast<std::size_t>(r - 1)] = m_copiedFormula;
    setFormulaDefaults(r);
    if (positionText(r).empty())
        m_positionText[static_cast<std::size_t>(r - 1)] = std::to_string(smallestFreePosition());
    storeRow(r);
    invalidateReferencesTo(r);
    refreshTerminalGrid();
    return true;
}

// One undo step covers the shift and all the renumbering.
bool UnitEditorModel::insertUnit(EditorPrompts& prompts)
{
    const EditScope edit(*this);
    if (!formulaText(kUnits).empty() || !positionText(kUnits).empty()) {
        prompts.warn(text::kInsertFull.in(m_lang));
        return false;
    }
    const auto r = static_cast<std::size_t>(m_row - 1);
    // Copies from the end backwards, so each unit moves before its slot is overwritten.
    for (std::size_t k = kUnitCount - 1; k > r; --k) {
        m_formulaText[k] = m_formulaText[k - 1];
        m_positionText[k] = m_positionText[k - 1];
        m_source[k] = m_source[k - 1];
        m_fixed[k] = m_fixed[k - 1];
    }
    m_formulaText[r].clear();
    m_positionText[r].clear();
    m_source[r] = {};
    m_fixed[r] = {};
    // Sources follow their units: with the selected row at 3, a source of 3 becomes 4 and one of
    // 49 becomes 50. A source still naming 50 is unset.
    for (auto& terminals : m_source)
        for (auto& s : terminals) {
            if (s >= m_row && s < kUnits)
                ++s;
            else if (s == kUnits)
                s = kUnsetSource; // the old unit 50 had no formula: nothing to follow
        }
    renumber(m_row, RenumberKind::Insert);
    m_modified = true;
    refreshTerminalGrid();
    return true;
}

bool UnitEditorModel::deleteUnit(EditorPrompts& prompts)
{
    const EditScope edit(*this);
    // An empty unit is deleted without asking.
    if (!formulaText(m_row).empty() && !prompts.confirm(text::kDeleteOne.in(m_lang)))
        return false;
    const auto r = static_cast<std::size_t>(m_row - 1);
    for (std::size_t k = r; k + 1 < kUnitCount; ++k) {
        m_formulaText[k] = m_formulaText[k + 1];
        m_positionText[k] = m_positionText[k + 1];
        m_source[k] = m_source[k + 1];
        m_fixed[k] = m_fixed[k + 1];
    }
    m_formulaText[kUnitCount - 1].clear();
    m_positionText[kUnitCount - 1].clear();
    m_source[kUnitCount - 1] = {};
    m_fixed[kUnitCount - 1] = {};
    // A source that took the deleted unit becomes unset, and higher unit numbers move down by one.
    // Example for deleting 3: 3 is unset, 4 becomes 3 and 50 becomes 49.
    for (auto& terminals : m_source)
        for (auto& s : terminals) {
            if (s == m_row)
                s = kUnsetSource;
            else if (s > m_row && s <= kUnits)
                --s;
        }
    m_modified = true;
    renumber(m_row, RenumberKind::Delete);
    refreshTerminalGrid();
    return true;
}

// Empties the unit in place without shifting the others, and unsets everything that took its
// output.
void UnitEditorModel::clearUnit(int unit)
{
    const EditScope edit(*this);
    if (unit < 1 || unit > kUnits)
        return;
    const auto k = static_cast<std::size_t>(unit - 1);
    m_formulaText[k].clear();
    m_positionText[k].clear();
    m_source[k] = {};
    m_fixed[k] = {};
    invalidateReferencesTo(unit);
    m_modified = true;
    refreshTerminalGrid();
}

bool UnitEditorModel::deleteAllUnits(EditorPrompts& prompts)
{
    const EditScope edit(*this);
    if (!prompts.confirm(text::kDeleteAll.in(m_lang)))
        return false;
    // All sources are cleared with their units, so only the output and trend references need
    // unsetting; signal codes outside 1..50 are kept.
    for (int u = 1; u <= kUnits; ++u) {
        const auto k = static_cast<std::size_t>(u - 1);
        m_formulaText[k].clear();
        m_positionText[k].clear();
        m_source[k] = {};
        m_fixed[k] = {};
    }
    for (auto& v : m_outputRefs)
        if (v >= 1 && v <= kUnits)
            v = 0;
    for (auto& v : m_trendRefs)
        if (v >= 1 && v <= kUnits)
            v = 0;
    m_modified = true;
    refreshTerminalGrid();
    return true;
}

// ---- OK / Apply ---------------------------------------------------------------------------------

bool UnitEditorModel::apply(ConfigImage& image, const ComputationDefinitionTable& loaded,
                            EditorPrompts& prompts)
{
    // All three checks run, so every problem is reported at once: an unset terminal, a unit with
    // only one of formula and position, and two units sharing a position.
    bool ok = true;
    bool unset = false;
    for (const auto& terminals : m_source)
        for (int32_t s : terminals)
            unset = unset || s == kUnsetSource;
    if (unset) {
        prompts.warn(text::kUnsetTerminal.in(m_lang));
        ok = false;
    }
    bool incomplete = false;
    for (int u = 1; u <= kUnits; ++u)
        incomplete = incomplete || positionText(u).empty() != formulaText(u).empty();
    if (incomplete) {
        prompts.warn(text::kIncomplete.in(m_lang));
        ok = false;
    }
    std::set<int> seen;
    bool duplicate = false;
    for (int u = 1; u <= kUnits; ++u)
        if (!positionText(u).empty() && !seen.insert(positionOf(u)).second)
            duplicate = true;
    if (duplicate) {
        prompts.warn(text::kDuplicate.in(m_lang));
        ok = false;
    }
    if (!ok)
        return false;

    // The editor's copy becomes the new baseline, so history is dropped and the modified flag
    // cleared.
    m_modified = false;
    clearHistory();
    // The whole program is rewritten from the working copy, including empty units with formula 0.
    // The definitions passed in as `loaded`, not the editor's, give the formats and class flags
    // written.
    ClearUnitProgram(image);
    int typeA = 0, typeB = 0;
    for (int u = 1; u <= kUnits; ++u) {
        UnitRecordRef rec(image, u);
        const int f = formulaOf(u);
        const ComputationDefinition& def = loaded[f];
        rec.setFormula(f);
        rec.setPosition(positionOf(u));
        for (int t = 0; t < kTerminalCount; ++t) {
            // The format code's low nibble goes into the high nibble of the byte: code 3 is
            // written as 0x30.
            rec.setFormatByte(t, (def.formatCode(t) & 0x0F) * 16);
            rec.setSource(t, static_cast<int16_t>(source(u, t) & 0xFFFF));
            rec.setFixed(t, fixed(u, t));
        }
        // Slots are numbered in unit order within each type. Example: units 1 (A), 2 (B) and 3 (A)
        // get 0x40, 0x80 and 0x41. checkFormula's limits of 20 type-A and 8 type-B formulas bound
        // the numbers.
        rec.setOutputFormat(def.classFlags() & 0x0F);
        if (IsTypeA(def.classFlags()))
            rec.setSlot(0x40 + typeA++);
        else if (IsTypeB(def.classFlags()))
            rec.setSlot(0x80 + typeB++);
        else
            rec.setSlot(0);
    }
    for (int k = 0; k < kOutputRefs; ++k)
        image.parameters.setI16(ConfigImage::outputTerminal(static_cast<std::size_t>(k + 1)),
                                static_cast<int16_t>(m_outputRefs[static_cast<std::size_t>(k)]));
    for (int k = 0; k < kTrendRefs; ++k)
        StoreRaw(image, *Find(17, 1, k + 1), m_trendRefs[static_cast<std::size_t>(k)]);
    return true;
}

bool UnitEditorModel::closeQuery(EditorPrompts& prompts) const
{
    // Asks only when the working copy differs from the loaded or applied state.
    return !m_modified || prompts.askYesNo(text::kStopEditing.in(m_lang));
}

// ---- Undo and redo ------------------------------------------------------------------------------

bool UnitEditorModel::WorkState::sameData(const WorkState& other) const
{
    // The modified flag and the selected row are left out, so a command that changes only the
    // selection or the flag records no undo step.
    return formulaText == other.formulaText && positionText == other.positionText &&
           source == other.source && fixed == other.fixed && outputRefs == other.outputRefs &&
           trendRefs == other.trendRefs;
}

// Scopes nest, as in invalidateReferencesTo calling renumber: only the outermost one captures the
// state before, so one user command gives one undo step.
UnitEditorModel::EditScope::EditScope(UnitEditorModel& model) : m_model(model)
{
    if (m_model.m_editDepth++ == 0)
        m_before = m_model.capture();
}

UnitEditorModel::EditScope::~EditScope()
{
    // Only the outermost scope records, and only when the data really changed.
    if (--m_model.m_editDepth != 0)
        return;
    WorkState after = m_model.capture();
    if (after.sameData(m_before))
        return;
    // At most 1000 steps are kept, and the oldest is dropped first. A new edit makes the redo list
    // stale, so it is cleared.
    constexpr std::size_t kMostEdits = 1000;
    if (m_model.m_undo.size() >= kMostEdits)
        m_model.m_undo.erase(m_model.m_undo.begin());
    m_model.m_undo.push_back({std::move(m_before), std::move(after)});
    m_model.m_redo.clear();
}

UnitEditorModel::WorkState UnitEditorModel::capture() const
{
    return {m_formulaText, m_positionText, m_source,   m_fixed,
            m_outputRefs,  m_trendRefs,    m_modified, m_row};
}

// The row is passed separately, so undo can restore the old data while staying on the unit that
// was edited.
void UnitEditorModel::restore(const WorkState& state, int row)
{
    m_formulaText = state.formulaText;
    m_positionText = state.positionText;
    m_source = state.source;
    m_fixed = state.fixed;
    m_outputRefs = state.outputRefs;
    m_trendRefs = state.trendRefs;
    m_modified = state.modified;
    m_row = row;
    refreshTerminalGrid();
}

void UnitEditorModel::clearHistory()
{
    m_undo.clear();
    m_redo.clear();
}

bool UnitEditorModel::undo()
{
    if (m_undo.empty())
        return false;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // The earlier data comes back with the selection of the edit's after-state; the edit moves to
    // the redo list.
    restore(edit.before, edit.after.row);
    m_redo.push_back(std::move(edit));
    return true;
}

bool UnitEditorModel::redo()
{
    if (m_redo.empty())
        return false;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    // Reapplies the after-state and moves the edit back to the undo list.
    restore(edit.after, edit.after.row);
    m_undo.push_back(std::move(edit));
    return true;
}

} // namespace vk6
