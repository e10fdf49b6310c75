/*
 * Drives LoadProject, SaveProject and WriteFileAtomically into failures and checks the FileStatus
 * each returns: its problem, the native path it names and, for a file of the wrong size, the sizes
 * expected and found. Failures come from real files in a temporary folder, from a small file
 * system of its own where one can be mounted, from permission bits, and from error numbers passed
 * straight to FileFailureFromError. FileErrorText is checked for the message it builds from a
 * status in English and in Japanese. Each failing case must leave the folder's listing as it was,
 * so a failed write leaves no file behind.
 */
#include "model/FileStatus.h"
#include "model/AtomicFile.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"

#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace vk6;

namespace {

// Creates or truncates the file and writes the bytes as they are, since binary mode keeps a byte
// such as '\1' unchanged. The stream is a temporary, so it is flushed and closed before the
// function returns and the next step sees the whole file.
void WriteAll(const QString& path, const std::string& bytes)
{
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc)
        << bytes;
}

// Converts a Qt path to the local 8-bit file name encoding, which is the form the core functions
// take and the form they report back in FileStatus::path.
std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The image loaded into is thrown away: only the returned status matters to these tests.
FileStatus Load(const QString& path)
{
    ConfigImage image;
    return LoadProject(image, Native(path));
}

// Saves a freshly constructed image, so what is written is whatever a new ConfigImage holds.
FileStatus Save(const QString& path)
{
    ConfigImage image;
    return SaveProject(image, Native(path));
}

// Nothing but `names` in `folder`: a failed write leaves no temporary file.
QStringList Entries(const QString& folder)
{
    // Hidden and System entries are listed too, so a leftover file with a leading dot or a special
    // file still shows. The . and .. entries are left out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

TEST(FileFailure, TheCoreSaysWhyAFileCannotBeReadOrWritten)
{
    QTemporaryDir dir;
    // Sizes of 512 bytes, zero bytes and one byte over kProjectFileSize: each must be refused as
    // not a project file, with the size that was actually found.
    WriteAll(dir.filePath("small.VK6"), std::string(512, '\1'));
    WriteAll(dir.filePath("empty.VK6"), "");
    WriteAll(dir.filePath("long.VK6"), std::string(kProjectFileSize + 1, '\1'));
    // A plain file that a later path uses as if it were a folder; saving under it must count as a
    // missing folder.
    WriteAll(dir.filePath("plain"), "x");
    // A folder and a FIFO named like project files give targets that exist but are not regular
    // files.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.VK6"));
    ASSERT_EQ(::mkfifo(Native(dir.filePath("pipe.VK6")).c_str(), 0644), 0);

    struct Case {
        const char* what;
        std::function<FileStatus(const QString&)> run;
        QString path;
        FileProblem problem;
        std::int64_t found = 0; // NotProjectFile
    };
    // The /proc case needs a folder that exists but takes no new file. The last case calls
    // WriteFileAtomically directly, so any atomic write, not only a project save, must report a
    // missing folder the same way.
    const Case cases[] = {
        {"load: a file of 512 bytes", Load, dir.filePath("small.VK6"), FileProblem::NotProjectFile,
         512},
        {"load: an empty file", Load, dir.filePath("empty.VK6"), FileProblem::NotProjectFile, 0},
        {"load: one byte too many", Load, dir.filePath("long.VK6"), FileProblem::NotProjectFile,
         static_cast<std::int64_t>(kProjectFileSize) + 1},
        {"load: a missing file", Load, dir.filePath("missing.VK6"), FileProblem::FileNotFound},
        {"load: a missing folder", Load, dir.filePath("no/such/x.VK6"),
         FileProblem::FolderNotFound},
        {"load: a folder", Load, dir.filePath("folder.VK6"), FileProblem::NotAFile},
        {"save: a missing folder", Save, dir.filePath("no/such/x.VK6"),
         FileProblem::FolderNotFound},
        {"save: a folder under a plain file", Save, dir.filePath("plain/x.VK6"),
         FileProblem::FolderNotFound},
        {"save: a folder in the way", Save, dir.filePath("folder.VK6"), FileProblem::NotAFile},
        {"save: a FIFO in the way", Save, dir.filePath("pipe.VK6"), FileProblem::NotAFile},
        {"save: a folder that takes no new file", Save, "/proc/x.VK6", FileProblem::ReadOnlyFolder},
        {"any write: a missing folder",
         [](const QString& path) { return WriteFileAtomically(Native(path), "abc", 3); },
         dir.filePath("gone/out.csv"), FileProblem::FolderNotFound},
    };
    // Taken after every fixture is made and before any case runs, so a file a failed save or write
    // leaves behind shows up in the comparison after the loop.
    const QStringList before = Entries(dir.path());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const FileStatus status = k.run(k.path);
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.problem, k.problem);
        // The path in the status must equal the native form of the path passed in, unchanged.
        EXPECT_EQ(status.path, Native(k.path));
        if (k.problem == FileProblem::NotProjectFile) {
            // Only the wrong-size cases check the sizes; the expected size is pinned to a literal
            // here.
            EXPECT_EQ(status.expectedSize, 13398);
            EXPECT_EQ(status.foundSize, k.found);
        }
    }
    // The FIFO is never opened for reading by these cases, and no failed case may add an entry
    // such as a temporary file.
    EXPECT_EQ(Entries(dir.path()), before);

    // Done is ok, and nothing else.
    const FileStatus saved = Save(dir.filePath("good.VK6"));
    EXPECT_TRUE(saved.ok());
    // The bool conversion must agree with ok().
    EXPECT_TRUE(static_cast<bool>(saved));
    // A default image that was saved is accepted again by the loader.
    EXPECT_TRUE(Load(dir.filePath("good.VK6")).ok());
}

TEST(FileFailure, AFullDiskIsNoSpace)
{
    // A file system with no room at all. A failed setup fails the test, while a system where it
    // cannot be mounted only skips it.
    const SmallDisk full(0);
    ASSERT_TRUE(full.valid());
    if (!full.mounted())
        GTEST_SKIP() << "no file system of its own can be mounted here (needs root)";
    const QStringList before = Entries(full.path());
    const QString file = full.filePath("x.VK6");
    const FileStatus status = Save(file);
    EXPECT_EQ(status.problem, FileProblem::NoSpace);
    EXPECT_EQ(status.path, Native(file));
    EXPECT_EQ(Entries(full.path()), before);
}

TEST(FileFailure, AReadOnlyFileSystemRefusesNewFilesAndReplacements)
{
    // 64 KiB gives room for one project file before the disk is made read-only.
    SmallDisk disk(64 * 1024);
    ASSERT_TRUE(disk.valid());
    if (!disk.mounted())
        GTEST_SKIP() << "no file system of its own can be mounted here (needs root)";
    const QString existing = disk.filePath("old.VK6");
    // Saved before the disk turns read-only, so the loop can try both a new name and replacing an
    // existing file.
    ASSERT_TRUE(Save(existing).ok());
    ASSERT_TRUE(disk.makeReadOnly());
    for (const QString& file : {disk.filePath("new.VK6"), existing}) {
        SCOPED_TRACE(file.toStdString());
        const FileStatus status = Save(file);
        EXPECT_EQ(status.problem, FileProblem::ReadOnlyFileSystem);
        EXPECT_EQ(status.path, Native(file));
    }
    // Read-only refuses only writes; the file saved earlier still loads.
    EXPECT_TRUE(Load(existing).ok()); // reading is still fine
}

TEST(FileFailure, PermissionsOfTheFolderAndTheFile)
{
    // Root is not held back by permission bits, so these cases could not fail as expected.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold this user back (root)";
    QTemporaryDir dir;
    const QString unreadable = dir.filePath("locked.VK6");
    ASSERT_TRUE(Save(unreadable).ok());
    // Mode 0 leaves the owner unable to read the file, which loading must report as
    // PermissionDenied.
    ASSERT_EQ(::chmod(Native(unreadable).c_str(), 0), 0);
    const QString protectedFile = dir.filePath("protected.VK6");
    ASSERT_TRUE(Save(protectedFile).ok());
    // Mode 0444 keeps the folder writable but the file itself not, so replacing it must be refused
    // as PermissionDenied, not as a read-only folder.
    ASSERT_EQ(::chmod(Native(protectedFile).c_str(), 0444), 0);

    EXPECT_EQ(Load(unreadable).problem, FileProblem::PermissionDenied);
    EXPECT_EQ(Save(protectedFile).problem, FileProblem::PermissionDenied);

    // A folder without write permission takes no new file: this must report ReadOnlyFolder, unlike
    // a protected file inside a writable folder.
    ASSERT_EQ(::chmod(Native(dir.path()).c_str(), 0555), 0);
    // The folder's mode is restored before any expectation, so QTemporaryDir can still delete its
    // contents when the test ends, even after a failure.
    const FileStatus status = Save(dir.filePath("new.VK6"));
    ::chmod(Native(dir.path()).c_str(), 0755);
    EXPECT_EQ(status.problem, FileProblem::ReadOnlyFolder);
}

TEST(FileErrorText, TheReasonAndTheFileUnderFileErrorInBothLanguages)
{
    const std::string file = "/data/plant.VK6";
    // FileFailure sets the problem and the path; the two sizes are filled in by hand to give the
    // wrong-size message its numbers.
    FileStatus wrongSize = FileFailure(FileProblem::NotProjectFile, file);
    wrongSize.expectedSize = 13398;
    wrongSize.foundSize = 512;
    FileStatus other = FileFailure(FileProblem::Other, file);
    // For Other, a detail text is used in place of the generic reason, in both languages.
    other.detail = "File too large";
    struct Case {
        FileStatus status;
        const char* en;
        const char* ja;
    };
    const Case cases[] = {
        {wrongSize, "Not a project file: 13398 bytes expected, 512 found",
         "プロジェクトファイルではありません: 13398 バイトのはずが 512 バイトです"},
        {FileFailure(FileProblem::NoSpace, file), "No space left on the device",
         "ディスクの空き容量がありません"},
        {FileFailure(FileProblem::ReadOnlyFileSystem, file), "The file system is read-only",
         "読み取り専用のファイルシステムです"},
        {FileFailure(FileProblem::ReadOnlyFolder, file),
         "The folder is read-only: no file can be created in it",
         "フォルダーが読み取り専用です（ファイルを作成できません）"},
        {FileFailure(FileProblem::PermissionDenied, file), "Permission denied",
         "アクセス権がありません"},
        {FileFailure(FileProblem::FileNotFound, file), "The file was not found",
         "ファイルが見つかりません"},
        {FileFailure(FileProblem::FolderNotFound, file), "The folder was not found",
         "フォルダーが見つかりません"},
        {other, "File too large", "File too large"}, // the system's own text
        {FileFailure(FileProblem::Other, file), "Unknown error", "原因不明のエラーです"},
    };
    // Each message is a heading, the reason and the path on three lines. The two languages differ
    // only in the heading and the reason.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.en);
        EXPECT_EQ(FileErrorText(k.status, Language::English),
                  std::string("FILE ERROR.\n") + k.en + "\n" + file);
        EXPECT_EQ(FileErrorText(k.status, Language::Japanese),
                  std::string("ファイルエラーが発生しました。\n") + k.ja + "\n" + file);
    }

    // Another program's lock keeps its own message, which names the lock file too.
    const FileStatus inUse = FileFailure(FileProblem::InUse, file);
    for (Language lang : {Language::English, Language::Japanese})
        EXPECT_EQ(FileErrorText(inUse, lang), FileInUseText(file, lang));
    // The in-use message puts the path first and names the lock file as the path plus ".lock".
    EXPECT_EQ(FileErrorText(inUse, Language::English),
              "/data/plant.VK6 is being changed by another program. Try again in a moment.\n"
              "Lock file: /data/plant.VK6.lock");
}

TEST(FileFailure, SystemErrorsByTheirNumber)
{
    QTemporaryDir dir;
    // One path lies in an existing folder and one in a missing folder. The same error number can
    // map to different problems depending on which of the two is given.
    const std::string inDir = Native(dir.filePath("x.VK6"));
    const std::string noDir = Native(dir.filePath("none/x.VK6"));
    struct Case {
        int error;
        const std::string& path;
        FileProblem problem;
    };
    const Case cases[] = {
        {ENOSPC, inDir, FileProblem::NoSpace},
        {EDQUOT, inDir, FileProblem::NoSpace},
        {EROFS, inDir, FileProblem::ReadOnlyFileSystem},
        {EACCES, inDir, FileProblem::PermissionDenied}, // the folder lets this user write
        {ENOENT, inDir, FileProblem::ReadOnlyFolder},   // a folder like /proc
        {ENOENT, noDir, FileProblem::FolderNotFound},
        {ENOTDIR, noDir, FileProblem::FolderNotFound},
        {EISDIR, inDir, FileProblem::NotAFile},
        {EFBIG, inDir, FileProblem::Other},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        // Every case passes FileAccess::Write, so these mappings are the ones for writing.
        const FileStatus status = FileFailureFromError(k.error, k.path, FileAccess::Write);
        EXPECT_EQ(status.problem, k.problem);
        EXPECT_EQ(status.path, k.path);
    }
    // For a number with no problem of its own, the detail is the system's text for that number, as
    // qt_error_string gives it.
    EXPECT_EQ(FileFailureFromError(EFBIG, inDir, FileAccess::Write).detail,
              qt_error_string(EFBIG).toStdString());
    // No number from the library: its own text.
    EXPECT_EQ(FileFailureFromError(0, inDir, FileAccess::Read, "Device busy").detail,
              "Device busy");
}
