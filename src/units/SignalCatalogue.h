#pragma once

#include "model/ConfigImage.h"
#include "units/ComputationDefinition.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The signals a terminal or an output can be wired to, their headings, and their names.

namespace vk6 {

inline constexpr int kSignalCatalogueSize = 300;
inline constexpr int kSignalEntriesUsed = 236; // entries 236..299 are empty

struct SignalEntry {
    int32_t code;
    const char* label; // code, a colon and the name: "9001:SP1"
    int32_t format;    // catalogue format code (0x80 = offered in every format's menu)
    int32_t group;     // 1..13, 14 fixed data, 99 unset, 0 empty
};

// All 300 entries in menu order.
std::span<const SignalEntry> SignalCatalogue();

struct SignalGroup {
    int group;
    const char* heading; // English in both languages, trailing blanks included
    int32_t format;
};

// The 13 group headings in order.
std::span<const SignalGroup> SignalGroupTable();

struct ListedValue {
    int code;
    const char* label;
};

// The 14 control variables selectable as the P2 value of PMD1/PMD2.
std::span<const ListedValue> ControlVariableList();
// "0:OFF" and "1:ON".
std::span<const ListedValue> FlagValueList();

// The formula of each unit (unit 1 first), for the unit-output labels.
using UnitFormulas = std::array<int, kUnitCount>;
UnitFormulas UnitFormulasOf(const ConfigImage& image);

// The display text of a source: "9001:SP1", "32767:FIXED PARA", "???:NONSET INPUT TERMINAL";
// a unit output gets its unit's formula text from the definitions: "3:UNIT3 ( 1:ADD)",
// "7:UNIT7 ()". Code 0 and unknown codes give the empty text.
std::string SignalLabel(int code, const UnitFormulas& formulas,
                        const ComputationDefinitionTable& definitions);

// The code of a label: "32767:FIXED PARA" gives -32768, "???:NONSET INPUT TERMINAL" 9999,
// otherwise the number before the first ":" (0 when there is none or it is not a number).
int ParseSignalCode(std::string_view label);

struct ShortName {
    std::string name; // six blanks when not known
    bool known;
};
// The compact name the design sheet writes beside terminals and the device read uses to tell
// valid codes.
ShortName SignalShortName(int code);

} // namespace vk6
