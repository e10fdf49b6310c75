#include "model/ProjectFile.h"

#include "model/AtomicFile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <type_traits>

namespace vk6 {
namespace {

QString FromNative(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The blocks in file order: where each starts in the file, its bytes in the image, and its size.
// The ParameterArea is stored in two parts, its first 4690 bytes and its tail.
template <typename Image> auto FileSegments(Image& image)
{
    using Byte = std::conditional_t<std::is_const_v<Image>, const uint8_t, uint8_t>;
    struct Segment {
        std::size_t fileOffset;
        Byte* bytes;
        std::size_t size;
    };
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
// 13398 bytes (also one that changed size since it was looked at) gives false.
bool ReadProjectBytes(const QString& name, ProjectBytes& bytes)
{
    const QFileInfo info(name);
    if (!info.exists() || !info.isFile() || info.size() != static_cast<qint64>(kProjectFileSize))
        return false;

    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qint64 got = 0;
    while (got < static_cast<qint64>(kProjectFileSize)) {
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got,
                                   static_cast<qint64>(kProjectFileSize) - got);
        if (n <= 0)
            return false;
        got += n;
    }
    char extra;
    return file.read(&extra, 1) == 0;
}

} // namespace

Block<kHeaderSize> ProjectHeader()
{
    Block<kHeaderSize> h;
    constexpr char kText[] = "VK6200000000"; // with its terminating zero
    std::copy_n(reinterpret_cast<const uint8_t*>(kText), sizeof kText, h.bytes.begin());
    h.setI16(16, 0);
    h.setI16(18, 200);
    return h;
}

ProjectBytes ToProjectBytes(const ConfigImage& image)
{
    ProjectBytes out{};
    for (const auto& seg : FileSegments(image))
        std::copy_n(seg.bytes, seg.size, out.begin() + static_cast<std::ptrdiff_t>(seg.fileOffset));
    return out;
}

void FromProjectBytes(ConfigImage& image, const ProjectBytes& in)
{
    for (const auto& seg : FileSegments(image))
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(seg.fileOffset), seg.size, seg.bytes);
}

bool LoadProject(ConfigImage& image, const std::string& path)
{
    // The whole file is read before the image is touched.
    ProjectBytes bytes{};
    if (!ReadProjectBytes(FromNative(path), bytes))
        return false;
    FromProjectBytes(image, bytes);
    return true;
}

bool SaveProject(ConfigImage& image, const std::string& path)
{
    ConfigImage saved = image;
    saved.header = ProjectHeader();
    const ProjectBytes bytes = ToProjectBytes(saved);

    if (!WriteFileAtomically(path, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return false;
    image.header = saved.header;
    return true;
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
    const QString name = FromNative(path);
    if (!QFileInfo::exists(name))
        return DiskState::Missing;
    ProjectBytes bytes{};
    if (!ReadProjectBytes(name, bytes))
        return DiskState::Changed;
    return DigestOf(bytes) == known ? DiskState::Same : DiskState::Changed;
}

} // namespace vk6
