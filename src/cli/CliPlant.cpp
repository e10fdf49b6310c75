/*
 * Runs the approve command, which records one configuration as the approved one for a named
 * instrument. The --note and --version options are taken out first, each at most once; the
 * remaining words must be NAME and FILE, or NAME alone when --version gives the revision. The name
 * and the history are checked before anything is loaded. The configuration comes either from FILE
 * or from the history's bytes for that revision. The core then records the approval, and the
 * shortened commit and the approved path are printed.
 */
#include "cli/CliCommands.h"
#include "cli/CliStatus.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "document/UCore.h"
#include "history/ConfigurationHistory.h"
#include "model/DisplayLanguage.h"
#include "model/FilledText.h"
#include "model/ProjectFile.h"
#include "plant/Inventory.h"

#include <ostream>

// The commands on a plant's instruments: the configuration approved for each.

namespace vk6::cli {
namespace {

constexpr BiText kApproved{"%1 の承認済み構成として記録しました: %2\t%3",
                           "Recorded as the configuration approved for %1: %2\t%3"};
constexpr BiText kNotAName{"計器名 \"%1\" は使えません (空、/ や制御文字、. と .. は不可)",
                           "\"%1\" cannot name an instrument (it is empty, or holds / or control "
                           "characters, or is . or ..)"};

} // namespace

// approve NAME FILE|--version REV [--note TEXT]
int CommandApprove(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                   std::ostream& err)
{
    const Language lang = DisplayLanguage();
    std::string file, revision, note;
    bool noted = false;
    std::vector<std::string> words;
    for (std::size_t k = 0; k < args.size(); ++k) {
        // An option with no word after it falls through as a plain word, so the word count below
        // rejects it.
        if ((args[k] == "--note" || args[k] == "--version") && k + 1 < args.size()) {
            std::string& value = args[k] == "--note" ? note : revision;
            // A note may be empty text, so a flag marks that it was given; a revision counts as
            // given once it is non-empty.
            if (args[k] == "--note" ? noted : !revision.empty())
                return Usage(err, "approve takes --note and --version once", "approve");
            noted = noted || args[k] == "--note";
            value = args[++k];
            continue;
        }
        words.push_back(args[k]);
    }
    // NAME, then FILE unless --version names the configuration.
    if (words.size() != (revision.empty() ? 2u : 1u))
        return Usage(err, "approve takes NAME and FILE or --version REV, and --note TEXT",
                     "approve");
    const std::string& name = words[0];
    // The name is checked before the history or any file is touched, so a bad name exits
    // CliCannotRun without loading anything.
    if (!IsInstrumentName(name)) {
        err << FilledText(kNotAName, lang, {name}) << "\n";
        return CliCannotRun;
    }
    ConfigurationHistory* history = core.versionHistory();
    if (!history || !history->enabled()) {
        err << HistoryOffText(lang) << "\n";
        return CliCannotRun;
    }
    // Filled by exactly one of the two branches below.
    ConfigImage configuration;
    if (revision.empty()) {
        if (!LoadInto(core, words[1], err))
            return CliCannotRun;
        WarnIfUnrecognized(core, err);
        configuration = core.image();
    } else {
        HistoryStatus status;
        std::string path;
        const std::optional<ProjectBytes> kept = history->recordedAt(revision, path, &status);
        if (!kept) {
            err << status.reason << "\n";
            return CliCannotRun;
        }
        // The kept bytes are read into an image first set up as at startup, not into the empty one
        // declared above.
        MakeStartupImage(configuration);
        FromProjectBytes(configuration, *kept);
    }
    // Why it was not recorded is said once, as for every command (historyNotRecorded).
    const HistoryStatus recorded = core.recordApproval(name, configuration, note);
    if (!recorded.ok)
        return CliCannotRun;
    // substr(0, 10) shortens the commit to at most ten characters; a shorter commit is printed
    // whole.
    out << FilledText(kApproved, lang,
                      {name, recorded.commit.substr(0, 10), ApprovedHistoryPath(name)})
        << "\n";
    return CliDone;
}

} // namespace vk6::cli
