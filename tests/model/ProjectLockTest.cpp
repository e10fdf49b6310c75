#include "model/ProjectLock.h"
#include "model/ProjectFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace vk6;

namespace {

class ProjectLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = path("PLANT.VK6");
        ConfigImage image;
        ASSERT_TRUE(SaveProject(image, file));
    }
    // In the temporary folder as the file system names it, links in its path followed.
    std::string path(const char* name) const
    {
        return QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath(name).toStdString();
    }

    QTemporaryDir dir;
    std::string file;
};

} // namespace

TEST_F(ProjectLockTest, TheLockFileSitsBesideTheFileItGuards)
{
    EXPECT_EQ(ProjectLockPath(file), file + ".lock");
    EXPECT_EQ(ProjectLockPath(path("new.vk6")), path("new.vk6") + ".lock"); // not there yet
    // Every name of one file shares its lock.
    ASSERT_EQ(::symlink(file.c_str(), path("link.VK6").c_str()), 0);
    EXPECT_EQ(ProjectLockPath(path("link.VK6")), file + ".lock");
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ProjectLockPath("PLANT.VK6"), file + ".lock");
    QDir::setCurrent(current);
}

TEST_F(ProjectLockTest, OneHolderAtATime)
{
    auto first = std::make_unique<ProjectLock>(file);
    ASSERT_EQ(first->acquire(0), ProjectLock::State::Held);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file + ".lock")));
    EXPECT_EQ(first->acquire(0), ProjectLock::State::Held); // taken already

    ProjectLock second(file);
    EXPECT_EQ(second.acquire(0), ProjectLock::State::InUse);
    EXPECT_EQ(second.acquire(300), ProjectLock::State::InUse);
    EXPECT_FALSE(second.held());

    first.reset(); // released with its lock file
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".lock")));
    EXPECT_EQ(second.acquire(0), ProjectLock::State::Held);
}

TEST_F(ProjectLockTest, AnOldLockOfAProgramStillRunningIsNotBroken)
{
    // Another program (here, this one) took the lock long ago and is still at it.
    QLockFile other(QString::fromStdString(file + ".lock"));
    ASSERT_TRUE(other.tryLock(0));
    QFile lockFile(QString::fromStdString(file + ".lock"));
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    lockFile.close();

    ProjectLock lock(file);
    EXPECT_EQ(lock.acquire(0), ProjectLock::State::InUse);
    EXPECT_TRUE(other.isLocked());
}

// A program killed between making its lock file and writing into it leaves the file empty: once
// it is older than a second and nobody holds it, the next writer takes it over; until then, or
// while its maker still holds it, it keeps the others out.
TEST_F(ProjectLockTest, AnEmptyLockFileLeftByAKilledProgramIsTakenOver)
{
    const QString lockName = QString::fromStdString(file + ".lock");
    const auto makeEmpty = [&](int secondsAgo) {
        QFile lockFile(lockName);
        ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (secondsAgo > 0) {
            ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                             QFileDevice::FileModificationTime));
        }
    };

    makeEmpty(60);
    {
        // Its maker is still between making and writing it: it holds the file lock.
        const int fd = ::open(lockName.toUtf8().constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ProjectLock lock(file);
        EXPECT_EQ(lock.acquire(300), ProjectLock::State::InUse);
        ::close(fd);
    }
    {
        ProjectLock lock(file); // its maker has gone
        EXPECT_EQ(lock.acquire(0), ProjectLock::State::Held);
        EXPECT_FALSE(QFile::exists(lockName + ".rmlock"));
    }
    EXPECT_FALSE(QFile::exists(lockName));

    // Made just now: not taken at once, but within the wait once it is a second old.
    makeEmpty(0);
    ProjectLock lock(file);
    EXPECT_EQ(lock.acquire(0), ProjectLock::State::InUse);
    EXPECT_EQ(lock.acquire(3000), ProjectLock::State::Held);
}

// A vk6 command waits half a minute for another writer unless TWPVK6_LOCK_WAIT says how many
// seconds; a value that is no whole number of seconds up to an hour is not taken.
TEST(CommandLockWait, FollowsTheEnvironment)
{
    const struct {
        const char* value; // nullptr: unset
        int ms;
    } cases[] = {{nullptr, 30000}, {"2", 2000},    {"0", 0},        {"3600", 3600000},
                 {"-1", 30000},    {"abc", 30000}, {"3601", 30000}, {"", 30000}};
    for (const auto& c : cases) {
        if (c.value)
            qputenv("TWPVK6_LOCK_WAIT", c.value);
        else
            qunsetenv("TWPVK6_LOCK_WAIT");
        EXPECT_EQ(CommandLockWaitMs(), c.ms) << (c.value ? c.value : "(unset)");
    }
    qunsetenv("TWPVK6_LOCK_WAIT");
}

TEST_F(ProjectLockTest, NoLockWhereNoFileCanBeMade)
{
    ProjectLock missingFolder(path("no/such/folder/x.VK6"));
    EXPECT_EQ(missingFolder.acquire(0), ProjectLock::State::Unavailable);
    ProjectLock proc("/proc/x.VK6"); // a folder nobody may create files in
    EXPECT_EQ(proc.acquire(0), ProjectLock::State::Unavailable);
    // No name: no lock file in the working folder either.
    ProjectLock unnamed("");
    EXPECT_EQ(unnamed.acquire(0), ProjectLock::State::Unavailable);
    EXPECT_EQ(ProjectLockPath(""), "");
}

TEST_F(ProjectLockTest, TheRefusalNamesTheFileAndItsLock)
{
    EXPECT_EQ(FileInUseText(file, Language::English),
              file + " is being changed by another program. Try again in a moment.\nLock file: " +
                  file + ".lock");
    const std::string ja = FileInUseText(file, Language::Japanese);
    EXPECT_EQ(ja.rfind(file + " は他のプログラムが変更中です。", 0), 0u) << ja;
    EXPECT_NE(ja.find("ロックファイル: " + file + ".lock"), std::string::npos) << ja;
}

// A name outside ASCII reaches the file system byte for byte and comes back the same, on every way
// from the program's paths to Qt's file classes and back.
TEST_F(ProjectLockTest, AJapaneseNameIsKeptWhole)
{
    const std::string named = path("計装 設定.VK6");
    ConfigImage image;
    ASSERT_TRUE(SaveProject(image, named));
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(named.c_str())));
    EXPECT_TRUE(LoadProject(image, named));
    EXPECT_EQ(ProjectLockPath(named), named + ".lock");
    ProjectLock lock(named);
    ASSERT_EQ(lock.acquire(0), ProjectLock::State::Held);
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8((named + ".lock").c_str())));
    EXPECT_EQ(FileInUseText(named, Language::English).rfind(named + " is being changed", 0), 0u);
}

TEST_F(ProjectLockTest, AFileChangedOnDiskIsToldByItsContents)
{
    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, file));
    const ProjectDigest known = DigestOf(ToProjectBytes(image));
    const QString name = QString::fromStdString(file);

    struct Case {
        const char* what;
        std::function<void()> change;
        DiskState expected;
    };
    const auto rewrite = [&](const QByteArray& contents) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(contents), contents.size());
    };
    const QByteArray original = [&] {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_EQ(original.size(), static_cast<qsizetype>(kProjectFileSize));
    QByteArray oneByte = original;
    oneByte[5000] = static_cast<char>(oneByte[5000] ^ 1);

    const Case cases[] = {
        {"untouched", [] {}, DiskState::Same},
        {"touched",
         [&] {
             QFile f(name);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(7200),
                                       QFileDevice::FileModificationTime));
         },
         DiskState::Same},
        {"written again with the same bytes", [&] { rewrite(original); }, DiskState::Same},
        {"one byte changed", [&] { rewrite(oneByte); }, DiskState::Changed},
        {"one byte longer", [&] { rewrite(original + 'x'); }, DiskState::Changed},
        {"emptied", [&] { rewrite(QByteArray()); }, DiskState::Changed},
        {"a folder in its place",
         [&] {
             ASSERT_TRUE(QFile::remove(name));
             ASSERT_TRUE(QDir().mkdir(name));
         },
         DiskState::Changed},
        {"deleted", [&] { ASSERT_TRUE(QDir().rmdir(name)); }, DiskState::Missing},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(CompareWithDisk(file, known), c.expected) << c.what;
    }
}
