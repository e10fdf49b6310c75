#include "model/AtomicFile.h"
#include "model/NativePath.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk6 {
namespace {

// Makes a completed rename durable: the folder entry is flushed as well as the file.
void SyncFolder(const QString& filePath)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileStatus CheckWriteTarget(const std::string& path)
{
    if (path.empty())
        return FileFailure(FileProblem::FileNotFound, path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return FileFailureFromError(error, path, FileAccess::Write);
        // A new file (a dangling link makes one where it points), if its folder is there: what
        // a read would find missing, the file or its folder.
        const FileStatus why = FileFailureFromError(error, path, FileAccess::Read);
        return why.problem == FileProblem::FileNotFound ? FileStatus{} : why;
    }
    if (!S_ISREG(info.st_mode))
        return FileFailure(FileProblem::NotAFile, path);
    // The file's own write permission is respected, although the replacement would not need it.
    if (::access(path.c_str(), W_OK) != 0)
        return FileFailureFromError(errno, path, FileAccess::Write);
    return {};
}

FileStatus WriteFileAtomically(const std::string& path, const char* data, std::size_t size)
{
    if (FileStatus target = CheckWriteTarget(path); !target)
        return target;
    const QString name = FromNativePath(path);

    // Each failing call's errno is taken at once: QSaveFile keeps only a text.
    const auto failure = [&](const QSaveFile& file) {
        const int error = errno;
        return FileFailureFromError(error, path, FileAccess::Write,
                                    file.errorString().toStdString());
    };
    // Unbuffered, so that a failing write is seen by write() itself: with a buffer, an error in
    // the final flush can go unnoticed and a truncated file would replace the target.
    QSaveFile file(name);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(file);
    const auto wanted = static_cast<qint64>(size);
    errno = 0;
    if (file.write(data, wanted) != wanted) {
        const FileStatus why = failure(file);
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return why;
    }
    errno = 0;
    if (!file.commit())
        return failure(file);
    SyncFolder(name);
    return {};
}

} // namespace vk6
