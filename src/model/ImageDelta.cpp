/*
 * Computes and replays byte differences between two ConfigImages. BlockBytes maps an index 0..5 to
 * one block's bytes in a fixed order, which Run::block depends on. Between compares every block
 * byte by byte and records runs of differing bytes with both their old and new contents. apply
 * copies one side of each run back into the same block at the same offset.
 */
#include "model/ImageDelta.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace vk6 {
namespace {

// Runs closer than this are kept as one: a run's own bookkeeping costs more than a few bytes.
constexpr std::size_t kJoinGap = 16;

// The bytes of block `block` of an image, writable when the image is.
template <typename Image,
          typename Byte = std::conditional_t<std::is_const_v<Image>, const uint8_t, uint8_t>>
std::span<Byte> BlockBytes(Image& image, int block)
{
    switch (block) {
    case 0: return image.header.span();
    case 1: return image.parameters.span();
    case 2: return image.units.span();
    case 3: return image.layout.span();
    case 4: return image.unitOrder.span();
    // Every index past 4 means the display block; Between and apply pass only 0..5.
    default: return image.display.span();
    }
}

constexpr int kBlockCount = 6;

} // namespace

ImageDelta ImageDelta::Between(const ConfigImage& before, const ConfigImage& after)
{
    ImageDelta delta;
    for (int b = 0; b < kBlockCount; ++b) {
        const std::span<const uint8_t> old = BlockBytes(before, b);
        const std::span<const uint8_t> now = BlockBytes(after, b);
        std::size_t k = 0;
        while (k < old.size()) {
            if (old[k] == now[k]) {
                ++k;
                continue;
            }
            // A run from k to its last differing byte, joining differences less than kJoinGap
            // apart.
            std::size_t end = k + 1;
            std::size_t same = 0;
            // Scans on until kJoinGap equal bytes in a row. Example: differences at 10 and 20 form
            // one run covering bytes 10..20 (end 21). Differences at 10 and 40 stop the scan after
            // bytes 11..26 match, so the first run ends at 11.
            for (std::size_t j = end; j < old.size() && same < kJoinGap; ++j) {
                if (old[j] != now[j]) {
                    end = j + 1;
                    same = 0;
                } else {
                    ++same;
                }
            }
            Run run{static_cast<uint8_t>(b),
                    static_cast<uint32_t>(k),
                    {old.begin() + static_cast<long>(k), old.begin() + static_cast<long>(end)},
                    {now.begin() + static_cast<long>(k), now.begin() + static_cast<long>(end)}};
            delta.m_runs.push_back(std::move(run));
            // Runs are disjoint and in increasing order, because k only moves forward past each
            // run's end.
            k = end;
        }
    }
    return delta;
}

std::size_t ImageDelta::changedBytes() const
{
    std::size_t n = 0;
    // A run's before and after always have the same length (end - k), so counting either gives the
    // total.
    for (const Run& run : m_runs)
        n += run.before.size();
    return n;
}

std::size_t ImageDelta::heapBytes() const
{
    // Counts capacity rather than size, since capacity is what the vectors actually keep
    // allocated.
    std::size_t n = m_runs.capacity() * sizeof(Run);
    for (const Run& run : m_runs)
        n += run.before.capacity() + run.after.capacity();
    return n;
}

void ImageDelta::apply(ConfigImage& image, bool forward) const
{
    for (const Run& run : m_runs) {
        const std::span<uint8_t> bytes = BlockBytes(image, run.block);
        const std::vector<uint8_t>& source = forward ? run.after : run.before;
        // Runs never overlap, so the order they are copied in does not change the result.
        std::copy(source.begin(), source.end(), bytes.begin() + run.offset);
    }
}

} // namespace vk6
