/*
 * Implements the unit-program commands units, budget, unit and xref on a configuration file loaded
 * into the TCore. units, and the end of unit, print units through CommandUnitsLine. unit drives a
 * UnitEditorModel the way a user clicks: select the unit, then a terminal column, then choose or
 * type. It answers the editor's confirmations with CliPrompts, applies the editor to the core and
 * saves only after every option was taken. xref builds a CrossReference from the loaded image and
 * lists every reading, the unused units, or the sources and readers of one signal or unit.
 */
#include "cli/Cli.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/NumberText.h"
#include "units/ComputationDefinition.h"
#include "units/CrossReference.h"
#include "units/SignalCatalogue.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"
#include "units/UnitTexts.h"
#include "units/UsageListing.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <ostream>

// The commands on the unit program: units, unit, budget and xref.

namespace vk6::cli {
namespace {

// One line of the unit listing: number, position, formula, and per terminal the source and the
// fixed value.
int CommandUnitsLine(const ConfigImage& image, const ComputationDefinitionTable& definitions, int n,
                     std::ostream& out)
{
    // Taken from the image on each call; CommandUnits calls this once per registered unit.
    const UnitFormulas formulas = UnitFormulasOf(image);
    const UnitView u(image, n);
    out << n << '\t' << u.position() << '\t' << FormulaLabel(definitions, u.formula());
    // Two fields per terminal follow the three leading ones, so a line has 3 + 2*kTerminalCount
    // tab-separated fields.
    for (int t = 0; t < kTerminalCount; ++t)
        out << '\t' << SourceText(u, t, formulas, definitions) << '\t'
            << FixedValueText(u, t, definitions);
    out << "\n";
    // Always CliDone, so CommandUnit can return it as its own final status.
    return CliDone;
}

// The unit editor's warnings go to the error stream; its questions are answered yes (the command
// line asks for each change explicitly).
class CliPrompts : public EditorPrompts {
public:
    explicit CliPrompts(std::ostream& err) : m_err(err) {}
    void warn(const std::string& text) override { m_err << text << "\n"; }
    bool confirm(const std::string&) override { return true; }

private:
    // Held by reference: the prompts must not outlive the stream they were given.
    std::ostream& m_err;
};

int TerminalIndex(const std::string& name)
{
    // Exact, case-sensitive match against kTerminalNames; no match gives -1, which SplitTerminal
    // turns into false.
    for (int t = 0; t < kTerminalCount; ++t)
        if (name == kTerminalNames[t])
            return t;
    return -1;
}

// "T=VALUE" of --source and --fixed.
bool SplitTerminal(const std::string& arg, int& t, std::string& value)
{
    // Splits at the first '=', so the value may hold more: "P1=a=b" gives terminal P1 and value
    // "a=b". value is set even when the terminal name is unknown.
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos)
        return false;
    t = TerminalIndex(arg.substr(0, eq));
    value = arg.substr(eq + 1);
    return t >= 0;
}

// The signal code a word names: a number ("9111", "3"), or a signal's name as the catalogue
// labels it ("AI1", "pv1", "PPA03"); none when it names nothing.
std::optional<int> SignalCodeOf(const std::string& word)
{
    int number = 0;
    // Any word ParseInt accepts is taken as the code as it stands, without checking the catalogue.
    if (ParseInt(word, number))
        return number;
    const QString wanted = QString::fromStdString(word).trimmed();
    // Otherwise a label is matched on its trimmed part after the first colon, ignoring case, and
    // the first match wins. Labels without a colon, or with one at the start, never match.
    for (const SignalEntry& entry : SignalCatalogue()) {
        if (!entry.label)
            continue;
        const QString label = QString::fromLatin1(entry.label);
        const qsizetype colon = label.indexOf(':');
        if (colon > 0 && label.mid(colon + 1).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.code;
    }
    return std::nullopt;
}

// %1 is filled with the asked word through QString::arg in CommandXref.
constexpr BiText kNoSuchSignal{"%1 という信号はありません。", "There is no signal %1."};

} // namespace

int CommandUnits(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "units takes one file name", "units");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    // Units run from 1 to kUnitCount and only registered ones are printed, so an empty program
    // prints nothing and still succeeds.
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n)
        if (UnitView(core.image(), n).registered())
            CommandUnitsLine(core.image(), core.definitions(), n, out);
    return CliDone;
}

int CommandBudget(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                  std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "budget takes one file name", "budget");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    out << core.remainingTime() << "\n";
    return CliDone;
}

int CommandUnit(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err)
{
    int unit = 0;
    // args[0] is the file and args[1] the unit; options follow in name/value pairs from index 2.
    if (args.size() < 2 || !ParseInt(args[1], unit) || unit < 1 || unit > 50)
        return Usage(err, "unit takes FILE and a unit number 1..50", "unit");
    // Check the whole line before anything is done.
    for (std::size_t k = 2; k < args.size(); k += 2) {
        const std::string& opt = args[k];
        // An odd word count or an unknown option name stops here, before the file is loaded. The
        // values themselves are checked later, against the editor.
        if (k + 1 >= args.size() ||
            (opt != "--formula" && opt != "--position" && opt != "--source" && opt != "--fixed"))
            return Usage(err,
                         "unit options are --formula N, --position P, --source T=CODE and "
                         "--fixed T=VALUE",
                         "unit");
    }
    // Loaded with LoadToChange rather than the LoadInto of the read-only commands, because this
    // command saves back.
    if (!LoadToChange(core, args[0], err))
        return CliCannotRun;

    const Language lang = DisplayLanguage();
    const bool ja = lang == Language::Japanese;
    UnitEditorModel editor(lang, core.definitions());
    CliPrompts prompts(err);
    // Shows the editor at position 0 and clicks the unit's cell in column 1; the options below act
    // on the unit selected this way.
    editor.showForPosition(core.image(), 0);
    editor.clickUnitCell(unit, 1);

    // Options apply in the order given. The first one refused returns at once, and nothing is
    // saved then, because the core is only updated and saved after this loop.
    for (std::size_t k = 2; k < args.size(); k += 2) {
        const std::string& opt = args[k];
        const std::string& value = args[k + 1];
        if (opt == "--formula") {
            int f = 0;
            const auto& list = editor.formulaList();
            // A formula number is accepted only if its label is among those the editor offers. The
            // label, not the number, is what applyFormula takes.
            if (!ParseInt(value, f) || std::find(list.begin(), list.end(),
                                                 FormulaLabel(core.definitions(), f)) == list.end())
                return Usage(err, "no formula " + value, "unit");
            if (!editor.applyFormula(unit, FormulaLabel(core.definitions(), f), prompts))
                return CliNo;
        } else if (opt == "--position") {
            int p = 0;
            // Only positions the editor reports free for this unit are accepted; anything else is
            // reported in the display language.
            const auto free = editor.positionChoices(unit);
            if (!ParseInt(value, p) || std::find(free.begin(), free.end(), p) == free.end()) {
                err << (ja ? "表示位置 " + value + " は選択できません"
                           : "display position " + value + " is not free")
                    << "\n";
                return CliNo;
            }
            editor.choosePosition(unit, p);
        } else {
            int t = 0;
            std::string text;
            if (!SplitTerminal(value, t, text))
                return Usage(err, "a terminal is H1, H2, P1 or P2: T=VALUE", "unit");
            if (opt == "--source") {
                // Column 2 of a terminal row holds its source; chooseSignal picks from what that
                // cell offers.
                editor.clickTerminalCell(t, 2);
                const auto code = ParseInteger(text);
                // A number is used as the code as it stands. Otherwise ParseSignalCode reads the
                // text, and a result of 0 from it counts as not understood.
                const int parsed = code ? static_cast<int>(*code) : ParseSignalCode(text);
                if ((!code && parsed == 0) || !editor.chooseSignal(parsed)) {
                    err << (ja ? "この端子には設定できません: " : "not offered for this terminal: ")
                        << text << "\n";
                    return CliNo;
                }
            } else {
                editor.clickTerminalCell(t, 3);
                bool taken = false;
                // Column 3 holds the fixed value. It is typed when the cell is editable, otherwise
                // picked from the terminal's menu when there is one. With neither, taken stays
                // false and the command fails.
                if (editor.terminalCellEditable(t, 3)) {
                    taken = editor.typeFixed(t, text);
                } else if (editor.terminalMenu().kind != TerminalMenuKind::None) {
                    const auto v = ParseInteger(text);
                    taken =
                        editor.chooseFixedValue(v ? static_cast<int>(*v) : ParseSignalCode(text));
                }
                if (!taken) {
                    err << (ja ? "固定データに設定できません: " : "fixed data not taken: ") << text
                        << "\n";
                    return CliNo;
                }
            }
        }
    }

    // The editor's changes reach the core only here; a refusal leaves the file as it was.
    if (!core.applyUnitEditor(editor, prompts))
        return CliNo;
    // A failed save passes its own status on. After a successful save, the unit's new listing line
    // is printed.
    if (const int status = SaveTo(core, args[0], err); status != CliDone)
        return status;
    return CommandUnitsLine(core.image(), core.definitions(), unit, out);
}

} // namespace vk6::cli

namespace vk6::cli {

// xref FILE [CODE | UNIT n]: where signals are read, a "signal<TAB>reader" line each.
int CommandXref(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err)
{
    // One to three words: the file, then a code, a UNIT word, UNIT n or --unused.
    if (args.empty() || args.size() > 3)
        return Usage(err, "xref takes FILE and optionally CODE or UNIT n", "xref");
    // The units nothing reads, as References > Unused... lists them.
    if (args.size() == 2 && args[1] == "--unused") {
        if (!LoadInto(core, args[0], err))
            return CliCannotRun;
        const CrossReference xref = BuildCrossReference(core.image());
        for (const UsageGroup& group :
             UnusedUnits(core.image(), xref, core.definitions(), DisplayLanguage()))
            for (const UsageRow& row : group.rows)
                out << row.place << "\t" << row.detail << "\n";
        return CliDone;
    }
    // UNIT n, also as one word (UNIT3).
    std::optional<int> unit;
    // asked is the second word, or empty when only the file was given.
    std::string asked = args.size() > 1 ? args[1] : std::string();
    // With three words, the second must be UNIT in any case and the third a number from 1 to
    // kUnitCount.
    if (args.size() == 3) {
        int n = 0;
        if (QString::fromStdString(args[1]).compare("UNIT", Qt::CaseInsensitive) != 0 ||
            !ParseInt(args[2], n) || n < 1 || n > static_cast<int>(kUnitCount))
            return Usage(err, "xref takes UNIT n with n = 1..50", "xref");
        unit = n;
    } else if (QString::fromStdString(asked).startsWith("UNIT", Qt::CaseInsensitive) &&
               asked.size() > 4) {
        int n = 0;
        if (!ParseInt(asked.substr(4), n) || n < 1 || n > static_cast<int>(kUnitCount))
            return Usage(err, "xref takes UNIT n with n = 1..50", "xref");
        unit = n;
    }
    // For a unit, the unit's number is used as the code whose readers are listed.
    std::optional<int> code = unit;
    // Only a two-word call that names no unit names a signal; an unknown one is a usage error
    // before any file is read. With the file alone, code stays empty.
    if (args.size() == 2 && !unit) {
        code = SignalCodeOf(asked);
        if (!code) {
            return Usage(err,
                         QString::fromUtf8(kNoSuchSignal.in(DisplayLanguage()))
                             .arg(QString::fromStdString(asked))
                             .toStdString(),
                         "xref");
        }
    }
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const ConfigImage& image = core.image();
    const CrossReference xref = BuildCrossReference(image);
    // No code or unit: the full listing of every reading.
    if (!code) {
        for (const std::string& line : CrossReferenceLines(image, xref, core.definitions()))
            out << line << "\n";
        return CliDone;
    }
    const UnitFormulas formulas = UnitFormulasOf(image);
    // Every signal label below uses the formulas and definitions of the loaded image.
    const auto label = [&](int c) { return SignalText(c, formulas, core.definitions()); };
    // A unit's own sources first: what feeds it.
    if (unit)
        for (int t = 0; t < kTerminalCount; ++t)
            if (const int16_t source =
                    xref.sources[static_cast<std::size_t>(*unit - 1)][static_cast<std::size_t>(t)])
                out << label(source) << "\t"
                    << ReaderText({SignalReader::UnitTerminal, static_cast<uint8_t>(*unit),
                                   static_cast<uint8_t>(t)})
                    << "\n";
    // One line per reader of the code. The unit sources printed above come from xref.sources,
    // where a zero entry means no source and the terminal is skipped.
    const std::vector<SignalReader>& readers = xref.readersOf(*code);
    for (const SignalReader& r : readers)
        out << label(*code) << "\t" << ReaderText(r) << "\n";
    // A signal nothing reads is reported on err and gives CliNo, even when source lines were
    // already printed.
    if (readers.empty()) {
        err << ReadByNothingText(label(*code), DisplayLanguage()) << "\n";
        return CliNo;
    }
    return CliDone;
}

} // namespace vk6::cli
