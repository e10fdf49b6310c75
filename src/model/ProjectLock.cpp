#include "model/ProjectLock.h"

#include "model/Messages.h"
#include "model/NativePath.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk6 {

std::string ProjectLockPath(const std::string& path)
{
    if (path.empty())
        return {};
    const QFileInfo info(FromNativePath(path));
    const QString canonical = info.canonicalFilePath(); // empty when nothing is there yet
    return ToNativePath((canonical.isEmpty() ? info.absoluteFilePath() : canonical) +
                        QStringLiteral(".lock"));
}

ProjectLock::ProjectLock(const std::string& path)
    : m_path(path), m_lockPath(ProjectLockPath(path)),
      m_lock(std::make_unique<QLockFile>(FromNativePath(m_lockPath)))
{
    // Only a holder that has ended makes a lock stale: a load-change-save takes a moment, but a
    // program that is stopped while it holds the lock must still keep the others out.
    m_lock->setStaleLockTime(0);
}

ProjectLock::~ProjectLock() = default; // QLockFile unlocks and removes its file

namespace {

// A program killed between making its lock file and writing its process number into it leaves an
// empty lock file. QLockFile cannot tell whose it is, so it never takes it over and every writer
// after it would be refused for good. Such a file is removed when it holds no process number,
// nobody holds its file lock (a holder of a QLockFile keeps one for as long as it holds it) and it
// is older than a second (long past the moment between making and writing it). The removal is
// made under the same ".rmlock" QLockFile uses for stale locks, so two programs never remove one
// another's fresh lock. True when a file was removed.
bool RemoveAbandonedLockFile(const QString& lockPath)
{
    QLockFile removal(lockPath + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0))
        return false;
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat st {};
    char head[32] = {};
    if (::fstat(fd, &st) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const ssize_t n = ::pread(fd, head, sizeof head - 1, 0);
        const bool numbered = n > 0 && std::atoll(head) > 0;
        const auto age =
            std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
        if (!numbered && age > std::chrono::seconds(1))
            removed = ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

} // namespace

ProjectLock::State ProjectLock::acquire(int waitMs)
{
    if (m_lockPath.empty())
        return State::Unavailable; // no file named, nothing to guard
    if (m_lock->isLocked())
        return State::Held;
    // Waited for in slices, so that a lock file left empty is seen and removed on the way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_lock->tryLock(static_cast<int>(std::clamp<long long>(left.count(), 0, 250))))
            return State::Held;
        if (m_lock->error() != QLockFile::LockFailedError)
            return State::Unavailable;
        if (RemoveAbandonedLockFile(FromNativePath(m_lockPath)))
            continue;
        if (std::chrono::steady_clock::now() >= deadline)
            return State::InUse;
    }
}

bool ProjectLock::held() const
{
    return m_lock->isLocked();
}

int CommandLockWaitMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TWPVK6_LOCK_WAIT", &ok);
    return ok && seconds >= 0 && seconds <= 3600 ? seconds * 1000 : kCommandLockWaitMs;
}

std::string FileInUseText(const std::string& path, Language lang)
{
    return QString::fromUtf8(kFileInUseText.in(lang))
        .arg(FromNativePath(path), FromNativePath(ProjectLockPath(path)))
        .toStdString();
}

} // namespace vk6
