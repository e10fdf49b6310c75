/*
 * Turns a MonoPicture into an image or file bytes. PictureImage wraps its bits as a two-colour
 * QImage, and MonoBmpBytes lays them out as a BMP with a two-entry palette. WritePicture picks PNG
 * (encoded through PictureImage) or BMP and hands the bytes to WriteFileAtomically.
 */
#include "designsheet/PictureFile.h"

#include "model/AtomicFile.h"

#include <QBuffer>
#include <QImage>

namespace vk6 {
namespace {

// Writes a little-endian 16-bit value, as the BMP header fields need; Put32 does the same for 32
// bits.
void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

} // namespace

QImage PictureImage(const MonoPicture& picture)
{
    QImage image(picture.bits.data(), kPictureWidth, kPictureHeight, MonoPicture::kStride,
                 QImage::Format_Mono);
    // Index 0 is white and index 1 black, matching the picture's 1 = ink.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return image;
}

std::string MonoBmpBytes(const MonoPicture& picture)
{
    // Each 210-byte row is padded to a multiple of 4, giving 212. The header takes 62 bytes (file
    // header, info header and two palette entries) and the image 212 * 1220 = 258640 bytes.
    constexpr uint32_t kRowBytes = (kPictureWidth / 8 + 3) / 4 * 4;
    constexpr uint32_t kHeaderBytes = 14 + 40 + 8;
    constexpr uint32_t kImageBytes = kRowBytes * kPictureHeight;
    std::string out;
    out.reserve(kHeaderBytes + kImageBytes);
    out += "BM";
    Put32(out, kHeaderBytes + kImageBytes);
    Put32(out, 0);
    Put32(out, kHeaderBytes);
    Put32(out, 40);
    Put32(out, kPictureWidth);
    Put32(out, kPictureHeight); // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, 1); // bits per pixel
    Put32(out, 0); // no compression
    Put32(out, kImageBytes);
    Put32(out, 3780); // 96 dpi
    Put32(out, 3780);
    Put32(out, 2);
    Put32(out, 2);
    Put32(out, 0x00FFFFFF); // index 0: white
    Put32(out, 0x00000000); // index 1: black ink
    // Rows go from last to first because the positive height declares a bottom-up file; each row
    // gets 2 zero bytes of padding.
    for (int y = kPictureHeight - 1; y >= 0; --y) {
        const auto* row = picture.bits.data() + y * MonoPicture::kStride;
        out.append(reinterpret_cast<const char*>(row), MonoPicture::kStride);
        out.append(kRowBytes - MonoPicture::kStride, '\0');
    }
    return out;
}

FileStatus WritePicture(const MonoPicture& picture, const std::string& path, bool png)
{
    std::string bytes;
    if (png) {
        const QImage image = PictureImage(picture);
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // A PNG that cannot be encoded fails before any file is touched.
        if (!image.save(&buffer, "PNG"))
            return FileFailure(FileProblem::NotDrawn, path);
        bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    } else {
        bytes = MonoBmpBytes(picture);
    }
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace vk6
