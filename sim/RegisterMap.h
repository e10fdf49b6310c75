#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Where the configuration image lies in the instrument's registers: the parameter blocks and the
// unit record fields that a unit block carries.

namespace vk6::sim {

inline constexpr int kUnits = 50;

enum class BlockKind : uint8_t { Words, Values, Trend, Outputs };

struct ParameterBlock {
    uint16_t reg;
    uint8_t count;
    BlockKind kind;
    uint16_t offset; // in the ParameterArea; unused for the output sources
};

inline constexpr std::size_t kParameterBlockCount = 57;

// The parameter blocks in the order the loader moves them.
extern const std::array<ParameterBlock, kParameterBlockCount> kParameterBlocks;

// Unit record fields that travel in a unit block.
inline constexpr std::size_t kUnitRecordBytes = 84;
inline constexpr std::size_t kUnitPosition = 0;
inline constexpr std::size_t kUnitFormula = 1;
inline constexpr std::size_t kUnitDynamicArea = 83;
inline constexpr std::size_t kTerminalSource[4] = {55, 62, 69, 76};
inline constexpr std::size_t kTerminalFixed[4] = {58, 65, 72, 79};

constexpr std::size_t OutputSourceOffset(int k) // output terminal record k = 1..11
{
    return 1600 + 65 * static_cast<std::size_t>(k);
}

} // namespace vk6::sim
