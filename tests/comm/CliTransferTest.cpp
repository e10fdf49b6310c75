/*
 * Drives the vk6 command line against a simulated instrument reached through its device path,
 * checking exit status, standard output, error texts and the words left in the instrument. Each
 * test first builds project files with the `new`, `unit` and `set` commands. It then runs
 * identify, write, read, diff, backup, trend, records or history against the instrument the
 * fixture started. Fault scripts set on the instrument are keyed to request numbers, so a test
 * counts the requests already received to make a chosen later one fail or return altered data.
 * Environment variables and stored settings changed by a test are reset by that test itself.
 */
#include "cli/Cli.h"
#include "model/ProjectFile.h"
#include "sim/SimulatedInstrument.h"
#include "support/CliRun.h"
#include "support/SmallDisk.h"
#include "units/UnitRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

using namespace vk6;

namespace {

// Gives each test a temporary folder for its files and a freshly started simulated instrument, so
// request counts and instrument words begin from the same state in every test.
class CliTransferTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    sim::SimulatedInstrument instrument;
    // Joins a bare file name to the temporary folder; every project, read and backup file a test
    // creates lives there and goes away with the fixture.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    void SetUp() override
    {
        std::string error;
        // A failed start stops the test here, before any command could be pointed at a device that
        // does not answer.
        ASSERT_TRUE(instrument.start({}, &error)) << error;
    }
};

} // namespace

TEST_F(CliTransferTest, WriteThenReadThroughTheCommandLine)
{
    const std::string file = path("w.VK6");
    // Item 1 1 1 is the administration number (C01), which the instrument keeps in word 2001; 4321
    // is checked there after the write.
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ASSERT_EQ(Vk6({"unit", file, "4", "--formula", "1", "--source", "H1=9111"}).status, 0);
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "4321"}).status, 0);
    const std::string device = instrument.devicePath();

    CliRun id = Vk6({"--lang", "en", "identify", "--device", device});
    EXPECT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(id.out, "Model No. : NORMAL Ctrl No. : NORMAL\nDo you want to enter?\n");

    // A write verifies unless told not to, and says so.
    CliRun w = Vk6({"--lang", "en", "write", file, "--device", device});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_TRUE(w.out.ends_with("\nNormal termination of communication (verified)\n")) << w.out;
    // With verification the step count doubles: 112 write steps plus 112 read-backs gives the 224
    // shown in the last progress line.
    EXPECT_NE(w.err.find("[224/224] Verifying :COMPUTATIONAL UNITS RMNG.  0 UNIT"),
              std::string::npos);
    EXPECT_EQ(instrument.word(2001), 4321);
    CliRun plain = Vk6({"--lang", "en", "write", file, "--no-verify", "--device", device});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Without verification the progress stops at 112, and neither the error stream nor the outcome
    // line mentions verifying.
    EXPECT_NE(plain.err.find("[112/112] Comm. data :COMPUTATIONAL UNITS RMNG.  0 UNIT"),
              std::string::npos);
    EXPECT_EQ(plain.err.find("Verifying"), std::string::npos);
    EXPECT_EQ(plain.out.find("verified"), std::string::npos);
    EXPECT_NE(plain.out.find("Normal termination of communication\n"), std::string::npos);

    const std::string out = path("r.VK6");
    CliRun r = Vk6({"--lang", "en", "read", out, "--device", device});
    ASSERT_EQ(r.status, 0) << r.err;
    ConfigImage a, b;
    ASSERT_TRUE(LoadProject(a, file));
    ASSERT_TRUE(LoadProject(b, out));
    // Compares the first 1600 parameter bytes of the written file and the read-back file one by
    // one; a mismatch reports its offset.
    for (std::size_t off = 0; off < 1600; ++off)
        ASSERT_EQ(a.parameters.u8(off), b.parameters.u8(off)) << off;
    // Beyond raw bytes, unit 4 must come back with the formula and H1 source set before the write,
    // and at the same position.
    EXPECT_EQ(UnitView(b, 4).formula(), 1);
    EXPECT_EQ(UnitView(b, 4).source(H1), 9111);
    EXPECT_EQ(UnitView(b, 4).position(), UnitView(a, 4).position());
}

// The program itself, its error stream a pipe: the outcome alone, no progress rewritten in place.
TEST_F(CliTransferTest, IntoAPipeOnlyTheOutcome)
{
    const std::string file = path("p.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    const QString device = QString::fromStdString(instrument.devicePath());
    const QString name = QString::fromStdString(file);
    const QStringList commands[] = {
        {"write", name, "--device", device},
        {"read", QString::fromStdString(path("r.VK6")), "--device", device},
        {"diff", name, "--instrument", "--device", device},
    };
    for (const QStringList& command : commands) {
        QProcess vk6;
        // Started as a separate process, so its error stream is a pipe rather than a terminal:
        // progress lines rewritten in place with a carriage return must not appear, nor the first
        // "[1/" progress step.
        vk6.start(VK6_PATH, QStringList{"--lang", "en"} + command);
        ASSERT_TRUE(vk6.waitForFinished(60000)) << command.join(' ').toStdString();
        EXPECT_EQ(vk6.exitCode(), 0) << command.join(' ').toStdString();
        // Both streams are joined, so the outcome text may appear on either one.
        const QByteArray all = vk6.readAllStandardOutput() + vk6.readAllStandardError();
        EXPECT_FALSE(all.contains('\r')) << all.toStdString();
        EXPECT_FALSE(all.contains("[1/")) << all.toStdString();
        EXPECT_TRUE(all.contains("Normal termination of communication")) << all.toStdString();
    }
}

TEST_F(CliTransferTest, WriteWithVerify)
{
    const std::string file = path("v.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    const std::string device = instrument.devicePath();

    CliRun clean = Vk6({"--lang", "en", "write", file, "--verify", "--device", device});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_NE(clean.err.find("[113/224] Verifying :ID DATA"), std::string::npos);
    EXPECT_NE(clean.err.find("[224/224] Verifying :COMPUTATIONAL UNITS RMNG.  0 UNIT"),
              std::string::npos);
    EXPECT_NE(clean.out.find("Normal termination of communication"), std::string::npos);

    // That run took `run` requests and ended with the 112 read-backs, the release and its
    // read-back, so its first read-back (ID DATA) was request run - 113; the next run's are
    // numbered on from it.
    const auto run = static_cast<int64_t>(instrument.requestsReceived());
    std::string error;
    instrument.setFaults(
        *sim::FaultScript::parse("alter " + std::to_string(run + run - 113), &error));
    CliRun altered = Vk6({"--lang", "en", "write", file, "--device", device, "--verify"});
    // The altered read-back makes the write fail with status 1. The message names the item, and
    // the written and read-back values in hexadecimal.
    EXPECT_EQ(altered.status, 1);
    EXPECT_NE(altered.err.find("Verification after writing found a difference: ID DATA\n"
                               "The instrument stays in write status. Repeat write operation.\n"
                               "Id-01 HARDWARE TYPE 1: written 0C04(HEX), read back 0CFB(HEX)\n"),
              std::string::npos)
        << altered.err;
    // A verification difference is reported as such, not as a communication error, and no normal
    // termination is claimed.
    EXPECT_EQ(altered.err.find("COMMUNICATION ERROR"), std::string::npos);
    EXPECT_EQ(altered.out.find("Normal termination"), std::string::npos);
    // Word 501 still reads 1, matching the message that the instrument stays in write status.
    EXPECT_EQ(instrument.word(501), 1);
}

TEST_F(CliTransferTest, FailuresEndWithTheirTexts)
{
    const std::string file = path("f.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    const std::string device = instrument.devicePath();

    // A path that does not exist and a folder that exists but is no serial device give different
    // second lines under the same heading.
    CliRun port = Vk6({"--lang", "en", "identify", "--device", path("none")});
    EXPECT_EQ(port.status, 1);
    EXPECT_EQ(port.err, "Can not open communication port\nThe device " + path("none") +
                            " does not exist. Check that the loader cable is plugged in, or "
                            "choose another port.\n");
    CliRun folder = Vk6({"--lang", "en", "identify", "--device", dir.path().toStdString()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "Can not open communication port\n" + dir.path().toStdString() +
                              " is not a serial device. Choose the port of the loader cable, or "
                              "give its device (such as /dev/ttyUSB0).\n");

    std::string error;
    // The instrument drops the connection at its 20th request, partway through the read.
    instrument.setFaults(*sim::FaultScript::parse("disconnect 20", &error));
    const std::string out = path("never.VK6");
    CliRun r = Vk6({"--lang", "en", "read", out, "--device", device});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("COMMUNICATION ERROR. Check connections."), std::string::npos) << r.err;
    // A read cut off by the fault leaves no project file behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out))); // nothing written

    // Port 0 and speed 9 are refused as invalid options with status 2.
    EXPECT_EQ(Vk6({"read", out, "--port", "0"}).status, 2);
    EXPECT_EQ(Vk6({"write", file, "--speed", "9"}).status, 2);
}

// A write with --backup first saves what the instrument held, byte for byte what a read gives;
// when that read fails nothing is written.
TEST_F(CliTransferTest, ABackupKeepsWhatTheInstrumentHeldBeforeTheWrite)
{
    const std::string device = instrument.devicePath();
    // The instrument is first given administration number 777 through `held`. `file` carries 888
    // and is written afterwards. `before` is a plain read of what the instrument held, kept for
    // comparison with the backup.
    const std::string held = path("held.VK6"), file = path("b.VK6"), before = path("before.VK6");
    const QString backups = dir.filePath("backups");
    ASSERT_EQ(Vk6({"new", held}).status, 0);
    ASSERT_EQ(Vk6({"set", held, "1", "1", "1", "777"}).status, 0);
    ASSERT_EQ(Vk6({"write", held, "--no-verify", "--device", device}).status, 0);
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "888"}).status, 0);
    ASSERT_EQ(Vk6({"read", before, "--device", device}).status, 0);

    CliRun w =
        Vk6({"--lang", "en", "write", file, "--backup", backups.toStdString(), "--device", device});
    ASSERT_EQ(w.status, 0) << w.err;
    const QStringList saved = QDir(backups).entryList({"*.VK6"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The backup's name has an 8-digit and a 6-digit number field, then pts-N taken from the
    // device, then C01_777: the administration number the instrument held, not the 888 being
    // written.
    EXPECT_TRUE(
        QRegularExpression("^\\d{8}-\\d{6}-pts-\\d+-C01_777\\.VK6$").match(saved[0]).hasMatch())
        << saved[0].toStdString();
    const QString backup = QDir(backups).filePath(saved[0]);
    EXPECT_NE(w.out.find("The instrument's configuration before the write is saved in " +
                         backup.toStdString() + "\n"),
              std::string::npos)
        << w.out;
    QFile a(backup), b(QString::fromStdString(before));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll()) << "the backup is what a read gave";
    EXPECT_EQ(instrument.word(2001), 888);

    // The backup read is refused halfway: the write never starts.
    const std::size_t statusWrites = instrument.writeStatusHistory().size();
    std::string error;
    // Request 40 from now falls inside the backup read and is refused with the given code.
    instrument.setFaults(*sim::FaultScript::parse(
        "refuse " + std::to_string(instrument.requestsReceived() + 40) + ":0x81", &error));
    CliRun failed =
        Vk6({"--lang", "en", "write", held, "--backup", backups.toStdString(), "--device", device});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("The backup could not be read, so nothing was written"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(instrument.writeStatusHistory().size(), statusWrites);
    EXPECT_EQ(instrument.word(2001), 888);
    // The failed run adds no second backup file next to the first.
    EXPECT_EQ(QDir(backups).entryList({"*.VK6"}, QDir::Files).size(), 1);
}

// A backup that fails says what failed, once: `vk6 backup` into a history that is a file names the
// reason once; a write whose backup folder is on a full disk read the backup but could not save
// it, and writes nothing.
TEST_F(CliTransferTest, ABackupThatFailsSaysWhatFailedOnce)
{
    const std::string device = instrument.devicePath();
    // An empty plain file stands where the history folder is expected, so `vk6 backup` cannot
    // record into it.
    const QString blocker = dir.filePath("history");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray was = qgetenv("TWPVK6_HISTORY");
    qputenv("TWPVK6_HISTORY", blocker.toUtf8());
    const CliRun backup = Vk6({"--lang", "en", "backup", "--device", device});
    // The variable is restored right after the one command, so later commands in this process use
    // the earlier history location.
    qputenv("TWPVK6_HISTORY", was);
    EXPECT_EQ(backup.status, 2);
    const std::string reason = "it is a file, not a folder";
    const std::size_t first = backup.err.find(reason);
    ASSERT_NE(first, std::string::npos) << backup.err;
    // The reason must appear exactly once: a second search from just past the first hit finds
    // nothing.
    EXPECT_EQ(backup.err.find(reason, first + 1), std::string::npos) << backup.err;

    const std::string project = path("f.VK6");
    ASSERT_EQ(Vk6({"new", project}).status, 0);
    ASSERT_EQ(Vk6({"set", project, "1", "1", "1", "4"}).status, 0);
    const uint16_t before = instrument.word(2001);
    // The backups folder is placed under `full`, built with 0. The FileSizeLimit lives only inside
    // the inner block, so it covers this one write and nothing after it.
    const SmallDisk full(0);
    CliRun write;
    {
        const FileSizeLimit limit(full);
        write = Vk6({"--lang", "en", "write", project, "--backup",
                     full.filePath("backups").toStdString(), "--device", device});
    }
    EXPECT_EQ(write.status, 2);
    EXPECT_NE(write.err.find("The backup was read but could not be saved, so nothing was written"),
              std::string::npos)
        << write.err;
    // The backup was read successfully, so the read-failure text must not appear; word 2001 keeps
    // its earlier value because nothing was written.
    EXPECT_EQ(write.err.find("could not be read"), std::string::npos) << write.err;
    EXPECT_EQ(instrument.word(2001), before);
}

TEST_F(CliTransferTest, DiffWithTheInstrument)
{
    const std::string file = path("d.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ASSERT_EQ(Vk6({"unit", file, "4", "--formula", "1", "--source", "H1=9111"}).status, 0);
    const std::string device = instrument.devicePath();
    ASSERT_EQ(Vk6({"write", file, "--device", device}).status, 0);

    // When the file matches what the instrument holds, diff exits 0 and prints nothing to standard
    // output.
    const CliRun same = Vk6({"--lang", "en", "diff", file, "--instrument", "--device", device});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "77"}).status, 0);
    // The file's bytes are kept so the test can show afterwards that diff did not rewrite the
    // project.
    QFile before(QString::fromStdString(file));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    const CliRun one = Vk6({"--lang", "en", "diff", file, "--instrument", "--device", device});
    EXPECT_EQ(one.status, 1) << one.err;
    // One tab-separated line per differing item: the three item numbers, code, name, the file's
    // value 77, then the instrument's value 0.
    EXPECT_EQ(one.out, "1\t1\t1\tC01\tADMINISTRATION NO.\t77\t0\n");
    // The identification, the progress and the end of the read are kept off the output.
    EXPECT_NE(one.err.find("Read configuration data?\n"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("[112/112] "), std::string::npos);
    EXPECT_NE(one.err.find("Normal termination of communication"), std::string::npos);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), bytes); // the file is left as it was

    // A read that fails compares nothing: the answer is neither "same" nor "different".
    const auto next = static_cast<int64_t>(instrument.requestsReceived()) + 20;
    std::string error;
    instrument.setFaults(*sim::FaultScript::parse("disconnect " + std::to_string(next), &error));
    const CliRun failed = Vk6({"--lang", "en", "diff", file, "--instrument", "--device", device});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("COMMUNICATION ERROR. Check connections."), std::string::npos)
        << failed.err;
}

TEST_F(CliTransferTest, TrendAndRecordLogs)
{
    ::setenv("TWPVK6_LOG_DIR", dir.path().toLocal8Bit().constData(), 1);
    // These words are set before the commands read them. Clearing 4801 later is enough to reach
    // the no-trend case.
    instrument.setWord(4801, 0x8001);
    instrument.setWord(4804, 1);
    instrument.setWord(10601, 4);
    const std::string device = instrument.devicePath();
    CliRun trend = Vk6({"--lang", "en", "trend", "--samples", "2", "--device", device});
    EXPECT_EQ(trend.status, 0) << trend.err;
    // Two samples give exactly two output lines, each with fields separated by a comma and a tab.
    EXPECT_EQ(std::count(trend.out.begin(), trend.out.end(), '\n'), 2);
    EXPECT_NE(trend.out.find(",\t"), std::string::npos);
    CliRun records = Vk6({"records", "--device", device});
    EXPECT_EQ(records.status, 0) << records.err;
    // `records` prints the path of the log it wrote, which must start with the log folder followed
    // by "/log".
    EXPECT_EQ(records.out.rfind(dir.path().toStdString() + "/log", 0), 0u) << records.out;
    instrument.setWord(4801, 0);
    CliRun none = Vk6({"--lang", "en", "records", "--device", device});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "No trend assigned for trend data process.\nTrend data cannot be displayed.\n");
    ::unsetenv("TWPVK6_LOG_DIR");
}

// Without --port or --device a command uses the port the communication setup stored, read
// afresh by every command; a port opens its device of the settings.
TEST_F(CliTransferTest, TheStoredPortUnlessTold)
{
    ::unsetenv("TWPVK6_SERIAL_DEVICE");
    const std::string file = path("p.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    const std::string device = instrument.devicePath();
    const std::string none1 = path("none1"), none6 = path("none6");
    // These settings live under the temporary path set in main. Clearing them first removes
    // anything a previous test stored.
    QSettings settings("Norvo", "Twpvk6");
    settings.clear();
    // Stored ports 1, 5 and 6 each map to a device. Only port 5 reaches the simulated instrument;
    // ports 1 and 6 name paths that do not exist.
    settings.setValue("COMM/DEVICE1", QString::fromStdString(none1));
    settings.setValue("COMM/DEVICE5", QString::fromStdString(device));
    settings.setValue("COMM/DEVICE6", QString::fromStdString(none6));
    const auto missing = [](const std::string& path) {
        return "The device " + path + " does not exist.";
    };

    struct Case {
        const char* stored; // nullptr: nothing stored
        std::vector<std::string> args;
        int status;
        std::string err; // a part of the error stream
    };
    // With no stored port, port 1 is used. An explicit --port replaces the stored port, and
    // --device replaces both. A stored "demo" identifies without any device.
    const Case cases[] = {
        {nullptr, {"identify"}, 1, missing(none1)},
        {"5", {"identify"}, 0, ""},
        {"5", {"read", path("r.VK6")}, 0, "[112/112] "},
        {"5", {"write", file}, 0, "[224/224] "},
        {"5", {"diff", file, "--instrument"}, 0, "[112/112] "},
        {"5", {"identify", "--port", "6"}, 1, missing(none6)},
        {"6", {"identify"}, 1, missing(none6)},
        {"6", {"records"}, 1, "Can not open communication port"},
        {"6", {"identify", "--device", device}, 0, ""},
        {"demo", {"identify"}, 0, ""},
    };
    for (const Case& k : cases) {
        if (k.stored)
            settings.setValue("COMM/PORT", k.stored);
        else
            settings.remove("COMM/PORT");
        // Syncing before each command makes the stored port visible to it, since every command
        // reads the settings afresh.
        settings.sync();
        std::vector<std::string> args = {"--lang", "en"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        const CliRun r = Vk6(args);
        // Labels each failure with the stored port ("-" when none) and the command name.
        const std::string what = (k.stored ? k.stored : "-") + std::string(" ") + k.args.front();
        EXPECT_EQ(r.status, k.status) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(k.err), std::string::npos) << what << "\n" << r.err;
    }
    ConfigImage read;
    // The file r.VK6 written by the read case with stored port 5 must load as a project.
    EXPECT_TRUE(LoadProject(read, path("r.VK6")));
}

int main(int argc, char** argv)
{
    // QProcess and QSettings are used by the tests, so an application object exists for the whole
    // run.
    QCoreApplication app(argc, argv);
    // Settings of this test only.
    QTemporaryDir settings;
    // User-scope native settings of this process point into a temporary folder that lasts until
    // main returns, so clearing and writing them leaves the user's own settings alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A read, the backup before a write, the write and `vk6 backup` are versions of the instrument's
// configuration, kept under its device and administration number, each byte for byte what was
// read or written.
TEST_F(CliTransferTest, TheHistoryKeepsWhatWasReadAndWritten)
{
    const QByteArray previous = qgetenv("TWPVK6_HISTORY");
    qputenv("TWPVK6_HISTORY", dir.filePath("history").toUtf8());
    const std::string device = instrument.devicePath();
    const std::string file = path("h.VK6"), read = path("hr.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "42"}).status, 0);
    // The write with --backup records two versions: the backup of what the instrument held
    // (administration number 0), then the written file (42).
    ASSERT_EQ(Vk6({"write", file, "--backup", path("b"), "--device", device}).status, 0);
    ASSERT_EQ(Vk6({"read", read, "--device", device}).status, 0);
    const CliRun backup = Vk6({"--lang", "en", "backup", "--device", device});
    ASSERT_EQ(backup.status, 0) << backup.err;
    // The history keeps a version under "instruments", followed by the device path and the
    // administration number; the device path starts with "/", so it joins directly.
    const std::string kept = "instruments" + device + "/C01_42.VK6";
    // The single output line is a 10-digit lowercase hexadecimal id, a tab, then the kept path.
    EXPECT_TRUE(QRegularExpression("^Recorded in the history: [0-9a-f]{10}\t" +
                                   QRegularExpression::escape(QString::fromStdString(kept)) + "\n$")
                    .match(QString::fromStdString(backup.out))
                    .hasMatch())
        << backup.out;

    // The backup before the write found C01 0 in the instrument: a configuration of its own.
    const CliRun which = Vk6({"--lang", "en", "history", "--instrument", device});
    // Two configurations, 0 and 42, exist under this device, so naming the device alone is refused
    // with status 2 and a hint to add :NUMBER.
    EXPECT_EQ(which.status, 2);
    EXPECT_NE(which.err.find("choose one with --instrument " + device + ":NUMBER"),
              std::string::npos)
        << which.err;
    // Splits each output line on tabs and collects the third field, the event name. When asked, it
    // also collects the first field, the id. at() throws on a line with fewer fields.
    const auto eventsOf = [](const std::string& out, std::vector<std::string>* ids = nullptr) {
        std::vector<std::string> events;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                f.push_back(field);
            if (ids)
                ids->push_back(f.at(0));
            events.push_back(f.at(2));
        }
        return events;
    };
    const CliRun before = Vk6({"--lang", "en", "history", "--instrument", device + ":0"});
    EXPECT_EQ(eventsOf(before.out), std::vector<std::string>{"Backup before write"});
    const CliRun list = Vk6({"--lang", "en", "history", "--instrument", device + ":42"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> ids;
    const std::vector<std::string> expected = {
        "Backup of the instrument", "Read from the instrument", "Written to the instrument"};
    // Events are listed newest first: the backup, then the read, then the write. So ids[1] is the
    // read and ids[2] the write.
    EXPECT_EQ(eventsOf(list.out, &ids), expected) << list.out;
    // What was read is what the read command saved; what was written is the file.
    const std::string readVersion = path("read-version.VK6"), written = path("written.VK6");
    ASSERT_EQ(Vk6({"history", "show", "--instrument", device + ":42", ids[1], readVersion}).status,
              0);
    ASSERT_EQ(Vk6({"history", "show", "--instrument", device + ":42", ids[2], written}).status, 0);
    QFile a(QString::fromStdString(readVersion)), b(QString::fromStdString(read));
    QFile c(QString::fromStdString(written)), d(QString::fromStdString(file));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly) && d.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
    EXPECT_TRUE(c.readAll() == d.readAll());
    // The file the read saved has a history of its own.
    EXPECT_EQ(Vk6({"history", read}).status, 0);
    // Restores the history location that was in effect before the test.
    qputenv("TWPVK6_HISTORY", previous);
}
