/*
 * Moves a configuration image to and from the fixed-size project file and tells whether the file
 * on disk still matches what was loaded or saved. One table, FileSegments, maps each image block
 * to its file offset, and both ToProjectBytes and FromProjectBytes walk it, so the two directions
 * use the same layout. Loading reads and size-checks the whole file before copying into the image;
 * saving stamps the project header on a copy and gives it to the image only once the atomic write
 * succeeds. A SHA-256 digest of the file bytes lets CompareWithDisk notice changes made on disk.
 */
#include "model/ProjectFile.h"

#include "model/AtomicFile.h"
#include "model/FilledText.h"
#include "model/NativePath.h"
#include "model/ParameterSearch.h"
#include "model/ParameterValues.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <type_traits>

#include <sys/stat.h>

namespace vk6 {
namespace {

// The blocks in file order: where each starts in the file, its bytes in the image, and its size.
// The ParameterArea is stored in two parts, its first 4690 bytes and its tail.
template <typename Image> auto FileSegments(Image& image)
{
    using Byte = std::conditional_t<std::is_const_v<Image>, const uint8_t, uint8_t>;
    // Byte is const when the image is, so the same table serves both reading from and writing into
    // an image.
    struct Segment {
        std::size_t fileOffset;
        Byte* bytes;
        std::size_t size;
    };
    // The entries are in file order; a block of the image missing from this table would be neither
    // saved nor loaded.
    return std::array<Segment, 7>{{
        {kFileHeader, image.header.bytes.data(), kHeaderSize},
        {kFileParameters, image.parameters.bytes.data(), kParameterSeam},
        {kFileUnits, image.units.bytes.data(), kUnitTableSize},
        {kFileLayout, image.layout.bytes.data(), kLayoutBlockSize},
        {kFileUnitOrder, image.unitOrder.bytes.data(), kUnitOrderBlockSize},
        {kFileParameterTail, image.parameters.bytes.data() + kParameterSeam,
         kParameterAreaSize - kParameterSeam},
        {kFileDisplay, image.display.bytes.data(), kDisplayBlockSize},
    }};
}

// Reads a whole project file. A file that is missing, a directory, unreadable or not exactly
// 13398 bytes (also one that changed size since it was looked at) says why not.
FileStatus ReadProjectBytes(const std::string& path, ProjectBytes& bytes)
{
    constexpr auto kSize = static_cast<qint64>(kProjectFileSize);
    const auto notProject = [&](qint64 found) {
        FileStatus status = FileFailure(FileProblem::NotProjectFile, path);
        status.expectedSize = kSize;
        status.foundSize = found;
        return status;
    };
    // An empty path is reported as not found without calling stat.
    if (path.empty())
        return FileFailure(FileProblem::FileNotFound, path);
    struct stat info {};
    // stat's errno gives the reason, such as a missing file or no permission, before any open is
    // tried.
    if (::stat(path.c_str(), &info) != 0)
        return FileFailureFromError(errno, path, FileAccess::Read);
    if (!S_ISREG(info.st_mode))
        return FileFailure(FileProblem::NotAFile, path);
    // A file of the wrong size is rejected as NotProjectFile with both sizes, without being read.
    if (info.st_size != kSize)
        return notProject(info.st_size);

    QFile file(FromNativePath(path));
    // errno is taken first, before errorString or other calls can change it; it is cleared before
    // each open and read so a stale value is never reported.
    const auto failure = [&] {
        const int error = errno;
        return FileFailureFromError(error, path, FileAccess::Read,
                                    file.errorString().toStdString());
    };
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return failure();
    qint64 got = 0;
    // QFile::read may return fewer bytes than asked for, so reading loops until all kSize bytes
    // have arrived.
    while (got < kSize) {
        errno = 0;
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got, kSize - got);
        if (n < 0)
            return failure();
        if (n == 0)
            return notProject(got); // cut short since its size was looked at
        got += n;
    }
    // A further byte means the file grew after stat looked at it; its current size is then
    // reported.
    char extra;
    if (file.read(&extra, 1) != 0)
        return notProject(file.size());
    return {};
}

} // namespace

Block<kHeaderSize> ProjectHeader()
{
    Block<kHeaderSize> h;
    // The text and its terminating zero fill the first bytes; offsets 16 and 18 then get 0 and 200
    // as 16-bit values, and the other bytes keep what a new Block holds.
    constexpr char kText[] = "VK6200000000"; // with its terminating zero
    std::copy_n(reinterpret_cast<const uint8_t*>(kText), sizeof kText, h.bytes.begin());
    h.setI16(16, 0);
    h.setI16(18, 200);
    return h;
}

bool HasProjectHeader(const ConfigImage& image)
{
    // Every header byte is compared, so a file saved by SaveProject matches and a header differing
    // in any byte does not.
    return image.header.bytes == ProjectHeader().bytes;
}

std::string UnrecognizedFileWarning(const ConfigImage& image, Language lang)
{
    static constexpr BiText kWarning{
        "このファイルは VK62 の構成データではないかもしれません。このプログラムが保存したファイル"
        "ではなく、%1 個の値が設定範囲の外にあります (%2)。書き込むと、この値がそのまま機器に送ら"
        "れます。",
        "This file may not be a VK62 configuration: it was not saved by this program, and %1 "
        "values are outside their valid settings (%2). A write would send them to the instrument "
        "as they are."};
    // At most five values are named: with eight outside, five are listed followed by ", ..." and
    // the count says 8.
    constexpr std::size_t kNamed = 5;
    // A file carrying the project header gets no warning even with values outside their ranges; an
    // empty string means no warning.
    if (HasProjectHeader(image))
        return {};
    const std::vector<const ParameterDef*> outside = ValuesOutsideRanges(image);
    if (outside.empty())
        return {};
    std::string named;
    for (std::size_t k = 0; k < outside.size() && k < kNamed; ++k)
        named +=
            (k ? ", " : "") + CodeText(*outside[k]) + " = " + ValueText(image, *outside[k], lang);
    if (outside.size() > kNamed)
        named += ", ...";
    return FilledText(kWarning, lang, {std::to_string(outside.size()), named});
}

ProjectBytes ToProjectBytes(const ConfigImage& image)
{
    // Zero-initialised, so any file bytes that no segment covers are written as zeros.
    ProjectBytes out{};
    for (const auto& seg : FileSegments(image))
        std::copy_n(seg.bytes, seg.size, out.begin() + static_cast<std::ptrdiff_t>(seg.fileOffset));
    return out;
}

void FromProjectBytes(ConfigImage& image, const ProjectBytes& in)
{
    // Bytes of the file that no segment covers are not read into the image.
    for (const auto& seg : FileSegments(image))
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(seg.fileOffset), seg.size, seg.bytes);
}

FileStatus LoadProject(ConfigImage& image, const std::string& path)
{
    // The whole file is read before the image is touched.
    ProjectBytes bytes{};
    if (FileStatus read = ReadProjectBytes(path, bytes); !read)
        return read;
    FromProjectBytes(image, bytes);
    return {};
}

FileStatus SaveProject(ConfigImage& image, const std::string& path)
{
    // Works on a copy so that a failed write leaves the image's header as it was.
    ConfigImage saved = image;
    saved.header = ProjectHeader();
    const ProjectBytes bytes = ToProjectBytes(saved);

    FileStatus written =
        WriteFileAtomically(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Only after a successful write does the image take the project header, so HasProjectHeader
    // then agrees with the file on disk.
    if (written)
        image.header = saved.header;
    return written;
}

ProjectDigest DigestOf(const ProjectBytes& bytes)
{
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256);
    ProjectDigest digest{};
    std::copy_n(reinterpret_cast<const uint8_t*>(hash.constData()), digest.size(), digest.begin());
    return digest;
}

DiskState CompareWithDisk(const std::string& path, const ProjectDigest& known)
{
    // A missing file is told apart before reading; any other read failure, a wrong size among
    // them, counts as Changed.
    if (!QFileInfo::exists(FromNativePath(path)))
        return DiskState::Missing;
    ProjectBytes bytes{};
    if (!ReadProjectBytes(path, bytes))
        return DiskState::Changed;
    return DigestOf(bytes) == known ? DiskState::Same : DiskState::Changed;
}

} // namespace vk6
