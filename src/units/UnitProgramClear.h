#pragma once

#include "model/ConfigImage.h"

// Emptying the unit program (the design-sheet half of the configuration).

namespace vk6 {

// The clearing steps: every unit record describes an unregistered unit, the LayoutBlock and the
// UnitOrderBlock are zero, and the output- and input-terminal records lose their sources, counters
// and drawing data. The caller derives the unit program afterwards.
void ClearUnitProgram(ConfigImage& image);

// Sets each trend assignment TRD.01..TRD.03 that names a unit (1..50) to 0.
void ClearTrendUnitAssignments(ConfigImage& image);

} // namespace vk6
