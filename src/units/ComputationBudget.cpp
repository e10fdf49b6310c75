/*
 * Works out how much of the computation cycle a configuration leaves free and turns that figure
 * into the status-bar line. ComputeRemainingTime subtracts fixed overheads, per-input processing
 * and each registered unit's formula time from the cycle budget, and RemainingTimeText colors the
 * result by its sign.
 */
#include "units/ComputationBudget.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/UnitRecord.h"

#include <cstdio>

namespace vk6 {
namespace {

// The cycle value of C02 = 1..5 (200 per 0.1 s of cycle).
constexpr int32_t kCycleValue[] = {200, 400, 600, 800, 1000};

int32_t Value(const ConfigImage& image, int c, int i, int n)
{
    const ParameterDef* def = Find(c, i, n);
    return def ? RawValue(image, *def) : 0;
}

} // namespace

int32_t ComputeRemainingTime(const ConfigImage& image, const ComputationDefinitionTable& defs)
{
    // A C02 outside 1..5 (only from a damaged file) counts as the shortest cycle.
    int32_t cycle = Value(image, 1, 1, 2);
    if (cycle < 1 || cycle > 5)
        cycle = 1;
    // C02 = 3 gives 600 - 40 - 150 = 410.
    int32_t budget = kCycleValue[cycle - 1] - 40 - 50 * cycle;
    const int32_t hw2 = Value(image, 15, 1, 2);
    if (hw2 == 639 || hw2 == 703)
        budget -= 20 * cycle;

    int32_t used = 0;
    // Only inputs whose item 1 reads 1 cost time: input 1 with items 5 and 12 set costs 12 + 6 + 6
    // + 3 = 27.
    for (int n = 1; n <= 3; ++n) {
        if (Value(image, 2, n, 1) != 1)
            continue;
        used += 12;
        if (n == 1)
            used += 6;
        if (Value(image, 2, n, 5) != 0)
            used += 6;
        if (Value(image, 2, n, 6) != 0)
            used += 2;
        if (Value(image, 2, n, 9) != 0)
            used += 2;
        if (Value(image, 2, n, 12) != 0)
            used += 3;
    }

    const int highest = image.unitOrder.u8(kUnitOrderHighest);
    // Formulas outside 1..99 read as the all-zero record and cost nothing.
    for (int u = 1; u <= highest && u <= static_cast<int>(kUnitCount); ++u) {
        const UnitView unit(image, u);
        if (unit.registered())
            used += defs[unit.formula()].time();
    }
    return budget - used;
}

std::string RemainingTimeText(int32_t remaining, Language lang)
{
    char number[16];
    // %5d right-aligns in five places, so -25 gives "  -25".
    std::snprintf(number, sizeof number, "%5d", static_cast<int>(remaining));
    std::string text = remaining < 0 ? "<font color=\"#ff0000\">" : "<font color=\"#000000\">";
    text += lang == Language::Japanese ? "演算残り時間 =" : "COM. REMAIN TIME =";
    text += number;
    text += "</font>";
    return text;
}

} // namespace vk6
