#pragma once

#include "model/Language.h"

#include <cstdint>
#include <span>

// The coded values of parameters and their texts, grouped into numbered choice lists.

namespace vk6 {

struct ChoiceEntry {
    int32_t list;   // choice-list number
    int32_t packed; // low 16 bits: the value (signed); high 16 bits: the submenu number
    const char* ja; // Japanese text, UTF-8, as stored (trailing blanks are part of it)
    const char* en; // English text

    constexpr int16_t value() const { return static_cast<int16_t>(packed & 0xFFFF); }
    constexpr int submenu() const
    {
        return static_cast<int>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF);
    }
    constexpr bool isHeader() const { return value() == -1; }
    constexpr const char* text(Language lang) const { return lang == Language::Japanese ? ja : en; }
};

constexpr ChoiceEntry MakeChoice(int list, int value, int submenu, const char* ja, const char* en)
{
    return ChoiceEntry{list,
                       static_cast<int32_t>((static_cast<uint32_t>(submenu) << 16) |
                                            (static_cast<uint32_t>(value) & 0xFFFF)),
                       ja, en};
}

inline constexpr int kChoiceEntryCount = 477;

// The whole table, in its fixed order.
std::span<const ChoiceEntry> ChoiceTable();

// The first entry (in table order) of `list` whose value equals `value`, or nullptr.
// A value of -1 finds the list's first header.
const ChoiceEntry* TextOf(int list, int value);

// The entries of one list, in table (menu) order; empty for an unknown list.
std::span<const ChoiceEntry> EntriesOf(int list);

} // namespace vk6
