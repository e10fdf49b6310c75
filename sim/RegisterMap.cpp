#include "sim/RegisterMap.h"

namespace vk6::sim {

namespace {

struct BlockRow {
    uint16_t reg;
    uint16_t regStep;
    uint8_t count;
    BlockKind kind;
    uint16_t offset;
    uint16_t offsetStep;
    uint8_t repeat;
};

// The 57 parameter blocks in the order the loader moves them.
constexpr BlockRow kBlockRows[] = {
    {3801, 0, 5, BlockKind::Words, 1578, 0, 1},     // ID data
    {2001, 0, 20, BlockKind::Words, 0, 0, 1},       // setup data
    {2021, 0, 15, BlockKind::Words, 40, 0, 1},      // setup data, part 2
    {2101, 15, 15, BlockKind::Words, 66, 30, 3},    // input processing
    {2146, 15, 4, BlockKind::Words, 156, 30, 3},    // input processing, tail
    {2201, 15, 15, BlockKind::Words, 246, 30, 2},   // control computation
    {2301, 12, 12, BlockKind::Words, 306, 24, 8},   // PID groups
    {2501, 17, 17, BlockKind::Words, 498, 34, 6},   // linearization tables
    {2701, 16, 16, BlockKind::Words, 702, 32, 8},   // PTB tables
    {2901, 16, 16, BlockKind::Words, 958, 32, 8},   // TTB tables
    {3101, 10, 10, BlockKind::Values, 1214, 40, 4}, // variable parameters, % format
    {3201, 0, 10, BlockKind::Words, 1374, 0, 1},    // variable parameters, time format
    {3301, 0, 20, BlockKind::Words, 1394, 0, 1},    // variable parameters, flag format
    {3401, 0, 10, BlockKind::Words, 1434, 0, 1},    // variable parameters, index format
    {3501, 8, 8, BlockKind::Values, 1454, 32, 2},   // engineering-unit parameters
    {3601, 9, 9, BlockKind::Words, 1518, 18, 2},    // UF key processing
    {3701, 6, 6, BlockKind::Words, 1554, 12, 2},    // digital input processing
    {3901, 0, 2, BlockKind::Words, 1588, 0, 1},     // protect
    {4801, 0, 4, BlockKind::Trend, 1592, 0, 1},     // trend assignment and cycle
    {4901, 0, 11, BlockKind::Outputs, 0, 0, 1},     // AO1..AO3, DO1..DO8 sources
};

constexpr std::array<ParameterBlock, kParameterBlockCount> MakeParameterBlocks()
{
    std::array<ParameterBlock, kParameterBlockCount> blocks{};
    std::size_t n = 0;
    for (const BlockRow& row : kBlockRows)
        for (int k = 0; k < row.repeat; ++k)
            blocks[n++] = {static_cast<uint16_t>(row.reg + k * row.regStep), row.count, row.kind,
                           static_cast<uint16_t>(row.offset + k * row.offsetStep)};
    return blocks;
}

} // namespace

constexpr std::array<ParameterBlock, kParameterBlockCount> kParameterBlocks = MakeParameterBlocks();

static_assert(kParameterBlocks[3].reg == 2101 && kParameterBlocks[5].offset == 126);
static_assert(kParameterBlocks[40].reg == 3013 && kParameterBlocks[40].offset == 1182);
static_assert(kParameterBlocks[55].reg == 4801 && kParameterBlocks[56].reg == 4901);

} // namespace vk6::sim
