/*
 * Turns a unit record's terminals into the editor's cell texts, with the empty-cell dashes where
 * no label or fixed value applies.
 */
#include "units/UnitTexts.h"

#include "units/TerminalFormat.h"

namespace vk6 {

std::string SourceText(const UnitView& unit, int t, const UnitFormulas& formulas,
                       const ComputationDefinitionTable& definitions)
{
    std::string label = SignalLabel(unit.source(t), formulas, definitions);
    return label.empty() ? kEmptyUnitField : label;
}

std::string FixedValueText(const UnitView& unit, int t,
                           const ComputationDefinitionTable& definitions)
{
    if (!TakesFixedValue(unit, t))
        return kEmptyUnitField;
    // P2's fixed value is passed in as well, so the resolved format can follow the mode it
    // selects.
    return FixedText(ResolvedFormatCode(definitions, unit.formula(), t, unit.fixed(P2)),
                     unit.fixed(t));
}

} // namespace vk6
