#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// The whole configuration of one controller: fixed-size byte blocks with little-endian accessors.
// Accessors never touch bytes outside their block: a read that would reach past the end gives 0
// and such a write is ignored, so damaged offsets coming from files or the instrument stay
// harmless.

namespace vk6 {

template <std::size_t N> class Block {
public:
    static constexpr std::size_t kSize = N;

    std::array<uint8_t, N> bytes{};

    uint8_t u8(std::size_t off) const { return fits(off, 1) ? bytes[off] : 0; }
    int8_t i8(std::size_t off) const { return static_cast<int8_t>(u8(off)); }
    uint16_t u16(std::size_t off) const { return static_cast<uint16_t>(read<2>(off)); }
    int16_t i16(std::size_t off) const { return static_cast<int16_t>(u16(off)); }
    uint32_t u32(std::size_t off) const { return read<4>(off); }
    int32_t i32(std::size_t off) const { return static_cast<int32_t>(u32(off)); }
    float f32(std::size_t off) const
    {
        const uint32_t raw = u32(off);
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }

    void setU8(std::size_t off, uint8_t v) { write<1>(off, v); }
    void setU16(std::size_t off, uint16_t v) { write<2>(off, v); }
    void setI16(std::size_t off, int16_t v) { write<2>(off, static_cast<uint16_t>(v)); }
    void setU32(std::size_t off, uint32_t v) { write<4>(off, v); }
    void setI32(std::size_t off, int32_t v) { write<4>(off, static_cast<uint32_t>(v)); }
    void setF32(std::size_t off, float f)
    {
        uint32_t raw;
        std::memcpy(&raw, &f, sizeof raw);
        write<4>(off, raw);
    }

    // Sets `count` bytes from `off` to zero (clipped to the block).
    void zero(std::size_t off, std::size_t count)
    {
        for (std::size_t k = 0; k < count && fits(off + k, 1); ++k)
            bytes[off + k] = 0;
    }
    void clear() { bytes.fill(0); }

    std::span<uint8_t, N> span() { return bytes; }
    std::span<const uint8_t, N> span() const { return bytes; }

    bool operator==(const Block&) const = default;

    static constexpr bool fits(std::size_t off, std::size_t width)
    {
        return off <= N && width <= N - off;
    }

private:
    template <std::size_t W> uint32_t read(std::size_t off) const
    {
        if (!fits(off, W))
            return 0;
        uint8_t raw[W];
        std::memcpy(raw, bytes.data() + off, W);
        uint32_t v = 0;
        for (std::size_t k = 0; k < W; ++k)
            v |= static_cast<uint32_t>(raw[k]) << (8 * k);
        return v;
    }
    template <std::size_t W> void write(std::size_t off, uint32_t v)
    {
        if (!fits(off, W))
            return;
        uint8_t raw[W];
        for (std::size_t k = 0; k < W; ++k)
            raw[k] = static_cast<uint8_t>(v >> (8 * k));
        std::memcpy(bytes.data() + off, raw, W);
    }
};

// ---- Layout of the blocks -----------------------------------------------------------------------

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kParameterAreaSize = 5888;
inline constexpr std::size_t kParameterSeam = 4690; // the file keeps the area in two parts
inline constexpr std::size_t kUnitCount = 50;
inline constexpr std::size_t kUnitRecordSize = 84;
inline constexpr std::size_t kUnitTableSize = kUnitCount * kUnitRecordSize;
inline constexpr std::size_t kLayoutBlockSize = 3168;
inline constexpr std::size_t kUnitOrderBlockSize = 106;
inline constexpr std::size_t kDisplayBlockSize = 4;

// Inside the ParameterArea.
inline constexpr std::size_t kParameterWordsSize = 1600; // the 800 parameter words
inline constexpr std::size_t kOutputTerminalOffset = 1600;
inline constexpr std::size_t kOutputTerminalSize = 65;
inline constexpr std::size_t kOutputTerminalCount = 12; // 0 unused, 1..3 AO1..AO3, 4..11 DO1..DO8
inline constexpr std::size_t kInputTerminalOffset = 2384;
inline constexpr std::size_t kInputTerminalSize = 110;
inline constexpr std::size_t kInputTerminalCount = 21; // AI1..AI3, DI01..DI12, DIX1..DIX6

// The linearization tables' 17th X point words, which no catalogue entry names.
inline constexpr std::size_t kUncataloguedWords[3] = {530, 598, 666};

// Inside the LayoutBlock: int16 [6][11][10] then int16 [6][11][14].
inline constexpr std::size_t kLayoutGridASize = 6 * 11 * 10 * 2;
inline constexpr std::size_t kLayoutGridBSize = 6 * 11 * 14 * 2;

// Inside the UnitOrderBlock.
inline constexpr std::size_t kUnitOrderCount = 0;     // byte: number of registered units
inline constexpr std::size_t kUnitOrderPositions = 1; // 50 int16: unit at display position p
inline constexpr std::size_t kUnitOrderMask = 101;    // uint32: dynamic-area mask
inline constexpr std::size_t kUnitOrderHighest = 105; // byte: highest registered unit number

inline constexpr int16_t kStartupBypassCount = 5;

static_assert(kOutputTerminalOffset == kParameterWordsSize);
static_assert(kOutputTerminalOffset + kOutputTerminalCount * kOutputTerminalSize + 4 ==
              kInputTerminalOffset);
static_assert(kInputTerminalOffset + kInputTerminalCount * kInputTerminalSize == 4694);
static_assert(kLayoutGridASize + kLayoutGridBSize == kLayoutBlockSize);
static_assert(kUnitOrderPositions + 2 * kUnitCount == kUnitOrderMask);
static_assert(kUnitOrderHighest + 1 == kUnitOrderBlockSize);

struct ConfigImage {
    Block<kHeaderSize> header;
    Block<kParameterAreaSize> parameters;
    Block<kUnitTableSize> units;
    Block<kLayoutBlockSize> layout;
    Block<kUnitOrderBlockSize> unitOrder;
    Block<kDisplayBlockSize> display;

    // The number of bypass lines drawn on the design sheet (0..5 in a sound image).
    int16_t bypassCount() const { return display.i16(0); }
    void setBypassCount(int16_t n) { display.setI16(0, n); }

    // Byte offset of output-terminal record k (0..11) / input-terminal record k (0..20) in the
    // ParameterArea.
    static constexpr std::size_t outputTerminal(std::size_t k)
    {
        return kOutputTerminalOffset + k * kOutputTerminalSize;
    }
    static constexpr std::size_t inputTerminal(std::size_t k)
    {
        return kInputTerminalOffset + k * kInputTerminalSize;
    }
    // Byte offset of unit u (1..50) in the UnitTable.
    static constexpr std::size_t unitRecord(std::size_t u) { return (u - 1) * kUnitRecordSize; }

    void clear()
    {
        header.clear();
        parameters.clear();
        units.clear();
        layout.clear();
        unitOrder.clear();
        display.clear();
    }

    bool operator==(const ConfigImage&) const = default;
};

} // namespace vk6
