#pragma once

#include "designsheet/DesignSheetRenderer.h"
#include "model/FileStatus.h"

#include <QImage>

#include <string>

// Writing the design-sheet picture to a file.

namespace vk6 {

// The picture as a 1-bit image (white and black), sharing the picture's bits: valid while
// `picture` lives and is not changed.
QImage PictureImage(const MonoPicture& picture);

// The picture as a 1-bit BMP file (white and black palette, rows bottom-up, padded to 4 bytes).
std::string MonoBmpBytes(const MonoPicture& picture);

// Writes the picture as a 1-bit BMP, or as PNG when `png`; the file is replaced whole or not at
// all. Says why when it cannot be written.
FileStatus WritePicture(const MonoPicture& picture, const std::string& path, bool png);

} // namespace vk6
