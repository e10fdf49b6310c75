// The fault campaign: late replies of every length at requests of every kind, random faults at
// high rates, a write status whose answer is lost, and a write ended by a signal. Every run either
// fails and says so truthfully, or moves exactly the configuration (checked against the
// instrument's own registers).

#include "TransferIntegrity.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

using namespace vk6;
using namespace vk6::integrity;

namespace {

// Requests of a `vk6 read` (each of its two port sessions opens with two probes: the two, the five
// of the identification, the two, then the 57 parameter blocks, the 5 blocks of display positions
// and the 50 units) and of a `vk6 write --no-verify` (the same, with two to enter the write status
// before the blocks).
constexpr int kReadParameterBlock = 34; // a block of the linearization tables
constexpr int kReadUnitBlock = 106;     // unit 35
constexpr int kWriteParameterBlock = 34;
constexpr int kWriteUnitBlock = 106; // unit 33

struct LateCase {
    bool write;
    int request; // the first of the two late replies
    int delayMs;
    std::string extra; // more faults, e.g. late replies of the probes that follow
};

std::string Faults(const LateCase& c)
{
    return "delay " + std::to_string(c.request) + ":" + std::to_string(c.delayMs) + "; delay " +
           std::to_string(c.request + 1) + ":" + std::to_string(c.delayMs) + c.extra;
}

std::string Name(const LateCase& c)
{
    std::string extra;
    for (const char ch : c.extra)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            extra += ch;
    return std::string(c.write ? "Write" : "Read") + "At" + std::to_string(c.request) + "By" +
           std::to_string(c.delayMs) + extra;
}

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << (c.write ? "write, " : "read, ") << Faults(c);
}

class LateReplies : public TransferIntegrityTest, public ::testing::WithParamInterface<LateCase> {};

} // namespace

// A request and its repeat both answered late, by 0.5 s to 5 s: the transfer may fail or take
// longer, never succeed with other data.
TEST_P(LateReplies, NeverChangeTheData)
{
    const LateCase& c = GetParam();
    const std::string faults = Faults(c);
    SCOPED_TRACE(faults);
    if (c.write) {
        serve(other, faults);
        const std::string file = save(dense, "dense.VK6");
        writeAndCheck(file, dense, other, {"--no-verify"});
    } else {
        serve(dense, faults);
        std::ofstream(path("old.VK6"), std::ios::binary) << "an older file";
        readAndCheck(path("old.VK6"));
    }
}

std::vector<LateCase> LateCases()
{
    std::vector<LateCase> cases;
    for (const int delay : {500, 750, 1300, 2500, 5000}) {
        cases.push_back({false, kReadParameterBlock, delay, ""});
        cases.push_back({false, kReadUnitBlock, delay, ""});
        cases.push_back({true, kWriteParameterBlock, delay, ""});
        // The request after the two is lost: a late reply must not confirm it.
        cases.push_back(
            {true, kWriteUnitBlock, delay, "; drop " + std::to_string(kWriteUnitBlock + 2)});
    }
    // The two late replies fall on the probes that resynchronise the line after a repeat: the
    // unit block's first attempt is late, its repeat takes that reply, and the probes come next.
    for (const int delay : {750, 2500}) {
        cases.push_back({false, kReadUnitBlock + 2, delay, "; delay 106:600"});
        cases.push_back({true, kWriteUnitBlock + 3, delay, "; delay 106:600"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Delays, LateReplies, ::testing::ValuesIn(LateCases()),
                         [](const ::testing::TestParamInfo<LateCase>& p) { return Name(p.param); });

// Random faults at high rates: a write (verified, and plain) and a read, each either exact or a
// truthful failure.
class HighRandomFaults : public TransferIntegrityTest,
                         public ::testing::WithParamInterface<std::pair<int, uint64_t>> {};

TEST_P(HighRandomFaults, EveryTransferFailsOrIsExact)
{
    const auto [percent, seed] = GetParam();
    const std::string faults = "random 0." + std::to_string(percent);
    serve(other, faults, false, seed);
    const std::string file = save(dense, "dense.VK6");
    writeAndCheck(file, dense, other);
    serve(other, faults, false, seed + 1000);
    writeAndCheck(file, dense, other, {"--no-verify"});
    serve(dense, faults, false, seed + 2000);
    std::ofstream(path("old.VK6"), std::ios::binary) << "an older file";
    readAndCheck(path("old.VK6"));
}

std::vector<std::pair<int, uint64_t>> HighRateSeeds()
{
    std::vector<std::pair<int, uint64_t>> seeds;
    for (uint64_t s = 101; s <= 103; ++s)
        seeds.emplace_back(10, s);
    for (uint64_t s = 201; s <= 203; ++s)
        seeds.emplace_back(20, s);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, HighRandomFaults, ::testing::ValuesIn(HighRateSeeds()),
                         [](const ::testing::TestParamInfo<std::pair<int, uint64_t>>& p) {
                             return "Percent" + std::to_string(p.param.first) + "Seed" +
                                    std::to_string(p.param.second);
                         });

// The instrument carries out the entry into its write status, but its answer or the read-back
// that confirms it is lost: the write stops before any block, and the instrument is out of its
// write status again, or the run says it may not be.
TEST_F(TransferIntegrityTest, ALostWriteStatusAnswerIsNeverLeftBehind)
{
    // Requests 1..7 identify (after two probes), 8 and 9 are the probes of the write's session, 10
    // enters the write status, 11 reads it back.
    struct Case {
        const char* faults;
        bool inWriteStatusBefore;
        TransferStatus expected;
        uint16_t statusAfter;
    } const cases[] = {
        {"truncate 10:0; truncate 11:0; truncate 12:0", false,
         TransferStatus::WriteStatusNotConfirmed, 0},
        {"truncate 11:0; truncate 12:0; truncate 13:0", false,
         TransferStatus::WriteStatusNotConfirmed, 0},
        // An earlier write left the instrument in its write status: not this write's to end.
        {"truncate 10:0; truncate 11:0; truncate 12:0", true, TransferStatus::WriteStatusUncertain,
         1},
        // Nothing answers after the entry: it cannot be asked about, nor undone.
        {"truncate 10:0; truncate 11:0; truncate 12:0; disconnect 13", false,
         TransferStatus::WriteStatusUncertain, 1},
    };
    const std::string file = save(dense, "dense.VK6");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        serve(other, c.faults);
        if (c.inWriteStatusBefore)
            instrument.setWord(sim::kWriteStatusRegister, 1);
        const CliRun w = writeAndCheck(file, dense, other);
        EXPECT_EQ(w.status, 1);
        EXPECT_TRUE(Contains(w.err, StatusText(c.expected))) << w.err;
        EXPECT_EQ(instrument.word(sim::kWriteStatusRegister), c.statusAfter);
    }
}

// A write ended by SIGTERM or SIGHUP (a killed job, a closed terminal) stops between blocks as a
// cancel does: blocks are written, so the instrument stays in its write status and the run says so
// and that the write must be repeated.
TEST_F(TransferIntegrityTest, ASignalDuringTheBlocksLeavesTheInstrumentInWriteStatus)
{
    const std::string file = save(dense, "dense.VK6");
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        serve(other, "", true); // at the line's pace, so that the write takes seconds
        const uint64_t base = instrument.requestsReceived();
        QProcess vk6;
        vk6.start(VK6_PATH, {"--lang", "en", "write", QString::fromStdString(file), "--device",
                             QString::fromStdString(instrument.devicePath())});
        ASSERT_TRUE(vk6.waitForStarted());
        // Under way once the instrument has taken some blocks.
        for (int k = 0; k < 500 && instrument.requestsReceived() < base + 20; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(instrument.requestsReceived(), base + 20);
        ::kill(static_cast<pid_t>(vk6.processId()), signal);
        ASSERT_TRUE(vk6.waitForFinished(30000));
        EXPECT_EQ(vk6.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vk6.exitCode(), 1);
        const std::string err = vk6.readAllStandardError().toStdString();
        EXPECT_TRUE(Contains(err, "Comm. are canceled.")) << err;
        EXPECT_TRUE(Contains(err, StatusText(TransferStatus::PartlyWritten))) << err;
        EXPECT_EQ(instrument.word(sim::kWriteStatusRegister), 1);
    }
}

// Scripts of late and lost replies that once made a run say something untrue. Each run's outcome
// is checked against the instrument: its write status and its data against the exit status and
// the text. Numbers name the requests as this program sends them (two probes open each port
// session); some scripts are also given as first found, when the sessions had no probes.
TEST_F(TransferIntegrityTest, RunsAfterLateRepliesSayWhatTheInstrumentHolds)
{
    const std::string file = save(dense, "dense.VK6");
    const std::string loaderTooOld = "does not support connected VK62";
    const std::string notVk62 = "not a VK62";
    enum class Run { Write, WriteNoVerify, WriteThenIdentify, Identify, Read };
    struct Case {
        Run run;
        const char* faults;
    } const cases[] = {
        // Late replies around the release of the write status, the release itself lost.
        {Run::Write, "drop 231; delay 232:220; delay 233:1140; delay 234:540; delay 235:390; "
                     "drop 237"},
        {Run::Write, "drop 235; delay 236:220; delay 237:1140; delay 238:540; delay 239:390; "
                     "drop 241"},
        {Run::WriteNoVerify, "drop 123; delay 124:220; delay 125:1140; delay 126:540; "
                             "delay 127:390; drop 129"},
        // Late replies of the identification running into the write's session.
        {Run::Write, "delay 5:350; delay 6:630; delay 7:450; delay 8:500"},
        {Run::Write, "delay 7:350; delay 8:630; delay 9:450; delay 10:500"},
        // Identification answered later and later.
        {Run::Identify, "delay 1:630; delay 2:1230; delay 3:1990; delay 4:440; delay 5:740"},
        {Run::Identify, "delay 3:630; delay 4:1230; delay 5:1990; delay 6:440; delay 7:740"},
        // The last replies of a write still coming when the next run starts.
        {Run::WriteThenIdentify, "delay 232:700; delay 233:300"},
        {Run::WriteThenIdentify, "delay 240:700; delay 241:300"},
        // The first unit read late: a reply behind another must not be taken for it.
        {Run::Read, "delay 72:750; delay 73:1300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        if (c.run == Run::Read) {
            serve(dense, c.faults);
            std::ofstream(path("old.VK6"), std::ios::binary) << "an older file";
            readAndCheck(path("old.VK6"));
            continue;
        }
        serve(other, c.faults);
        if (c.run != Run::Identify) {
            const CliRun w =
                writeAndCheck(file, dense, other,
                              c.run == Run::WriteNoVerify ? std::vector<std::string>{"--no-verify"}
                                                          : std::vector<std::string>{});
            EXPECT_FALSE(Contains(w.err, notVk62) || Contains(w.err, loaderTooOld)) << w.err;
        }
        if (c.run == Run::Identify || c.run == Run::WriteThenIdentify) {
            const CliRun id =
                Vk6({"--lang", "en", "identify", "--device", instrument.devicePath()});
            EXPECT_FALSE(Contains(id.err, notVk62) || Contains(id.err, loaderTooOld)) << id.err;
            EXPECT_FALSE(Contains(id.out, notVk62) || Contains(id.out, loaderTooOld)) << id.out;
        }
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
