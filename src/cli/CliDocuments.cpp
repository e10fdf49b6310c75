/*
 * Runs the project-file commands of `vk6` on one shared TCore, each in the same order: it checks
 * the word count and options with Usage, loads the file with LoadInto (or LoadToChange for `set`),
 * then prints to `out` or writes a file. `get`, `hint` and `set` share ParseCell, which turns the
 * words after the file name into one ParameterDef before any file is read. The exit statuses split
 * three ways: CliDone for success, CliNo for a negative answer (a refused value, check errors,
 * differences), and CliCannotRun when a file or the instrument cannot be read. Because the core is
 * reused, `diff` copies the first image before loading a second file into it.
 */
#include "cli/Cli.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "comm/CommMessages.h"
#include "datasheet/DataSheetPdf.h"
#include "datasheet/DataSheetTable.h"
#include "designsheet/DesignSheetPdf.h"
#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/PictureFile.h"
#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "history/ConfigurationHistory.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "model/ParameterValues.h"
#include "model/PrintedPage.h"
#include "units/ConfigurationCheck.h"
#include "units/ConfigurationText.h"
#include "units/UnitDiff.h"

#include <algorithm>
#include <ostream>

// The commands on a project file's parameters and its documents: new, sheet, get, hint, set,
// export, check, diff, textconv, render and the PDF documents.

namespace vk6::cli {
namespace {

// Joins the words with ", " and no separator before the first, so {"A", "B"} gives "A, B" and an
// empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

// The parameter that args[first..] address, in `words` words: its code alone ("IN14-2") or
// CAT INST ITEM. Null when they address none, with `problem` saying why and, for a code, which
// codes were perhaps meant.
const ParameterDef* ParseCell(const std::vector<std::string>& args, std::size_t first,
                              std::size_t words, std::string& problem)
{
    // One word is a code; otherwise the caller passes 3, since `get` with 4 words and `set` with 5
    // leave three words after the file name.
    if (words == 1) {
        const std::string& code = args[first];
        const Language lang = DisplayLanguage();
        const CodeLookup found = FindByCode(code, lang);
        if (found.def)
            return found.def;
        // A blank or whitespace-only code gets the general hint rather than a "no parameter has
        // the code" message.
        if (code.find_first_not_of(" \t") == std::string::npos) {
            problem = "give a parameter's code or CAT INST ITEM";
            return nullptr;
        }
        // Counts how many parameters carry the code, so the message can tell an unknown code from
        // an ambiguous one.
        const std::size_t carriers = ParametersWithCode(code).size();
        problem = carriers == 0
                      ? "no parameter has the code " + code
                      : "the code " + code + " names " + std::to_string(carriers) + " parameters";
        // The columns of a category share a code, and each column's code names one of them; a
        // code that several rows carry leaves only their numbers.
        const bool named =
            std::any_of(found.nearest.begin(), found.nearest.end(),
                        [&](const std::string& n) { return FindByCode(n, lang).def; });
        // When several rows carry the code and none of the suggested codes resolves alone, only
        // numbers can address the parameter. For example, a code on 2 rows gives "the code X names
        // 2 parameters: use CAT INST ITEM". Otherwise any suggestions are listed.
        if (carriers > 0 && !named)
            problem += ": use CAT INST ITEM";
        else if (!found.nearest.empty())
            problem += "; nearest: " + Joined(found.nearest);
        return nullptr;
    }
    // All three words must parse as integers; `&&` stops parsing at the first failure, and Find is
    // never called with the unfilled entries.
    int cell[3];
    bool numbers = true;
    for (std::size_t k = 0; k < 3; ++k)
        numbers = numbers && ParseInt(args[first + k], cell[k]);
    if (const ParameterDef* def = numbers ? Find(cell[0], cell[1], cell[2]) : nullptr)
        return def;
    // The message repeats the words as typed, so non-numeric input and an unused triple both
    // produce it.
    problem =
        "no data-sheet parameter at " + args[first] + " " + args[first + 1] + " " + args[first + 2];
    return nullptr;
}

} // namespace

// Saves what the core holds after the definitions are loaded, without reading any file first.
int CommandNew(const std::vector<std::string>& args, TCore& core, std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "new takes one file name", "new");
    return SaveTo(core, args[0], err);
}

int CommandSheet(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    // One or two words; `only` stays 0 without a category, and 0 lets the loop below print every
    // category.
    if (args.empty() || args.size() > 2)
        return Usage(err, "sheet takes a file name and an optional category", "sheet");
    int only = 0;
    if (args.size() == 2 && (!ParseInt(args[1], only) || only < 1 || only > kCategoryCount))
        return Usage(err, "the category is a number from 1 to 18", "sheet");

    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    WarnIfUnrecognized(core, err);

    const Language lang = DisplayLanguage();
    const bool ja = lang == Language::Japanese;
    // Each category prints as a tab-separated block: "[c]" and its name, a header of label, item
    // and column titles, then one line per row with its code, name and values.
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

// get / hint FILE CODE | FILE CAT INST ITEM
int CommandCell(const std::vector<std::string>& args, bool hint, TCore& core, std::ostream& out,
                std::ostream& err)
{
    const char* name = hint ? "hint" : "get";
    // The address is resolved before LoadInto, so a wrong code fails as a usage error without
    // reading the file.
    if (args.size() != 2 && args.size() != 4)
        return Usage(err, "give FILE CODE or FILE CAT INST ITEM", name);
    std::string problem;
    const ParameterDef* def = ParseCell(args, 1, args.size() - 1, problem);
    if (!def)
        return Usage(err, problem, name);
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    WarnIfUnrecognized(core, err);
    const Language lang = DisplayLanguage();
    // `hint` prints the parameter's hint text; `get` prints the value text of the same cell.
    if (hint)
        out << HintText(core.image(), def->category, def->instance, def->item, lang) << "\n";
    else
        out << CellTexts(core.image(), def->category, def->instance, def->item, lang)->value
            << "\n";
    return CliDone;
}

// set FILE CODE TEXT | FILE CAT INST ITEM TEXT
int CommandSet(const std::vector<std::string>& args, TCore& core, std::ostream& out,
               std::ostream& err)
{
    // The text is always the last word, so the address spans size-2 words: 3 words give a code, 5
    // give CAT INST ITEM.
    if (args.size() != 3 && args.size() != 5)
        return Usage(err, "set takes FILE CODE TEXT or FILE CAT INST ITEM TEXT", "set");
    std::string problem;
    const ParameterDef* def = ParseCell(args, 1, args.size() - 2, problem);
    if (!def)
        return Usage(err, problem, "set");
    // LoadToChange is used here and no other command in this file uses it, because only `set`
    // writes the file back.
    if (!LoadToChange(core, args[0], err))
        return CliCannotRun;
    const Language lang = DisplayLanguage();
    const int cat = def->category, inst = def->instance, item = def->item;
    // A refused value prints the hint as the reason and returns CliNo before SaveTo, so the file
    // stays unchanged.
    if (!core.setValueAsUser(cat, inst, item, args.back())) {
        err << (lang == Language::Japanese ? "設定できません: " : "refused: ")
            << HintText(core.image(), cat, inst, item, lang) << "\n";
        return CliNo;
    }
    // The value is printed only after a successful save, and it is read back from the core rather
    // than echoed from the argument.
    if (const int status = SaveTo(core, args[0], err); status != CliDone)
        return status;
    out << CellTexts(core.image(), cat, inst, item, lang)->value << "\n";
    return CliDone;
}

int CommandExport(const std::vector<std::string>& args, TCore& core, std::ostream& err)
{
    // `export pdf` never reaches this function, because RunCli sends it to CommandPdf first; here
    // only csv and html are accepted.
    if (args.size() != 3 || (args[0] != "csv" && args[0] != "html"))
        return Usage(err, "export takes csv or html, FILE and OUT", "export");
    if (!LoadInto(core, args[1], err))
        return CliCannotRun;
    WarnIfUnrecognized(core, err);
    const FileStatus written =
        args[0] == "csv" ? core.exportCsv(args[2]) : core.exportHtml(args[2]);
    // FileStatus tests false on failure, and FileError reports it and supplies the exit status.
    return written ? CliDone : FileError(err, written);
}

int CommandCheck(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "check takes one file name", "check");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    // Tags are stripped for plain output; any error line makes the exit CliNo, while a result
    // without errors exits CliDone.
    const CheckResult result =
        RunConfigurationCheck(core.image(), core.definitions(), DisplayLanguage());
    for (const std::string& line : result.lines)
        out << WithoutTags(line) << "\n";
    return result.hasErrors() ? CliNo : CliDone;
}

// diff FILE OTHER | diff FILE --defaults | diff FILE --instrument [--port N | --device PATH].
// The output holds the differences alone: with --instrument the identification and the end of
// the read go to the error stream with the progress. A comparison that cannot be made (a file
// that cannot be read, a read that fails) is no answer: exit 2, not 1.
int CommandDiff(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                std::ostream& out, std::ostream& err)
{
    // The second word picks the mode: `--instrument` takes port options from word 2 on,
    // `--version` needs exactly 3 words, and any other second word needs exactly 2.
    const bool instrument = args.size() >= 2 && args[1] == "--instrument";
    const bool version = args.size() >= 2 && args[1] == "--version";
    if (instrument ? !PortOptions(args, 2, link) : args.size() != (version ? 3u : 2u))
        return Usage(err,
                     "diff takes FILE and OTHER.VK6, --defaults, --version REV or --instrument "
                     "with --port N or --device PATH",
                     "diff");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    // Copied before the comparison, because the file branch below loads OTHER into the same core
    // and replaces its image.
    const ConfigImage ours = core.image();
    const Language lang = DisplayLanguage();

    // Starts as the startup image, which is exactly what `--defaults` compares against.
    ConfigImage theirs;
    MakeStartupImage(theirs);
    ConfigurationDiff diff;
    if (instrument) {
        // Reads the instrument against `ours`; concludeRead leaves the comparison in the core, and
        // the differences are taken from there.
        InstrumentSession session(link, TakePort(link), ours, lang);
        if (!ReadInstrument(session, lang, err, err))
            return CliCannotRun;
        err << commtext::kNormalEnd.in(lang) << "\n";
        // Compared as the data sheet compares with the instrument (and recorded as it is): the
        // document derives what comes in.
        session.concludeRead(core, Exchange::Compare);
        diff = core.comparison()->diff;
    } else if (version) {
        // The file against one of its versions in the history.
        ConfigurationHistory* const history = core.versionHistory();
        HistoryStatus status;
        const std::optional<ProjectBytes> kept =
            history ? history->projectAt(FileHistoryPath(args[0]), args[2], &status) : std::nullopt;
        if (!history)
            status.reason = HistoryOffText(DisplayLanguage());
        if (!kept) {
            err << status.reason << "\n";
            return CliCannotRun;
        }
        FromProjectBytes(theirs, *kept);
        diff = CompareConfigurations(ours, theirs, core.definitions(), lang);
    } else {
        // Any second word other than `--defaults` is taken as the other project file.
        if (args[1] != "--defaults") {
            if (!LoadInto(core, args[1], err))
                return CliCannotRun;
            theirs = core.image();
        }
        diff = CompareConfigurations(ours, theirs, core.definitions(), lang);
    }

    for (const std::string& line : DiffLines(diff))
        out << line << "\n";
    // Equal configurations exit CliDone and any difference exits CliNo, while failures above
    // already returned CliCannotRun.
    return diff.empty() ? CliDone : CliNo;
}

// textconv FILE: the configuration as stable text, a line a value, for line-by-line tools. git
// calls it as a diff driver's textconv with the path of a temporary copy of the file.
int CommandTextconv(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                    std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "textconv takes one file name", "textconv");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    // Writes the whole configuration text at once; this command prints no warnings, so only the
    // text reaches the output.
    out << ConfigurationText(core.image(), core.definitions(), DisplayLanguage());
    return CliDone;
}

int CommandRender(const std::vector<std::string>& args, TCore& core, std::ostream& err)
{
    // -1 means no bypass; with 4 words, word 2 must be `--bypass` and the value 0 to 5.
    int bypass = -1;
    if (args.size() == 4) {
        if (args[2] != "--bypass" || !ParseInt(args[3], bypass) || bypass < 0 || bypass > 5)
            return Usage(err, "--bypass takes 0..5", "render");
    } else if (args.size() != 2) {
        return Usage(err, "render takes FILE, OUT.bmp or OUT.png, and optionally --bypass N",
                     "render");
    }
    const std::string& outPath = args[1];
    // The extension picks the format; any other extension is refused before the file is loaded.
    const bool png = EndsWith(outPath, ".png");
    if (!png && !EndsWith(outPath, ".bmp"))
        return Usage(err, "the picture is written as .bmp or .png", "render");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    // Rewiring changes only the loaded image; nothing is saved, so the project file stays as it
    // was.
    if (bypass >= 0)
        core.rewireForBypass(bypass);
    const FileStatus written =
        WritePicture(RenderDesignSheet(core.image(), core.definitions()), outPath, png);
    return written ? CliDone : FileError(err, written);
}

int CommandPdf(const std::string& command, const std::vector<std::string>& args, TCore& core,
               std::ostream& err)
{
    const bool dataSheet = command == "export";
    const char* name = dataSheet ? "export" : "render";
    // `export pdf FILE OUT` carries "pdf" as word 0, while `render FILE OUT` starts with FILE.
    const std::size_t first = dataSheet ? 1 : 0; // FILE
    int category = 0;
    int bypass = -1;
    QPageSize::PageSizeId page = QPageSize::A4;
    // The options come in name/value pairs, so the words after `first` must be even. For example,
    // `export pdf a.vk6 b.pdf --category 3` gives 5 words, 4 after `first`, and the loop starts at
    // k = 3.
    if (args.size() < first + 2 || (args.size() - first) % 2 != 0)
        return Usage(err,
                     dataSheet ? "export pdf takes FILE, OUT.pdf and optionally --category N"
                               : "render takes FILE, OUT.pdf, and optionally --page A3|A4 "
                                 "and --bypass N",
                     name);
    for (std::size_t k = first + 2; k < args.size(); k += 2) {
        const std::string& option = args[k];
        const std::string& value = args[k + 1];
        // `--category` is accepted only for export, and `--page` and `--bypass` only for render; a
        // repeated option keeps its last value.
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
    // Checked before loading, so a run without a QGuiApplication fails without reading the file.
    if (!CanPaintText()) {
        err << "vk6: no fonts to lay out the text with (a QGuiApplication is needed)\n";
        return CliCannotRun;
    }
    if (!LoadInto(core, args[first], err))
        return CliCannotRun;
    WarnIfUnrecognized(core, err);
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

} // namespace vk6::cli
