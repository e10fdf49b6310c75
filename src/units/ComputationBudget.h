#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "units/ComputationDefinition.h"

#include <cstdint>
#include <string>

// How much of the computation cycle the configuration leaves unused.

namespace vk6 {

// The cycle budget for C02 minus the fixed overheads, the used analog inputs and the computation
// time of every registered unit up to the highest registered unit number of the UnitOrderBlock.
int32_t ComputeRemainingTime(const ConfigImage& image, const ComputationDefinitionTable& defs);

// The status-bar text: "COM. REMAIN TIME =  110" in black, red when negative (mini-HTML).
std::string RemainingTimeText(int32_t remaining, Language lang);

} // namespace vk6
