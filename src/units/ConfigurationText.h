#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "units/ComputationDefinition.h"

#include <string>

// A configuration as stable text for line-by-line tools (git's diff, a history's changes): a
// line a value, always the same lines in the same order, so that one changed value is one changed
// line.

namespace vk6 {

// The whole configuration as stable text, one line each, '\n' after every line, in a fixed order:
// every catalogued parameter (all 756, catalogue order) as
//     CODE[-column] <TAB> name <TAB> value text
// then every registered unit's fields as
//     UNIT <TAB> n <TAB> field <TAB> value text
//
// CODE is the parameter's CodeText: the catalogue code without its leading blanks; in a category
// with several value columns followed by '-' and the column's number as the data sheet heads it
// ("IN14-2", "P-0"): the form in which FindParameters finds that one parameter first and
// FindByCode finds it. Where a category of one column
// repeats a code (UF.SET and UF-01..UF-08 of both UF keys, DI.TOP and DI.NBR of the six digital
// input programs, Loc of the five KEYLOCK bits) the code finds every parameter that carries it, in
// catalogue order, and the name tells the lines apart. The name is in `lang`; the value text is
// the cell's as the data sheet shows it ("-----" for a value it hides). The unit lines are
// UnitFields(): the fields a registered unit holds, named and shown as its differences are.
std::string ConfigurationText(const ConfigImage& image,
                              const ComputationDefinitionTable& definitions, Language lang);

} // namespace vk6
