#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "units/ComputationDefinition.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The working copy behind the unit register/edit dialog and every rule the dialog applies: the
// units grid (formula and display position of units 1..50), the terminal grid of the selected
// unit (data format, setting data, fixed data of H1, H2, P1, P2), the signal and fixed-data menus,
// formula application, the unit commands (copy, paste, insert, delete, delete all), the two
// selection lists, and OK/Apply. The dialog is a view over this model; the command line edits
// units through it too. Nothing reaches the ConfigImage before apply().

namespace vk6 {

// What the model asks of its view: warnings (warning icon, OK, title "Warning"/"警告") and
// confirmations (question, OK/Cancel). Texts are in the model's language.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    virtual void warn(const std::string& text) = 0;
    virtual bool confirm(const std::string& text) = 0;
    // A question with a warning icon and the buttons Yes and No, titled "Warning"/"警告" (whether
    // to stop editing); true for Yes. Unless a view tells them apart, a confirmation answers it.
    virtual bool askYesNo(const std::string& text) { return confirm(text); }
};

// One item of a terminal menu.
struct TerminalMenuItem {
    std::string caption;
    int code = 0;        // the signal code or fixed value the item stands for
    bool header = false; // a submenu (children)
    bool enabled = true;
    bool inert = false;   // shown but does nothing ("Modification is not possible.")
    bool current = false; // the terminal's value now; on a submenu, one of its items is
    std::vector<TerminalMenuItem> children;
};

enum class TerminalMenuKind { None, Signals, OnOff, ControlVariables, Inert };

struct TerminalMenu {
    TerminalMenuKind kind = TerminalMenuKind::None;
    std::vector<TerminalMenuItem> items;
};

// Colours of a grid row, as data.
struct RowStyle {
    bool red = false;    // an unset source: drawn in red, else black
    bool active = false; // window colour while the grid is the active one, else button face
};

class UnitEditorModel {
public:
    static constexpr int kUnits = static_cast<int>(kUnitCount);
    static constexpr int kOutputRefs = 11;
    static constexpr int kTrendRefs = 3;

    // The model keeps a reference to the definitions: they must outlive it.
    UnitEditorModel(Language lang, const ComputationDefinitionTable& definitions);

    // ---- Showing ---------------------------------------------------------------------------
    // Loads the working copy from the image and selects the row for display position p (0: the
    // first row). The copy buffer and the active grid keep their values.
    void showForPosition(const ConfigImage& image, int p);

    // ---- Units grid (rows 1..50; column 1 formula, column 2 display position) ---------------
    const std::string& formulaText(int unit) const;
    const std::string& positionText(int unit) const;
    int formulaOf(int unit) const;  // the first two characters of the formula text, 0 when empty
    int positionOf(int unit) const; // the first two characters of the position text, 0 when empty
    int currentUnit() const { return m_row; }
    int currentUnitColumn() const { return m_unitColumn; }
    int activeGrid() const { return m_activeGrid; }

    // A click in the units grid (row 1..50, column 0..2), and entering one of the grids (1: units,
    // 2: terminals).
    void clickUnitCell(int row, int column);
    void enterGrid(int grid);

    // The units grid is editable only in the position column.
    bool unitCellEditable(int column) const { return column == 2; }
    // Characters the units grid accepts: digits, backspace, Enter, Tab.
    static bool unitKeyAccepted(char key);
    // A typed display position: below 1 becomes "1", above 50 "50", an empty or non-numeric text
    // counts as 1 (and stays as typed). Every typed position sets modified.
    void typePosition(int row, std::string_view text);

    // ---- Terminal grid of the selected unit (t = 0..3; column 1 format, 2 setting, 3 fixed) ---
    struct TerminalRow {
        std::string format;  // data-format name, empty for an unused terminal
        std::string setting; // source label or "-----"
        std::string fixed;   // fixed value text or "-----"
    };
    const TerminalRow& terminalRow(int t) const;
    int currentTerminal() const { return m_terminal; }
    int currentTerminalColumn() const { return m_terminalColumn; }
    void clickTerminalCell(int t, int column);
    bool terminalCellEditable(int t, int column) const;
    // Characters a terminal row accepts, by its data format.
    bool terminalKeyAccepted(int t, char key) const;
    // A typed fixed value (ends the cell edit). Out-of-range input shows the stored value again;
    // returns whether the value was taken.
    bool typeFixed(int t, std::string_view text);

    // The working copy of unit u (1..50).
    int32_t source(int unit, int t) const;
    int16_t fixed(int unit, int t) const;
    const std::array<int32_t, kOutputRefs>& outputRefs() const { return m_outputRefs; }
    const std::array<int32_t, kTrendRefs>& trendRefs() const { return m_trendRefs; }
    bool modified() const { return m_modified; }

    // ---- Colours and hints ---------------------------------------------------------------------
    RowStyle unitRowStyle(int unit) const;
    RowStyle terminalRowStyle(int t) const;
    // Panel 0 and panel 1 of the status bar.
    std::pair<std::string, std::string> hints() const;

    // ---- Menus of the terminal grid ------------------------------------------------------------
    // The right-click menu of the current terminal cell.
    TerminalMenu terminalMenu() const;
    // A click on an enabled signal item of the current row's setting menu.
    bool chooseSignal(int code);
    // A click on an ON/OFF or control-variable item of the current row's fixed-data menu.
    bool chooseFixedValue(int value);

    // ---- Formulas
    // -------------------------------------------------------------------------------- The
    // admission checks for formula f on unit u; each failing check warns.
    bool checkFormula(int unit, int f, EditorPrompts& prompts) const;
    // Takes formula text (a formula label) for unit u when the checks pass, with its defaults.
    bool applyFormula(int unit, const std::string& formulaLabel, EditorPrompts& prompts);
    // Everything wired to unit u's output is cut (its output format may have changed).
    void invalidateReferencesTo(int unit);

    // The formula selection list (80 labels) and the item it selects for unit u.
    // The labels of every formula the definitions use, in number order.
    const std::vector<std::string>& formulaList() const { return m_formulaList; }
    int formulaListSelection(int unit) const;
    // The display positions the position list offers for unit u, ascending.
    std::vector<int> positionChoices(int unit) const;
    // The position list's OK with position p for unit u.
    void choosePosition(int unit, int p);

    // ---- Unit commands (on the current row) -----------------------------------------------------
    bool copyUnit(EditorPrompts& prompts);
    bool pasteUnit(EditorPrompts& prompts);
    bool insertUnit(EditorPrompts& prompts);
    bool deleteUnit(EditorPrompts& prompts);
    bool deleteAllUnits(EditorPrompts& prompts);
    // Unit u no longer registered, in its place (the units after it stay where they are);
    // everything wired to its output is cut.
    void clearUnit(int unit);
    bool hasCopy() const { return m_copied; }

    // Reference renumbering of outputRefs and trendRefs.
    enum class RenumberKind { Delete, Insert, Clear };
    void renumber(int unit, RenumberKind kind);

    // ---- OK / Apply and closing
    // ------------------------------------------------------------------ Validates the working copy
    // (unset sources, incomplete rows, duplicate positions — each failing check warns) and, when it
    // passes, writes the unit program into the image: the unit records, the output sources and the
    // trend assignments. The caller then derives the unit program (ResetDerived, DeriveUnitProgram)
    // and redraws. Returns false when validation failed; nothing is written then.
    bool apply(ConfigImage& image, const ComputationDefinitionTable& loaded,
               EditorPrompts& prompts);
    // Whether the dialog may close: asks (Yes/No) when there are unapplied edits.
    bool closeQuery(EditorPrompts& prompts) const;

    // ---- Undo and redo
    // --------------------------------------------------------------------------- Every edit of the
    // working copy (a typed position or fixed value, a chosen signal, fixed value, formula or
    // position, the unit commands) can be taken back one at a time, back to the state at show or at
    // the last successful apply, and done again until a new edit is made. Undo and redo select the
    // unit the edit was made on; the modified flag returns with the state (so undoing every edit
    // leaves nothing to ask about at closing). The copy buffer is not part of it.
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool undo();
    bool redo();

    // The editor's own texts (for views and tests).
    Language language() const { return m_lang; }

private:
    // The working copy as one value, for the edit history.
    struct WorkState {
        std::array<std::string, kUnitCount> formulaText;
        std::array<std::string, kUnitCount> positionText;
        std::array<std::array<int32_t, 4>, kUnitCount> source{};
        std::array<std::array<int16_t, 4>, kUnitCount> fixed{};
        std::array<int32_t, kOutputRefs> outputRefs{};
        std::array<int32_t, kTrendRefs> trendRefs{};
        bool modified = false;
        int row = 1;
        // Whether the data differ (the modified flag and the row aside).
        bool sameData(const WorkState& other) const;
    };
    struct Edit {
        WorkState before, after;
    };
    // Records one edit: the state when the outermost scope opens and when it closes, when they
    // differ in data.
    class EditScope {
    public:
        explicit EditScope(UnitEditorModel& model);
        ~EditScope();
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;

    private:
        UnitEditorModel& m_model;
        WorkState m_before;
    };
    WorkState capture() const;
    void restore(const WorkState& state, int row);
    void clearHistory();

    int resolvedFormat(int unit, int t) const; // format code with the mixed code resolved
    std::string formatName(int unit, int t) const;
    void refreshTerminalGrid();
    void storeRow(int unit);
    void setFormulaDefaults(int unit);
    int smallestFreePosition() const;

    Language m_lang;
    const ComputationDefinitionTable& m_definitions;
    std::vector<std::string> m_formulaList;
    std::array<std::string, kUnitCount> m_formulaText;
    std::array<std::string, kUnitCount> m_positionText;
    std::array<std::array<int32_t, 4>, kUnitCount> m_source{};
    std::array<std::array<int16_t, 4>, kUnitCount> m_fixed{};
    std::array<int32_t, kOutputRefs> m_outputRefs{};
    std::array<int32_t, kTrendRefs> m_trendRefs{};
    std::array<TerminalRow, 4> m_rows;
    int m_row = 1;
    int m_unitColumn = 1;
    int m_terminal = 0;
    int m_terminalColumn = 2;
    int m_hintColumn = 2; // the terminal column the hints describe (columns 0 and 1 keep them)
    int m_activeGrid = 0;
    int m_openPosition = 0;
    bool m_modified = false;
    bool m_copied = false;
    std::string m_copiedFormula;
    int16_t m_hw1 = 0; // Id-01 of the image shown: the AO2 rule
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    int m_editDepth = 0;
};

} // namespace vk6
