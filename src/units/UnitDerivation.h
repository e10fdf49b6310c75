#pragma once

#include "model/ConfigImage.h"
#include "model/ValueMenu.h"
#include "units/ComputationDefinition.h"

// Everything that is derived from the unit records: output formats, the UnitOrderBlock, terminal
// format bytes, reference counts and the dynamic-area mask.

namespace vk6 {

// The DataFormat of unit u's output as the signal menus use it: by the formula's class flags, or
// for PMD1/PMD2 and HOLD by the unit's P2 value. A PMD1/PMD2 whose P2 names no control variable
// fits no terminal (FormatNone); an unregistered unit has none.
int UnitOutputFormat(const ConfigImage& image, int unit, const ComputationDefinitionTable& defs);
// The output format of PMD1/PMD2 (f 51, 52) or HOLD (57) with P2 value v; FormatNone for a PMD
// whose P2 names no control variable.
int ModeOutputFormat(int f, int v);

// The reset before a derivation after an edit: the units' reference counts and wiring words and
// the whole UnitOrderBlock. (The design sheet resets its own data besides.)
void ResetDerived(ConfigImage& image);

// Recomputes the derived data of the unit program from the unit records, the output sources and
// the definitions. Never fails: out-of-range positions are skipped, unknown sources count nothing.
// Positions, formulas, sources, fixed values and slots are not changed.
void DeriveUnitProgram(ConfigImage& image, const ComputationDefinitionTable& defs);

// Adds one reference from source code s to the input record or unit it names.
void CountReference(ConfigImage& image, int16_t source);

// What the data sheet's value menus need to know of each unit: its formula and short name, and
// whether it outputs %-type or flag-type data.
UnitMenuInfos DescribeUnitsForMenus(const ConfigImage& image,
                                    const ComputationDefinitionTable& defs);

} // namespace vk6
