#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "units/UnitRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Several vk6 programs on one project file at once, as real processes: the file's lock keeps
// every load-change-save whole.

using namespace vk6;

namespace {

// A vk6 program started with `args`; finish() waits for it.
class Program {
public:
    explicit Program(const QStringList& args)
    {
        m_process.setProgram(QStringLiteral(VK6_PATH));
        m_process.setArguments(args);
        m_process.start();
    }
    struct Result {
        int status = -1;
        std::string out, err;
    };
    Result finish()
    {
        Result r;
        if (!m_process.waitForFinished(-1) || m_process.exitStatus() != QProcess::NormalExit)
            return r;
        r.status = m_process.exitCode();
        r.out = m_process.readAllStandardOutput().toStdString();
        r.err = m_process.readAllStandardError().toStdString();
        return r;
    }

private:
    QProcess m_process;
};

Program::Result Vk6(const QStringList& args)
{
    return Program(args).finish();
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Raw(const ConfigImage& image, int category, int instance, int item)
{
    return RawValue(image, *Find(category, instance, item));
}

// Makes a folder read-only for this user while it lives: its mode, and for a user who may write
// anywhere (root) the immutable flag where the file system has one. `applied` is false when
// neither keeps this user out.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path).toStdString())
    {
        ::chmod(m_path.c_str(), 0555);
        if (::access(m_path.c_str(), W_OK) == 0)
            m_immutable = setImmutable(true);
        applied = ::access(m_path.c_str(), W_OK) != 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            setImmutable(false);
        ::chmod(m_path.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool applied = false;

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::string m_path;
    bool m_immutable = false;
};

class CliFileLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // In the folder as the file system names it, as the lock file's path is.
        file = QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath("plant.VK6");
        ASSERT_EQ(Vk6({"new", file}).status, 0);
    }
    QString lockPath() const { return file + ".lock"; }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(CliFileLockTest, WritersAtOnceLoseNoUpdate)
{
    // Each round three programs change three different things of the same file at once; every
    // change must be in the file afterwards, whoever saved last.
    constexpr int kRounds = 15;
    for (int round = 1; round <= kRounds; ++round) {
        const QString n = QString::number(round);
        std::vector<std::unique_ptr<Program>> writers;
        writers.push_back(std::make_unique<Program>(QStringList{"set", file, "1", "1", "1", n}));
        writers.push_back(
            std::make_unique<Program>(QStringList{"set", file, "1", "1", "7", n + ".0"}));
        writers.push_back(std::make_unique<Program>(QStringList{
            "unit", file, "1", "--formula", "1", "--source", "H1=9111", "--fixed", "P1=" + n}));
        for (auto& writer : writers) {
            const Program::Result r = writer->finish();
            ASSERT_EQ(r.status, 0) << "round " << round << ": " << r.err;
        }
        ConfigImage image;
        ASSERT_TRUE(LoadProject(image, QFile::encodeName(file).toStdString()));
        EXPECT_EQ(Raw(image, 1, 1, 1), round) << "round " << round;
        EXPECT_EQ(Raw(image, 1, 1, 7), round * 10) << "round " << round;
        EXPECT_EQ(UnitView(image, 1).fixed(P1), round * 10) << "round " << round;
    }
    EXPECT_FALSE(QFile::exists(lockPath())); // every writer let go
}

TEST_F(CliFileLockTest, ASecondWriterGivesUpAfterTheWaitAndReadersGoOn)
{
    const QByteArray before = Contents(file);
    QLockFile held(lockPath()); // another program changing the file
    ASSERT_TRUE(held.tryLock(0));
    // The writers wait two seconds here, not the half minute a command waits unless told.
    qputenv("TWPVK6_LOCK_WAIT", "2");

    struct Case {
        QStringList args;
        int status;
        const char* message; // in what it prints on the error stream
    };
    const Case cases[] = {
        {{"--lang", "en", "set", file, "1", "1", "1", "5"},
         2,
         "is being changed by another program. Try again in a moment."},
        {{"--lang", "ja", "set", file, "1", "1", "1", "5"},
         2,
         "は他のプログラムが変更中です。しばらくしてからやり直してください。"},
        {{"--lang", "en", "unit", file, "1", "--formula", "1"}, 2, "Lock file: "},
        {{"--lang", "en", "new", file}, 2, "is being changed by another program."},
        // Reading takes no lock.
        {{"get", file, "1", "1", "1"}, 0, ""},
        {{"sheet", file, "1"}, 0, ""},
    };
    // All at once, so that the test waits for one wait only.
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case& c : cases)
        programs.push_back(std::make_unique<Program>(c.args));
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const Program::Result r = programs[k]->finish();
        SCOPED_TRACE(cases[k].args.join(' ').toStdString());
        EXPECT_EQ(r.status, cases[k].status) << r.err;
        EXPECT_NE(r.err.find(cases[k].message), std::string::npos) << r.err;
        if (cases[k].status == 2) {
            EXPECT_NE(r.err.find(QFile::encodeName(lockPath()).toStdString()), std::string::npos)
                << r.err;
        }
    }
    qunsetenv("TWPVK6_LOCK_WAIT");
    EXPECT_EQ(Contents(file), before);
    EXPECT_TRUE(held.isLocked());

    // Once the other program has finished, the same change goes through.
    held.unlock();
    const Program::Result r = Vk6({"set", file, "1", "1", "1", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Contents(file), before);
}

TEST_F(CliFileLockTest, ALockLeftByAProgramThatEndedIsTakenOver)
{
    // A child takes the lock and ends without letting go, as a program that crashed does.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(lockPath());
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath()));

    const Program::Result r = Vk6({"set", file, "1", "1", "1", "9"});
    EXPECT_EQ(r.status, 0) << r.err;
    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, QFile::encodeName(file).toStdString()));
    EXPECT_EQ(Raw(image, 1, 1, 1), 9);
    EXPECT_FALSE(QFile::exists(lockPath()));
}

TEST_F(CliFileLockTest, AReadOnlyFolderStopsOnlyTheWriters)
{
    const QByteArray before = Contents(file);
    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.applied)
        GTEST_SKIP() << "this user can write into any folder here";

    EXPECT_EQ(Vk6({"get", file, "1", "1", "1"}).status, 0);
    EXPECT_EQ(Vk6({"sheet", file, "1"}).status, 0);
    for (const QStringList& args : {QStringList{"--lang", "en", "set", file, "1", "1", "1", "5"},
                                    QStringList{"--lang", "en", "unit", file, "1", "--formula", "1",
                                                "--source", "H1=9111", "--fixed", "P1=5"},
                                    QStringList{"--lang", "en", "new", file}}) {
        const Program::Result r = Vk6(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, "FILE ERROR.\nThe folder is read-only: no file can be created in it\n" +
                             file.toStdString() + "\n");
    }
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plant.VK6"});
}
