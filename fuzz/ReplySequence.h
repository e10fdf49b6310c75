#pragma once

#include "comm/Protocol.h"
#include "comm/Transfer.h"
#include "model/ProjectFile.h"
#include "units/ComputationDefinition.h"

#include <cstdint>

// The exchanges the reply fuzzer drives, in one fixed order so that its seeds can be recorded
// from the simulated instrument and replayed byte for byte: the identification, the record
// readout of the trend, the whole read of the configuration (and the write of what was read),
// then single reads of each kind.

namespace vk6::fuzz {

struct SequenceOutcome {
    int identity = 0;     // IdentifyConnectedInstrument's result
    int identifyBits = 0; // ConfigurationTransfer::IdentifyInstrument
    int recordCode = -1;  // the record readout's failure code, 0 when records were read
    int recordCount = 0;
    ReadResult read = ReadResult::Failed;
    TransferStatus readStatus = TransferStatus::Fine;
    ProjectBytes image{}; // the image the read left
    WriteResult write = WriteResult::Failed;
    int directReads = 0; // how many of the single reads were answered

    bool operator==(const SequenceOutcome&) const = default;
};

SequenceOutcome RunReplySequence(TProtocol& protocol, const ComputationDefinitionTable& defs);

} // namespace vk6::fuzz
