#pragma once

#include "units/ComputationDefinition.h"

#include <cstdint>
#include <string>

// Formats of terminals and the texts of fixed values.

namespace vk6 {

// The format code of terminal t of formula f, with the mixed code of PMD1/PMD2 and HOLD resolved
// by the unit's P2 value: HOLD 2 time, 3 flag, 4 index, otherwise percent; PMD1/PMD2 2 or 3 time,
// 16 index, otherwise percent.
uint8_t ResolvedFormatCode(const ComputationDefinitionTable& defs, int formula, int terminal,
                           int16_t p2);

// A stored fixed value as the unit editor shows it, for a terminal of format code `code` (already
// resolved): "12.3", "0:OFF"/"1:ON", "6000.0", "30000", "16:PID.No"; "0" for other codes.
std::string FixedText(uint8_t code, int16_t value);

} // namespace vk6
