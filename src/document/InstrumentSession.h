#pragma once

#include "comm/InstrumentLink.h"
#include "comm/Transfer.h"
#include "history/ConfigurationHistory.h"
#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "model/Language.h"

#include <optional>
#include <string>

// One visit to the instrument: what the windows, `vk6` and a plant-wide run do over a lease on an
// instrument link, and what each outcome does to the document and to the history of
// configurations. The exchanges (identify, read, backup, write) block, and may run on any thread,
// one at a time; the conclusions, which hand the outcome to the document and record it, run on the
// document's thread. Which outcomes are recorded, and as what, is one table of rules (kept in the
// .cpp), so that every front end records the same events for the same outcomes. Sessions share
// nothing but the history, whose recordings are serialised: several may run at once on several
// links.

namespace vk6 {

class TCore;

// What an exchange with the instrument was for.
enum class Exchange {
    Identify,          // only who is connected
    Read,              // its configuration replaces the document's
    Compare,           // its configuration is compared with the document's
    Backup,            // its configuration is only kept in the history
    BackupBeforeWrite, // what it held just before a write over it, saved and kept
    Write,             // the document's configuration sent to it
};

// How an exchange ended, as far as the history is concerned.
enum class ExchangeEnd {
    Failed,              // nothing is known of what the instrument holds now (or nothing changed)
    Done,                // the configuration is what the instrument holds
    ReleaseNotConfirmed, // written whole, but the release of the write status was not confirmed
};

// The event an exchange that ended so is recorded as, or none; `note` receives the note the
// version is recorded with (empty for none). The one table of rules.
std::optional<HistoryEvent> RecordedEvent(Exchange exchange, ExchangeEnd end, Language lang,
                                          std::string* note = nullptr);

// A backup before a write, as it was kept.
struct KeptBackup {
    FileStatus saved;       // the backup file written (or why not)
    std::string path;       // the file's path
    HistoryStatus recorded; // its recording in the history
};

class InstrumentSession {
public:
    // A session over the port `lease` holds, taken from `link`, for `configuration` (the
    // document's: the identification checks the instrument against it, a write sends it, a read
    // fills a copy of it). The lease is given up with the session.
    InstrumentSession(InstrumentLink& link, InstrumentLink::Lease lease,
                      const ConfigImage& configuration, Language lang);
    InstrumentSession(const InstrumentSession&) = delete;
    InstrumentSession& operator=(const InstrumentSession&) = delete;

    // ---- Exchanges: blocking, on any one thread at a time -----------------------------------

    // The identification (ConfigurationTransfer::IdentifyInstrument's result).
    int identify();
    // The instrument's whole configuration, as read, into a copy of the configuration.
    ReadResult read(TransferObserver& observer);
    // What the instrument holds before a write over it, read into a start-up configuration of its
    // own (the write's configuration stays as it is). Done only with valid data.
    ReadResult readBeforeWrite(TransferObserver& observer);
    // Sends the configuration; with `verify` every block is read back and compared.
    WriteResult write(TransferObserver& observer, bool verify);

    // The transfer of the identification, the read and the write: their statuses, the port's
    // state, what a verify read back.
    const ConfigurationTransfer& transfer() const { return m_transfer; }
    // The configuration read (after read()), not derived.
    const ConfigImage& asRead() const { return m_working; }

    // ---- Conclusions: on the document's thread, after the exchange --------------------------

    // After read(): when it gave a valid configuration, the document takes it in (Read), compares
    // with it (Compare) or only derives it (Backup), and it is recorded as the rules say. False
    // when the read gave nothing to take in.
    bool concludeRead(TCore& document, Exchange purpose);
    // After read() for Backup: the configuration as recorded (derived).
    const ConfigImage& backedUp() const { return m_backedUp; }
    // After readBeforeWrite(): what the instrument held is derived, saved as a backup file in
    // `folder`, remembered by the document as the instrument's configuration and recorded. A
    // backup that could not be saved is neither remembered nor recorded.
    KeptBackup concludeBackupBeforeWrite(TCore& document, const std::string& folder);
    // After write(): what the instrument holds now is remembered and recorded, as the rules say.
    void concludeWrite(TCore& document);
    // How the last conclusion's recording ended (ok when nothing was recorded).
    const HistoryStatus& lastRecording() const { return m_recorded; }
    // The device the instrument was reached on, as the history names it.
    std::string deviceName() const { return m_link.lastDeviceName(); }

    // The recording a conclusion makes: `configuration` (as the document takes it in) recorded in
    // the document's history as the rules say for `exchange` ending so, as the instrument on
    // `device`. Nothing is recorded where the rules say so.
    static HistoryStatus Record(TCore& document, Exchange exchange, ExchangeEnd end,
                                const ConfigImage& configuration, const std::string& device);

private:
    InstrumentLink& m_link;
    InstrumentLink::Lease m_lease;
    Language m_lang;
    ConfigImage m_working; // the configuration written, or a copy a read fills
    ConfigurationTransfer m_transfer;
    ConfigImage m_held; // what readBeforeWrite() found
    ReadResult m_heldResult = ReadResult::Failed;
    ReadResult m_readResult = ReadResult::Failed;
    WriteResult m_writeResult = WriteResult::Failed;
    ConfigImage m_backedUp;
    HistoryStatus m_recorded;
};

} // namespace vk6
