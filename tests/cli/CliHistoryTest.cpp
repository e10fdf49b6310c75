#include "support/CliRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

// The history on the command line: every save of `vk6` is a version that `vk6 history` lists,
// `history show` writes out and `diff --version` compares with; a vk6 killed while it records
// leaves a repository git finds valid.

namespace {

class CliHistoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray previous;
    void SetUp() override
    {
        previous = qgetenv("TWPVK6_HISTORY");
        qputenv("TWPVK6_HISTORY", history().toUtf8());
    }
    void TearDown() override { qputenv("TWPVK6_HISTORY", previous); }
    QString history() const { return dir.filePath("history"); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    int Git(const QStringList& args, QString* out = nullptr) const
    {
        QProcess git;
        git.start("git", QStringList{"-C", history()} + args);
        if (!git.waitForFinished(60000))
            return -1;
        if (out)
            *out = QString::fromUtf8(git.readAllStandardOutput() + git.readAllStandardError());
        return git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1;
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    return fields;
}

QByteArray Bytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Three saves (new, then two edits) are three versions; each one written out is the file as it was
// saved, and its differences with the file are those of `vk6 diff` between the two files.
TEST_F(CliHistoryTest, VersionsListShowAndDiff)
{
    const std::string file = path("PLANT.VK6");
    std::vector<QByteArray> saved;
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    saved.push_back(Bytes(file));
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "11"}).status, 0);
    saved.push_back(Bytes(file));
    ASSERT_EQ(Vk6({"set", file, "3", "1", "2", "5"}).status, 0);
    saved.push_back(Bytes(file));

    const CliRun list = Vk6({"--lang", "en", "history", file});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 3u) << list.out;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<std::string> f = Fields(lines[k]);
        ASSERT_EQ(f.size(), 6u) << lines[k];
        EXPECT_EQ(f[0].size(), 10u);
        EXPECT_EQ(f[2], "Saved");
        EXPECT_FALSE(f[3].empty());                      // who
        EXPECT_EQ(f[5], k == 2 ? "-" : "1") << lines[k]; // changes from the version before
        const std::string out = path(("v" + std::to_string(k) + ".VK6").c_str());
        ASSERT_EQ(Vk6({"history", "show", file, f[0], out}).status, 0);
        EXPECT_TRUE(Bytes(out) == saved[2 - k]) << "version " << k;

        const CliRun byVersion = Vk6({"diff", file, "--version", f[0]});
        const CliRun byFile = Vk6({"diff", file, out});
        EXPECT_EQ(byVersion.status, byFile.status);
        EXPECT_EQ(byVersion.out, byFile.out);
    }
    EXPECT_EQ(Lines(Vk6({"diff", file, "--version", Fields(lines[2])[0]}).out).size(), 2u);

    // The Japanese list names the event in Japanese.
    EXPECT_NE(Vk6({"--lang", "ja", "history", file}).out.find("\t保存\t"), std::string::npos);
    // No version, an unknown revision, the history turned off.
    EXPECT_EQ(Vk6({"history", path("never.VK6")}).status, 1);
    const CliRun unknown = Vk6({"--lang", "en", "history", "show", file, "feedbeef00", path("x")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "The history holds no such version: feedbeef00\n");
    EXPECT_EQ(Vk6({"history", "show", file}).status, 2);
    qputenv("TWPVK6_HISTORY", "off");
    EXPECT_EQ(Vk6({"history", file}).status, 2);
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "12"}).status, 0); // saved, not recorded
    qputenv("TWPVK6_HISTORY", history().toUtf8());
    EXPECT_EQ(Lines(Vk6({"history", file}).out).size(), 3u);

    // The repository can be pushed as it is, with git's own push.
    const QString remote = dir.filePath("remote.git");
    QProcess init;
    init.start("git", {"init", "-q", "--bare", remote});
    ASSERT_TRUE(init.waitForFinished(60000));
    QString pushed;
    EXPECT_EQ(Git({"push", "-q", remote, "main"}, &pushed), 0) << pushed.toStdString();
    QProcess count;
    count.start("git", {"-C", remote, "rev-list", "--count", "main"});
    ASSERT_TRUE(count.waitForFinished(60000));
    EXPECT_EQ(count.readAllStandardOutput().trimmed(), "3");
}

// A history that cannot be written: the save is made, the reason said once on the error stream.
TEST_F(CliHistoryTest, AHistoryThatCannotBeWrittenLetsTheSaveSucceed)
{
    QFile blocker(history());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string file = path("p.VK6");
    const CliRun made = Vk6({"--lang", "en", "new", file});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.err.rfind("vk6: The history was not recorded (" + history().toStdString(), 0),
              0u)
        << made.err;
    EXPECT_EQ(Bytes(file).size(), 13398);
}

// Without USER and LOGNAME (a service, cron) and without a git identity, a version's author is
// the account's own name, not "unknown".
TEST_F(CliHistoryTest, TheAuthorIsTheAccountWithoutUserOrLogname)
{
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("USER");
    env.remove("LOGNAME");
    env.insert("HOME", home); // no ~/.gitconfig with a user.name
    env.insert("XDG_CONFIG_HOME", home);
    env.insert("TWPVK6_HISTORY", history());
    QProcess vk6;
    vk6.setProcessEnvironment(env);
    vk6.start(QStringLiteral(VK6_PATH), {"new", dir.filePath("a.VK6")});
    ASSERT_TRUE(vk6.waitForFinished(60000));
    ASSERT_EQ(vk6.exitCode(), 0) << vk6.readAllStandardError().toStdString();
    QString author;
    ASSERT_EQ(Git({"log", "-1", "--format=%an"}, &author), 0);
    const passwd* account = getpwuid(getuid());
    ASSERT_TRUE(account);
    EXPECT_EQ(author.trimmed().toStdString(), account->pw_name);
}

// vk6 programs killed at random moments while they save and record: git finds the repository
// valid, and the next program records on top of it.
TEST_F(CliHistoryTest, AProgramKilledWhileRecordingLeavesAValidRepository)
{
    const std::string file = path("k.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    QRandomGenerator random(20261213);
    int killed = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess vk6;
        vk6.start(QStringLiteral(VK6_PATH),
                  {"set", QString::fromStdString(file), "1", "1", "1", QString::number(round)});
        ASSERT_TRUE(vk6.waitForStarted());
        // Anywhere from start-up to the end of the recording.
        vk6.waitForFinished(static_cast<int>(random.bounded(5, 60)));
        if (vk6.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(vk6.processId()), SIGKILL);
            ++killed;
        }
        vk6.waitForFinished(-1);
    }
    EXPECT_GT(killed, 0);
    QString fsck;
    EXPECT_EQ(Git({"fsck", "--strict", "--no-dangling"}, &fsck), 0) << fsck.toStdString();

    const CliRun last = Vk6({"set", file, "1", "1", "1", "999"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.err, "");
    const std::vector<std::string> lines = Lines(Vk6({"history", file}).out);
    ASSERT_FALSE(lines.empty());
    const std::string out = path("last.VK6");
    ASSERT_EQ(Vk6({"history", "show", file, Fields(lines[0])[0], out}).status, 0);
    EXPECT_TRUE(Bytes(out) == Bytes(file));
    EXPECT_EQ(Git({"fsck", "--strict", "--no-dangling"}, &fsck), 0) << fsck.toStdString();
}

// An approval is one commit under approved/<name>.VK6 holding the configuration as its file holds
// it (and its text form), with the note why; it may also take a configuration the history already
// holds by its version. Names that cannot be files, a history turned off or a version that is none
// are refused and record nothing.
TEST_F(CliHistoryTest, ApprovalsAreCommitsUnderApproved)
{
    const std::string file = path("TIC.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "11"}).status, 0);
    const QByteArray first = Bytes(file);
    const std::string firstId = Fields(Lines(Vk6({"history", file}).out)[0])[0];
    ASSERT_EQ(Vk6({"set", file, "1", "1", "1", "12"}).status, 0);

    const CliRun approved =
        Vk6({"--lang", "en", "approve", "TIC-101", file, "--note", "after commissioning"});
    ASSERT_EQ(approved.status, 0) << approved.err;
    EXPECT_EQ(approved.out.rfind("Recorded as the configuration approved for TIC-101: ", 0), 0u)
        << approved.out;
    EXPECT_NE(approved.out.find("\tapproved/TIC-101.VK6\n"), std::string::npos);
    QString shown;
    ASSERT_EQ(Git({"show", "HEAD:approved/TIC-101.VK6"}, &shown), 0);
    QProcess git;
    git.start("git", {"-C", history(), "show", "HEAD:approved/TIC-101.VK6"});
    ASSERT_TRUE(git.waitForFinished(60000));
    EXPECT_EQ(git.readAllStandardOutput(), Bytes(file));
    QString text;
    ASSERT_EQ(Git({"show", "HEAD:approved/TIC-101.VK6.txt"}, &text), 0);
    EXPECT_TRUE(text.startsWith("C01\tADMINISTRATION NO.\t12\n")) << text.left(200).toStdString();
    QString message;
    ASSERT_EQ(Git({"log", "-1", "--format=%B"}, &message), 0);
    EXPECT_TRUE(message.contains("after commissioning")) << message.toStdString();
    EXPECT_TRUE(message.contains("Vk6-Event: approved")) << message.toStdString();

    // The earlier version of the file, by its id, approved for another instrument.
    ASSERT_EQ(Vk6({"approve", "FIC-7", "--version", firstId}).status, 0);
    QProcess earlier;
    earlier.start("git", {"-C", history(), "show", "HEAD:approved/FIC-7.VK6"});
    ASSERT_TRUE(earlier.waitForFinished(60000));
    EXPECT_EQ(earlier.readAllStandardOutput(), first);
    QString trail;
    ASSERT_EQ(Git({"log", "--format=%s", "--", "approved/"}, &trail), 0);
    EXPECT_EQ(trail.trimmed().split(QChar(10)).size(), 2) << trail.toStdString();

    // Refused, and nothing recorded.
    QString before;
    Git({"rev-parse", "HEAD"}, &before);
    EXPECT_EQ(Vk6({"approve", "A/B", file}).status, 2);
    EXPECT_EQ(Vk6({"approve", "..", file}).status, 2);
    EXPECT_EQ(Vk6({"approve", "X", "--version", "feedbeef00"}).status, 2);
    EXPECT_EQ(Vk6({"approve", "X"}).status, 2);
    EXPECT_EQ(Vk6({"approve", "X", file, "--version", firstId}).status, 2);
    qputenv("TWPVK6_HISTORY", "off");
    EXPECT_EQ(Vk6({"approve", "X", file}).status, 2);
    qputenv("TWPVK6_HISTORY", history().toUtf8());
    QString after;
    Git({"rev-parse", "HEAD"}, &after);
    EXPECT_EQ(after, before);
}
