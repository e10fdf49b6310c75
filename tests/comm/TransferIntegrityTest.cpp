// A transfer over a misbehaving line either fails and says so, or moves exactly the configuration:
// a read fails (nothing written, an existing file untouched) or returns exactly what the
// instrument holds; a write fails with a text that tells the instrument's state, or the instrument
// holds exactly the file and is released. The instrument is checked through its own registers.

#include "TransferIntegrity.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>

using namespace vk6;
using namespace vk6::integrity;

TEST_F(TransferIntegrityTest, LateRepliesNeverShiftTheData)
{
    // A reply that comes after the time-out is an answer to the same request; the repeat's own
    // reply that follows must not be taken for the next request.
    struct Case {
        const char* faults;
        bool lineRate;
    } const cases[] = {
        {"delay 70:700", false},
        {"delay 1:700; delay 30:1200", false},
        {"delay 40:700", true}, // at the line's own pace
        {"junk 40:4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        serve(dense, c.faults, c.lineRate);
        const CliRun r = readAndCheck(path("late.VK6"));
        EXPECT_EQ(r.status, 0) << r.err;
        QFile::remove(QString::fromStdString(path("late.VK6")));
    }
}

TEST_F(TransferIntegrityTest, AWriteIsNeverConfirmedByAStaleReply)
{
    serve(other, "delay 40:700; drop 49");
    const std::string file = save(dense, "dense.VK6");
    const CliRun w = writeAndCheck(file, dense, other);
    EXPECT_EQ(w.status, 0) << w.err;
}

TEST_F(TransferIntegrityTest, IdentificationSurvivesALateReply)
{
    serve(defaults, "delay 1:700");
    const CliRun id = Vk6({"--lang", "en", "identify", "--device", instrument.devicePath()});
    EXPECT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(id.out, "Model No. : NORMAL Ctrl No. : NORMAL\nDo you want to enter?\n");
}

TEST_F(TransferIntegrityTest, AnUnconfirmedReleaseIsNotASuccess)
{
    // The release of the write status is the last request of a write but one (its read-back).
    serve(defaults, "");
    const std::string file = save(dense, "dense.VK6");
    ASSERT_EQ(writeAndCheck(file, dense, defaults).status, 0);
    const auto release = std::to_string(instrument.requestsReceived() - 1);
    for (const std::string& faults :
         {"refuse " + release,
          "drop " + release + "; drop " + std::to_string(std::stoi(release) + 1) + "; drop " +
              std::to_string(std::stoi(release) + 2),
          "disconnect " + release}) {
        SCOPED_TRACE(faults);
        serve(other, faults);
        const CliRun w = writeAndCheck(file, dense, other);
        EXPECT_EQ(w.status, 1);
        EXPECT_TRUE(Contains(w.err, StatusText(TransferStatus::ReleaseNotConfirmed))) << w.err;
        EXPECT_FALSE(Contains(w.out, "Normal termination")) << w.out;
        EXPECT_TRUE(instrumentHolds(dense));
    }
}

TEST_F(TransferIntegrityTest, AFailedWriteTellsThatTheInstrumentIsPartlyWritten)
{
    serve(other, "drop 40; drop 41; drop 42");
    const std::string file = save(dense, "dense.VK6");
    const CliRun w = writeAndCheck(file, dense, other);
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(Contains(w.err, "COMMUNICATION ERROR")) << w.err;
    EXPECT_TRUE(Contains(w.err, StatusText(TransferStatus::PartlyWritten))) << w.err;

    // The instrument stays in write status; identification and a read say so.
    serve(instrument.configuration(other), "");
    instrument.setWord(sim::kWriteStatusRegister, 1);
    const CliRun id = Vk6({"--lang", "en", "identify", "--device", instrument.devicePath()});
    EXPECT_EQ(id.status, 0);
    EXPECT_TRUE(Contains(id.out, "The instrument is in write status")) << id.out;
    const CliRun r = readAndCheck(path("mix.VK6"));
    EXPECT_TRUE(Contains(r.out, "the configuration read may be partly written")) << r.out;
}

// Random faults over a fixed list of seeds: a dense program written, then read back.
class RandomFaults : public TransferIntegrityTest,
                     public ::testing::WithParamInterface<std::pair<const char*, uint64_t>> {};

TEST_P(RandomFaults, EveryTransferFailsOrIsExact)
{
    const auto [rate, seed] = GetParam();
    serve(other, std::string("random ") + rate, false, seed);
    const std::string file = save(dense, "dense.VK6");
    writeAndCheck(file, dense, other);
    {
        std::ofstream(path("old.VK6"), std::ios::binary) << "an older file";
    }
    readAndCheck(path("old.VK6"));
}

std::vector<std::pair<const char*, uint64_t>> Seeds()
{
    std::vector<std::pair<const char*, uint64_t>> seeds;
    for (uint64_t s = 1; s <= 40; ++s)
        seeds.emplace_back("0.01", s);
    for (uint64_t s = 1; s <= 10; ++s)
        seeds.emplace_back("0.05", s);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomFaults, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<std::pair<const char*, uint64_t>>& p) {
                             return std::string(p.param.first[3] == '1' ? "OnePercent"
                                                                        : "FivePercent") +
                                    "Seed" + std::to_string(p.param.second);
                         });

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
