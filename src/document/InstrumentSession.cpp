/*
 * Carries out one visit to the instrument. The blocking exchanges hand their work to a
 * ConfigurationTransfer bound to the lease's protocol and to the session's working copy, and keep
 * each result in a member. The conclusions later read those members, give the configuration to the
 * TCore document and record the outcome. Each exchange must come before its own conclusion: read()
 * before concludeRead, readBeforeWrite() before concludeBackupBeforeWrite, write() before
 * concludeWrite. Whether an outcome is recorded, and as what event, comes only from
 * kRecordingRules through RecordedEvent.
 */
#include "document/InstrumentSession.h"

#include "document/InstrumentBackup.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"

namespace vk6 {
namespace {

constexpr BiText kReleaseNotConfirmedNote{
    "全ブロックを書き込みましたが、計器は書込み状態の解除を確認していません",
    "Every block was written, but the instrument did not confirm the release of its write status"};
constexpr BiText kInstrumentLabel{"機器", "instrument"};

// Which outcome is kept in the history, and as what. An outcome not listed is not recorded: an
// identification holds no configuration, and after a failed exchange what the instrument holds is
// not known.
struct RecordingRule {
    Exchange exchange;
    ExchangeEnd end;
    HistoryEvent event;
    const BiText* note;
};
// RecordedEvent takes the first row that matches both the exchange and the end, and each pair
// appears once here. Every pair that is left out gives no event, including every Failed end and
// Identify.
constexpr RecordingRule kRecordingRules[] = {
    {Exchange::Read, ExchangeEnd::Done, HistoryEvent::Read, nullptr},
    // A comparison reads what the instrument holds as a read does.
    {Exchange::Compare, ExchangeEnd::Done, HistoryEvent::Read, nullptr},
    {Exchange::Backup, ExchangeEnd::Done, HistoryEvent::Backup, nullptr},
    {Exchange::BackupBeforeWrite, ExchangeEnd::Done, HistoryEvent::BackupBeforeWrite, nullptr},
    {Exchange::Write, ExchangeEnd::Done, HistoryEvent::Written, nullptr},
    // Every block is in the instrument (and read back equal with a verify): that is what it holds,
    // whether or not it is back in service, which the note says.
    {Exchange::Write, ExchangeEnd::ReleaseNotConfirmed, HistoryEvent::Written,
     &kReleaseNotConfirmedNote},
};

} // namespace

std::optional<HistoryEvent> RecordedEvent(Exchange exchange, ExchangeEnd end, Language lang,
                                          std::string* note)
{
    // Cleared first, so the caller's string never keeps an earlier note when no rule matches or
    // the matching rule has no note. For example, Write with ReleaseNotConfirmed gives Written and
    // the note text in `lang`, while Write with Failed gives nullopt and an empty note.
    if (note)
        note->clear();
    for (const RecordingRule& rule : kRecordingRules)
        if (rule.exchange == exchange && rule.end == end) {
            if (note && rule.note)
                *note = rule.note->in(lang);
            return rule.event;
        }
    return std::nullopt;
}

// m_transfer is built from m_lease.protocol() and m_working, so it depends on both being declared
// before it in the class; reordering those members would hand the transfer an unbuilt lease or
// image.
InstrumentSession::InstrumentSession(InstrumentLink& link, InstrumentLink::Lease lease,
                                     const ConfigImage& configuration, Language lang)
    : m_link(link), m_lease(std::move(lease)), m_lang(lang), m_working(configuration),
      m_transfer(m_lease.protocol(), m_working, lang)
{
}

int InstrumentSession::identify()
{
    return m_transfer.IdentifyInstrument();
}

ReadResult InstrumentSession::read(TransferObserver& observer)
{
    // Kept for concludeRead, which takes in nothing unless this is Done.
    m_readResult = m_transfer.ReadConfiguration(observer);
    return m_readResult;
}

ReadResult InstrumentSession::readBeforeWrite(TransferObserver& observer)
{
    // m_held is reset to the start-up configuration, so any block the read does not fill holds
    // start-up defaults rather than an earlier read. A separate transfer reads into it, so
    // m_working, which write() sends, stays untouched.
    MakeStartupImage(m_held);
    ConfigurationTransfer reader(m_lease.protocol(), m_held, m_lang);
    m_heldResult = reader.ReadConfiguration(observer);
    // A read that reports Done but leaves a status other than Fine counts as Failed.
    if (reader.transferStatus() != TransferStatus::Fine)
        m_heldResult = ReadResult::Failed;
    return m_heldResult;
}

WriteResult InstrumentSession::write(TransferObserver& observer, bool verify)
{
    // Kept for concludeWrite, which records nothing unless this is Done.
    m_writeResult = m_transfer.WriteConfiguration(observer, verify);
    return m_writeResult;
}

HistoryStatus InstrumentSession::Record(TCore& document, Exchange exchange, ExchangeEnd end,
                                        const ConfigImage& configuration, const std::string& device)
{
    std::string note;
    // The note is in the display language, not the session's m_lang.
    const std::optional<HistoryEvent> event =
        RecordedEvent(exchange, end, DisplayLanguage(), &note);
    // No rule for this outcome: a default status is returned and the history is not touched.
    if (!event)
        return {};
    return document.recordInstrument(*event, configuration, device, note);
}

bool InstrumentSession::concludeRead(TCore& document, Exchange purpose)
{
    // Reset first, so lastRecording never reports an earlier conclusion when this one records
    // nothing.
    m_recorded = {};
    // A read that reports Done is still refused when the transfer found the data invalid.
    if (m_readResult != ReadResult::Done ||
        m_transfer.transferStatus() == TransferStatus::ReadDataInvalid)
        return false;
    // The document derives what it takes in; every window follows.
    switch (purpose) {
    case Exchange::Compare:
        // compareWithInstrument also sets the document's instrument configuration, which the
        // recording after the switch reads.
        document.compareWithInstrument(m_working, kInstrumentLabel.in(m_lang));
        break;
    case Exchange::Backup:
        // Derived only, not taken into the document; the early return keeps the recording below
        // from reading an instrument configuration this read never set.
        m_backedUp = document.takenIn(m_working);
        m_recorded = Record(document, purpose, ExchangeEnd::Done, m_backedUp, deviceName());
        return true;
    // Read, and any other purpose, replaces the document's image; the recording below then reads
    // the derived copy the document kept.
    default: document.takeReadConfiguration(m_working); break;
    }
    m_recorded = Record(document, purpose, ExchangeEnd::Done, *document.instrumentConfiguration(),
                        deviceName());
    return true;
}

KeptBackup InstrumentSession::concludeBackupBeforeWrite(TCore& document, const std::string& folder)
{
    m_recorded = {};
    KeptBackup kept;
    // Derived before saving, so the backup file, the remembered configuration and the history
    // entry all hold the same configuration.
    const ConfigImage before = document.takenIn(m_held);
    kept.saved = SaveBackup(before, folder, deviceName(), kept.path);
    if (!kept.saved)
        return kept;
    document.rememberInstrumentConfiguration(before);
    m_recorded = kept.recorded =
        Record(document, Exchange::BackupBeforeWrite, ExchangeEnd::Done, before, deviceName());
    return kept;
}

void InstrumentSession::concludeWrite(TCore& document)
{
    m_recorded = {};
    if (m_writeResult != WriteResult::Done)
        return;
    // A write that is Done but whose transfer status is not Fine is recorded with the
    // release-not-confirmed note.
    const ExchangeEnd end = m_transfer.transferStatus() == TransferStatus::Fine
                                ? ExchangeEnd::Done
                                : ExchangeEnd::ReleaseNotConfirmed;
    document.rememberInstrumentConfiguration(m_working);
    m_recorded = Record(document, Exchange::Write, end, m_working, deviceName());
}

} // namespace vk6
