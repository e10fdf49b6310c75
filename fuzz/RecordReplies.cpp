// Records seeds for the reply fuzzer: runs its sequence of exchanges against the simulated
// instrument on a pseudo-terminal and writes every byte the loader received, in order. The
// recording is then replayed through the scripted peer, which must come to the same outcome
// whenever no receive timed out (a time-out's partial bytes cannot be replayed as such).
// usage: fuzz_record_replies CONFIG.VK6|- OUT [FAULT-SCRIPT]

#include "ReplySequence.h"
#include "ScriptedPeer.h"

#include "designsheet/DefinitionFile.h"
#include "document/UCore.h"
#include "model/ProjectFile.h"
#include "sim/SimulatedInstrument.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vk6;

class RecordingProtocol : public TProtocol {
public:
    // The scripted peer that replays the recording opens a line in step, without the probes of a
    // newly opened port: so does the recording.
    int OpenPort() override { return TComm::OpenPort(); }
    bool ReceiveBytes(std::span<uint8_t> buffer, uint32_t& errorCode, int& count) override
    {
        const bool ok = TProtocol::ReceiveBytes(buffer, errorCode, count);
        replies.insert(replies.end(), buffer.begin(), buffer.begin() + count);
        if (!ok)
            ++timeouts;
        return ok;
    }

    std::vector<uint8_t> replies;
    int timeouts = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: fuzz_record_replies CONFIG.VK6|- OUT [FAULT-SCRIPT]\n");
        return 2;
    }
    ConfigImage image;
    MakeStartupImage(image);
    if (std::string(argv[1]) != "-" && !LoadProject(image, argv[1])) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    sim::SimulatorOptions options;
    if (argc == 4) {
        std::string error;
        const auto faults = sim::FaultScript::parse(argv[3], &error);
        if (!faults) {
            std::fprintf(stderr, "fault script: %s\n", error.c_str());
            return 2;
        }
        options.faults = *faults;
    }
    const auto definitions = LoadInstalledDefinitions().table;
    if (!definitions) {
        std::fprintf(stderr, "enzan.sys is not beside the executable\n");
        return 2;
    }

    sim::SimulatedInstrument instrument(image);
    // Three trends assigned, so that the record readout has records to read.
    instrument.setWord(sim::kTrendAssignmentRegister + 0, 0x8001);
    instrument.setWord(sim::kTrendAssignmentRegister + 1, 0x8000);
    instrument.setWord(sim::kTrendAssignmentRegister + 2, 0x8018);
    std::string error;
    if (!instrument.start(options, &error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    RecordingProtocol protocol;
    protocol.setDevicePath(instrument.devicePath());
    const fuzz::SequenceOutcome recorded = fuzz::RunReplySequence(protocol, *definitions);
    instrument.stop();

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(protocol.replies.data()),
              static_cast<std::streamsize>(protocol.replies.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }

    fuzz::ScriptedPeer peer(protocol.replies);
    const fuzz::SequenceOutcome replayed = fuzz::RunReplySequence(peer, *definitions);
    std::printf("%s: %zu bytes, identification %d, records %d (%d), read %d, write %d, "
                "single reads %d, time-outs %d\n",
                argv[2], protocol.replies.size(), recorded.identity, recorded.recordCode,
                recorded.recordCount, static_cast<int>(recorded.read),
                static_cast<int>(recorded.write), recorded.directReads, protocol.timeouts);
    if (protocol.timeouts == 0 && !(replayed == recorded)) {
        std::fprintf(stderr, "%s: the replay came to another outcome than the recording\n",
                     argv[2]);
        return 1;
    }
    return 0;
}
