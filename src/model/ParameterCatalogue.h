#pragma once

#include "model/ParameterDef.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The fixed, ordered catalogue of every data-sheet parameter, the category table and the lookup
// index over (category, instance).

namespace vk6 {

inline constexpr int kParameterCount = 756;
inline constexpr int kCategoryCount = 18;
inline constexpr int kCategoryRowCount = 19; // row 0 is the outline root
// The category of the analog and digital outputs' sources (AO1..AO3, DO1..DO8).
inline constexpr int kOutputCategory = 18;
// The category of the trend processing data; items 1..3 are the trend assignments TRD.01..TRD.03.
inline constexpr int kTrendCategory = 17;

// All entries in catalogue order: category 1..18, instance 1 first, item 1 first.
std::span<const ParameterDef> Catalogue();

// Row 0..18 of the category table; row 0 is the root. Out-of-range rows give nullptr.
const CategoryDef* CategoryRow(int row);

// The number the data sheet gives column `instance` (from 1) of a category: PID PARAMETERS number
// their groups from 0, every other category its columns from 1.
constexpr int ColumnNumber(int category, int instance)
{
    return category == 4 ? instance - 1 : instance;
}

// How lists name the column of a cell (the differences panel, the search, `vk6 diff`): "[N]" with
// the number the data sheet heads the column with, or "" in a category with a single value column.
std::string ColumnMark(int category, int instance);

// Calls fn(const ParameterDef&) for every entry in catalogue order.
template <typename Fn> void ForEach(Fn&& fn)
{
    for (const ParameterDef& def : Catalogue())
        fn(def);
}

// The lookup index: 32 x 9 slots (category 0..31 x instance 0..8), each holding the first entry
// of its (category, instance) group.
class CatalogueIndex {
public:
    CatalogueIndex();

    // The entry (category, instance, item) or nullptr.
    const ParameterDef* find(int category, int instance, int item) const;
    // The first entry of the (category, instance) group or nullptr.
    const ParameterDef* firstOf(int category, int instance) const;

private:
    static constexpr int kCategorySlots = 32;
    static constexpr int kInstanceSlots = 9;
    std::array<int16_t, kCategorySlots * kInstanceSlots> m_slots{};
};

// The process-wide index, built on first use (TCore builds it when it is constructed).
const CatalogueIndex& Index();

inline const ParameterDef* Find(int category, int instance, int item)
{
    return Index().find(category, instance, item);
}

inline const ParameterDef* FirstOf(int category, int instance)
{
    return Index().firstOf(category, instance);
}

} // namespace vk6
