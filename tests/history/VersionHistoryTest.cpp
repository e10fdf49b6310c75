#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "history/ConfigurationHistory.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "support/Programs.h"
#include "support/SmallDisk.h"
#include "units/UnitDiff.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vk6;

namespace {

class VersionHistoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { SetDisplayLanguage(Language::English); }
    std::string folder() const { return dir.filePath("history").toStdString(); }

    // git itself, on the history repository: its exit status, and its output in `out`.
    int Git(const QStringList& args, QString* out = nullptr) const
    {
        QProcess git;
        git.setProgram("git");
        git.setArguments(QStringList{"-C", QString::fromStdString(folder())} + args);
        git.start();
        if (!git.waitForFinished(60000))
            return -1;
        if (out)
            *out = QString::fromUtf8(git.readAllStandardOutput());
        return git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1;
    }
    void ExpectFsckClean() const
    {
        QString out;
        EXPECT_EQ(Git({"fsck", "--strict", "--no-dangling"}, &out), 0) << out.toStdString();
    }
};

ProjectBytes FileBytes(const std::string& path)
{
    ProjectBytes bytes{};
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly) && f.size() == static_cast<qint64>(kProjectFileSize))
        f.read(reinterpret_cast<char*>(bytes.data()), kProjectFileSize);
    return bytes;
}

ConfigImage ImageOf(const ProjectBytes& bytes)
{
    ConfigImage image;
    FromProjectBytes(image, bytes);
    return image;
}

} // namespace

// Three saves with edits are three versions, newest first, each with its note, each coming back
// byte for byte as it was saved, each counting the changes a comparison of the files finds.
TEST_F(VersionHistoryTest, SavesAreVersionsThatComeBackByteForByte)
{
    struct Save {
        int category, instance, item;
        const char* text;
        const char* note;
    };
    const Save saves[] = {
        {1, 1, 1, "11", "first commissioning"},
        {3, 1, 2, "5", ""},
        {1, 1, 1, "12", "loop 12\nafter the audit"},
    };
    TCore core;
    ConfigurationHistory history(folder());
    core.setVersionHistory(&history);
    const std::string file = dir.filePath("PLANT.VK6").toStdString();
    std::vector<ProjectBytes> saved;
    for (const Save& s : saves) {
        ASSERT_TRUE(core.setFromText(s.category, s.instance, s.item, s.text));
        if (s.item == 2) { // two values in one version
            ASSERT_TRUE(core.setFromText(1, 1, 7, "50.0"));
        }
        core.setNoteForNextSave(s.note);
        ASSERT_TRUE(core.save(file));
        ASSERT_TRUE(core.lastRecording().ok) << core.lastRecording().reason;
        saved.push_back(FileBytes(file));
    }

    const std::string path = FileHistoryPath(file);
    EXPECT_EQ(path, "files" + QDir::cleanPath(QString::fromStdString(file)).toStdString());
    EXPECT_EQ(core.historyPathOfFile(), path);
    const std::vector<HistoryVersion> versions = history.versions(path, core.definitions());
    ASSERT_EQ(versions.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const HistoryVersion& v = versions[2 - k]; // newest first
        EXPECT_EQ(v.event, HistoryEvent::Saved);
        EXPECT_EQ(v.subject, "Saved PLANT.VK6");
        EXPECT_EQ(v.note, saves[k].note);
        EXPECT_FALSE(v.author.empty());
        const auto back = history.projectAt(path, v.id);
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == saved[k]) << "version " << k;
        // A short id names the version too.
        const auto byShortId = history.projectAt(path, v.shortId());
        ASSERT_TRUE(byShortId);
        EXPECT_TRUE(*byShortId == saved[k]);
        const int expected = k == 0 ? -1 : static_cast<int>([&] {
            const ConfigurationDiff d = CompareConfigurations(
                ImageOf(saved[k - 1]), ImageOf(saved[k]), core.definitions(), Language::English);
            return d.parameters.size() + d.units.size();
        }());
        EXPECT_EQ(v.changes, expected) << "version " << k;
    }
    EXPECT_EQ(versions[1].changes, 2);
    EXPECT_EQ(versions[0].changes, 1);

    // git reads what was recorded: the subjects, the note as the body, the text form's one line.
    QString log;
    ASSERT_EQ(Git({"log", "--format=%s|%b", "-n", "1"}, &log), 0);
    EXPECT_TRUE(log.startsWith("Saved PLANT.VK6|loop 12\nafter the audit\n\nVk6-Event: saved\n"))
        << log.toStdString();
    QString patch;
    ASSERT_EQ(
        Git({"show", "--format=", "HEAD", "--", QString::fromStdString(path) + ".txt"}, &patch), 0);
    int changedLines = 0;
    for (const QString& line : patch.split('\n'))
        if ((line.startsWith('+') || line.startsWith('-')) && !line.startsWith("+++") &&
            !line.startsWith("---"))
            ++changedLines;
    EXPECT_EQ(changedLines, 2) << patch.toStdString(); // one line out, one line in
    ExpectFsckClean();

    // Another program's history object sees the same versions.
    ConfigurationHistory other(folder());
    EXPECT_EQ(other.versions(path, core.definitions()).size(), 3u);
    EXPECT_FALSE(other.projectAt(path, "0000000000"));
    EXPECT_FALSE(other.projectAt("files/nothing.VK6", versions[0].id));
}

// A read, the backup before a write and the write are kept under the instrument: its device and
// its administration number.
TEST_F(VersionHistoryTest, InstrumentsKeepTheirOwnVersions)
{
    TCore core;
    ConfigurationHistory history(folder());
    core.setVersionHistory(&history);
    ConfigImage held = core.takenIn(DenseProgram());
    StoreRaw(held, *Find(1, 1, 1), 7);
    ConfigImage written = held;
    StoreRaw(written, *Find(1, 1, 2), 3);

    EXPECT_TRUE(
        InstrumentSession::Record(core, Exchange::Read, ExchangeEnd::Done, held, "/dev/pts/9").ok);
    EXPECT_TRUE(InstrumentSession::Record(core, Exchange::BackupBeforeWrite, ExchangeEnd::Done,
                                          held, "/dev/pts/9")
                    .ok);
    EXPECT_TRUE(
        InstrumentSession::Record(core, Exchange::Write, ExchangeEnd::Done, written, "/dev/pts/9")
            .ok);
    EXPECT_TRUE(
        InstrumentSession::Record(core, Exchange::Backup, ExchangeEnd::Done, held, "demo").ok);
    EXPECT_EQ(core.instrumentHistoryPath(), "instruments/demo/C01_7.VK6");

    const std::string path = InstrumentHistoryPath("/dev/pts/9", held);
    EXPECT_EQ(path, "instruments/dev/pts/9/C01_7.VK6");
    const std::vector<HistoryVersion> versions = history.versions(path, core.definitions());
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[2].event, HistoryEvent::Read);
    EXPECT_EQ(versions[2].subject, "Read from the instrument on /dev/pts/9");
    EXPECT_EQ(versions[1].event, HistoryEvent::BackupBeforeWrite);
    EXPECT_EQ(versions[1].changes, 0);
    EXPECT_EQ(versions[0].event, HistoryEvent::Written);
    EXPECT_EQ(versions[0].changes, 1);
    ConfigImage asFile = written; // kept as a project file holds it, its header included
    asFile.header = ProjectHeader();
    EXPECT_TRUE(*history.projectAt(path, versions[0].id) == ToProjectBytes(asFile));
    EXPECT_EQ(history.kept("instruments/dev/pts/9/"), std::vector<std::string>{path});
    EXPECT_EQ(history.versions("instruments/demo/C01_7.VK6", core.definitions()).size(), 1u);
    // A device name git could not keep as a folder still has a place.
    EXPECT_EQ(InstrumentHistoryPath("/dev/../.git/x", held), "instruments/_.git/x/C01_7.VK6");
    ExpectFsckClean();
}

// A history that cannot be written never fails the save: the save is made, the reason is given
// once a run, and the next save is made too.
TEST_F(VersionHistoryTest, AHistoryThatCannotBeWrittenNeverFailsTheSave)
{
    const auto fileInTheWay = [](const QString& where) {
        QFile f(where);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    };
    const auto damagedHead = [](const QString& where) {
        ConfigurationHistory h(where.toStdString());
        HistoryEntry e;
        e.path = "files/x.VK6";
        ASSERT_TRUE(h.record(e).ok);
        QFile head(where + "/HEAD");
        ASSERT_TRUE(head.open(QIODevice::WriteOnly | QIODevice::Truncate));
        head.write("garbage\n");
    };
    // On a disk of its own (where this process may mount one): full, or made read-only after the
    // first commit, as a write-protected team clone.
    std::unique_ptr<SmallDisk> disk;
    const auto fullDisk = [&disk](const QString&) {
        disk = std::make_unique<SmallDisk>(64 * 1024);
        QFile filler(disk->filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096) {
        }
    };
    const auto readOnlyDisk = [&disk](const QString&) {
        disk = std::make_unique<SmallDisk>(1024 * 1024);
        ConfigurationHistory h(disk->filePath("history").toStdString());
        HistoryEntry e;
        e.path = "files/x.VK6";
        ASSERT_TRUE(h.record(e).ok);
        ASSERT_TRUE(disk->makeReadOnly());
    };
    // A history that has versions already, on a disk that then fills up.
    const auto fullDiskLater = [&disk](const QString&) {
        disk = std::make_unique<SmallDisk>(256 * 1024);
        ConfigurationHistory h(disk->filePath("history").toStdString());
        HistoryEntry e;
        e.path = "files/x.VK6";
        ASSERT_TRUE(h.record(e).ok);
        QFile filler(disk->filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096) {
        }
    };
    const auto detachedHead = [](const QString& where) {
        ConfigurationHistory h(where.toStdString());
        HistoryEntry e;
        e.path = "files/x.VK6";
        const HistoryStatus made = h.record(e);
        ASSERT_TRUE(made.ok);
        QFile head(where + "/HEAD");
        ASSERT_TRUE(head.open(QIODevice::WriteOnly | QIODevice::Truncate));
        head.write(QByteArray::fromStdString(made.commit + "\n"));
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        const char* reason;
        bool onDisk = false;
    };
    const Case cases[] = {
        {"a file in the history's place", fileInTheWay, "): it is a file, not a folder"},
        {"a damaged repository", damagedHead, "The history was not recorded ("},
        {"a detached HEAD", detachedHead, "its HEAD is detached"},
        {"a full disk", fullDisk, "The history was not recorded (", true},
        {"a read-only disk", readOnlyDisk, "The history was not recorded (", true},
        {"an existing history on a full disk", fullDiskLater, "): No space left on the device",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onDisk && !SmallDisk(4096).mounted())
            continue; // no disk of its own to fill here
        QTemporaryDir here;
        disk.reset();
        c.spoil(here.filePath("history"));
        const QString where = disk ? disk->filePath("history") : here.filePath("history");
        TCore core;
        ConfigurationHistory history(where.toStdString());
        core.setVersionHistory(&history);
        QStringList said;
        QObject::connect(&core, &TCore::historyNotRecorded,
                         [&said](const QString& reason) { said << reason; });
        const std::string file = here.filePath("p.VK6").toStdString();
        ASSERT_TRUE(core.setFromText(1, 1, 1, "5"));
        EXPECT_TRUE(core.save(file));
        EXPECT_FALSE(core.modified());
        EXPECT_FALSE(core.lastRecording().ok);
        ASSERT_TRUE(core.setFromText(1, 1, 1, "6"));
        EXPECT_TRUE(core.save(file));
        EXPECT_TRUE(FileBytes(file) == ToProjectBytes(core.image()));
        ASSERT_EQ(said.size(), 1); // once
        EXPECT_TRUE(said[0].contains(c.reason)) << said[0].toStdString();
    }
}

// Two programs recording at the same moment both land: 200 commits, none lost, and a valid
// repository.
TEST_F(VersionHistoryTest, TwoProcessesRecordingAtOnceBothLand)
{
    constexpr int kEach = 100;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            {
                ConfigurationHistory history(folder());
                HistoryEntry entry;
                entry.path = "files/p" + std::to_string(p) + ".VK6";
                for (int k = 0; k < kEach; ++k) {
                    entry.bytes[100] = static_cast<uint8_t>(k);
                    entry.text = "value\t" + std::to_string(k) + "\n";
                    if (!history.record(entry).ok)
                        ++failed;
                }
            }
            _exit(failed > 0 ? 1 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QString count;
    ASSERT_EQ(Git({"rev-list", "--count", "HEAD"}, &count), 0);
    EXPECT_EQ(count.trimmed().toInt(), 2 * kEach);
    ConfigurationHistory history(folder());
    EXPECT_EQ(history.versions("files/p0.VK6", BuiltInDefinitions()).size(), size_t(kEach));
    EXPECT_EQ(history.versions("files/p1.VK6", BuiltInDefinitions()).size(), size_t(kEach));
    ExpectFsckClean();
    // The loose objects were packed along the way.
    EXPECT_FALSE(QDir(dir.filePath("history/objects/pack")).entryList({"*.pack"}).isEmpty());
}

// A git repository with a work tree (somebody's clone) given as the history is refused with a
// reason, and nothing in it changes: its branch stays, its files stay as checked out.
TEST_F(VersionHistoryTest, ARepositoryWithAWorkTreeIsRefused)
{
    const QString clone = dir.filePath("clone");
    ASSERT_TRUE(QDir().mkpath(clone));
    QFile file(clone + "/notes.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ours\n");
    file.close();
    const auto git = [&clone](const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start("git",
                QStringList{"-C", clone, "-c", "user.name=t", "-c", "user.email=t@t"} + args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    ASSERT_EQ(git({"init", "-q"}), 0);
    ASSERT_EQ(git({"add", "notes.txt"}), 0);
    ASSERT_EQ(git({"commit", "-q", "-m", "ours"}), 0);
    QString before;
    ASSERT_EQ(git({"rev-parse", "HEAD"}, &before), 0);

    TCore core;
    ConfigurationHistory history(clone.toStdString());
    core.setVersionHistory(&history);
    QStringList said;
    QObject::connect(&core, &TCore::historyNotRecorded,
                     [&said](const QString& reason) { said << reason; });
    ASSERT_TRUE(core.save(dir.filePath("p.VK6").toStdString()));
    EXPECT_FALSE(core.lastRecording().ok);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("is a git repository with a work tree")) << said[0].toStdString();
    HistoryStatus listed;
    EXPECT_TRUE(history.versions("files/x.VK6", core.definitions(), &listed).empty());
    EXPECT_FALSE(listed.ok);

    QString after, status;
    ASSERT_EQ(git({"rev-parse", "HEAD"}, &after), 0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(git({"status", "--porcelain"}, &status), 0);
    EXPECT_EQ(status, "");
}

// Four programs recording at once, 600 versions in all: every version lands, and the repository
// stays packed as it goes: a few packs (not one a recording), few loose objects, valid for git.
TEST_F(VersionHistoryTest, ConcurrentRecordersLeaveTheRepositoryPacked)
{
    constexpr int kPrograms = 4, kEach = 150;
    const ConfigImage start = TCore().image();
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            {
                ConfigurationHistory history(folder());
                HistoryEntry entry;
                entry.path = "files/plant/p" + std::to_string(p) + ".VK6";
                ConfigImage image = start;
                for (int k = 0; k < kEach; ++k) {
                    StoreRaw(image, *Find(1, 1, 1), p * 1000 + k);
                    entry.bytes = ToProjectBytes(image);
                    entry.text = "C01\t" + std::to_string(p * 1000 + k) + "\n";
                    if (!history.record(entry).ok)
                        ++failed;
                }
            }
            _exit(failed > 0 ? 1 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QString count;
    ASSERT_EQ(Git({"rev-list", "--count", "HEAD"}, &count), 0);
    EXPECT_EQ(count.trimmed().toInt(), kPrograms * kEach);
    ExpectFsckClean();

    const QString objects = dir.filePath("history/objects");
    const qsizetype packs = QDir(objects + "/pack").entryList({"*.pack"}, QDir::Files).size();
    EXPECT_GE(packs, 1);
    EXPECT_LE(packs, 8);
    int loose = 0;
    for (const QString& sub : QDir(objects).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (sub.size() == 2)
            loose += int(QDir(objects + "/" + sub).entryList(QDir::Files).size());
    EXPECT_LE(loose, 250); // what the last few dozen recordings left, not the whole history
    ConfigurationHistory history(folder());
    EXPECT_EQ(history.versions("files/plant/p2.VK6", BuiltInDefinitions()).size(),
              std::size_t(kEach));
}

// The repository is tended on a thread of its own after the recordings: a history still open
// has its versions packed once the tending they asked for is done, and one that ends right after
// the recording that calls for a packing packs before it goes. git finds both valid, and every
// version is there.
TEST_F(VersionHistoryTest, TheRepositoryIsPackedOffTheRecordingsAndBeforeTheProgramEnds)
{
    const auto packs = [](const QString& where) {
        return QDir(where + "/objects/pack").entryList({"*.pack"}, QDir::Files).size();
    };
    const auto loose = [](const QString& where) {
        qsizetype count = 0;
        for (const QString& sub :
             QDir(where + "/objects").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sub.size() == 2)
                count += QDir(where + "/objects/" + sub).entryList(QDir::Files).size();
        return count;
    };
    HistoryEntry entry;
    entry.path = "files/plant/p.VK6"; // a commit, three trees and two blobs a recording
    const auto recordSome = [&entry](ConfigurationHistory& history, int count) {
        for (int k = 0; k < count; ++k) {
            entry.bytes[100] = static_cast<uint8_t>(k);
            entry.text = "C01\t" + std::to_string(k) + "\n";
            ASSERT_TRUE(history.record(entry).ok);
        }
    };
    const QString open = QString::fromStdString(folder());
    ConfigurationHistory history(folder());
    recordSome(history, 60);
    history.waitForTending();
    EXPECT_GE(packs(open), 1);
    EXPECT_LT(loose(open), 25 * 6); // fewer than one packing's worth of recordings
    EXPECT_EQ(history.versions(entry.path, BuiltInDefinitions()).size(), std::size_t(60));

    // Twenty-five recordings call for the first packing.
    const QString ended = dir.filePath("ended");
    {
        ConfigurationHistory shortLived(ended.toStdString());
        recordSome(shortLived, 25);
    }
    EXPECT_EQ(packs(ended), 1);
    EXPECT_EQ(loose(ended), 0);
    EXPECT_EQ(
        ConfigurationHistory(ended.toStdString()).versions(entry.path, BuiltInDefinitions()).size(),
        std::size_t(25));
    ExpectFsckClean();
    QProcess git;
    git.start("git", {"-C", ended, "fsck", "--strict", "--no-dangling"});
    ASSERT_TRUE(git.waitForFinished(60000));
    EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardOutput().toStdString();
}

// The folder: TWPVK6_HISTORY, "off", or the data folder's twpvk6/history.
TEST_F(VersionHistoryTest, TheFolderComesFromTheEnvironmentOrTheDataFolder)
{
    const QByteArray was = qgetenv("TWPVK6_HISTORY");
    qputenv("TWPVK6_HISTORY", "/somewhere/else");
    EXPECT_EQ(ConfigurationHistory::ChosenFolder(), "/somewhere/else");
    qputenv("TWPVK6_HISTORY", "off");
    EXPECT_EQ(ConfigurationHistory::ChosenFolder(), "");
    EXPECT_FALSE(ConfigurationHistory(ConfigurationHistory::ChosenFolder()).enabled());
    qputenv("TWPVK6_HISTORY", was);
    EXPECT_TRUE(ConfigurationHistory::DefaultFolder().ends_with("/twpvk6/history"));
}
