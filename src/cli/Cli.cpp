#include "cli/Cli.h"

#include "datasheet/DataSheetTable.h"
#include "model/Messages.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "shell/DisplayLanguage.h"
#include "shell/UCore.h"
#include "shell/Version.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace vk6 {
namespace {

constexpr const char* kUsage =
    "usage: vk6 [--lang ja|en] COMMAND ...\n"
    "  vk6 new OUT.VK6                  write the start-up configuration\n"
    "  vk6 get FILE CAT INST ITEM       the value text as the data sheet shows it\n"
    "  vk6 set FILE CAT INST ITEM TEXT  edit a value as in the data sheet; saves only if accepted\n"
    "  vk6 hint FILE CAT INST ITEM      the status-bar hint of a data-sheet cell\n"
    "  vk6 sheet FILE [CAT]             the data sheet (category 1..18, or all), tab-separated\n"
    "  vk6 export csv|html FILE OUT     the data sheet as a CSV file or an HTML page\n"
    "  vk6 version                      the program version\n";

int Usage(std::ostream& err, const std::string& problem)
{
    if (!problem.empty())
        err << "vk6: " << problem << "\n";
    err << kUsage;
    return CliCannotRun;
}

int FileError(std::ostream& err)
{
    err << kFileErrorText.in(DisplayLanguage()) << "\n";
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
    if (core.load(path))
        return true;
    FileError(err);
    return false;
}

// Reads "CAT INST ITEM" from args[first..first+2].
bool ParseCell(const std::vector<std::string>& args, std::size_t first, int cell[3])
{
    for (int k = 0; k < 3; ++k)
        if (!ParseInt(args[first + static_cast<std::size_t>(k)], cell[k]))
            return false;
    return Find(cell[0], cell[1], cell[2]) != nullptr;
}

int CommandNew(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "new takes one file name");
    TCore core;
    if (!core.save(args[0]))
        return FileError(err);
    return CliDone;
}

int CommandSheet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty() || args.size() > 2)
        return Usage(err, "sheet takes a file name and an optional category");
    int only = 0;
    if (args.size() == 2 && (!ParseInt(args[1], only) || only < 1 || only > kCategoryCount))
        return Usage(err, "the category is a number from 1 to 18");

    TCore core;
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
int CommandCell(const std::vector<std::string>& args, bool hint, std::ostream& out,
                std::ostream& err)
{
    int cell[3];
    if (args.size() != 4)
        return Usage(err, "give FILE CAT INST ITEM");
    if (!ParseCell(args, 1, cell))
        return Usage(err, "no data-sheet parameter at " + args[1] + " " + args[2] + " " + args[3]);
    TCore core;
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const Language lang = DisplayLanguage();
    if (hint)
        out << HintText(core.image(), cell[0], cell[1], cell[2], lang) << "\n";
    else
        out << CellTexts(core.image(), cell[0], cell[1], cell[2], lang)->value << "\n";
    return CliDone;
}

int CommandSet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    int cell[3];
    if (args.size() != 5)
        return Usage(err, "set takes FILE CAT INST ITEM TEXT");
    if (!ParseCell(args, 1, cell))
        return Usage(err, "no data-sheet parameter at " + args[1] + " " + args[2] + " " + args[3]);
    TCore core;
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    const Language lang = DisplayLanguage();
    if (!core.setValueAsUser(cell[0], cell[1], cell[2], args[4])) {
        err << (lang == Language::Japanese ? "設定できません: " : "refused: ")
            << HintText(core.image(), cell[0], cell[1], cell[2], lang) << "\n";
        return CliNo;
    }
    if (!core.save(args[0]))
        return FileError(err);
    out << CellTexts(core.image(), cell[0], cell[1], cell[2], lang)->value << "\n";
    return CliDone;
}

int CommandExport(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() != 3 || (args[0] != "csv" && args[0] != "html"))
        return Usage(err, "export takes csv or html, FILE and OUT");
    TCore core;
    if (!LoadInto(core, args[1], err))
        return CliCannotRun;
    const bool written = args[0] == "csv" ? core.exportCsv(args[2]) : core.exportHtml(args[2]);
    return written ? CliDone : FileError(err);
}

} // namespace

int RunCli(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err)
{
    DecideDisplayLanguage();

    // The global option may stand anywhere on the line.
    std::vector<std::string> args;
    for (std::size_t k = 0; k < argsIn.size(); ++k) {
        if (argsIn[k] == "--lang") {
            if (k + 1 >= argsIn.size() || (argsIn[k + 1] != "ja" && argsIn[k + 1] != "en"))
                return Usage(err, "--lang takes ja or en");
            SetDisplayLanguage(argsIn[k + 1] == "ja" ? Language::Japanese : Language::English);
            ++k;
        } else {
            args.push_back(argsIn[k]);
        }
    }
    if (args.empty())
        return Usage(err, "");

    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "new")
        return CommandNew(rest, err);
    if (command == "sheet")
        return CommandSheet(rest, out, err);
    if (command == "get" || command == "hint")
        return CommandCell(rest, command == "hint", out, err);
    if (command == "set")
        return CommandSet(rest, out, err);
    if (command == "export")
        return CommandExport(rest, err);
    if (command == "version") {
        out << ProgramVersion() << "\n";
        return CliDone;
    }
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsage;
        return CliDone;
    }
    return Usage(err, "unknown command '" + command + "'");
}

} // namespace vk6
