#include "cli/Cli.h"

#include "comm/CommMessages.h"
#include "comm/CommSetup.h"
#include "comm/PortAccess.h"
#include "comm/Transfer.h"
#include "datasheet/DataSheetExport.h"
#include "datasheet/DataSheetPdf.h"
#include "datasheet/DataSheetTable.h"
#include "designsheet/DefinitionFile.h"
#include "designsheet/DesignSheetPdf.h"
#include "designsheet/PictureFile.h"
#include "document/UCore.h"
#include "document/Version.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "model/PrintedPage.h"
#include "trend/TrendMonitor.h"
#include "units/ConfigurationCheck.h"
#include "units/SignalCatalogue.h"
#include "units/UnitDiff.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"
#include "units/UnitTexts.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <signal.h>

namespace vk6 {
namespace {

// ---- The usage ----------------------------------------------------------------------------------
// One table of the commands makes the whole usage, `help COMMAND`, each command's usage errors and
// the manual's COMMANDS and OPTIONS sections (`help --roff`).

// One way of calling a command: the arguments after its name and what it does, in the lines of
// the usage text.
struct UsageForm {
    const char* arguments;
    std::vector<const char*> lines;
};

struct CommandUsage {
    const char* name;
    std::vector<UsageForm> forms;
    std::vector<const char*> options; // as named in OptionUsages()
};

struct OptionUsage {
    const char* option; // with its argument
    std::vector<const char*> lines;
};

constexpr const char* kPortOption = "--port N";
constexpr const char* kDeviceOption = "--device PATH";
constexpr const char* kLangOption = "--lang ja|en";

const std::vector<CommandUsage>& CommandUsages()
{
    static const std::vector<CommandUsage> commands = {
        {"new", {{"OUT.VK6", {"write the start-up configuration"}}}, {}},
        {"get", {{"FILE CAT INST ITEM", {"the value text as the data sheet shows it"}}}, {}},
        {"set",
         {{"FILE CAT INST ITEM TEXT",
           {"edit a value as in the data sheet; saves only if accepted"}}},
         {}},
        {"hint", {{"FILE CAT INST ITEM", {"the status-bar hint of a data-sheet cell"}}}, {}},
        {"sheet", {{"FILE [CAT]", {"the data sheet (category 1..18, or all), tab-separated"}}}, {}},
        {"export",
         {{"csv|html FILE OUT", {"the data sheet as a CSV file or an HTML page"}},
          {"pdf FILE OUT.pdf [--category N]",
           {"the data sheet (category 1..18, or all) as A4 pages"}}},
         {"--category N"}},
        {"units", {{"FILE", {"the unit program, one registered unit a line"}}}, {}},
        {"check", {{"FILE", {"the configuration check (exit 1 when it finds errors)"}}}, {}},
        {"budget", {{"FILE", {"the remaining computation time"}}}, {}},
        {"diff",
         {{"FILE OTHER.VK6|--defaults|--instrument [--port N | --device PATH]",
           {"the parameters and unit fields in which FILE differs from",
            "another file, the start-up configuration or the",
            "instrument, a tab-separated line each (exit 1 when there",
            "are any, 2 when the two cannot be compared)"}}},
         {"--defaults", "--instrument", kPortOption, kDeviceOption}},
        {"identify",
         {{"[--port N | --device PATH]", {"identify the connected instrument"}}},
         {kPortOption, kDeviceOption}},
        {"read",
         {{"OUT.VK6 [--port N | --device PATH]", {"read the configuration of the instrument"}}},
         {kPortOption, kDeviceOption}},
        {"write",
         {{"FILE [--no-verify] [--port N | --device PATH]",
           {"write a configuration to the instrument, then read every",
            "block back and compare it before the instrument leaves",
            "its write status (--no-verify skips this)"}}},
         {"--no-verify", kPortOption, kDeviceOption}},
        {"trend",
         {{"[--samples N] [--port N | --device PATH]",
           {"poll the three trend signals and log them (Ctrl-C stops)"}}},
         {"--samples N", kPortOption, kDeviceOption}},
        {"records",
         {{"[--port N | --device PATH]", {"read out the record data into a log"}}},
         {kPortOption, kDeviceOption}},
        {"render",
         {{"FILE OUT.bmp|OUT.png [--bypass N]",
           {"the design sheet as a 1-bit bitmap or a PNG picture"}},
          {"FILE OUT.pdf [--page A3|A4] [--bypass N]",
           {"the design sheet on one landscape page (A4 unless told)"}}},
         {"--page A3|A4", "--bypass N"}},
        {"unit",
         {{"FILE U [--formula N] [--position P] [--source T=CODE] [--fixed T=VALUE]",
           {"edit unit U (T: H1, H2, P1, P2) as the unit editor does,",
            "then OK; the file is saved only when OK accepts"}}},
         {"--formula N", "--position P", "--source T=CODE", "--fixed T=VALUE"}},
        {"help", {{"[COMMAND]", {"this usage, or the usage of one command with its options"}}}, {}},
        {"version", {{"", {"the program version"}}}, {}},
    };
    return commands;
}

const std::vector<OptionUsage>& OptionUsages()
{
    static const std::vector<OptionUsage> options = {
        {kLangOption,
         {"the language of the output (else TWPVK6_LANG or the locale);",
          "it may stand anywhere on the line"}},
        {"--category N", {"only category N (1..18) of the data sheet"}},
        {"--defaults", {"compare with the start-up configuration"}},
        {"--instrument",
         {"compare with the configuration read from the instrument", "(FILE is not changed)"}},
        {kPortOption,
         {"the serial port 1..16; without --port and --device, the port",
          "stored by the communication setup (COMM/PORT, which may be the",
          "demo instrument), else port 1. Port N is the device",
          "/dev/ttyUSB<N-1> unless the setting COMM/DEVICE<N> names",
          "another; TWPVK6_SERIAL_DEVICE overrides every port"}},
        {kDeviceOption, {"the serial device, e.g. the pseudo-terminal of vk62sim"}},
        {"--no-verify",
         {"do not read the blocks back after writing them (a write", "verifies unless told)"}},
        {"--samples N", {"stop after N samples"}},
        {"--page A3|A4", {"the paper of the PDF page (A4 unless told)"}},
        {"--bypass N", {"wire with N bypass lines (0..5), for the picture only"}},
        {"--formula N", {"give the unit formula N"}},
        {"--position P", {"show the unit at the free display position P"}},
        {"--source T=CODE", {"feed terminal T from the signal numbered CODE (e.g. 9111)"}},
        {"--fixed T=VALUE", {"the fixed data of terminal T, as the unit editor takes it"}},
    };
    return options;
}

const CommandUsage* FindCommandUsage(const std::string& name)
{
    for (const CommandUsage& c : CommandUsages())
        if (name == c.name)
            return &c;
    return nullptr;
}

const OptionUsage& FindOptionUsage(const std::string& option)
{
    for (const OptionUsage& o : OptionUsages())
        if (option == o.option)
            return o;
    std::abort(); // the table names an option it does not describe
}

// "  TERM  text" with the text from column 35, or from the next line when TERM is too long.
void PrintUsageEntry(std::ostream& out, const std::string& term,
                     const std::vector<const char*>& lines)
{
    constexpr std::size_t kTextColumn = 35;
    std::string first = "  " + term;
    if (first.size() + 1 > kTextColumn) {
        out << first << "\n";
        first.clear();
    }
    for (const char* line : lines) {
        first.resize(kTextColumn, ' ');
        out << first << line << "\n";
        first.clear();
    }
}

std::string Synopsis(const CommandUsage& command, const UsageForm& form)
{
    std::string text = std::string("vk6 ") + command.name;
    if (*form.arguments != '\0')
        text += std::string(" ") + form.arguments;
    return text;
}

void PrintForms(std::ostream& out, const CommandUsage& command)
{
    for (const UsageForm& form : command.forms)
        PrintUsageEntry(out, Synopsis(command, form), form.lines);
}

// The whole usage: every command.
void PrintUsage(std::ostream& out)
{
    out << "usage: vk6 [" << kLangOption << "] COMMAND ...\n";
    for (const CommandUsage& command : CommandUsages())
        PrintForms(out, command);
}

// The usage of one command: its forms and its options, then the option every command takes.
void PrintCommandUsage(std::ostream& out, const CommandUsage& command)
{
    out << "usage: vk6 [" << kLangOption << "] " << command.name << " ...\n";
    PrintForms(out, command);
    out << "options:\n";
    for (const char* option : command.options)
        PrintUsageEntry(out, option, FindOptionUsage(option).lines);
    PrintUsageEntry(out, kLangOption, FindOptionUsage(kLangOption).lines);
}

// Text for roff: backslashes escaped, the dashes of options as minus signs, and no line that
// roff would take for a request.
std::string RoffText(const std::string& text)
{
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (k == 0 || std::string(" [|-").find(text[k - 1]) != std::string::npos))
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// A synopsis for roff: what is typed as it stands in bold, what stands for a value in italics.
std::string RoffSynopsis(const std::string& text)
{
    std::string out;
    std::string word;
    auto flush = [&]() {
        if (word.empty())
            return;
        const bool literal =
            word.rfind("--", 0) == 0 || (word.size() == 2 && word[0] == 'A' && isdigit(word[1])) ||
            std::none_of(word.begin(), word.end(), [](unsigned char c) { return isupper(c); });
        out += (literal ? "\\fB" : "\\fI") + RoffText(word) + "\\fR";
        word.clear();
    };
    for (const char c : text) {
        if (c == ' ' || c == '[' || c == ']' || c == '|') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

std::string JoinedLines(const std::vector<const char*>& lines)
{
    std::string text;
    for (const char* line : lines)
        text += (text.empty() ? "" : " ") + std::string(line);
    return text;
}

// The manual's COMMANDS and OPTIONS sections, from the same table.
void PrintRoff(std::ostream& out)
{
    out << ".SH COMMANDS\n";
    for (const CommandUsage& command : CommandUsages()) {
        for (const UsageForm& form : command.forms) {
            out << ".TP\n" << RoffSynopsis(Synopsis(command, form)) << "\n";
            out << RoffText(JoinedLines(form.lines)) << "\n";
        }
    }
    out << ".SH OPTIONS\n";
    for (const OptionUsage& option : OptionUsages()) {
        out << ".TP\n" << RoffSynopsis(option.option) << "\n";
        out << RoffText(JoinedLines(option.lines)) << "\n";
        std::string takers;
        for (const CommandUsage& command : CommandUsages())
            if (std::find_if(command.options.begin(), command.options.end(), [&](const char* o) {
                    return std::string(o) == option.option;
                }) != command.options.end())
                takers += (takers.empty() ? "" : ", ") + std::string(command.name);
        out << ".br\nCommands: " << (takers.empty() ? std::string("all") : takers) << ".\n";
    }
}

// A usage error: the problem, then the usage of the command or, without one, the whole usage.
int Usage(std::ostream& err, const std::string& problem, const char* command = nullptr)
{
    if (!problem.empty())
        err << "vk6: " << problem << "\n";
    if (const CommandUsage* usage = command ? FindCommandUsage(command) : nullptr)
        PrintCommandUsage(err, *usage);
    else
        PrintUsage(err);
    return CliCannotRun;
}

// help [COMMAND], and the manual's sections with --roff.
int CommandHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintUsage(out);
        return CliDone;
    }
    if (args.size() > 1)
        return Usage(err, "help takes one command", "help");
    if (args[0] == "--roff") {
        PrintRoff(out);
        return CliDone;
    }
    const CommandUsage* command = FindCommandUsage(args[0]);
    if (!command)
        return Usage(err, "unknown command '" + args[0] + "'");
    PrintCommandUsage(out, *command);
    return CliDone;
}

// "FILE ERROR." with the reason and the file (or another program's lock); could not run.
int FileError(std::ostream& err, const FileStatus& status)
{
    err << FileErrorText(status, DisplayLanguage()) << "\n";
    return CliCannotRun;
}

bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Loads FILE into a fresh core; prints the file error when it cannot.
bool LoadInto(TCore& core, const std::string& path, std::ostream& err)
{
    const FileStatus opened = core.open(path);
    if (!opened)
        FileError(err, opened);
    return opened.ok();
}

// Loads FILE to change it and save it over itself: no other program writes it until the save.
// Prints why it cannot (the file error, or another program changing the file).
bool LoadToChange(TCore& core, const std::string& path, std::ostream& err)
{
    const FileStatus opened = core.openToChange(path);
    if (!opened)
        FileError(err, opened);
    return opened.ok();
}

// Saves the image to FILE; the exit status, with the reason printed when it could not.
int SaveTo(TCore& core, const std::string& path, std::ostream& err)
{
    const FileStatus saved = core.saveFile(path);
    return saved ? CliDone : FileError(err, saved);
}

// Reads "CAT INST ITEM" from args[first..first+2].
bool ParseCell(const std::vector<std::string>& args, std::size_t first, int cell[3])
{
    for (int k = 0; k < 3; ++k)
        if (!ParseInt(args[first + static_cast<std::size_t>(k)], cell[k]))
            return false;
    return Find(cell[0], cell[1], cell[2]) != nullptr;
}

int CommandNew(const std::vector<std::string>& args, TCore& core, std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "new takes one file name", "new");
    return SaveTo(core, args[0], err);
}

int CommandSheet(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    if (args.empty() || args.size() > 2)
        return Usage(err, "sheet takes a file name and an optional category", "sheet");
    int only = 0;
    if (args.size() == 2 && (!ParseInt(args[1], only) || only < 1 || only > kCategoryCount))
        return Usage(err, "the category is a number from 1 to 18", "sheet");

    if (!LoadInto(core, args[0], err))
        return CliCannotRun;

    const Language lang = DisplayLanguage();
    const bool ja = lang == Language::Japanese;
    for (int c = 1; c <= kCategoryCount; ++c) {
        if (only != 0 && c != only)
            continue;
        const DataSheetCategory sheet = BuildDataSheetCategory(core.image(), c, lang);
        out << "[" << c << "]\t" << sheet.name << "\n";
        out << (ja ? "ラベル\t項目" : "LABEL\tITEM");
        for (const std::string& t : sheet.titles)
            out << '\t' << t;
        out << "\n";
        for (const DataSheetRow& row : sheet.rows) {
            out << row.code << '\t' << row.name;
            for (const std::string& v : row.values)
                out << '\t' << v;
            out << "\n";
        }
    }
    return CliDone;
}

// get / hint FILE CAT INST ITEM
int CommandCell(const std::vector<std::string>& args, bool hint, TCore& core, std::ostream& out,
                std::ostream& err)
{
    int cell[3];
    if (args.size() != 4)
        return Usage(err, "give FILE CAT INST ITEM", hint ? "hint" : "get");
    if (!ParseCell(args, 1, cell))
        return Usage(err, "no data-sheet parameter at " + args[1] + " " + args[2] + " " + args[3],
                     hint ? "hint" : "get");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const Language lang = DisplayLanguage();
    if (hint)
        out << HintText(core.image(), cell[0], cell[1], cell[2], lang) << "\n";
    else
        out << CellTexts(core.image(), cell[0], cell[1], cell[2], lang)->value << "\n";
    return CliDone;
}

int CommandSet(const std::vector<std::string>& args, TCore& core, std::ostream& out,
               std::ostream& err)
{
    int cell[3];
    if (args.size() != 5)
        return Usage(err, "set takes FILE CAT INST ITEM TEXT", "set");
    if (!ParseCell(args, 1, cell))
        return Usage(err, "no data-sheet parameter at " + args[1] + " " + args[2] + " " + args[3],
                     "set");
    if (!LoadToChange(core, args[0], err))
        return CliCannotRun;
    const Language lang = DisplayLanguage();
    if (!core.setValueAsUser(cell[0], cell[1], cell[2], args[4])) {
        err << (lang == Language::Japanese ? "設定できません: " : "refused: ")
            << HintText(core.image(), cell[0], cell[1], cell[2], lang) << "\n";
        return CliNo;
    }
    if (const int status = SaveTo(core, args[0], err); status != CliDone)
        return status;
    out << CellTexts(core.image(), cell[0], cell[1], cell[2], lang)->value << "\n";
    return CliDone;
}

int CommandExport(const std::vector<std::string>& args, TCore& core, std::ostream& err)
{
    if (args.size() != 3 || (args[0] != "csv" && args[0] != "html"))
        return Usage(err, "export takes csv or html, FILE and OUT", "export");
    if (!LoadInto(core, args[1], err))
        return CliCannotRun;
    const FileStatus written =
        args[0] == "csv" ? core.exportCsv(args[2]) : core.exportHtml(args[2]);
    return written ? CliDone : FileError(err, written);
}

// One line of the unit listing: number, position, formula, and per terminal the source and the
// fixed value.
int CommandUnitsLine(const ConfigImage& image, const ComputationDefinitionTable& definitions, int n,
                     std::ostream& out)
{
    const UnitFormulas formulas = UnitFormulasOf(image);
    const UnitView u(image, n);
    out << n << '\t' << u.position() << '\t' << FormulaLabel(definitions, u.formula());
    for (int t = 0; t < kTerminalCount; ++t)
        out << '\t' << SourceText(u, t, formulas, definitions) << '\t'
            << FixedValueText(u, t, definitions);
    out << "\n";
    return CliDone;
}

int CommandUnits(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "units takes one file name", "units");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n)
        if (UnitView(core.image(), n).registered())
            CommandUnitsLine(core.image(), core.definitions(), n, out);
    return CliDone;
}

int CommandCheck(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "check takes one file name", "check");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const CheckResult result =
        RunConfigurationCheck(core.image(), core.definitions(), DisplayLanguage());
    for (const std::string& line : result.lines)
        out << WithoutTags(line) << "\n";
    return result.errors.empty() ? CliDone : CliNo;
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

// The unit editor's warnings go to the error stream; its questions are answered yes (the command
// line asks for each change explicitly).
class CliPrompts : public EditorPrompts {
public:
    explicit CliPrompts(std::ostream& err) : m_err(err) {}
    void warn(const std::string& text) override { m_err << text << "\n"; }
    bool confirm(const std::string&) override { return true; }

private:
    std::ostream& m_err;
};

int TerminalIndex(const std::string& name)
{
    static const char* kNames[] = {"H1", "H2", "P1", "P2"};
    for (int t = 0; t < 4; ++t)
        if (name == kNames[t])
            return t;
    return -1;
}

// "T=VALUE" of --source and --fixed.
bool SplitTerminal(const std::string& arg, int& t, std::string& value)
{
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos)
        return false;
    t = TerminalIndex(arg.substr(0, eq));
    value = arg.substr(eq + 1);
    return t >= 0;
}

int CommandUnit(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err)
{
    int unit = 0;
    if (args.size() < 2 || !ParseInt(args[1], unit) || unit < 1 || unit > 50)
        return Usage(err, "unit takes FILE and a unit number 1..50", "unit");
    // Check the whole line before anything is done.
    for (std::size_t k = 2; k < args.size(); k += 2) {
        const std::string& opt = args[k];
        if (k + 1 >= args.size() ||
            (opt != "--formula" && opt != "--position" && opt != "--source" && opt != "--fixed"))
            return Usage(err,
                         "unit options are --formula N, --position P, --source T=CODE and "
                         "--fixed T=VALUE",
                         "unit");
    }
    if (!LoadToChange(core, args[0], err))
        return CliCannotRun;

    const Language lang = DisplayLanguage();
    const bool ja = lang == Language::Japanese;
    UnitEditorModel editor(lang, core.definitions());
    CliPrompts prompts(err);
    editor.showForPosition(core.image(), 0);
    editor.clickUnitCell(unit, 1);

    for (std::size_t k = 2; k < args.size(); k += 2) {
        const std::string& opt = args[k];
        const std::string& value = args[k + 1];
        if (opt == "--formula") {
            int f = 0;
            const auto& list = editor.formulaList();
            if (!ParseInt(value, f) || std::find(list.begin(), list.end(),
                                                 FormulaLabel(core.definitions(), f)) == list.end())
                return Usage(err, "no formula " + value, "unit");
            if (!editor.applyFormula(unit, FormulaLabel(core.definitions(), f), prompts))
                return CliNo;
        } else if (opt == "--position") {
            int p = 0;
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
                editor.clickTerminalCell(t, 2);
                const auto code = ParseInteger(text);
                const int parsed = code ? static_cast<int>(*code) : ParseSignalCode(text);
                if ((!code && parsed == 0) || !editor.chooseSignal(parsed)) {
                    err << (ja ? "この端子には設定できません: " : "not offered for this terminal: ")
                        << text << "\n";
                    return CliNo;
                }
            } else {
                editor.clickTerminalCell(t, 3);
                bool taken = false;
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

    if (!core.applyUnitEditor(editor, prompts))
        return CliNo;
    if (const int status = SaveTo(core, args[0], err); status != CliDone)
        return status;
    return CommandUnitsLine(core.image(), core.definitions(), unit, out);
}

bool EndsWith(std::string s, const char* suffix)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int CommandRender(const std::vector<std::string>& args, TCore& core, std::ostream& err)
{
    int bypass = -1;
    if (args.size() == 4) {
        if (args[2] != "--bypass" || !ParseInt(args[3], bypass) || bypass < 0 || bypass > 5)
            return Usage(err, "--bypass takes 0..5", "render");
    } else if (args.size() != 2) {
        return Usage(err, "render takes FILE, OUT.bmp or OUT.png, and optionally --bypass N",
                     "render");
    }
    const std::string& outPath = args[1];
    const bool png = EndsWith(outPath, ".png");
    if (!png && !EndsWith(outPath, ".bmp"))
        return Usage(err, "the picture is written as .bmp or .png", "render");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    if (bypass >= 0)
        core.rewireForBypass(bypass);
    const FileStatus written =
        WritePicture(RenderDesignSheet(core.image(), core.definitions()), outPath, png);
    return written ? CliDone : FileError(err, written);
}

// ---- The PDF documents --------------------------------------------------------------------------

// `export pdf ...` and `render FILE OUT.pdf ...`: the commands that lay out text.
bool IsPdfCommand(const std::string& command, const std::vector<std::string>& rest)
{
    return (command == "export" && !rest.empty() && rest[0] == "pdf") ||
           (command == "render" && rest.size() >= 2 && EndsWith(rest[1], ".pdf"));
}

int CommandPdf(const std::string& command, const std::vector<std::string>& args, TCore& core,
               std::ostream& err)
{
    const bool dataSheet = command == "export";
    const char* name = dataSheet ? "export" : "render";
    const std::size_t first = dataSheet ? 1 : 0; // FILE
    int category = 0;
    int bypass = -1;
    QPageSize::PageSizeId page = QPageSize::A4;
    if (args.size() < first + 2 || (args.size() - first) % 2 != 0)
        return Usage(err,
                     dataSheet ? "export pdf takes FILE, OUT.pdf and optionally --category N"
                               : "render takes FILE, OUT.pdf, and optionally --page A3|A4 "
                                 "and --bypass N",
                     name);
    for (std::size_t k = first + 2; k < args.size(); k += 2) {
        const std::string& option = args[k];
        const std::string& value = args[k + 1];
        if (dataSheet && option == "--category") {
            if (!ParseInt(value, category) || category < 1 || category > kCategoryCount)
                return Usage(err, "the category is a number from 1 to 18", name);
        } else if (!dataSheet && option == "--page") {
            if (value != "A3" && value != "A4")
                return Usage(err, "--page takes A3 or A4", name);
            page = value == "A3" ? QPageSize::A3 : QPageSize::A4;
        } else if (!dataSheet && option == "--bypass") {
            if (!ParseInt(value, bypass) || bypass < 0 || bypass > 5)
                return Usage(err, "--bypass takes 0..5", name);
        } else {
            return Usage(err, "unknown option " + option, name);
        }
    }
    if (!CanPaintText()) {
        err << "vk6: no fonts to lay out the text with (a QGuiApplication is needed)\n";
        return CliCannotRun;
    }
    if (!LoadInto(core, args[first], err))
        return CliCannotRun;
    const std::string& outPath = args[first + 1];
    FileStatus written;
    if (dataSheet) {
        written =
            ExportDataSheetPdf(core.image(), DisplayLanguage(), outPath,
                               TodayText(DisplayLanguage()), core.currentFileName(), category);
    } else {
        if (bypass >= 0)
            core.rewireForBypass(bypass);
        written = ExportDesignSheetPdf(core.image(), core.definitions(), outPath, page,
                                       TodayText(DisplayLanguage()), core.currentFileName());
    }
    return written ? CliDone : FileError(err, written);
}

// ---- The instrument -----------------------------------------------------------------------------

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int)
{
    g_interrupted = true;
}

// While it lives, Ctrl-C, a terminal that closes (SIGHUP) and a polite kill (SIGTERM) call
// `handler` instead of ending the program, so that a transfer or a trend ends between two
// requests as a cancel does and leaves the instrument released.
class InterruptSignals {
public:
    explicit InterruptSignals(void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        for (std::size_t k = 0; k < std::size(kSignals); ++k)
            sigaction(kSignals[k], &action, &m_previous[k]);
    }
    ~InterruptSignals()
    {
        for (std::size_t k = 0; k < std::size(kSignals); ++k)
            sigaction(kSignals[k], &m_previous[k], nullptr);
    }
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(kSignals)]{};
};

// Progress on the error stream, out of `total` steps (a write with verify reads each block back
// after the write); Ctrl-C, SIGTERM and SIGHUP ask for a cancel between blocks.
class CliTransferObserver : public TransferObserver {
public:
    CliTransferObserver(std::ostream& err, Language lang, int total = kTransferStepCount)
        : m_err(err), m_lang(lang), m_total(total)
    {
        g_interrupted = false;
    }
    void step(int stepNumber, const std::string& caption) override
    {
        const BiText& text =
            stepNumber < kTransferStepCount ? commtext::kProgress : commtext::kVerifyProgress;
        m_err << "\r[" << (stepNumber + 1) << "/" << m_total << "] " << text.in(m_lang) << caption
              << std::flush;
    }
    bool cancelled() override { return g_interrupted.load(); }
    void finish() { m_err << "\n"; }

private:
    std::ostream& m_err;
    Language m_lang;
    int m_total;
    InterruptSignals m_signals{OnInterrupt};
};

// The port the communication setup stored, or --port N or --device PATH from args[from..];
// false on a usage error.
bool PortOptions(const std::vector<std::string>& args, std::size_t from, TCore& core)
{
    core.setPortNumber(StoredPort());
    for (std::size_t k = from; k < args.size(); k += 2) {
        if (k + 1 >= args.size())
            return false;
        int port = 0;
        if (args[k] == "--port" && ParseInt(args[k + 1], port) && port >= 1 && port <= 16)
            core.setPortNumber(port);
        else if (args[k] == "--device")
            core.protocol().setDevicePath(args[k + 1]);
        else
            return false;
    }
    return true;
}

// Identification before a transfer: prints its text; true when the transfer may start.
bool Identify(ConfigurationTransfer& transfer, bool writeMode, Language lang, std::ostream& out,
              std::ostream& err)
{
    const int r = transfer.IdentifyInstrument();
    const auto id = commtext::IdentificationText(
        r, writeMode ? commtext::Purpose::Write : commtext::Purpose::Read, lang);
    (id.mayStart ? out : err) << id.text << "\n";
    // A port that could not be opened: what is wrong with its device and how to mend it.
    if (r != identification::kNoReply && (r & identification::kPortNotOpened))
        if (const std::string why = OpenFailureText(transfer.protocol().lastDevice(), lang);
            !why.empty())
            err << why << "\n";
    return id.mayStart;
}

int CommandIdentify(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                    std::ostream& err)
{
    if (!PortOptions(args, 0, core))
        return Usage(err, "identify takes --port N or --device PATH", "identify");
    ConfigImage working = core.image();
    ConfigurationTransfer transfer = core.transfer(working, DisplayLanguage());
    return Identify(transfer, true, DisplayLanguage(), out, err) ? CliDone : CliNo;
}

// Reads the instrument's configuration into `working` as the read command does: the
// identification (its text to `info` when the read may start, else to `err`), then the transfer
// with its progress on `err`. True when `working` holds a valid configuration; otherwise the
// reason is on `err`.
bool ReadInstrument(TCore& core, ConfigImage& working, Language lang, std::ostream& info,
                    std::ostream& err)
{
    ConfigurationTransfer transfer = core.transfer(working, lang);
    if (!Identify(transfer, false, lang, info, err))
        return false;
    CliTransferObserver observer(err, lang);
    const ReadResult result = transfer.ReadConfiguration(observer);
    observer.finish();
    if (result != ReadResult::Done) {
        err << (observer.cancelled() ? commtext::kCancelled : commtext::kCommunicationError)
                   .in(lang)
            << "\n";
        return false;
    }
    if (transfer.transferStatus() == TransferStatus::ReadDataInvalid) {
        err << ConfigurationTransfer::TransferStatusText(TransferStatus::ReadDataInvalid, lang)
            << "\n";
        return false;
    }
    return true;
}

int CommandRead(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err)
{
    if (args.empty() || !PortOptions(args, 1, core))
        return Usage(err, "read takes OUT.VK6 and --port N or --device PATH", "read");
    const Language lang = DisplayLanguage();
    ConfigImage working = core.image();
    if (!ReadInstrument(core, working, lang, out, err))
        return CliNo;
    core.takeReadConfiguration(working);
    if (const int status = SaveTo(core, args[0], err); status != CliDone)
        return status;
    out << commtext::kNormalEnd.in(lang) << "\n";
    return CliDone;
}

// diff FILE OTHER | diff FILE --defaults | diff FILE --instrument [--port N | --device PATH].
// The output holds the differences alone: with --instrument the identification and the end of
// the read go to the error stream with the progress. A comparison that cannot be made (a file
// that cannot be read, a read that fails) is no answer: exit 2, not 1.
int CommandDiff(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err)
{
    const bool instrument = args.size() >= 2 && args[1] == "--instrument";
    if (instrument ? !PortOptions(args, 2, core) : args.size() != 2)
        return Usage(err,
                     "diff takes FILE and OTHER.VK6, --defaults or --instrument with "
                     "--port N or --device PATH",
                     "diff");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const ConfigImage ours = core.image();
    const Language lang = DisplayLanguage();

    ConfigImage theirs;
    MakeStartupImage(theirs);
    if (instrument) {
        // Into the start-up configuration, as the read command reads into a new document.
        if (!ReadInstrument(core, theirs, lang, err, err))
            return CliCannotRun;
        err << commtext::kNormalEnd.in(lang) << "\n";
    } else if (args[1] != "--defaults") {
        if (!LoadInto(core, args[1], err))
            return CliCannotRun;
        theirs = core.image();
    }

    const ConfigurationDiff diff = CompareConfigurations(ours, theirs, core.definitions(), lang);
    for (const std::string& line : DiffLines(diff))
        out << line << "\n";
    return diff.empty() ? CliDone : CliNo;
}

int CommandWrite(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    // A write verifies unless told not to; --no-verify (or the older --verify, which asks for
    // what is done anyway) may stand anywhere behind FILE, but not as the path of --device.
    bool verify = true;
    bool verifyOption = false;
    std::vector<std::string> portArgs;
    for (std::size_t k = 1; k < args.size(); ++k) {
        if ((args[k] == "--no-verify" || args[k] == "--verify") && !verifyOption) {
            verify = args[k] == "--verify";
            verifyOption = true;
            continue;
        }
        portArgs.push_back(args[k]);
        if ((args[k] == "--port" || args[k] == "--device") && k + 1 < args.size())
            portArgs.push_back(args[++k]);
    }
    if (args.empty() || !PortOptions(portArgs, 0, core))
        return Usage(err, "write takes FILE, --no-verify and --port N or --device PATH", "write");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const Language lang = DisplayLanguage();
    // The check is informative: its lines are shown, the write goes on.
    for (const std::string& line :
         RunConfigurationCheck(core.image(), core.definitions(), lang).lines)
        err << WithoutTags(line) << "\n";
    ConfigImage working = core.image();
    ConfigurationTransfer transfer = core.transfer(working, lang);
    if (!Identify(transfer, true, lang, out, err))
        return CliNo;
    CliTransferObserver observer(err, lang, TransferStepTotal(verify));
    const WriteResult result = transfer.WriteConfiguration(observer, verify);
    observer.finish();
    const std::string status = transfer.statusText(lang);
    if (result == WriteResult::Done && status.empty()) {
        out << (verify ? commtext::kNormalEndVerified : commtext::kNormalEnd).in(lang) << "\n";
        return CliDone;
    }
    // A difference found by the verify is no communication error: its text names the block.
    if (result == WriteResult::Cancelled)
        err << commtext::kCancelled.in(lang) << "\n";
    else if (result == WriteResult::Failed &&
             transfer.transferStatus() != TransferStatus::VerifyMismatch)
        err << commtext::kCommunicationError.in(lang) << "\n";
    if (!status.empty())
        err << status << "\n";
    return CliNo;
}

// ---- Trends -------------------------------------------------------------------------------------

std::atomic<bool> g_trendActive{false};

void OnTrendInterrupt(int)
{
    g_trendActive = false;
}

int CommandTrend(const std::vector<std::string>& argsIn, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    std::vector<std::string> args = argsIn;
    int samples = 0;
    for (std::size_t k = 0; k + 1 < args.size(); ++k) {
        if (args[k] == "--samples") {
            if (!ParseInt(args[k + 1], samples) || samples < 1)
                return Usage(err, "--samples takes a positive number", "trend");
            args.erase(args.begin() + static_cast<long>(k),
                       args.begin() + static_cast<long>(k) + 2);
            break;
        }
    }
    if (!PortOptions(args, 0, core))
        return Usage(err, "trend takes --samples N and --port N or --device PATH", "trend");
    const Language lang = DisplayLanguage();
    g_trendActive = true;
    TrendLogSink sink(TrendLogFolder(), lang, out, err, &g_trendActive, samples);
    TickCounter64 ticks;
    {
        const InterruptSignals interrupts(OnTrendInterrupt);
        RunRealtimeMonitor(core.protocol(), sink, g_trendActive, ticks);
    }
    return sink.failure() == 0 && !sink.linkFailure() ? CliDone : CliNo;
}

int CommandRecords(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                   std::ostream& err)
{
    if (!PortOptions(args, 0, core))
        return Usage(err, "records takes --port N or --device PATH", "records");
    TrendLogSink sink(TrendLogFolder(), DisplayLanguage(), out, err);
    RunRecordReadout(core.protocol(), sink);
    return sink.failure() == 0 ? CliDone : CliNo;
}

} // namespace

bool CliNeedsGui(const std::vector<std::string>& args)
{
    std::vector<std::string> words; // without the global option
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--lang")
            ++k;
        else
            words.push_back(args[k]);
    }
    return !words.empty() &&
           IsPdfCommand(words.front(), std::vector<std::string>(words.begin() + 1, words.end()));
}

int RunCli(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err)
{
    DecideDisplayLanguage();

    // The global option may stand anywhere on the line.
    std::vector<std::string> args;
    for (std::size_t k = 0; k < argsIn.size(); ++k) {
        if (argsIn[k] == "--lang") {
            const auto named =
                k + 1 < argsIn.size() ? LanguageFromName(argsIn[k + 1]) : std::nullopt;
            if (!named)
                return Usage(err, "--lang takes ja or en");
            SetDisplayLanguage(*named);
            ++k;
        } else {
            args.push_back(argsIn[k]);
        }
    }
    if (args.empty())
        return Usage(err, "");

    const std::string command = args.front();
    if (command == "version") {
        out << ProgramVersion() << "\n";
        return CliDone;
    }
    if (command == "help" || command == "--help" || command == "-h")
        return CommandHelp(std::vector<std::string>(args.begin() + 1, args.end()), out, err);

    // Like the program, every command starts with the computation definitions.
    TCore core;
    if (const std::vector<FileStatus> failures = core.loadDefinitionFile(); !failures.empty()) {
        err << kDefinitionFileErrorCaption << ": "
            << DefinitionFileErrorText(failures, DisplayLanguage()) << "\n";
        return CliCannotRun;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (IsPdfCommand(command, rest))
        return CommandPdf(command, rest, core, err);
    if (command == "new")
        return CommandNew(rest, core, err);
    if (command == "sheet")
        return CommandSheet(rest, core, out, err);
    if (command == "get" || command == "hint")
        return CommandCell(rest, command == "hint", core, out, err);
    if (command == "set")
        return CommandSet(rest, core, out, err);
    if (command == "export")
        return CommandExport(rest, core, err);
    if (command == "units")
        return CommandUnits(rest, core, out, err);
    if (command == "check")
        return CommandCheck(rest, core, out, err);
    if (command == "budget")
        return CommandBudget(rest, core, out, err);
    if (command == "unit")
        return CommandUnit(rest, core, out, err);
    if (command == "render")
        return CommandRender(rest, core, err);
    if (command == "trend")
        return CommandTrend(rest, core, out, err);
    if (command == "records")
        return CommandRecords(rest, core, out, err);
    if (command == "identify")
        return CommandIdentify(rest, core, out, err);
    if (command == "read")
        return CommandRead(rest, core, out, err);
    if (command == "write")
        return CommandWrite(rest, core, out, err);
    if (command == "diff")
        return CommandDiff(rest, core, out, err);
    return Usage(err, "unknown command '" + command + "'");
}

} // namespace vk6
