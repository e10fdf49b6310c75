#include "cli/Cli.h"

#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "comm/InstrumentLink.h"
#include "designsheet/DefinitionFile.h"
#include "document/UCore.h"
#include "document/Version.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/ProjectLock.h"

#include <csignal>
#include <ostream>
#include <signal.h>

// The entry point of `vk6`: the global option, the dispatch to the commands (CliDocuments.cpp,
// CliUnits.cpp, CliInstrument.cpp, CliTrend.cpp, help in CliUsage.cpp), the exit status and the
// handling of the interrupting signals.

namespace vk6 {
namespace cli {

InterruptSignals::InterruptSignals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(kSignals); ++k)
        sigaction(kSignals[k], &action, &m_previous[k]);
}

InterruptSignals::~InterruptSignals()
{
    for (std::size_t k = 0; k < std::size(kSignals); ++k)
        sigaction(kSignals[k], &m_previous[k], nullptr);
}

} // namespace cli

using namespace cli;

namespace {

// `export pdf ...` and `render FILE OUT.pdf ...`: the commands that lay out text.
bool IsPdfCommand(const std::string& command, const std::vector<std::string>& rest)
{
    return (command == "export" && !rest.empty() && rest[0] == "pdf") ||
           (command == "render" && rest.size() >= 2 && EndsWith(rest[1], ".pdf"));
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

int RunCli(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err,
           CliProgress progress)
{
    DecideDisplayLanguage();
    cli::SetProgressShown(progress == CliProgress::Shown);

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
    if (command == "version" || command == "--version") {
        out << ProgramVersion() << "\n";
        return CliDone;
    }
    if (command == "help" || command == "--help" || command == "-h")
        return CommandHelp(std::vector<std::string>(args.begin() + 1, args.end()), out, err);

    // Like the program, every command starts with the computation definitions.
    TCore core;
    core.setLockWait(CommandLockWaitMs());
    InstrumentLink link; // the way to the instrument, for the commands that talk to it
    if (const std::vector<FileStatus> failures = core.loadDefinitionFile(); !failures.empty()) {
        err << kDefinitionFileErrorCaption << ": "
            << DefinitionFileErrorText(failures, DisplayLanguage()) << "\n";
        return CliCannotRun;
    }
    // Every save, read and write of the run is recorded in the history; one that cannot be is
    // said once, and the command goes on.
    ConfigurationHistory history(ConfigurationHistory::ChosenFolder());
    if (history.enabled())
        core.setVersionHistory(&history);
    QObject::connect(&core, &TCore::historyNotRecorded, [&err](const QString& reason) {
        err << "vk6: " << reason.toStdString() << "\n";
    });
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
    if (command == "xref")
        return CommandXref(rest, core, out, err);
    if (command == "render")
        return CommandRender(rest, core, err);
    if (command == "apply")
        return CommandApply(rest, core, out, err);
    if (command == "history")
        return CommandHistory(rest, core, out, err);
    if (command == "backup")
        return CommandBackup(rest, core, link, out, err);
    if (command == "approve")
        return CommandApprove(rest, core, out, err);
    if (command == "trend")
        return CommandTrend(rest, link, out, err);
    if (command == "records")
        return CommandRecords(rest, link, out, err);
    if (command == "identify")
        return CommandIdentify(rest, core, link, out, err);
    if (command == "read")
        return CommandRead(rest, core, link, out, err);
    if (command == "write")
        return CommandWrite(rest, core, link, out, err);
    if (command == "diff")
        return CommandDiff(rest, core, link, out, err);
    if (command == "textconv")
        return CommandTextconv(rest, core, out, err);
    return Usage(err, "unknown command '" + command + "'");
}

} // namespace vk6
