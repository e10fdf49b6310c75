/*
 * Sets one field of a unit in the editor's working copy by driving the editor's own commands:
 * clickUnitCell, clickTerminalCell, applyFormula, choosePosition, chooseSignal, typeFixed,
 * chooseFixedValue and clearUnit. Because of this, a text edit obeys the same checks and defaults
 * as the dialog. The text is trimmed first, and kEmptyUnitField marks an empty field. A formula
 * may be set on any unit in range, but every other field needs a registered unit. On refusal, a
 * message in the editor's language goes to `why`.
 */
#include "units/UnitFieldEdit.h"

#include "model/NumberText.h"
#include "units/SignalCatalogue.h"
#include "units/UnitTexts.h"

#include <algorithm>

namespace vk6 {
namespace {

constexpr BiText kNoFormula{"演算式がありません: ", "no such formula: "};
constexpr BiText kFormulaRefused{"この演算式は登録できません: ", "the formula is refused: "};
constexpr BiText kNoPosition{"表示位置は 1～50 です: ", "a display position is 1..50: "};
constexpr BiText kNotOffered{"この端子には設定できません: ", "not offered for this terminal: "};
constexpr BiText kFixedRefused{"固定データに設定できません: ", "fixed data not taken: "};
constexpr BiText kNotRegistered{"ユニットが登録されていません", "the unit is not registered"};
constexpr BiText kCannotDisconnect{"端子の接続は外せません",
                                   "a terminal cannot be left unconnected"};

std::string Trimmed(std::string_view text)
{
    return std::string(TrimmedText(text));
}

// A signal or menu value by its number ("9111", "3") or its label ("9111:AI1", "ON").
int CodeOf(const std::string& text)
{
    // An integer text is taken as the code itself; any other text is read as a label by
    // ParseSignalCode.
    const auto number = ParseInteger(text);
    return number ? static_cast<int>(*number) : ParseSignalCode(text);
}

} // namespace

bool EditUnitField(UnitEditorModel& editor, int unit, FieldId field, std::string_view textIn,
                   EditorPrompts& prompts, std::string& why)
{
    const Language lang = editor.language();
    const std::string text = Trimmed(textIn);
    // The comparison runs on the trimmed text, so surrounding spaces still count as empty.
    const bool empty = text == kEmptyUnitField;
    // Out-of-range units return false and leave `why` untouched.
    if (unit < 1 || unit > UnitEditorModel::kUnits)
        return false;
    if (field.kind == FieldId::Formula) {
        // An empty formula on an already unregistered unit succeeds without clearUnit, so no edit
        // is recorded.
        if (empty) {
            if (editor.formulaOf(unit) != 0)
                editor.clearUnit(unit);
            return true;
        }
        // By its label as the lists write it, or by its number.
        const auto& list = editor.formulaList();
        const auto number = ParseInteger(text);
        std::string label;
        // A label matches by its formula number or by its trimmed text, so "1" and " 1:ADD" select
        // the same item. When several labels match, the last one wins.
        for (const std::string& l : list)
            if ((number && FormulaFromLabel(l) == *number) || Trimmed(l) == text)
                label = l;
        if (label.empty()) {
            why = kNoFormula.in(lang) + text;
            return false;
        }
        // Taking the same formula again would reset the unit's terminals, so it returns true
        // untouched.
        if (FormulaFromLabel(label) == editor.formulaOf(unit))
            return true;
        if (!editor.applyFormula(unit, label, prompts)) {
            why = kFormulaRefused.in(lang) + text;
            return false;
        }
        return true;
    }
    if (editor.formulaOf(unit) == 0) {
        // The fields of an unregistered unit hold nothing.
        if (empty)
            return true;
        why = kNotRegistered.in(lang);
        return false;
    }
    // This selects the unit's row first, because choosePosition, chooseSignal, typeFixed and
    // terminalMenu act on the current row and terminal.
    editor.clickUnitCell(unit, 1);
    if (field.kind == FieldId::Position) {
        const auto p = ParseInteger(text);
        // Duplicate positions are not checked here; the editor's apply refuses them later.
        if (!p || *p < 1 || *p > UnitEditorModel::kUnits) {
            why = kNoPosition.in(lang) + text;
            return false;
        }
        editor.choosePosition(unit, static_cast<int>(*p));
        return true;
    }
    const int t = field.terminal;
    if (field.kind == FieldId::Source) {
        editor.clickTerminalCell(t, 2);
        // An empty source is accepted only when the terminal is already unconnected (code 0).
        if (empty) {
            if (editor.source(unit, t) == 0)
                return true;
            why = kCannotDisconnect.in(lang);
            return false;
        }
        const int code = CodeOf(text);
        if (editor.source(unit, t) == code)
            return true;
        // A code of 0 is refused here. chooseSignal refuses any signal the current terminal's menu
        // does not offer.
        if (code == 0 || !editor.chooseSignal(code)) {
            why = kNotOffered.in(lang) + text;
            return false;
        }
        return true;
    }
    editor.clickTerminalCell(t, 3);
    bool taken = false;
    // An editable cell takes typed text. Otherwise a menu chooses the value by its code. With no
    // menu at all, only an empty text is accepted.
    if (editor.terminalCellEditable(t, 3))
        taken = editor.typeFixed(t, text);
    else if (editor.terminalMenu().kind != TerminalMenuKind::None)
        taken = editor.chooseFixedValue(CodeOf(text));
    else
        taken = empty;
    if (!taken)
        why = kFixedRefused.in(lang) + text;
    return taken;
}

} // namespace vk6
