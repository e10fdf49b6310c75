/*
 * Runs the fixed exchange sequence over any TProtocol and gathers each step's result into a
 * SequenceOutcome, so that a recorded run and its replay can be compared with ==. Each step goes
 * on whatever the step before it returned, so the bytes a step consumes depend on every earlier
 * step.
 */
#include "ReplySequence.h"

#include "comm/Identification.h"
#include "comm/Registers.h"
#include "document/UCore.h"
#include "model/Language.h"
#include "trend/TrendMonitor.h"

namespace vk6::fuzz {
namespace {

// Lets ReadConfiguration and WriteConfiguration run through all their steps.
class NeverCancelled : public TransferObserver {
public:
    void step(int, const std::string&) override {}
    bool cancelled() override { return false; }
};

class RecordCollector : public TrendSink {
public:
    void startFailed(int) override {}
    bool logStarted(const TrendChannels&) override { return true; }
    bool sampled(const TrendBuffer&) override { return true; }
    void stopped() override {}
    void linkFailed() override {}
    void recordsRead(const TrendChannels&, const TrendBuffer&, int read) override
    {
        code = 0;
        count = read;
    }
    void recordsFailed(int failure) override { code = failure; }

    // Stays -1 when the readout calls neither recordsRead nor recordsFailed.
    int code = -1;
    int count = 0;
};

} // namespace

SequenceOutcome RunReplySequence(TProtocol& protocol, const ComputationDefinitionTable& defs)
{
    SequenceOutcome out;
    out.identity = IdentifyConnectedInstrument(protocol).result;

    RecordCollector records;
    RunRecordReadout(protocol, records);
    out.recordCode = records.code;
    out.recordCount = records.count;

    ConfigImage image;
    MakeStartupImage(image);
    ConfigurationTransfer transfer(protocol, image, Language::English);
    out.identifyBits = transfer.IdentifyInstrument();
    NeverCancelled observer;
    out.read = transfer.ReadConfiguration(observer);
    out.readStatus = transfer.transferStatus();
    // What the document does with a configuration it takes in from the instrument.
    if (out.read == ReadResult::Done && out.readStatus == TransferStatus::Fine)
        DeriveAndWire(image, defs, false);
    // Taken after any derivation; on a failed read it is whatever the read left over the startup
    // image.
    out.image = ToProjectBytes(image);
    // Writes back the image that was just read.
    out.write = transfer.WriteConfiguration(observer);

    const PortSession port(protocol);
    const auto& table = TransferTable();
    const TransferBlock* doubles = nullptr;
    // Only the first double-word block is used; with none, its read is skipped and at most five
    // single reads can be counted.
    for (const TransferBlock& block : table)
        if (block.doubleWords && !doubles)
            doubles = &block;
    // Each answered read adds 1, as the bool converts to int.
    out.directReads += protocol.ReadWord(reg::kWriteStatus).has_value();
    out.directReads += protocol.ReadWords(reg::kHardwareType, 2).has_value();
    out.directReads +=
        protocol.ReadWords(table.front().address, TProtocol::kMaxReadWords).has_value();
    if (doubles)
        out.directReads += protocol.ReadDoubleWords(doubles->address, doubles->count).has_value();
    out.directReads += protocol.ReadUnitBlock(1).has_value();
    out.directReads += protocol.ReadUnitBlock(50).has_value();
    return out;
}

} // namespace vk6::fuzz
