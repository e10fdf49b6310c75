/*
 * Runs the apply command: it reads the patch text, loads the project, parses the patch and applies
 * its lines to a copy of the loaded image. Unreadable and rejected lines are merged, sorted by
 * line number and printed to the error stream. A dry run prints the resulting differences and
 * saves nothing; otherwise any problem stops the save unless --partial is given, in which case
 * only the accepted lines are applied again. The result becomes a new version in the core and is
 * saved over FILE or to --output, and the exit status is CliNo whenever a line had a problem.
 */
#include "cli/Cli.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "document/ConfigurationPatch.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"

#include <algorithm>
#include <ostream>

// Changes as text applied to a project file.

namespace vk6::cli {
namespace {

constexpr BiText kLine{"行 ", "line "};
constexpr BiText kNothingSaved{
    "拒否された行があるため、何も保存していません (--partial で受け付けた行だけ保存します)",
    "Nothing was saved because lines were rejected (--partial saves the "
    "accepted ones)"};
constexpr BiText kStep{"変更をファイルから適用", "Apply changes from file"};

} // namespace

// apply FILE PATCH [--dry-run] [--partial] [--output OUT.VK6]
int CommandApply(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err)
{
    bool dryRun = false, partial = false;
    std::string output;
    // Options start behind FILE and PATCH, and each may appear once; a repeat, an unknown word or
    // a trailing --output with no value is a usage error.
    for (std::size_t k = 2; k < args.size(); ++k) {
        if (args[k] == "--dry-run" && !dryRun)
            dryRun = true;
        else if (args[k] == "--partial" && !partial)
            partial = true;
        else if (args[k] == "--output" && output.empty() && k + 1 < args.size())
            output = args[++k];
        else
            return Usage(err, "apply takes FILE PATCH, --dry-run, --partial and --output OUT.VK6",
                         "apply");
    }
    // Checked after the loop, which does not run when fewer than two words were given.
    if (args.size() < 2)
        return Usage(err, "apply takes FILE PATCH, --dry-run, --partial and --output OUT.VK6",
                     "apply");
    const Language lang = DisplayLanguage();
    std::string text;
    // The patch is read before the project is loaded, so a missing patch leaves FILE untouched and
    // exits CliCannotRun.
    if (const FileStatus read = ReadPatchFile(args[1], text); !read)
        return FileError(err, read);
    // Saved over FILE: held under its lock from the load to the save.
    const bool overFile = !dryRun && output.empty();
    // A dry run or --output leaves FILE as it is, so a plain load without the lock is enough.
    if (!(overFile ? LoadToChange(core, args[0], err) : LoadInto(core, args[0], err)))
        return CliCannotRun;

    const ParsedPatch parsed = ParsePatch(text, lang);
    // A copy of the loaded image, so that both applications and the dry-run diff start from the
    // same configuration.
    const ConfigImage start = core.image();
    PatchResult result = ApplyPatch(start, parsed.lines, core.definitions(), lang);
    std::vector<PatchProblem> problems = parsed.unreadable;
    problems.insert(problems.end(), result.rejected.begin(), result.rejected.end());
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const PatchProblem& a, const PatchProblem& b) { return a.number < b.number; });
    for (const PatchProblem& p : problems)
        err << kLine.in(lang) << p.number << ": " << p.reason << "\n  " << p.text << "\n";

    // The exit status still reports problems, though nothing is saved.
    if (dryRun) {
        for (const std::string& line :
             DiffLines(CompareConfigurations(start, result.image, core.definitions(), lang)))
            out << line << "\n";
        return problems.empty() ? CliDone : CliNo;
    }
    if (!problems.empty() && !partial) {
        err << kNothingSaved.in(lang) << "\n";
        return CliNo;
    }
    if (!problems.empty()) {
        // Only what was taken, applied again: the result holds every line it keeps.
        std::vector<PatchLine> taken;
        // result.taken runs parallel to parsed.lines, one flag per parsed line.
        for (std::size_t k = 0; k < parsed.lines.size(); ++k)
            if (result.taken[k])
                taken.push_back(parsed.lines[k]);
        result = ApplyPatch(start, taken, core.definitions(), lang);
    }
    // The core takes the new image as a named step, so the save writes it.
    core.restoreVersion(result.image, kStep.in(lang));
    if (const int status = SaveTo(core, overFile ? args[0] : output, err); status != CliDone)
        return status;
    // A partial save still exits CliNo so that the rejected lines count as a failure.
    return problems.empty() ? CliDone : CliNo;
}

} // namespace vk6::cli
