/*
 * Holds one table of commands, with their calling forms and option names, and a second table of
 * option descriptions. From these it prints the whole usage, one command's usage, and the roff
 * COMMANDS and OPTIONS sections. A command's options are looked up in the option table by exact
 * string, so both tables must spell each option alike; FindOptionUsage aborts when they differ.
 * Terminal text is laid out by PrintUsageEntry with descriptions at column 35, while the roff
 * output escapes text through RoffText and marks synopsis words bold or italic. Usage is what
 * commands return on bad arguments, and it always yields CliCannotRun.
 */
#include "cli/CliUsage.h"

#include "cli/CliStatus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>

namespace vk6::cli {
namespace {

// One way of calling a command: the arguments after its name and what it does, in the lines of
// the usage text.
struct UsageForm {
    // May be empty, as for version, in which case Synopsis adds nothing after the command name.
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

// Used by both the command table and the option table, so the strings FindOptionUsage compares are
// identical.
constexpr const char* kPortOption = "--port N";
constexpr const char* kDeviceOption = "--device PATH";
constexpr const char* kLangOption = "--lang ja|en";

const std::vector<CommandUsage>& CommandUsages()
{
    // Built once, on first use; the pointers FindCommandUsage returns into it stay valid for the
    // rest of the run.
    static const std::vector<CommandUsage> commands = {
        {"new", {{"OUT.VK6", {"write the start-up configuration"}}}, {}},
        {"get",
         {{"FILE CODE",
           {"the value text as the data sheet shows it; CODE is the",
            "parameter's code, with -N for column N where the category",
            "has columns (C01, IN14-2, P-0; any case, full-width too)"}},
          {"FILE CAT INST ITEM",
           {"the same, the parameter by its category, column (from 1)", "and row numbers"}}},
         {}},
        {"set",
         {{"FILE CODE TEXT",
           {"edit a value as in the data sheet; saves only if accepted",
            "(CODE as for get, e.g. IN14-2)"}},
          {"FILE CAT INST ITEM TEXT", {"the same, the parameter by its numbers"}}},
         {}},
        {"hint",
         {{"FILE CODE",
           {"the status-bar hint of a data-sheet cell (CODE as for get,", "e.g. IN14-2)"}},
          {"FILE CAT INST ITEM", {"the same, the parameter by its numbers"}}},
         {}},
        {"sheet", {{"FILE [CAT]", {"the data sheet (category 1..18, or all), tab-separated"}}}, {}},
        {"export",
         {{"csv|html FILE OUT", {"the data sheet as a CSV file or an HTML page"}},
          {"pdf FILE OUT.pdf [--category N]",
           {"the data sheet (category 1..18, or all) as A4 pages"}}},
         {"--category N"}},
        {"units", {{"FILE", {"the unit program, one registered unit a line"}}}, {}},
        {"check", {{"FILE", {"the configuration check (exit 1 when it finds errors)"}}}, {}},
        {"budget", {{"FILE", {"the remaining computation time"}}}, {}},
        {"xref",
         {{"FILE [CODE | UNIT n]",
           {"where signals are read: a line per reading, the signal and",
            "the unit terminal, output (AO1..AO3, DO1..DO8) or trend",
            "(TRD.01..03) that reads it; CODE (a number or a name such as",
            "AI1) or UNIT n for one signal or unit, a unit's sources",
            "first (exit 1 when nothing reads it)"}},
          {"FILE --unused",
           {"the registered units whose output nothing reads (no unit,",
            "output or trend), \"UNIT n<TAB>unit\" a line: a hint, not an", "error"}}},
         {"--unused"}},
        {"diff",
         {{"FILE OTHER.VK6|--defaults|--version REV|--instrument [--port N | --device PATH]",
           {"the parameters and unit fields in which FILE differs from",
            "another file, the start-up configuration, one of its",
            "versions in the history or the instrument, a tab-separated",
            "line each (exit 1 when there are any, 2 when the two", "cannot be compared)"}}},
         {"--defaults", "--version REV", "--instrument", kPortOption, kDeviceOption}},
        {"textconv",
         {{"FILE",
           {"the configuration as text, a line per parameter and per",
            "unit field, always in the same order: git shows the",
            "changes of a .VK6 file with it as a diff driver's textconv"}}},
         {}},
        {"identify",
         {{"[--port N | --device PATH]", {"identify the connected instrument"}}},
         {kPortOption, kDeviceOption}},
        {"read",
         {{"OUT.VK6 [--port N | --device PATH]", {"read the configuration of the instrument"}}},
         {kPortOption, kDeviceOption}},
        {"write",
         {{"FILE [--no-verify] [--backup [DIR]] [--port N | --device PATH]",
           {"write a configuration to the instrument, then read every",
            "block back and compare it before the instrument leaves",
            "its write status (--no-verify skips this)"}}},
         {"--no-verify", "--backup [DIR]", kPortOption, kDeviceOption}},
        {"apply",
         {{"FILE PATCH [--dry-run] [--partial] [--output OUT.VK6]",
           {"take the changes of PATCH (lines of vk6 diff, of vk6 textconv",
            "or CODE<TAB>VALUE and UNIT N<TAB>FIELD<TAB>VALUE; - for the",
            "standard input) into FILE by the data sheet's and the unit",
            "editor's rules; a rejected line is reported and nothing is", "saved (exit 1)"}}},
         {"--dry-run", "--partial", "--output OUT.VK6"}},
        {"history",
         {{"FILE|--instrument DEVICE[:NUMBER]",
           {"the versions of a file (or of an instrument's configuration)",
            "kept in the history, newest first: id, date, what happened,",
            "who, the note and how many values changed from the version",
            "before (exit 1 when there is none)"}},
          {"show FILE|--instrument DEVICE[:NUMBER] REV OUT.VK6",
           {"write version REV (an id as listed, or a git revision) out"}}},
         {"--instrument DEVICE[:NUMBER]"}},
        {"backup",
         {{"[--port N | --device PATH]",
           {"read the instrument's configuration into the history only"}}},
         {kPortOption, kDeviceOption}},
        {"approve",
         {{"NAME FILE|--version REV [--note TEXT]",
           {"record FILE (or the configuration version REV recorded) in",
            "the history as the one approved for the instrument NAME of",
            "the plant's inventory, with who, when and the note why",
            "(git log approved/ lists the approvals)"}}},
         {"--version REV", "--note TEXT"}},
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
        {"version", {{"", {"the program version; vk6 --version is the same"}}}, {"--version"}},
    };
    return commands;
}

const std::vector<OptionUsage>& OptionUsages()
{
    // Built once, on first use; the roff OPTIONS section lists the options in this order.
    static const std::vector<OptionUsage> options = {
        {kLangOption,
         {"the language of the output (else TWPVK6_LANG or the locale);",
          "it may stand anywhere on the line"}},
        {"--category N", {"only category N (1..18) of the data sheet"}},
        {"--defaults", {"compare with the start-up configuration"}},
        {"--instrument",
         {"compare with the configuration read from the instrument", "(FILE is not changed)"}},
        {"--dry-run", {"print the differences the patch would make; save nothing"}},
        {"--partial", {"save the accepted lines even when some are rejected"}},
        {"--output OUT.VK6", {"save the result as OUT.VK6; FILE is left as it is"}},
        {"--version REV",
         {"version REV in the history (an id as vk6 history lists it):",
          "diff compares FILE with its version REV, approve takes the",
          "configuration version REV recorded"}},
        {"--note TEXT", {"why: the note the approval is recorded with"}},
        {"--instrument DEVICE[:NUMBER]",
         {"the configuration read from the instrument on DEVICE (its",
          "administration number C01 when several were read there)"}},
        {kPortOption,
         {"the serial port 1..16; without --port and --device, the port",
          "stored by the communication setup (COMM/PORT, which may be the",
          "demo instrument), else port 1. Port N is the device",
          "/dev/ttyUSB<N-1> unless the setting COMM/DEVICE<N> names",
          "another; TWPVK6_SERIAL_DEVICE overrides every port"}},
        {kDeviceOption,
         {"the serial device, e.g. the pseudo-terminal of vk62sim, or a",
          "serial device server: rfc2217://HOST:PORT (the line set from",
          "here) or tcp://HOST:PORT (raw)"}},
        {"--no-verify",
         {"do not read the blocks back after writing them (a write", "verifies unless told)"}},
        {"--backup [DIR]",
         {"first read what the instrument holds and save it in DIR (the",
          "data folder's twpvk6/backups unless told), named after the",
          "time, the device and the administration number (C01); nothing",
          "is written when it fails"}},
        {"--samples N", {"stop after N samples"}},
        {"--unused", {"list the registered units whose output nothing reads"}},
        {"--page A3|A4", {"the paper of the PDF page (A4 unless told)"}},
        {"--bypass N", {"wire with N bypass lines (0..5), for the picture only"}},
        {"--formula N", {"give the unit formula N"}},
        {"--position P", {"show the unit at the free display position P"}},
        {"--source T=CODE", {"feed terminal T from the signal numbered CODE (e.g. 9111)"}},
        {"--fixed T=VALUE", {"the fixed data of terminal T, as the unit editor takes it"}},
        {"--version",
         {"in the place of the command: the program version, as", "vk6 version prints it"}},
    };
    return options;
}

const CommandUsage* FindCommandUsage(const std::string& name)
{
    // Exact, case-sensitive match on the name; nullptr for an unknown command.
    for (const CommandUsage& c : CommandUsages())
        if (name == c.name)
            return &c;
    return nullptr;
}

const OptionUsage& FindOptionUsage(const std::string& option)
{
    // Called only with names taken from the tables, so a miss means the two tables disagree.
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
    // The +1 keeps at least one space before the text. "  vk6 units FILE" (16 characters) fits and
    // is padded, while a term of 35 characters or more goes on a line of its own.
    if (first.size() + 1 > kTextColumn) {
        out << first << "\n";
        first.clear();
    }
    for (const char* line : lines) {
        // Pads the term on the first line. On later lines, where first was cleared, it writes 35
        // spaces so the text aligns. With no lines at all, a short term prints nothing.
        first.resize(kTextColumn, ' ');
        out << first << line << "\n";
        first.clear();
    }
}

std::string Synopsis(const CommandUsage& command, const UsageForm& form)
{
    std::string text = std::string("vk6 ") + command.name;
    // The version form has empty arguments, giving "vk6 version" with no trailing space.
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
    // The whole usage lists every form of every command but no option descriptions.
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
    // --lang is added for every command even though no command's option list names it.
    PrintUsageEntry(out, kLangOption, FindOptionUsage(kLangOption).lines);
}

// Text for roff: backslashes escaped, the dashes of options as minus signs, and no line that
// roff would take for a request.
std::string RoffText(const std::string& text)
{
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // A backslash becomes roff's \e, so it prints as a backslash instead of starting an
        // escape.
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (k == 0 || std::string(" [|-").find(text[k - 1]) != std::string::npos))
            out += "\\-";
        else
            out += c;
    }
    // A line beginning with '.' or an apostrophe would be read by roff as a request; a leading \&
    // prevents that.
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
        // A word is literal, and bold, when it starts with "--", is 'A' followed by a digit (as
        // A3, A4), or has no upper-case letter. Any other word is a placeholder in italics. So in
        // "vk6 unit FILE U", "vk6" and "unit" are bold and "FILE" and "U" italic.
        const bool literal =
            word.rfind("--", 0) == 0 || (word.size() == 2 && word[0] == 'A' && isdigit(word[1])) ||
            std::none_of(word.begin(), word.end(), [](unsigned char c) { return isupper(c); });
        out += (literal ? "\\fB" : "\\fI") + RoffText(word) + "\\fR";
        word.clear();
    };
    for (const char c : text) {
        // Spaces, brackets and '|' separate words and are copied unformatted.
        if (c == ' ' || c == '[' || c == ']' || c == '|') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    // The last word has no separator after it, so it is flushed here.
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
        // Lists the commands whose option names equal this option exactly. An option no command
        // names, such as --lang, is shown as taken by all.
        std::string takers;
        for (const CommandUsage& command : CommandUsages())
            if (std::find_if(command.options.begin(), command.options.end(), [&](const char* o) {
                    return std::string(o) == option.option;
                }) != command.options.end())
                takers += (takers.empty() ? "" : ", ") + std::string(command.name);
        out << ".br\nCommands: " << (takers.empty() ? std::string("all") : takers) << ".\n";
    }
}

} // namespace

int Usage(std::ostream& err, const std::string& problem, const char* command)
{
    // An empty problem prints only the usage.
    if (!problem.empty())
        err << "vk6: " << problem << "\n";
    // A missing or unknown command name falls back to the whole usage.
    if (const CommandUsage* usage = command ? FindCommandUsage(command) : nullptr)
        PrintCommandUsage(err, *usage);
    else
        PrintUsage(err);
    return CliCannotRun;
}

int CommandHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // help with no command prints to out and succeeds, unlike a usage error, which goes to err.
    if (args.empty()) {
        PrintUsage(out);
        return CliDone;
    }
    if (args.size() > 1)
        return Usage(err, "help takes one command", "help");
    // --roff is checked before the lookup, so it is never taken for a command name.
    if (args[0] == "--roff") {
        PrintRoff(out);
        return CliDone;
    }
    const CommandUsage* command = FindCommandUsage(args[0]);
    // The unknown-command error passes no command name, so the whole usage follows it.
    if (!command)
        return Usage(err, "unknown command '" + args[0] + "'");
    PrintCommandUsage(out, *command);
    return CliDone;
}

} // namespace vk6::cli
