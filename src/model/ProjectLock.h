#pragma once

#include "model/Language.h"

#include <memory>
#include <string>

class QLockFile;

// Keeping a second program from writing a project file while one loads, changes and saves it.

namespace vk6 {

// How long a writer waits for another program to let go of a file before it gives up (ms): a
// window a few seconds, so that it never hangs long; a vk6 command half a minute, so that the
// writers of a script (or several scripts) on one busy machine queue up rather than fail.
inline constexpr int kProjectLockWaitMs = 5000;
inline constexpr int kCommandLockWaitMs = 30000;

// The wait of a vk6 command: TWPVK6_LOCK_WAIT in whole seconds (0..3600) when it holds one,
// else kCommandLockWaitMs.
int CommandLockWaitMs();

// The lock file of a project file: beside it, the whole file name with ".lock" added
// ("PLANT.VK6" -> "PLANT.VK6.lock"). A link is followed first, so that every name of one file
// shares one lock, and the lock sits where the file is written. Empty for an empty path. `path`
// and the result are in the file system's encoding (UTF-8 here).
std::string ProjectLockPath(const std::string& path);

// A lock on one project file (QLockFile on its ProjectLockPath()), released when it goes. A lock
// file left behind by a process on this machine that has ended is taken over; one held by a
// process still running is never broken, however old it is.
class ProjectLock {
public:
    enum class State {
        Held,        // taken: no other program of ours writes the file until this one lets go
        InUse,       // another program held it for the whole wait
        Unavailable, // no lock file can be made there (read-only or missing folder, ...): the file
                     // cannot be saved there either, so there is nothing to guard
    };

    explicit ProjectLock(const std::string& path);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Takes the lock, waiting up to `waitMs` for another holder to let go.
    State acquire(int waitMs = kProjectLockWaitMs);
    bool held() const;

    // The project file as given, and its lock file.
    const std::string& path() const { return m_path; }
    const std::string& lockPath() const { return m_lockPath; }

private:
    std::string m_path;
    std::string m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
};

// The refusal when another program holds a file's lock: the file, then the lock file.
std::string FileInUseText(const std::string& path, Language lang);

} // namespace vk6
