#pragma once

#include "units/ComputationDefinition.h"
#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"

#include <string>

// The texts of a unit's fields as the unit editor and `vk6 units` show them.

namespace vk6 {

// An empty cell: no source, a terminal that takes no fixed value, a unit not registered.
inline constexpr const char* kEmptyUnitField = "-----";

// Whether terminal t of the unit takes the unit's fixed value (the fixed value is used only then).
inline bool TakesFixedValue(const UnitView& unit, int t)
{
    return unit.source(t) == kFixedData;
}

// The source of terminal t: its signal label ("9001:SP1", "3:UNIT3 ( 1:ADD)" with the formula of
// unit 3 in `formulas`), "-----" when nothing is connected or the code is not known.
std::string SourceText(const UnitView& unit, int t, const UnitFormulas& formulas,
                       const ComputationDefinitionTable& definitions);

// The fixed value of terminal t in the terminal's format (the mode of PMD1/PMD2 and HOLD resolved
// by the unit's P2 value); "-----" when the terminal takes a signal.
std::string FixedValueText(const UnitView& unit, int t,
                           const ComputationDefinitionTable& definitions);

} // namespace vk6
