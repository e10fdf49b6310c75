#include "model/AtomicFile.h"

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

bool MayWriteFileAt(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT; // a dangling link makes a new file where it points
    return S_ISREG(info.st_mode);
}

bool WriteFileAtomically(const std::string& path, const char* data, std::size_t size)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    if (name.isEmpty() || !MayWriteFileAt(path))
        return false;

    // Unbuffered, so that a failing write is seen by write() itself: with a buffer, an error in
    // the final flush can go unnoticed and a truncated file would replace the target.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const auto wanted = static_cast<qint64>(size);
    if (file.write(data, wanted) != wanted) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit())
        return false;
    SyncFolder(name);
    return true;
}

} // namespace vk6
