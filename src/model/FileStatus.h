#pragma once

#include "model/Language.h"

#include <cstdint>
#include <string>

// How an operation on a file ended, as a value: done, or why not and with which file. The core
// returns it; whoever tells the user (a window, the command line) turns it into words with
// FileErrorText.

namespace vk6 {

enum class FileProblem {
    None,               // done
    NoSpace,            // the device (or the user's quota) is full
    ReadOnlyFileSystem, // the file system is mounted read-only
    ReadOnlyFolder,     // the folder lets this user read but not create files
    PermissionDenied,   // the file (or a folder on its path) may not be read or written
    FileNotFound,       // the folder is there, the file is not
    FolderNotFound,     // a folder on the path is missing (or is a file)
    NotAFile,           // a folder, a device or a pipe stands where the file is to be
    InUse,              // another program holds the file's lock (ProjectLock)
    ChangedOnDisk,      // not saved: another program changed the file since it was read here
    NotProjectFile,     // a project file is exactly kProjectFileSize bytes; this one is not
    NotDrawn,           // the contents could not be laid out or encoded: nothing to write
    Other,              // anything else: `detail` holds the system's own text
};

struct FileStatus {
    FileProblem problem = FileProblem::None;
    // The file it is about, in the file system's encoding (UTF-8 here).
    std::string path;
    // Other: the system's text for the error ("File too large").
    std::string detail;
    // NotProjectFile: the size a project file has, and the size found.
    std::int64_t expectedSize = 0;
    std::int64_t foundSize = 0;

    bool ok() const { return problem == FileProblem::None; }
    // True when done, as the bool results this replaces.
    explicit operator bool() const { return ok(); }
};

// A failure of `problem` with `path`.
FileStatus FileFailure(FileProblem problem, std::string path);

// What was being done when the system refused.
enum class FileAccess {
    Read,
    Write, // creating or replacing the file in its folder
};

// The failure behind the system error `error` (an errno value) of reading or writing `path`.
// A missing file is told apart from a missing folder by looking at the folder; a write refused
// in a folder that is there but takes no new file (its mode, or a file system like /proc) is
// ReadOnlyFolder. For an error of 0 (the library gave none) the failure is Other with `fallback`
// as its text.
FileStatus FileFailureFromError(int error, const std::string& path, FileAccess access,
                                const std::string& fallback = {});

// The reason alone, a phrase without a full stop ("No space left on the device"), for a message
// that names the file itself. Empty for a status that is ok.
std::string FileProblemText(const FileStatus& status, Language lang);

// The whole message of a failed file operation: "FILE ERROR." on the first line, the reason on
// the second and the file on the third. A file held by another program (InUse) has a message of
// its own (FileInUseText), which names the file and its lock file.
std::string FileErrorText(const FileStatus& status, Language lang);

// The reason and the file, as the lines under a first line of the caller's ("reason\nfile").
std::string FileReasonLines(const FileStatus& status, Language lang);

} // namespace vk6
