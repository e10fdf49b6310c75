/*
 * Builds FileStatus values and turns them into messages in either language. FileFailureFromError
 * maps an errno value onto a FileProblem. It looks at the file's folder to tell a missing folder
 * from a missing file, and a folder that refuses new files from a plain denial. FileProblemText
 * picks the matching text, FileReasonLines puts the native path beneath it, and FileErrorText adds
 * kFileErrorText on top. InUse is the exception: it goes to FileInUseText instead.
 */
#include "model/FileStatus.h"

#include "model/Messages.h"
#include "model/NativePath.h"
#include "model/ProjectLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cerrno>

#include <unistd.h>

namespace vk6 {
namespace {

constexpr BiText kNoSpace{"ディスクの空き容量がありません", "No space left on the device"};
constexpr BiText kReadOnlyFileSystem{"読み取り専用のファイルシステムです",
                                     "The file system is read-only"};
constexpr BiText kReadOnlyFolder{"フォルダーが読み取り専用です（ファイルを作成できません）",
                                 "The folder is read-only: no file can be created in it"};
constexpr BiText kPermissionDenied{"アクセス権がありません", "Permission denied"};
constexpr BiText kFileNotFound{"ファイルが見つかりません", "The file was not found"};
constexpr BiText kFolderNotFound{"フォルダーが見つかりません", "The folder was not found"};
constexpr BiText kNotAFile{"ファイルではありません（フォルダーまたはデバイスです）",
                           "Not a file: a folder or a device is in its place"};
constexpr BiText kInUse{"他のプログラムが変更中です", "Another program is changing the file"};
constexpr BiText kChangedOnDisk{
    "ここで開くか保存した後に、他のプログラムによって変更されています",
    "Another program has changed the file since it was opened or saved here"};
// %1 the size of a project file, %2 the size found.
constexpr BiText kNotProjectFile{
    "プロジェクトファイルではありません: %1 バイトのはずが %2 バイトです",
    "Not a project file: %1 bytes expected, %2 found"};
constexpr BiText kNotDrawn{"内容を作成できませんでした", "The contents could not be drawn"};
constexpr BiText kUnknown{"原因不明のエラーです", "Unknown error"};

// The folder the file is in (the working folder for a bare name).
QString FolderOf(const std::string& path)
{
    // A relative name resolves against the working folder, so "a.prj" gives the current folder's
    // absolute path.
    return QFileInfo(FromNativePath(path)).absolutePath();
}

bool FolderExists(const std::string& path)
{
    // isDir is false both for a missing folder and for a file standing where the folder should be.
    return QFileInfo(FolderOf(path)).isDir();
}

// The folder is there, but this user may not create files in it: its mode, or a flag that keeps
// even root out (immutable).
bool FolderRefusesNewFiles(const std::string& path)
{
    // encodeName gives the bytes that the access system call expects for the Qt path.
    const QByteArray folder = QFile::encodeName(FolderOf(path));
    // errno is read right after access fails. Only EACCES or EPERM count as refusal; any other
    // failure, such as ENOENT, gives false.
    return FolderExists(path) && ::access(folder.constData(), W_OK | X_OK) != 0 &&
           (errno == EACCES || errno == EPERM);
}

} // namespace

FileStatus FileFailure(FileProblem problem, std::string path)
{
    FileStatus status;
    status.problem = problem;
    status.path = std::move(path);
    return status;
}

FileStatus FileFailureFromError(int error, const std::string& path, FileAccess access,
                                const std::string& fallback)
{
    switch (error) {
    // An error of 0 means the library reported no errno, so the caller's fallback becomes the
    // detail; with an empty fallback, FileProblemText shows the unknown-error text.
    case 0: {
        FileStatus status = FileFailure(FileProblem::Other, path);
        status.detail = fallback;
        return status;
    }
    case ENOSPC:
    // A full user quota is reported the same way as a full device.
    case EDQUOT: return FileFailure(FileProblem::NoSpace, path);
    case EROFS: return FileFailure(FileProblem::ReadOnlyFileSystem, path);
    case EACCES:
    case EPERM:
        // Only a write is checked against the folder. A denied read, or a denied write into a
        // folder that does accept new files, stays PermissionDenied.
        return FileFailure(access == FileAccess::Write && FolderRefusesNewFiles(path)
                               ? FileProblem::ReadOnlyFolder
                               : FileProblem::PermissionDenied,
                           path);
    case ENOENT:
    case ENOTDIR:
        // For both ENOENT and ENOTDIR the folder is checked first, so a path whose parent is
        // missing or is a file gives FolderNotFound.
        if (!FolderExists(path))
            return FileFailure(FileProblem::FolderNotFound, path);
        // A folder that is there but takes no new file (/proc) answers a create with ENOENT.
        return FileFailure(access == FileAccess::Write && error == ENOENT
                               ? FileProblem::ReadOnlyFolder
                               : FileProblem::FileNotFound,
                           path);
    // EISDIR comes when a folder stands where the file was to be opened.
    case EISDIR: return FileFailure(FileProblem::NotAFile, path);
    default: {
        FileStatus status = FileFailure(FileProblem::Other, path);
        // qt_error_string gives the system's own text for the errno, which FileProblemText later
        // shows as is.
        status.detail = qt_error_string(error).toStdString();
        return status;
    }
    }
}

std::string FileProblemText(const FileStatus& status, Language lang)
{
    // Copies the BiText phrase for the chosen language into a std::string.
    const auto text = [lang](const BiText& pair) { return std::string(pair.in(lang)); };
    switch (status.problem) {
    case FileProblem::None: return {};
    case FileProblem::NoSpace: return text(kNoSpace);
    case FileProblem::ReadOnlyFileSystem: return text(kReadOnlyFileSystem);
    case FileProblem::ReadOnlyFolder: return text(kReadOnlyFolder);
    case FileProblem::PermissionDenied: return text(kPermissionDenied);
    case FileProblem::FileNotFound: return text(kFileNotFound);
    case FileProblem::FolderNotFound: return text(kFolderNotFound);
    case FileProblem::NotAFile: return text(kNotAFile);
    case FileProblem::InUse: return text(kInUse);
    case FileProblem::ChangedOnDisk: return text(kChangedOnDisk);
    case FileProblem::NotProjectFile:
        // Only this case fills placeholders: expectedSize 100 and foundSize 12 give "Not a project
        // file: 100 bytes expected, 12 found".
        return QString::fromUtf8(kNotProjectFile.in(lang))
            .arg(status.expectedSize)
            .arg(status.foundSize)
            .toStdString();
    case FileProblem::NotDrawn: return text(kNotDrawn);
    // Shows the system's detail when there is one, and the generic unknown text otherwise.
    case FileProblem::Other: return status.detail.empty() ? text(kUnknown) : status.detail;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return text(kUnknown);
}

std::string FileReasonLines(const FileStatus& status, Language lang)
{
    std::string lines = FileProblemText(status, lang);
    // An empty path adds no line, so the result is just the reason; a path is shown with the
    // platform's separators.
    if (!status.path.empty())
        lines += "\n" + QDir::toNativeSeparators(FromNativePath(status.path)).toStdString();
    return lines;
}

std::string FileErrorText(const FileStatus& status, Language lang)
{
    if (status.problem == FileProblem::InUse)
        return FileInUseText(status.path, lang);
    return std::string(kFileErrorText.in(lang)) + "\n" + FileReasonLines(status, lang);
}

} // namespace vk6
