#include "cli/Cli.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliUsage.h"

#include "comm/CommMessages.h"
#include "comm/CommSetup.h"
#include "comm/PortAccess.h"
#include "comm/Transfer.h"
#include "document/InstrumentBackup.h"
#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/FilledText.h"
#include "units/ConfigurationCheck.h"
#include "units/UnitDiff.h"

#include <atomic>
#include <ostream>

// The commands that talk to the instrument over the port: identify, read and write, and what
// `diff --instrument` shares with them.

namespace vk6::cli {
namespace {

std::atomic<bool> g_interrupted{false};

// A value that read back different from what was written: its code, its name, both values.
constexpr BiText kReadBackLine{"%1 %2：書込み %3、読出し %4", "%1 %2: written %3, read back %4"};

void OnInterrupt(int)
{
    g_interrupted = true;
}

// Progress on the error stream when it is a terminal, out of `total` steps (a write with verify
// reads each block back after the write); Ctrl-C, SIGTERM and SIGHUP ask for a cancel between
// blocks.
class CliTransferObserver : public TransferObserver {
public:
    CliTransferObserver(std::ostream& err, Language lang, int total = kTransferStepCount)
        : m_err(err), m_lang(lang), m_total(total)
    {
        g_interrupted = false;
    }
    void step(int stepNumber, const std::string& caption) override
    {
        if (!m_shown)
            return;
        const BiText& text =
            stepNumber < kTransferStepCount ? commtext::kProgress : commtext::kVerifyProgress;
        m_err << "\r[" << (stepNumber + 1) << "/" << m_total << "] " << text.in(m_lang) << caption
              << std::flush;
    }
    bool cancelled() override { return g_interrupted.load(); }
    void finish()
    {
        if (m_shown)
            m_err << "\n";
    }

private:
    std::ostream& m_err;
    Language m_lang;
    int m_total;
    bool m_shown = ProgressShown();
    InterruptSignals m_signals{OnInterrupt};
};

} // namespace

// The port the communication setup stored, or --port N or --device PATH from args[from..];
// false on a usage error.
bool PortOptions(const std::vector<std::string>& args, std::size_t from, InstrumentLink& link)
{
    link.setPortNumber(StoredPort());
    for (std::size_t k = from; k < args.size(); k += 2) {
        if (k + 1 >= args.size())
            return false;
        int port = 0;
        if (args[k] == "--port" && ParseInt(args[k + 1], port) && port >= 1 && port <= 16)
            link.setPortNumber(port);
        else if (args[k] == "--device")
            link.setDevicePath(args[k + 1]);
        else
            return false;
    }
    return true;
}

// After a failed transfer: the port that went away meanwhile, if it did.
void SayLostPort(const TProtocol& protocol, Language lang, std::ostream& err)
{
    if (const std::string why = LostPortText(protocol.lastDevice(), protocol.portLost(),
                                             protocol.lastNetworkFailure(), lang);
        !why.empty())
        err << why << "\n";
}

// Identification before a transfer: prints its text; true when the transfer may start.
bool Identify(InstrumentSession& session, bool writeMode, Language lang, std::ostream& out,
              std::ostream& err)
{
    const int r = session.identify();
    const auto id = commtext::IdentificationText(
        r, writeMode ? commtext::Purpose::Write : commtext::Purpose::Read, lang);
    (id.mayStart ? out : err) << id.text << "\n";
    // A port that could not be opened: what is wrong with its device and how to mend it.
    if (r != identification::kNoReply && (r & identification::kPortNotOpened))
        if (const std::string why =
                OpenFailureText(session.transfer().protocol().lastDevice(), lang,
                                session.transfer().protocol().lastNetworkFailure());
            !why.empty())
            err << why << "\n";
    return id.mayStart;
}

InstrumentLink::Lease TakePort(InstrumentLink& link)
{
    return link.take().value();
}

int CommandIdentify(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                    std::ostream& out, std::ostream& err)
{
    if (!PortOptions(args, 0, link))
        return Usage(err, "identify takes --port N or --device PATH", "identify");
    InstrumentSession session(link, TakePort(link), core.image(), DisplayLanguage());
    return Identify(session, true, DisplayLanguage(), out, err) ? CliDone : CliNo;
}

// Reads the instrument's configuration in `session` as the read command does: the identification
// (its text to `info` when the read may start, else to `err`), then the transfer with its progress
// on `err`. True when the session holds a valid configuration as read, for its conclusion;
// otherwise the reason is on `err`.
bool ReadInstrument(InstrumentSession& session, Language lang, std::ostream& info,
                    std::ostream& err)
{
    if (!Identify(session, false, lang, info, err))
        return false;
    CliTransferObserver observer(err, lang);
    const ReadResult result = session.read(observer);
    observer.finish();
    if (result != ReadResult::Done) {
        err << (observer.cancelled() ? commtext::kCancelled : commtext::kCommunicationError)
                   .in(lang)
            << "\n";
        SayLostPort(session.transfer().protocol(), lang, err);
        return false;
    }
    if (session.transfer().transferStatus() == TransferStatus::ReadDataInvalid) {
        err << ConfigurationTransfer::statusTextOf(TransferStatus::ReadDataInvalid, lang) << "\n";
        return false;
    }
    return true;
}

int CommandRead(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                std::ostream& out, std::ostream& err)
{
    if (args.empty() || !PortOptions(args, 1, link))
        return Usage(err, "read takes OUT.VK6 and --port N or --device PATH", "read");
    const Language lang = DisplayLanguage();
    InstrumentSession session(link, TakePort(link), core.image(), lang);
    if (!ReadInstrument(session, lang, out, err))
        return CliNo;
    session.concludeRead(core, Exchange::Read);
    if (const int status = SaveTo(core, args[0], err); status != CliDone)
        return status;
    out << commtext::kNormalEnd.in(lang) << "\n";
    return CliDone;
}

int CommandWrite(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                 std::ostream& out, std::ostream& err)
{
    // A write verifies unless told not to; --no-verify (or the older --verify, which asks for
    // what is done anyway) may stand anywhere behind FILE, but not as the path of --device.
    bool verify = true;
    bool verifyOption = false;
    bool backup = false;
    std::string backupFolder = DefaultBackupFolder();
    std::vector<std::string> portArgs;
    for (std::size_t k = 1; k < args.size(); ++k) {
        if ((args[k] == "--no-verify" || args[k] == "--verify") && !verifyOption) {
            verify = args[k] == "--verify";
            verifyOption = true;
            continue;
        }
        if (args[k] == "--backup" && !backup) {
            backup = true;
            // The folder is optional: the next word, unless it is an option.
            if (k + 1 < args.size() && args[k + 1].rfind("--", 0) != 0)
                backupFolder = args[++k];
            continue;
        }
        portArgs.push_back(args[k]);
        if ((args[k] == "--port" || args[k] == "--device") && k + 1 < args.size())
            portArgs.push_back(args[++k]);
    }
    if (args.empty() || !PortOptions(portArgs, 0, link))
        return Usage(err,
                     "write takes FILE, --no-verify, --backup [DIR] and --port N or --device PATH",
                     "write");
    if (!LoadInto(core, args[0], err))
        return CliCannotRun;
    WarnIfUnrecognized(core, err);
    const Language lang = DisplayLanguage();
    // The check is informative: its lines are shown, the write goes on.
    for (const std::string& line :
         RunConfigurationCheck(core.image(), core.definitions(), lang).lines)
        err << WithoutTags(line) << "\n";
    InstrumentSession session(link, TakePort(link), core.image(), lang);
    const ConfigurationTransfer& transfer = session.transfer();
    if (!Identify(session, true, lang, out, err))
        return CliNo;
    if (backup) {
        // What the instrument holds, read and saved before anything is written.
        CliTransferObserver reading(err, lang);
        const ReadResult read = session.readBeforeWrite(reading);
        reading.finish();
        if (read != ReadResult::Done) {
            err << (reading.cancelled() ? commtext::kCancelled : commtext::kBackupFailed).in(lang)
                << "\n";
            return CliNo;
        }
        const KeptBackup kept = session.concludeBackupBeforeWrite(core, backupFolder);
        if (!kept.saved) {
            err << FileErrorText(kept.saved, lang) << "\n"
                << commtext::kBackupNotSaved.in(lang) << "\n";
            return CliCannotRun;
        }
        out << commtext::kBackupSaved.in(lang) << kept.path << "\n";
    }
    CliTransferObserver observer(err, lang, TransferStepTotal(verify));
    const WriteResult result = session.write(observer, verify);
    observer.finish();
    session.concludeWrite(core);
    const std::string status = transfer.statusText(lang);
    if (result == WriteResult::Done && status.empty()) {
        out << (verify ? commtext::kNormalEndVerified : commtext::kNormalEnd).in(lang) << "\n";
        return CliDone;
    }
    // A difference found by the verify is no communication error: its text names the block.
    if (result == WriteResult::Cancelled)
        err << commtext::kCancelled.in(lang) << "\n";
    else if (result == WriteResult::Failed &&
             transfer.transferStatus() != TransferStatus::VerifyMismatch) {
        err << commtext::kCommunicationError.in(lang) << "\n";
        SayLostPort(transfer.protocol(), lang, err);
    }
    if (!status.empty())
        err << status << "\n";
    for (const DifferenceRow& row : transfer.readBackDifferences(core.definitions()))
        err << FilledText(kReadBackLine, lang, {row.code, row.name, row.ours, row.theirs}) << "\n";
    return CliNo;
}

} // namespace vk6::cli
