#include "model/ProjectFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace vk6 {
namespace {

QString FromNative(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

template <std::size_t N>
void Put(ProjectBytes& out, std::size_t at, const uint8_t* from)
{
    std::copy_n(from, N, out.begin() + static_cast<std::ptrdiff_t>(at));
}

template <std::size_t N>
void Take(const ProjectBytes& in, std::size_t at, uint8_t* to)
{
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), N, to);
}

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
    Put<kHeaderSize>(out, kFileHeader, image.header.bytes.data());
    Put<kParameterSeam>(out, kFileParameters, image.parameters.bytes.data());
    Put<kUnitTableSize>(out, kFileUnits, image.units.bytes.data());
    Put<kLayoutBlockSize>(out, kFileLayout, image.layout.bytes.data());
    Put<kUnitOrderBlockSize>(out, kFileUnitOrder, image.unitOrder.bytes.data());
    Put<kParameterAreaSize - kParameterSeam>(out, kFileParameterTail,
                                             image.parameters.bytes.data() + kParameterSeam);
    Put<kDisplayBlockSize>(out, kFileDisplay, image.display.bytes.data());
    return out;
}

void FromProjectBytes(ConfigImage& image, const ProjectBytes& in)
{
    Take<kHeaderSize>(in, kFileHeader, image.header.bytes.data());
    Take<kParameterSeam>(in, kFileParameters, image.parameters.bytes.data());
    Take<kUnitTableSize>(in, kFileUnits, image.units.bytes.data());
    Take<kLayoutBlockSize>(in, kFileLayout, image.layout.bytes.data());
    Take<kUnitOrderBlockSize>(in, kFileUnitOrder, image.unitOrder.bytes.data());
    Take<kParameterAreaSize - kParameterSeam>(in, kFileParameterTail,
                                              image.parameters.bytes.data() + kParameterSeam);
    Take<kDisplayBlockSize>(in, kFileDisplay, image.display.bytes.data());
}

bool LoadProject(ConfigImage& image, const std::string& path)
{
    const QString name = FromNative(path);
    const QFileInfo info(name);
    if (!info.exists() || !info.isFile() || info.size() != static_cast<qint64>(kProjectFileSize))
        return false;

    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    // The whole file is read before the image is touched; a file that changed size since it was
    // looked at is refused like any other of the wrong size.
    ProjectBytes bytes{};
    qint64 got = 0;
    while (got < static_cast<qint64>(kProjectFileSize)) {
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got,
                                   static_cast<qint64>(kProjectFileSize) - got);
        if (n <= 0)
            return false;
        got += n;
    }
    char extra;
    if (file.read(&extra, 1) != 0)
        return false;

    FromProjectBytes(image, bytes);
    return true;
}

bool SaveProject(ConfigImage& image, const std::string& path)
{
    const QString name = FromNative(path);
    ConfigImage saved = image;
    saved.header = ProjectHeader();
    const ProjectBytes bytes = ToProjectBytes(saved);

    // QSaveFile writes a temporary file beside the target and renames it over the target only
    // after every byte is written and flushed; on any failure the target is left as it was.
    // Unbuffered, so that a failing write is seen by write() itself and not lost in a flush.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const qint64 n = file.write(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit())
        return false;
    SyncFolder(name);

    image.header = saved.header;
    return true;
}

} // namespace vk6
