#include "cli/Cli.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "comm/CommMessages.h"
#include "comm/NetworkPort.h"
#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "history/ConfigurationHistory.h"
#include "model/AtomicFile.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/FilledText.h"

#include <ostream>

// The history of configurations: its versions listed and written out, an instrument read into it.

namespace vk6::cli {
namespace {

constexpr BiText kHistoryOff{"履歴は記録しない設定です (TWPVK6_HISTORY=off またはオプション)",
                             "The history is turned off (TWPVK6_HISTORY=off or the options)"};
constexpr BiText kNoVersions{"履歴にこの構成の版はありません: %1",
                             "The history holds no version of this configuration: %1"};
constexpr BiText kInstrumentChoice{
    "この計器には管理番号の違う構成が複数あります。--instrument %1:C01番号 で選んでください:",
    "The history holds several configurations of this instrument; choose one with --instrument "
    "%1:NUMBER (its C01):"};
constexpr BiText kNotANumber{"管理番号 (C01) は数値で指定してください: %1",
                             "The administration number (C01) is a number: %1"};
constexpr BiText kRecorded{"履歴に記録しました: ", "Recorded in the history: "};

// Where the versions named on the line are kept: FILE, or --instrument DEVICE[:NUMBER] (the words
// are there). Empty when none could be told; the reason is on `err`.
std::string HistoryPathOf(const std::vector<std::string>& args, std::size_t& next,
                          ConfigurationHistory& history, std::ostream& err)
{
    if (args[next] != "--instrument")
        return FileHistoryPath(args[next++]);
    std::string device = args[next + 1];
    next += 2;
    std::string number;
    // A network port's own ":PORT" is not the number: the number follows a whole address.
    const bool network = LooksLikeNetworkPort(device);
    if (const auto colon = device.rfind(':');
        colon != std::string::npos && colon > 0 &&
        (!network || ParseNetworkPort(device.substr(0, colon))) && !ParseNetworkPort(device)) {
        number = device.substr(colon + 1);
        device.erase(colon);
    }
    // The administration number picks one of the configurations kept for the device.
    const std::string folder = InstrumentHistoryFolder(device);
    if (!number.empty()) {
        int32_t n = 0;
        if (ParseInt(number, n))
            return folder + InstrumentFileName(n);
        err << FilledText(kNotANumber, DisplayLanguage(), {number}) << "\n";
        return {};
    }
    const std::vector<std::string> kept = history.kept(folder);
    if (kept.size() == 1)
        return kept.front();
    if (kept.size() > 1) {
        err << FilledText(kInstrumentChoice, DisplayLanguage(), {device}) << "\n";
        for (const std::string& path : kept)
            err << "  " << path << "\n";
        return {};
    }
    return folder + InstrumentFileName(0); // listed as no version
}

// The run's history, or nothing (said on `err`) when it is turned off.
ConfigurationHistory* HistoryOf(const TCore& core, std::ostream& err)
{
    ConfigurationHistory* history = core.versionHistory();
    if (history && history->enabled())
        return history;
    err << HistoryOffText(DisplayLanguage()) << "\n";
    return nullptr;
}

} // namespace

std::string HistoryOffText(Language lang)
{
    return kHistoryOff.in(lang);
}

// history FILE | history --instrument DEVICE[:NUMBER] | history show FILE|--instrument ID REV OUT
int CommandHistory(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                   std::ostream& err)
{
    const Language lang = DisplayLanguage();
    const bool show = !args.empty() && args[0] == "show";
    std::size_t next = show ? 1 : 0;
    // What names the configuration takes one word (FILE) or two (--instrument DEVICE), then show
    // takes REV and OUT.VK6.
    const std::size_t named = next < args.size() && args[next] == "--instrument" ? 2 : 1;
    if (args.size() != next + named + (show ? 2 : 0))
        return Usage(err,
                     show ? "history show takes FILE or --instrument DEVICE[:NUMBER], REV and "
                            "OUT.VK6"
                          : "history takes FILE or --instrument DEVICE[:NUMBER]",
                     "history");
    ConfigurationHistory* const kept = HistoryOf(core, err);
    if (!kept)
        return CliCannotRun;
    ConfigurationHistory& history = *kept;
    const std::string path = HistoryPathOf(args, next, history, err);
    if (path.empty())
        return CliCannotRun;

    HistoryStatus status;
    if (show) {
        const std::optional<ProjectBytes> bytes = history.projectAt(path, args[next], &status);
        if (!bytes) {
            err << status.reason << "\n";
            return CliCannotRun;
        }
        // Written as it was kept, byte for byte.
        if (const FileStatus written = WriteFileAtomically(
                args[next + 1], reinterpret_cast<const char*>(bytes->data()), bytes->size());
            !written)
            return FileError(err, written);
        return CliDone;
    }

    const std::vector<HistoryVersion> versions =
        history.versions(path, core.definitions(), &status);
    if (!status.ok) {
        err << status.reason << "\n";
        return CliCannotRun;
    }
    if (versions.empty()) {
        err << FilledText(kNoVersions, lang, {path}) << "\n";
        return CliNo;
    }
    // One version a line, newest first: id, date and time, what happened, who, the note (its
    // lines joined), the number of parameters and unit fields changed from the version before
    // ("-" for the first).
    for (const HistoryVersion& v : versions) {
        std::string note = v.note;
        for (char& c : note)
            if (c == '\n' || c == '\t')
                c = ' ';
        out << v.shortId() << '\t' << v.time.toString(Qt::ISODate).toStdString() << '\t'
            << HistoryEventText(v.event, lang) << '\t' << v.author << '\t' << note << '\t'
            << (v.changes < 0 ? std::string("-") : std::to_string(v.changes)) << "\n";
    }
    return CliDone;
}

// backup [--port N | --device PATH]: the instrument's whole configuration, read into the history
// only.
int CommandBackup(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                  std::ostream& out, std::ostream& err)
{
    if (!PortOptions(args, 0, link))
        return Usage(err, "backup takes --port N or --device PATH", "backup");
    const Language lang = DisplayLanguage();
    if (!HistoryOf(core, err))
        return CliCannotRun;
    InstrumentSession session(link, TakePort(link), core.image(), lang);
    if (!ReadInstrument(session, lang, err, err))
        return CliNo;
    session.concludeRead(core, Exchange::Backup);
    const HistoryStatus& recorded = session.lastRecording();
    // Why it was not recorded is said once, as for every command (historyNotRecorded).
    if (!recorded.ok)
        return CliCannotRun;
    err << commtext::kNormalEnd.in(lang) << "\n";
    out << kRecorded.in(lang) << recorded.commit.substr(0, 10) << '\t'
        << core.instrumentHistoryPath() << "\n";
    return CliDone;
}

} // namespace vk6::cli
