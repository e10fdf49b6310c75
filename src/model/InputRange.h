#pragma once

#include "model/ConfigImage.h"

#include <optional>

// Input 1's engineering range, derived from its range type (C10) and temperature unit (C11).

namespace vk6 {

inline constexpr int kRangeCodeCount = 74; // range types 0..73

struct EngineeringRange {
    int low;      // whole units
    int high;     // whole units
    int decimals; // decimal places of the display
};

// The range of range type `code` in Celsius or Fahrenheit; none for a code outside 0..73.
std::optional<EngineeringRange> RangeOfType(int code, bool fahrenheit);

// Stores the decimals into IN02, low x 10^decimals into IN03 and high x 10^decimals into IN04 of
// input group 1, by C10 and C11 (Fahrenheit when C11 is not 0). A C10 outside 0..73 (only possible
// in a damaged file) leaves the three values as they are.
void DeriveInput1Range(ConfigImage& image);

// Start-up defaults: every catalogued parameter gets its default (float32 entries as float; each
// KEYLOCK entry writes its default to the whole shared word), then input 1's engineering range is
// derived.
void ApplyStartupDefaults(ConfigImage& image);

} // namespace vk6
