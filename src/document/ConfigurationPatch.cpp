/*
 * Reads patch text into parameter lines and unit lines, applies them to a copy of a configuration
 * image, and reports which lines hold afterwards. ParsePatch turns each non-blank, non-comment
 * line into a PatchLine, or into an unreadable entry with a reason. ApplyPatch runs every unit
 * line through one unit editor session and gives back outputs and values the editor cut that no
 * line names. It then stores the parameter lines as a user would, over several passes, and finally
 * checks every line against the resulting image. Holds, UnitHolds and HoldsInEditor compare values
 * loosely: by chosen number, by real number or by signal code.
 */
#include "document/ConfigurationPatch.h"

#include "document/UCore.h"
#include "model/BoundedRead.h"
#include "model/DisplayLanguage.h"
#include "model/FilledText.h"
#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "model/ParameterValues.h"
#include "units/SignalCatalogue.h"
#include "units/UnitEditor.h"
#include "units/UnitFieldEdit.h"
#include "units/UnitRecord.h"
#include "units/UnitTexts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include <unistd.h>

namespace vk6 {
namespace {

// Reasons ParsePatch gives for lines it cannot read, each in both display languages.
constexpr BiText kUnreadable{"読めない行です", "not a line of differences, text form or template"};
constexpr BiText kNoParameter{"この番号のパラメータはありません", "no parameter has these numbers"};
constexpr BiText kUnknownCode{"このコードのパラメータはありません", "no parameter has this code"};
// %1 is the count of rows sharing the code, as ParametersWithCode reports it.
constexpr BiText kAmbiguousCode{
    "このコードは %1 個のパラメータにあります (テキスト形式の名前の列か、差分の番号で区別します)",
    "this code names %1 parameters (tell them apart by the name column of the text form, or by "
    "the numbers of a difference)"};
// Put after kUnknownCode, ahead of the comma-separated codes that FindByCode found near the one
// given.
constexpr BiText kNearest{"; 近いコード: ", "; nearest: "};
// ParsePatch checks the unit number against 1..kUnitCount before the field name.
constexpr BiText kNoUnit{"ユニット番号は 1～50 です", "a unit number is 1..50"};
constexpr BiText kNoField{"ユニットにこの項目はありません", "a unit has no such field"};
// Why a value was refused, in the terms of the data sheet: the parameter's code and name, the
// value, and its valid settings or what keeps it from taking a value.
constexpr BiText kRefused{"設定できません: %1 %2 に %3 は入りません (設定範囲: %4)",
                          "refused: %1 %2 does not take %3 (valid settings: %4)"};
// RefusalText fills this with the same four values as kRefused, and this text uses only %1 to %3.
constexpr BiText kNotInMenu{"設定できません: %3 は %1 %2 のメニューにない値です",
                            "refused: %3 is not among the values the menu of %1 %2 offers"};
constexpr BiText kReadOnly{"設定できません: %1 %2 はこの構成では変更できません",
                           "refused: %1 %2 is read-only in this configuration"};
// The reason for a parameter line whose value is the empty-field marker while the cell shows
// something else; no store is tried for such a line.
constexpr BiText kNotApplicable{"この構成では設定できない値です (-----)",
                                "not applicable in this configuration (-----)"};
constexpr BiText kNotApplicableHere{"この構成では設定できません: %1 %2 は ----- です",
                                    "not applicable in this configuration: %1 %2 shows -----"};
// The reason of last resort in the final check, for a line no step refused that still does not
// hold; %1 is what the cell shows, or the empty-field marker.
constexpr BiText kDoesNotHold{"他の行と両立しません (結果: %1)",
                              "does not hold with the other lines (it became %1)"};
// Put before the collected warnings and given to every unit line that has no reason of its own
// when the editor refuses to apply.
constexpr BiText kUnitsRefused{"ユニットエディタが受け付けません: ",
                               "the unit editor refuses the unit program: "};

// ReadPatchFile hands this message to the bounded readers for input over kMaxPatchFileBytes.
constexpr BiText kTooLarge{"パッチファイルとしては大きすぎます (1 MB まで)",
                           "Too large for a patch file (at most 1 MB)"};
constexpr BiText kStandardInput{"標準入力", "standard input"};
// Each placeholder appears twice, so both names are filled in at two places.
constexpr BiText kDirection{"%1 から %2 への変更: %1 に適用すると %2 の値になります",
                            "Changes from %1 to %2: applied to %1, these lines give it the values "
                            "of %2"};

// An owning copy of the trimmed view, for the parsers that take std::string.
std::string Trimmed(std::string_view text)
{
    return std::string(TrimmedText(text));
}

// Splits at every tab and trims nothing: "a\t\tb" gives three fields, the middle one empty. A line
// without a tab gives one field, so f[0] always exists for the callers.
std::vector<std::string> Fields(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string_view::npos; from = tab + 1)
        fields.emplace_back(line.substr(from, tab - from));
    fields.emplace_back(line.substr(from));
    return fields;
}

// Refuses integers outside -100000..100000, so the cast to int cannot overflow.
std::optional<int> Number(const std::string& text)
{
    const auto n = ParseInteger(Trimmed(text));
    if (!n || *n < -100000 || *n > 100000)
        return std::nullopt;
    return static_cast<int>(*n);
}

// The number a value text of a chosen value begins with ("1: changed on memory-related error").
std::optional<long long> LeadingNumber(const std::string& text)
{
    // "1: changed on memory-related error" gives the text before the colon, "1", and so 1. Text
    // with no colon is parsed whole.
    const std::string t = Trimmed(text);
    const auto colon = t.find(':');
    return ParseInteger(Trimmed(colon == std::string::npos ? t : t.substr(0, colon)));
}

// Parameters with a choice list, and menu-only ones, are compared and typed by the number of the
// chosen value.
bool TakesChoices(const ParameterDef& def)
{
    return def.choiceList != 0 || IsMenuOnly(def);
}

// What a user would type for a value text as the data sheet shows it: the number of a chosen
// value, the text itself otherwise.
std::string Typed(const ParameterDef& def, const std::string& value)
{
    // For a choice parameter, "3: stop" is typed as "3". Text without a leading number falls
    // through to the trimmed text.
    if (TakesChoices(def))
        if (const auto n = LeadingNumber(value))
            return std::to_string(*n);
    return Trimmed(value);
}

// Whether the cell shows the line's value.
bool Holds(const ConfigImage& image, const PatchLine& line, Language lang, std::string* shown)
{
    // line.parameter must be set; only parameter lines reach this.
    const ParameterDef& def = *line.parameter;
    const auto cell = CellTexts(image, def.category, def.instance, def.item, lang);
    // A cell CellTexts cannot give never holds, and `shown` is then left untouched.
    if (!cell)
        return false;
    if (shown)
        *shown = cell->value;
    const std::string want = Trimmed(line.value);
    const std::string have = Trimmed(cell->value);
    // The empty-field marker matches only itself, so it never holds against a number.
    if (want == kEmptyUnitField || have == kEmptyUnitField)
        return want == have;
    if (TakesChoices(def)) {
        // "2" holds where the cell shows "2: something". Two texts that lack a leading number
        // never hold.
        const auto a = LeadingNumber(want), b = LeadingNumber(have);
        return a && b && *a == *b;
    }
    // A number typed as "120" holds where the cell shows "120.0".
    const auto a = ParseReal(want), b = ParseReal(have);
    // The tolerance is relative: with the cell at 1000, a difference up to 1e-6 holds. Below
    // magnitude 1 the bound is 1e-9 absolute.
    if (a && b)
        return std::abs(*a - *b) <= 1e-9 * std::max(1.0, std::abs(*b));
    // Texts that are not numbers must match exactly after trimming.
    return want == have;
}

// A signal by its number or its label ("9111:AI1").
int SignalCodeOf(const std::string& text)
{
    // Text that parses as an integer is the code itself; anything else goes to ParseSignalCode as
    // a label.
    const auto n = ParseInteger(Trimmed(text));
    return n ? static_cast<int>(*n) : ParseSignalCode(Trimmed(text));
}

bool UnitHolds(const ConfigImage& image, const PatchLine& line,
               const ComputationDefinitionTable& definitions, Language lang)
{
    const std::string want = Trimmed(line.value);
    // Fields are matched by display name, in the same language UnitFields used to name them.
    const std::string name = FieldName(line.field, lang);
    for (const UnitField& f : UnitFields(image, line.unit, definitions, lang))
        if (f.field == name) {
            // A formula holds if both texts give the same formula through FormulaFromLabel, or if
            // the texts are equal.
            if (line.field.kind == FieldId::Formula)
                return FormulaFromLabel(f.text) == FormulaFromLabel(want) ||
                       Trimmed(f.text) == want;
            // A source holds on equal text, or when both texts give the same signal code, so a
            // plain number can match a labelled text.
            if (line.field.kind == FieldId::Source)
                return Trimmed(f.text) == want || SignalCodeOf(f.text) == SignalCodeOf(want);
            return Trimmed(f.text) == want;
        }
    // A field the unit does not hold shows "-----".
    return want == kEmptyUnitField;
}

// Whether the editor's working copy holds a unit line's value.
bool HoldsInEditor(UnitEditorModel& editor, const PatchLine& line)
{
    // Reads the editor's working copy, not the image, so the apply loop sees each edit before the
    // editor applies them.
    const std::string want = Trimmed(line.value);
    const bool empty = want == kEmptyUnitField;
    switch (line.field.kind) {
    case FieldId::Formula:
        // An empty formula means formula 0. Otherwise the value matches by label or by plain
        // number.
        return empty ? editor.formulaOf(line.unit) == 0
                     : editor.formulaOf(line.unit) == FormulaFromLabel(want) ||
                           (Number(want) && editor.formulaOf(line.unit) == *Number(want));
    case FieldId::Position:
        return empty ? editor.positionOf(line.unit) == 0
                     : Number(want) && editor.positionOf(line.unit) == *Number(want);
    case FieldId::Source: {
        const int have = editor.source(line.unit, line.field.terminal);
        return empty ? have == 0 : have == SignalCodeOf(want);
    }
    // A unit with no formula holds only empty fixed values. clickUnitCell selects the unit so that
    // terminalRow reads its rows, which leaves the editor's selection changed.
    case FieldId::Fixed:
        if (editor.formulaOf(line.unit) == 0)
            return empty;
        editor.clickUnitCell(line.unit, 1);
        return Trimmed(editor.terminalRow(line.field.terminal).fixed) == want;
    }
    // Reached only for a field kind outside the four cases.
    return false;
}

// Why the data sheet's rules refused `value` for `def`.
std::string RefusalText(const ConfigImage& image, const ParameterDef& def, const std::string& value,
                        Language lang)
{
    const std::string code = CodeText(def);
    const std::string name = def.name(lang);
    const BiText* text = &kRefused;
    // The cell's applicability picks the message, in this order: not applicable, read-only,
    // menu-only. Anything else gets the general refusal with its valid settings.
    if (const int state = Applicability(image, def); state == NotApplicable)
        text = &kNotApplicableHere;
    else if (state == ReadOnly)
        text = &kReadOnly;
    else if (IsMenuOnly(def))
        text = &kNotInMenu;
    return FilledText(*text, lang, {code, name, value, ValidSettingsText(image, def, lang)});
}

// Prompts that never wait: every confirm answers yes, and warnings gather into one space-separated
// string. take() hands over that string and empties it, so warnings left by edits that succeeded
// stay until the next take.
class CollectedPrompts : public EditorPrompts {
public:
    void warn(const std::string& text) override
    {
        if (!m_said.empty())
            m_said += " ";
        m_said += text;
    }
    bool confirm(const std::string&) override { return true; }
    std::string take() { return std::exchange(m_said, {}); }

private:
    std::string m_said;
};

// Every parameter by its code as CodeText writes it.
const std::unordered_map<std::string, std::vector<const ParameterDef*>>& CodeIndex()
{
    // Built once on first use. A code that several rows share maps to all of them, in catalogue
    // order.
    static const auto index = [] {
        std::unordered_map<std::string, std::vector<const ParameterDef*>> byCode;
        for (const ParameterDef& def : Catalogue())
            byCode[CodeText(def)].push_back(&def);
        return byCode;
    }();
    return index;
}

} // namespace

// Line breaks in the names become spaces, so the text fits on one line.
std::string PatchDirectionText(const std::string& from, const std::string& to, Language lang)
{
    // On one line whatever the names hold.
    const auto oneLine = [](std::string name) {
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        return name;
    };
    return FilledText(kDirection, lang, {oneLine(from), oneLine(to)});
}

std::string PatchDirectionComment(const std::string& from, const std::string& to, Language lang)
{
    // A '#' line, which ParsePatch skips, so this note can head a patch without being read as a
    // line of it.
    return "# " + PatchDirectionText(from, to, lang) + "\n";
}

FileStatus ReadPatchFile(const std::string& path, std::string& text)
{
    const std::string tooLarge = kTooLarge.in(DisplayLanguage());
    // kPatchFromStandardInput reads standard input under the same byte limit, with kStandardInput
    // as its name in messages.
    if (path == kPatchFromStandardInput)
        return ReadBounded(STDIN_FILENO, kStandardInput.in(DisplayLanguage()), kMaxPatchFileBytes,
                           tooLarge, text);
    return ReadFileBounded(path, kMaxPatchFileBytes, tooLarge, text);
}

ParsedPatch ParsePatch(std::string_view text, Language lang)
{
    ParsedPatch parsed;
    // A byte order mark, as some editors write at the start of a UTF-8 file.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Every line is counted, blank and comment lines too, so reported numbers match the file.
    int number = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string lineText(text.substr(from, end - from));
        from = end + 1;
        ++number;
        // Takes off the carriage return of CRLF line ends before trimming and splitting.
        if (!lineText.empty() && lineText.back() == '\r')
            lineText.pop_back();
        const std::string trimmed = Trimmed(lineText);
        if (trimmed.empty() || trimmed.front() == '#') {
            if (end == text.size())
                break;
            continue;
        }
        PatchLine line;
        line.number = number;
        line.text = lineText;
        const std::vector<std::string> f = Fields(lineText);
        // Records the line's number, raw text and reason. unitLine uses `return problem(...)` to
        // stop right after recording.
        const auto problem = [&](const std::string& reason) {
            parsed.unreadable.push_back({number, lineText, reason});
        };
        const auto unitLine = [&](const std::string& unitText, const std::string& field,
                                  const std::string& value) {
            const auto u = Number(unitText);
            const auto id = FieldFromName(Trimmed(field));
            if (!u || *u < 1 || *u > static_cast<int>(kUnitCount))
                return problem(kNoUnit.in(lang));
            if (!id)
                return problem(kNoField.in(lang));
            line.unitField = true;
            line.unit = *u;
            line.field = *id;
            line.value = value;
            parsed.lines.push_back(line);
        };
        const std::string head = Trimmed(f[0]);
        // The shape is chosen by head and field count. "UNIT" with five fields is a difference,
        // value in the last column. "UNIT" with four is the text form. "UNIT n" with three fields
        // is a template, whose unit number follows the space.
        if (head == "UNIT" && f.size() == 5) {
            unitLine(f[1], f[2], f[4]); // a difference: the last column
        } else if (head == "UNIT" && f.size() == 4) {
            unitLine(f[1], f[2], f[3]); // the text form
        } else if (head.rfind("UNIT ", 0) == 0 && f.size() == 3) {
            unitLine(head.substr(5), f[1], f[2]); // a template
        } else if (f.size() == 7 && Number(f[0])) {
            const auto c = Number(f[0]), i = Number(f[1]), k = Number(f[2]);
            const ParameterDef* def = c && i && k ? Find(*c, *i, *k) : nullptr;
            if (!def) {
                problem(kNoParameter.in(lang));
            } else {
                line.parameter = def;
                line.value = f[6];
                parsed.lines.push_back(line);
            }
        } else if (f.size() == 2 || f.size() == 3) {
            // By its code as the text form writes it (found at once), else as the data sheet's
            // search takes a whole code ("in14 2"); the name of the text form tells apart the rows
            // that share a code.
            const std::string code = Trimmed(f[0]);
            const auto& index = CodeIndex();
            const auto written = index.find(code);
            CodeLookup found;
            // A direct hit only when exactly one row has this written code. Otherwise FindByCode
            // decides, and it also supplies the nearest codes.
            if (written != index.end() && written->second.size() == 1)
                found.def = written->second.front();
            else
                found = FindByCode(code, lang);
            const ParameterDef* def = found.def;
            // With a name column, the rows that share the code are matched by name in either
            // language; the last match wins.
            if (!def && f.size() == 3 && written != index.end()) {
                const std::string name = Trimmed(f[1]);
                for (const ParameterDef* d : written->second)
                    if (name == d->name(Language::English) || name == d->name(Language::Japanese))
                        def = d;
            }
            if (!def) {
                // Several rows with this code (named by their numbers in a diff), or none: the
                // codes the user may have meant.
                const std::size_t rows = ParametersWithCode(code).size();
                std::string nearest;
                for (const std::string& n : found.nearest)
                    nearest += (nearest.empty() ? "" : ", ") + n;
                if (rows > 1)
                    problem(FilledText(kAmbiguousCode, lang, {std::to_string(rows)}));
                else
                    problem(kUnknownCode.in(lang) +
                            (nearest.empty() ? std::string() : kNearest.in(lang) + nearest));
            } else {
                line.parameter = def;
                // The value is the last column in both the two- and three-field forms.
                line.value = f.back();
                parsed.lines.push_back(line);
            }
        } else {
            problem(kUnreadable.in(lang));
        }
        // Stops after the final segment, so `from` never runs past the text.
        if (end == text.size())
            break;
    }
    return parsed;
}

PatchResult ApplyPatch(const ConfigImage& start, const std::vector<PatchLine>& lines,
                       const ComputationDefinitionTable& definitions, Language lang)
{
    // `start` stays untouched; all work happens on result.image. taken and reasons run parallel to
    // lines.
    PatchResult result;
    result.image = start;
    ConfigImage& image = result.image;
    result.taken.assign(lines.size(), false);
    std::vector<std::string> reasons(lines.size());

    // ---- The units: one session of the unit editor over the whole program ----------------------
    std::vector<std::size_t> unitLines;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].unitField)
            unitLines.push_back(k);
    if (!unitLines.empty()) {
        // What the parameters showed before: the editor cuts outputs wired to a unit it changes.
        std::vector<std::optional<CellText>> before;
        for (const ParameterDef& def : Catalogue())
            before.push_back(CellTexts(image, def.category, def.instance, def.item, lang));

        UnitEditorModel editor(lang, definitions);
        CollectedPrompts prompts;
        // Opens the editor on the starting image at position 0.
        editor.showForPosition(image, 0);
        // Formulas first (a source may read a unit registered by a later line), then positions,
        // sources and fixed values; again while a line that was refused becomes possible.
        const auto order = [](FieldId f) {
            switch (f.kind) {
            case FieldId::Formula: return 0;
            case FieldId::Position: return 1;
            case FieldId::Source: return 2;
            case FieldId::Fixed: return 3;
            }
            return 4;
        };
        // stable_sort keeps the file order within each kind of field.
        std::stable_sort(unitLines.begin(), unitLines.end(), [&](std::size_t a, std::size_t b) {
            return order(lines[a].field) < order(lines[b].field);
        });
        // Again until every line holds in the working copy: a formula taken only once frees its
        // place when its unit's own line moves it elsewhere, a formula taken again resets its
        // unit's terminals, a mode chosen at P2 clears H1 of its unit, and so on.
        for (int pass = 0; pass < 8; ++pass) {
            bool progress = false;
            for (const std::size_t k : unitLines) {
                const PatchLine& line = lines[k];
                if (HoldsInEditor(editor, line))
                    continue;
                std::string why;
                if (EditUnitField(editor, line.unit, line.field, line.value, prompts, why)) {
                    progress = true;
                    reasons[k].clear();
                } else {
                    const std::string warned = prompts.take();
                    // The editor's own reason, followed by any warnings collected since the last
                    // take.
                    reasons[k] = why + (warned.empty() ? "" : " " + warned);
                }
            }
            if (!progress)
                break;
        }
        // Given back: sources the editor cut (a new formula on the unit they read) that no line
        // names, where the terminal's menu still offers them.
        for (int u = 1; u <= UnitEditorModel::kUnits; ++u)
            for (int t = 0; t < kTerminalCount; ++t) {
                // Only sources that were set in `start`, are unset now, and are named by no line
                // are restored, by selecting the unit and terminal cells and choosing the old
                // signal.
                const int was = UnitView(start, u).source(t);
                if (editor.source(u, t) != kUnsetSource || was == 0)
                    continue;
                const bool named = std::any_of(unitLines.begin(), unitLines.end(), [&](auto k) {
                    return lines[k].unit == u && lines[k].field.kind == FieldId::Source &&
                           lines[k].field.terminal == t;
                });
                if (!named) {
                    editor.clickUnitCell(u, 1);
                    editor.clickTerminalCell(t, 2);
                    editor.chooseSignal(was);
                }
            }
        // Applies to a copy, so a refusal leaves the image without any unit changes; on success
        // the image is rewired before it is adopted.
        ConfigImage withUnits = image;
        if (editor.apply(withUnits, definitions, prompts)) {
            DeriveAndWire(withUnits, definitions, true);
            image = withUnits;
        } else {
            const std::string why = kUnitsRefused.in(lang) + prompts.take();
            for (const std::size_t k : unitLines)
                if (reasons[k].empty())
                    reasons[k] = why;
        }
        // Given back: values the editor cut that no line names.
        std::vector<bool> namedByLine(Catalogue().size(), false);
        for (const PatchLine& line : lines)
            if (line.parameter)
                namedByLine[static_cast<std::size_t>(line.parameter - Catalogue().data())] = true;
        bool wired = false;
        for (std::size_t p = 0; p < Catalogue().size(); ++p) {
            const ParameterDef& def = Catalogue()[p];
            const auto now = CellTexts(image, def.category, def.instance, def.item, lang);
            // Skips cells a line names, cells missing before or after, and cells whose value did
            // not change.
            if (namedByLine[p] || !before[p] || !now || now->value == before[p]->value)
                continue;
            // The old value is stored again as typed. StoredSource means wiring changed, so one
            // DeriveAndWire follows the whole loop.
            const EditResult r = StoreValueAsUser(image, definitions, def.category, def.instance,
                                                  def.item, Typed(def, before[p]->value), false);
            wired = wired || r == EditResult::StoredSource;
        }
        if (wired)
            DeriveAndWire(image, definitions, true);
    }

    // ---- The parameters: again until every line holds or nothing changes --------------------
    std::vector<std::size_t> parameterLines;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].parameter)
            parameterLines.push_back(k);
    bool wired = false;
    // At most 6 passes, since one store can make another line's value possible; ends early after a
    // pass that stored nothing.
    for (int pass = 0; pass < 6; ++pass) {
        bool changed = false;
        for (const std::size_t k : parameterLines) {
            const PatchLine& line = lines[k];
            if (Holds(image, line, lang, nullptr))
                continue;
            const ParameterDef& def = *line.parameter;
            // The empty-field marker is never stored; the line keeps this reason unless a later
            // store makes its cell show the marker.
            if (Trimmed(line.value) == kEmptyUnitField) {
                reasons[k] = kNotApplicable.in(lang);
                continue;
            }
            const EditResult r = StoreValueAsUser(image, definitions, def.category, def.instance,
                                                  def.item, Typed(def, line.value), false);
            // The refusal is worded from the image as it is now. A later pass may still store the
            // value, and the final check decides.
            if (r == EditResult::Rejected) {
                reasons[k] = RefusalText(image, def, Trimmed(line.value), lang);
                continue;
            }
            wired = wired || r == EditResult::StoredSource;
            changed = true;
        }
        if (!changed)
            break;
    }
    if (wired)
        DeriveAndWire(image, definitions, true);

    // ---- What holds ---------------------------------------------------------------------------
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const PatchLine& line = lines[k];
        std::string shown;
        // Whether a line was taken is judged only on the final image, not on whether its edit
        // succeeded. Unit lines leave `shown` empty, so their fallback reason shows the
        // empty-field marker.
        const bool holds = line.unitField ? UnitHolds(image, line, definitions, lang)
                                          : Holds(image, line, lang, &shown);
        result.taken[k] = holds;
        if (holds)
            continue;
        std::string why = reasons[k];
        if (why.empty())
            why = FilledText(kDoesNotHold, lang, {shown.empty() ? kEmptyUnitField : shown});
        result.rejected.push_back({line.number, line.text, why});
    }
    return result;
}

} // namespace vk6
