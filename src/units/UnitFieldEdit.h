#pragma once

#include "units/UnitDiff.h"
#include "units/UnitEditor.h"

#include <string>
#include <string_view>

// One field of a unit set from the text the differences and the text form give it, through the
// unit editor's own commands, so that it follows the editor's rules.

namespace vk6 {

// Sets `field` of unit `unit` in the editor's working copy from `text`:
//   formula   its label (" 1:ADD") or number; the editor's checks warn through `prompts`; a formula
//             the unit already has is left as it is (taking it again would reset its terminals);
//             "-----" leaves the unit unregistered (UnitEditorModel::clearUnit)
//   position  a display position 1..50 (two units on one position are refused by the editor's OK)
//   source    a signal the terminal's menu offers, by its code or its label ("9111:AI1")
//   fixed     a value typed as the editor takes it, or one its menu offers
// False, with the reason in `why` (in the editor's language), when the editor refuses.
bool EditUnitField(UnitEditorModel& editor, int unit, FieldId field, std::string_view text,
                   EditorPrompts& prompts, std::string& why);

} // namespace vk6
