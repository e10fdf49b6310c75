/*
 * Turns a parameter's choice list into a two-level menu of top-level entries and headers, with
 * each entry whose submenu is k attached under the k-th top-level item. It then disables entries
 * that the configuration or the unit program rules out. FindMenuValue searches the result for a
 * clickable value, so an entry BuildValueMenu disables can never be chosen through it.
 */
#include "model/ValueMenu.h"

#include "model/ChoiceList.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "model/TypeSetting.h"

#include <cstdio>

namespace vk6 {
namespace {

// The submenus (1-based) that hold the unit entries of the three connection-source lists.
int UnitSubmenu(int list)
{
    // 0 means the list has no unit entries, which turns off the unit suffix and the unit-based
    // enabling below.
    switch (list) {
    case 39: return 4;
    case 40:
    case 41: return 3;
    default: return 0;
    }
}

std::string UnitSuffix(const UnitMenuInfo& unit, Language lang)
{
    if (unit.formula == 0)
        return lang == Language::Japanese ? "(未設定)" : "(----)";
    char buf[16];
    // Example: formula 7 with short name "ABC" gives "( 7:ABC)".
    std::snprintf(buf, sizeof buf, "(%2d:", unit.formula);
    return buf + unit.shortName + ")";
}

void DisableTop(std::vector<ValueMenuItem>& items, std::size_t index)
{
    if (index < items.size())
        items[index].enabled = false;
}

void DisableChild(std::vector<ValueMenuItem>& items, std::size_t top, std::size_t index)
{
    if (top < items.size() && index < items[top].children.size())
        items[top].children[index].enabled = false;
}

const ValueMenuItem* FindIn(const std::vector<ValueMenuItem>& items, int value)
{
    for (const ValueMenuItem& it : items) {
        if (!it.enabled)
            continue;
        // A disabled header hides all its children, and the first match in depth-first order wins.
        if (it.header) {
            if (const ValueMenuItem* found = FindIn(it.children, value))
                return found;
        } else if (it.value == value) {
            return &it;
        }
    }
    return nullptr;
}

} // namespace

ValueMenu BuildValueMenu(const ConfigImage& image, int category, int instance, int item,
                         Language lang, const UnitMenuInfos& units)
{
    ValueMenu menu;
    const ParameterDef* def = Find(category, instance, item);
    if (!def || Applicability(image, *def) != Editable)
        return menu;
    menu.category = category;
    menu.instance = instance;
    menu.item = item;

    const int list = def->choiceList;
    const int unitSubmenu = UnitSubmenu(list);
    const int32_t stored = RawValue(image, *def);
    auto& top = menu.items;
    for (const ChoiceEntry& e : EntriesOf(list)) {
        ValueMenuItem it;
        if (e.isHeader()) {
            it.caption = e.text(lang);
            it.value = -1;
            it.header = true;
            top.push_back(std::move(it));
            continue;
        }
        it.value = e.value();
        // A header is marked current when any child it receives is current, so the path to the
        // held value shows at both levels.
        it.current = e.value() == stored;
        it.caption = std::to_string(e.value()) + ": " + e.text(lang);
        if (unitSubmenu != 0 && e.submenu() == unitSubmenu && e.value() >= 1 &&
            e.value() <= static_cast<int>(kUnitCount)) {
            // Unit entry values 1..kUnitCount index units from 0; list 41 needs flag-type output,
            // the other two lists need %-type output.
            const UnitMenuInfo& unit = units[static_cast<std::size_t>(e.value() - 1)];
            it.caption += UnitSuffix(unit, lang);
            it.enabled = list == 41 ? unit.flagOutput : unit.percentOutput;
        }
        const std::size_t parent = static_cast<std::size_t>(e.submenu());
        // An entry whose parent index lies past the items built so far is dropped, so headers must
        // come before their entries in the list.
        if (parent == 0)
            top.push_back(std::move(it));
        else if (parent - 1 < top.size()) {
            top[parent - 1].current = top[parent - 1].current || it.current;
            top[parent - 1].children.push_back(std::move(it));
        }
    }

    const bool positionOutput =
        RawValue(image, *Find(15, 1, 1)) == static_cast<uint16_t>(kHwPositionOutput);
    // The indices disabled below count top-level items from 0 in list order. For lists 19 and 21,
    // the instance itself is that index. List 40 loses its first four items only for category 18,
    // item 2.
    switch (list) {
    case 5: // cascade needs a control type with cascade
        if (RawValue(image, *Find(1, 1, 3)) == 0)
            DisableTop(top, 2);
        break;
    case 19:
    case 21: // an input cannot compensate itself
        DisableTop(top, static_cast<std::size_t>(instance));
        break;
    case 39: // the position-proportional model has no AO2
        if (positionOutput)
            DisableChild(top, 2, 1);
        break;
    case 40:
        if (positionOutput && category == 18 && item == 2)
            for (std::size_t k = 0; k < 4; ++k)
                DisableTop(top, k);
        break;
    default: break;
    }
    return menu;
}

const ValueMenuItem* FindMenuValue(const ValueMenu& menu, int value)
{
    return FindIn(menu.items, value);
}

} // namespace vk6
