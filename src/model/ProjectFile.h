#pragma once

#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "model/Language.h"

#include <array>
#include <cstdint>
#include <string>

// The project file (*.VK6): the image's blocks back to back, always 13398 bytes.

namespace vk6 {

inline constexpr std::size_t kProjectFileSize = 13398;

// File offsets of the blocks.
inline constexpr std::size_t kFileHeader = 0;
inline constexpr std::size_t kFileParameters = 32;
inline constexpr std::size_t kFileUnits = 4722;
inline constexpr std::size_t kFileLayout = 8922;
inline constexpr std::size_t kFileUnitOrder = 12090;
inline constexpr std::size_t kFileParameterTail = 12196;
inline constexpr std::size_t kFileDisplay = 13394;

static_assert(kFileParameters == kFileHeader + kHeaderSize);
static_assert(kFileUnits == kFileParameters + kParameterSeam);
static_assert(kFileLayout == kFileUnits + kUnitTableSize);
static_assert(kFileUnitOrder == kFileLayout + kLayoutBlockSize);
static_assert(kFileParameterTail == kFileUnitOrder + kUnitOrderBlockSize);
static_assert(kFileDisplay == kFileParameterTail + (kParameterAreaSize - kParameterSeam));
static_assert(kProjectFileSize == kFileDisplay + kDisplayBlockSize);

using ProjectBytes = std::array<uint8_t, kProjectFileSize>;

// The header every saved file carries: "VK6200000000", its terminating zero, format word 200.
Block<kHeaderSize> ProjectHeader();

// Whether the image carries the header this program writes: a file saved elsewhere, or bytes that
// merely have the size of a project file, may carry another.
bool HasProjectHeader(const ConfigImage& image);

// What to say on opening a file whose header is not this program's and whose values lie outside
// their valid settings (ValuesOutsideRanges): it may be no VK62 configuration at all, though it
// opens as one, and a write would send those values. Names the first few with their values.
// Empty for any other file.
std::string UnrecognizedFileWarning(const ConfigImage& image, Language lang);

// The file contents of an image, with the image's own header as it stands.
ProjectBytes ToProjectBytes(const ConfigImage& image);
// Fills every block of the image from file contents (no field is examined).
void FromProjectBytes(ConfigImage& image, const ProjectBytes& bytes);

// Reads a project file into the image. A file that is missing, a directory, unreadable or not
// exactly 13398 bytes (NotProjectFile, with the size found) is refused with the reason and leaves
// the image untouched. `path` is in the file system's encoding (UTF-8 here).
FileStatus LoadProject(ConfigImage& image, const std::string& path);

// Writes the image to a project file with the header rebuilt. The file is replaced atomically: an
// existing file is never left truncated or half-written. On failure says why and leaves the image
// as it was; on success the image carries the rebuilt header.
FileStatus SaveProject(ConfigImage& image, const std::string& path);

// ---- Has another program changed the file? ------------------------------------------------

// A fingerprint (SHA-256) of a project file's contents: what this program read or wrote, to tell
// later whether the file still holds it.
using ProjectDigest = std::array<uint8_t, 32>;
ProjectDigest DigestOf(const ProjectBytes& bytes);

// What is at a path now, against what this program last read from it or wrote to it.
enum class DiskState {
    Same,    // the same contents: a file merely touched, or copied over with equal bytes
    Changed, // other contents, another size, or something in its place that cannot be read
    Missing, // nothing: the file was deleted or moved away
};
// Compares the file at `path` with `known` by its contents; the time stamp is not looked at.
DiskState CompareWithDisk(const std::string& path, const ProjectDigest& known);

} // namespace vk6
