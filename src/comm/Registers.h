#pragma once

#include <cstdint>

// Registers of the instrument that the loader addresses by name (the parameter blocks are listed
// in the transfer's table, the trend registers beside the trend requests).

namespace vk6::reg {

// The display positions of units 1..50, ten registers a block.
inline constexpr uint16_t kUnitPositions = 101;
inline constexpr int kUnitPositionBlock = 10;
// 1 while the instrument takes a configuration, 0 to release it.
inline constexpr uint16_t kWriteStatus = 501;
// C01, the administration number.
inline constexpr uint16_t kAdministrationNumber = 2001;
// Id-01 and Id-02, the hardware type.
inline constexpr uint16_t kHardwareType = 3801;
// The model code: kVk62 on the instrument this loader serves.
inline constexpr uint16_t kModel = 9997;
inline constexpr uint16_t kVk62 = 11445;
// Not 0 when the instrument asks for a newer loader.
inline constexpr uint16_t kLoaderSupport = 9999;

} // namespace vk6::reg
