#pragma once

#include "model/ConfigImage.h"

#include <cstdint>
#include <string>

// The controller variant, kept in Id-01 (control output) and Id-02 (communication interface).

namespace vk6 {

inline constexpr int16_t kHwCurrentOutput = 3076;  // 0x0C04
inline constexpr int16_t kHwPositionOutput = 2056; // 0x0808
inline constexpr int16_t kHwNoCommunication = 575; // 0x023F
inline constexpr int16_t kHwRs485 = 639;           // 0x027F
inline constexpr int16_t kHwRs232c = 703;          // 0x02BF

// "VK62" + "2G7QR35" / "5G7QR38" / "XXXXXXX" + "1" / "2" / "3" / "X".
std::string ModelCode(const ConfigImage& image);

// The choices of the type setting dialog: -1 = nothing chosen.
struct TypeSelection {
    int output = -1;        // 0 = "5G" current output, 1 = "2G" position-proportional output
    int communication = -1; // 0 = none, 1 = RS-485, 2 = RS-232C
};

// What the dialog preselects for the stored values (-1 for a value it does not know).
TypeSelection CurrentTypeSelection(const ConfigImage& image);

// Stores the chosen variant into Id-01 / Id-02; a group with nothing chosen (or an unknown choice)
// leaves its word as it is. Nothing else changes.
void StoreTypeSetting(ConfigImage& image, const TypeSelection& selection);

} // namespace vk6
