/*
 * Writes the configuration as text in two passes: one walk over the parameter catalogue, then one
 * over the unit numbers, each appending tab-separated lines. The parameter block therefore always
 * comes before every unit line.
 */
#include "units/ConfigurationText.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "model/ParameterValues.h"
#include "units/UnitDiff.h"
#include "units/UnitRecord.h"

namespace vk6 {

std::string ConfigurationText(const ConfigImage& image,
                              const ComputationDefinitionTable& definitions, Language lang)
{
    std::string text;
    // 64 bytes per parameter is only a capacity guess; longer lines simply make the string grow.
    text.reserve(64 * kParameterCount);
    for (const ParameterDef& def : Catalogue()) {
        const auto cell = CellTexts(image, def.category, def.instance, def.item, lang);
        text += CodeText(def);
        text += '\t';
        text += cell->name;
        text += '\t';
        text += cell->value;
        text += '\n';
    }
    // Units are numbered from 1, so the loop runs 1..kUnitCount inclusive; UnitFields decides
    // which lines, if any, a unit adds.
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        for (const UnitField& f : UnitFields(image, u, definitions, lang)) {
            text += "UNIT\t";
            text += std::to_string(u);
            text += '\t';
            text += f.field;
            text += '\t';
            text += f.text;
            text += '\n';
        }
    }
    return text;
}

} // namespace vk6
