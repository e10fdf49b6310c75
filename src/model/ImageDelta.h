#pragma once

#include "model/ConfigImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What one change did to a configuration image, kept small: the runs of bytes that differ
// between the image before and after it, with both their old and their new contents. Applied
// backwards it gives the image before, forwards the image after, byte for byte. A history of
// changes keeps these instead of whole images (a typed value changes a few bytes of 13 kB).

namespace vk6 {

class ImageDelta {
public:
    ImageDelta() = default;
    // The difference from `before` to `after`.
    static ImageDelta Between(const ConfigImage& before, const ConfigImage& after);

    bool empty() const { return m_runs.empty(); }
    // Changed bytes in all.
    std::size_t changedBytes() const;
    // Memory the delta holds beyond its own object, for the history's accounting.
    std::size_t heapBytes() const;

    // Turns the image after into the image before (undo) or back (redo). The image must be the
    // one this delta leads from: bytes outside the runs are left as they are.
    void revert(ConfigImage& image) const { apply(image, false); }
    void reapply(ConfigImage& image) const { apply(image, true); }

private:
    struct Run {
        uint8_t block;   // index of the image's block (header, parameters, ...)
        uint32_t offset; // first byte in the block
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
    };
    void apply(ConfigImage& image, bool forward) const;

    std::vector<Run> m_runs;
};

} // namespace vk6
