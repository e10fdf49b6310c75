#pragma once

#include "model/FileStatus.h"

#include <cstddef>
#include <string>

// Writing a whole file so that readers see either the old file or the complete new one.

namespace vk6 {

// Writes `size` bytes to `path` through a temporary file beside it that replaces the target only
// after every byte is written and flushed to disk. On any failure (folder missing or read-only,
// disk full, a folder in the way, a target that is not a regular file) says why; the target is
// then as it was and no temporary file is left. `path` is in the file system's encoding (UTF-8
// here).
FileStatus WriteFileAtomically(const std::string& path, const char* data, std::size_t size);

// Whether a file may be written at `path`: nothing is there yet (in a folder that exists), or a
// regular file is that this user may replace (a link is judged by what it points to). A folder, a
// FIFO, a device or a socket is never replaced.
FileStatus CheckWriteTarget(const std::string& path);

} // namespace vk6
