/*
 * Maps an input range code to its engineering range and writes that range into input 1's
 * parameters. kRows is expanded at compile time into per-code tables for Celsius and Fahrenheit,
 * and a static_assert checks that every code gets exactly one row. RangeOfType looks a code up.
 * DeriveInput1Range reads input 1's code and unit word from the image, then stores the decimals
 * and the scaled low and high. ApplyStartupDefaults loads every catalogue default first and
 * derives afterwards.
 */
#include "model/InputRange.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

#include <array>

namespace vk6 {
namespace {

struct RangeRow {
    int first, last; // range codes first..last share the row
    EngineeringRange celsius;
    EngineeringRange fahrenheit;
};

// Range codes and their display ranges. Rows list a code range; a code may appear in one row only.
// clang-format off
constexpr RangeRow kRows[] = {
    {0, 0, {0, 1200, 1}, {0, 2400, 0}},
    {1, 1, {0, 800, 1}, {0, 1600, 0}},
    {2, 2, {0, 400, 1}, {0, 750, 0}},
    {3, 3, {-200, 1200, 1}, {-300, 2400, 0}},
    {4, 4, {-200, 300, 1}, {-300, 700, 0}},
    {5, 5, {-200, 200, 1}, {-300, 400, 0}},
    {6, 6, {0, 800, 1}, {0, 1800, 0}},
    {7, 7, {0, 800, 1}, {0, 1600, 0}},
    {8, 8, {-200, 300, 1}, {-300, 700, 0}},
    {9, 9, {0, 1800, 1}, {0, 3300, 0}},
    {10, 11, {0, 1600, 1}, {0, 3100, 0}},
    {12, 12, {0, 2300, 1}, {0, 4200, 0}},
    {13, 13, {0, 1400, 1}, {0, 2552, 0}},
    {14, 14, {0, 1900, 1}, {0, 3400, 0}},
    {15, 17, {0, 1300, 1}, {32, 2372, 0}},
    {18, 18, {-200, 400, 1}, {-300, 750, 0}},
    {19, 19, {-200, 800, 1}, {-300, 1600, 0}},
    {20, 20, {0, 1200, 1}, {0, 2400, 1}},
    {21, 31, {0, 1200, 1}, {0, 2400, 0}},
    {32, 32, {-200, 500, 1}, {-300, 900, 1}},
    {33, 33, {-200, 200, 1}, {-300, 400, 1}},
    {34, 34, {-100, 150, 1}, {-150, 300, 1}},
    {35, 35, {-50, 200, 1}, {-50, 400, 1}},
    {36, 36, {-60, 40, 2}, {-76, 104, 2}},
    {37, 37, {-40, 60, 2}, {-40, 140, 2}},
    {38, 38, {0, 500, 1}, {0, 900, 1}},
    {39, 39, {0, 300, 1}, {0, 500, 1}},
    {40, 40, {0, 100, 2}, {0, 200, 2}},
    {41, 48, {-200, 500, 1}, {-300, 900, 1}},
    {49, 49, {-200, 200, 1}, {-300, 400, 1}},
    {50, 50, {-100, 150, 1}, {-150, 300, 1}},
    {51, 51, {-50, 200, 1}, {-50, 400, 1}},
    {52, 52, {-60, 40, 2}, {-76, 104, 2}},
    {53, 53, {-40, 60, 2}, {-40, 140, 2}},
    {54, 54, {0, 500, 1}, {0, 900, 1}},
    {55, 55, {0, 300, 1}, {0, 500, 1}},
    {56, 56, {0, 100, 2}, {0, 200, 2}},
    {57, 63, {-200, 500, 1}, {-300, 900, 1}},
    {64, 73, {0, 10000, 0}, {0, 10000, 0}},
};
// clang-format on

struct RangeByCode {
    std::array<EngineeringRange, kRangeCodeCount> celsius{};
    std::array<EngineeringRange, kRangeCodeCount> fahrenheit{};
    std::array<int, kRangeCodeCount> rowsPerCode{};
};

// Copies each row into every code from first to last, so the 10..11 row fills codes 10 and 11, and
// counts how often each code is written.
constexpr RangeByCode Expand()
{
    RangeByCode t;
    for (const RangeRow& r : kRows)
        for (int code = r.first; code <= r.last; ++code) {
            t.celsius[code] = r.celsius;
            t.fahrenheit[code] = r.fahrenheit;
            ++t.rowsPerCode[code];
        }
    return t;
}

// The table is built during compilation, so lookups at run time are plain array reads.
constexpr RangeByCode kByCode = Expand();

constexpr bool EveryCodeOnce()
{
    // A code with no row would keep a default-constructed range, and one with two rows would keep
    // the later row; either case fails the build.
    for (int n : kByCode.rowsPerCode)
        if (n != 1)
            return false;
    return true;
}
static_assert(EveryCodeOnce(), "each of the 74 range codes has exactly one row");

constexpr int Pow10(int d)
{
    // Gives 10 to the power d; a d of 0 or less gives 1.
    int p = 1;
    while (d-- > 0)
        p *= 10;
    return p;
}

} // namespace

std::optional<EngineeringRange> RangeOfType(int code, bool fahrenheit)
{
    // Codes outside the table give no range, and DeriveInput1Range then leaves the image
    // unchanged.
    if (code < 0 || code >= kRangeCodeCount)
        return std::nullopt;
    return fahrenheit ? kByCode.fahrenheit[code] : kByCode.celsius[code];
}

void DeriveInput1Range(ConfigImage& image)
{
    const ParameterDef* c10 = Find(1, 1, 10);
    const ParameterDef* c11 = Find(1, 1, 11);
    const ParameterDef* in02 = Find(2, 1, 2);
    const ParameterDef* in03 = Find(2, 1, 3);
    const ParameterDef* in04 = Find(2, 1, 4);
    // If the catalogue lacks any of the five entries, the image is left unchanged.
    if (!c10 || !c11 || !in02 || !in03 || !in04)
        return;
    // Any nonzero unit word selects the Fahrenheit column.
    const auto range = RangeOfType(RawValue(image, *c10), RawValue(image, *c11) != 0);
    if (!range)
        return;
    // Worked example: a range with 2 decimals, low -60 and high 40 gives a scale of 100, so 2,
    // -6000 and 4000 are stored.
    const int scale = Pow10(range->decimals);
    StoreRaw(image, *in02, range->decimals);
    StoreRaw(image, *in03, range->low * scale);
    StoreRaw(image, *in04, range->high * scale);
}

void ApplyStartupDefaults(ConfigImage& image)
{
    for (const ParameterDef& def : Catalogue()) {
        // Unlike InitializeDataSheet, this skips no category, and float parameters take their
        // catalogue default instead of 0.0.
        if (def.storageType == StorageFloat)
            image.parameters.setF32(def.storage, static_cast<float>(def.defaultValue));
        else
            image.parameters.setU16(def.storage, static_cast<uint16_t>(def.defaultValue));
    }
    // Runs after the defaults, so the derived range words overwrite whatever the loop stored
    // there, based on the default code and unit.
    DeriveInput1Range(image);
}

} // namespace vk6
