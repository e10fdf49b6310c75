#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"

#include <array>
#include <string>
#include <vector>

// The right-click value menu of a data-sheet cell, as data a window can show.

namespace vk6 {

struct ValueMenuItem {
    std::string caption;
    int value = 0;       // the value a click sets (headers: -1, they set nothing)
    bool header = false; // opens the submenu in `children`
    bool enabled = true;
    bool current = false; // the value the cell holds now (a header: one of its entries)
    std::vector<ValueMenuItem> children;
};

struct ValueMenu {
    // The cell the menu was built for; a click sets this parameter.
    int category = 0;
    int instance = 0;
    int item = 0;
    std::vector<ValueMenuItem> items; // empty: no menu for this cell
};

// What the menus need to know of one unit of the unit program.
struct UnitMenuInfo {
    int formula = 0;            // 0 = the unit has no formula
    std::string shortName;      // the formula's short name
    bool percentOutput = false; // the unit outputs %-type data
    bool flagOutput = false;    // the unit outputs flag-type data
};
using UnitMenuInfos = std::array<UnitMenuInfo, kUnitCount>;

// Builds the value menu of (category, instance, item): empty when the cell has no parameter, is
// not editable or has no choice list. Entries are disabled by the configuration (cascade without
// a cascade control type, an input compensating itself, AO2 on the position-proportional model)
// and by what each unit of the unit program outputs (`units`, unit 1 first).
ValueMenu BuildValueMenu(const ConfigImage& image, int category, int instance, int item,
                         Language lang, const UnitMenuInfos& units);

// Finds the enabled, clickable entry of `menu` whose value is `value`.
const ValueMenuItem* FindMenuValue(const ValueMenu& menu, int value);

} // namespace vk6
