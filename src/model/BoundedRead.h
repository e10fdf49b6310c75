#pragma once

#include "model/FileStatus.h"

#include <cstdint>
#include <string>

// Reading a whole text file the user named, never past a limit: a folder or a device (/dev/zero)
// is refused, and a file, pipe or endless input larger than `limit` bytes is read no further than
// the limit and refused with `tooLarge` as the reason.

namespace vk6 {

// `fd` is already open (the standard input); `named` is what messages call it. The descriptor is
// left open.
FileStatus ReadBounded(int fd, const std::string& named, std::int64_t limit,
                       const std::string& tooLarge, std::string& text);
// Opens `path` and reads it so.
FileStatus ReadFileBounded(const std::string& path, std::int64_t limit, const std::string& tooLarge,
                           std::string& text);

} // namespace vk6
