/*
 * Reads a whole descriptor or named file into a string, giving up once more than the limit has
 * arrived. ReadFileBounded opens the path, hands the descriptor to ReadBounded and closes it;
 * ReadBounded rejects folders and devices, then reads 64 KiB chunks until end of input.
 */
#include "model/BoundedRead.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk6 {

FileStatus ReadBounded(int fd, const std::string& named, std::int64_t limit,
                       const std::string& tooLarge, std::string& text)
{
    // A folder or a device named as the file; the standard input may be a terminal or a pipe.
    struct stat info {};
    // The standard input is exempt, so a terminal can be read; if fstat fails, reading alone
    // decides.
    if (::fstat(fd, &info) == 0 && fd != STDIN_FILENO &&
        (S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)))
        return FileFailure(FileProblem::NotAFile, named);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            return FileFailureFromError(error, named, FileAccess::Read, std::strerror(error));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each chunk, so at most limit plus 65536 bytes are held: a limit of 100000
        // refuses at 131072.
        if (static_cast<std::int64_t>(bytes.size()) > limit) {
            FileStatus refused = FileFailure(FileProblem::Other, named);
            refused.detail = tooLarge;
            return refused;
        }
    }
    // On any failure `text` keeps its old contents.
    text = std::move(bytes);
    return {};
}

FileStatus ReadFileBounded(const std::string& path, std::int64_t limit, const std::string& tooLarge,
                           std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileFailureFromError(errno, path, FileAccess::Read);
    const FileStatus read = ReadBounded(fd, path, limit, tooLarge, text);
    ::close(fd);
    return read;
}

} // namespace vk6
