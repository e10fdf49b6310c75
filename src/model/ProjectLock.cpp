#include "model/ProjectLock.h"

#include "model/Messages.h"
#include "model/NativePath.h"

#include <QFileInfo>
#include <QLockFile>
#include <QString>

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

ProjectLock::State ProjectLock::acquire(int waitMs)
{
    if (m_lockPath.empty())
        return State::Unavailable; // no file named, nothing to guard
    if (m_lock->isLocked() || m_lock->tryLock(waitMs))
        return State::Held;
    return m_lock->error() == QLockFile::LockFailedError ? State::InUse : State::Unavailable;
}

bool ProjectLock::held() const
{
    return m_lock->isLocked();
}

std::string FileInUseText(const std::string& path, Language lang)
{
    return QString::fromUtf8(kFileInUseText.in(lang))
        .arg(FromNativePath(path), FromNativePath(ProjectLockPath(path)))
        .toStdString();
}

} // namespace vk6
