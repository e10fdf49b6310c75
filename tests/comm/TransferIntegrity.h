#pragma once

// The fixture of the transfer integrity tests: a simulated instrument that misbehaves as a fault
// script says, and `vk6 read` / `vk6 write` runs checked against the instrument's own registers.

#include "cli/Cli.h"
#include "comm/Transfer.h"
#include "model/ProjectFile.h"
#include "sim/SimulatedInstrument.h"
#include "support/CliRun.h"
#include "support/Programs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vk6::integrity {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline std::string StatusText(TransferStatus status)
{
    return ConfigurationTransfer::statusTextOf(status, Language::English);
}

class TransferIntegrityTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    sim::SimulatedInstrument instrument;
    ConfigImage dense = DenseProgram();
    ConfigImage defaults = [] {
        ConfigImage image;
        ApplyStartupDefaults(image);
        return image;
    }();
    // An instrument whose every parameter differs from the files written to it, so that a block
    // left out shows.
    ConfigImage other = [] {
        ConfigImage image;
        image.parameters.bytes.fill(0x5A);
        return image;
    }();

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // The instrument holding `config`, misbehaving as `faults` says.
    void serve(const ConfigImage& config, const std::string& faults, bool lineRate = false,
               uint64_t seed = 1)
    {
        instrument.stop();
        instrument.loadConfiguration(config);
        instrument.setWord(sim::kWriteStatusRegister, 0);
        std::string error;
        const auto script = sim::FaultScript::parse(faults, &error);
        ASSERT_TRUE(script) << error;
        sim::SimulatorOptions options;
        options.faults = *script;
        options.lineRate = lineRate;
        options.seed = seed;
        ASSERT_TRUE(instrument.start(options, &error)) << error;
    }
    std::string save(const ConfigImage& image, const char* name)
    {
        const std::string file = path(name);
        ConfigImage copy = image; // saving stamps the header
        EXPECT_TRUE(SaveProject(copy, file));
        return file;
    }
    bool instrumentHolds(const ConfigImage& image) const
    {
        return instrument.configuration(image) == image;
    }

    // `vk6 read` into a file that held `before`: fails leaving it, or holds the instrument's data.
    CliRun readAndCheck(const std::string& out)
    {
        const std::string before = ReadAll(out);
        const CliRun r = Vk6({"--lang", "en", "read", out, "--device", instrument.devicePath()});
        if (r.status == 0) {
            ConfigImage read;
            EXPECT_TRUE(LoadProject(read, out));
            EXPECT_TRUE(instrumentHolds(read)) << "a read reported success with other data";
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(ReadAll(out), before) << "a failed read changed the file";
        }
        return r;
    }

    // `vk6 write` of `file` (holding `image`) to an instrument that held `old`, with `options`
    // (e.g. --no-verify). Whatever the outcome, what the run said is true of the instrument.
    CliRun writeAndCheck(const std::string& file, const ConfigImage& image, const ConfigImage& old,
                         const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args{"--lang", "en",       "write",
                                      file,     "--device", instrument.devicePath()};
        args.insert(args.end(), options.begin(), options.end());
        const ConfigImage before = instrument.configuration(old);
        const CliRun w = Vk6(args);
        const uint16_t status = instrument.word(sim::kWriteStatusRegister);
        if (w.status == 0) {
            EXPECT_TRUE(instrumentHolds(image)) << "a write reported success, data differs";
            EXPECT_EQ(status, 0) << "a write reported success, instrument not released";
        } else if (Contains(w.err, StatusText(TransferStatus::PartlyWritten)) ||
                   Contains(w.err, "Verification after writing found a difference")) {
            EXPECT_EQ(status, 1) << w.err;
        } else if (Contains(w.err, StatusText(TransferStatus::ReleaseNotConfirmed))) {
            EXPECT_TRUE(instrumentHolds(image)) << "every block was confirmed, data differs";
        } else {
            // Any other failure comes before the first block: nothing was written, and the
            // instrument is out of its write status unless the run says it may not be.
            EXPECT_EQ(w.status, 1) << w.err;
            EXPECT_TRUE(instrument.configuration(old) == before) << w.err;
            if (!Contains(w.err, StatusText(TransferStatus::WriteStatusUncertain))) {
                EXPECT_EQ(status, 0) << w.err;
            }
        }
        return w;
    }
};

} // namespace vk6::integrity
