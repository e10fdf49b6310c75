#pragma once

#include <cstdint>

namespace vk6::sim {

// Statuses in the reply's second byte.
inline constexpr uint8_t kAccepted = 0x80;
inline constexpr uint8_t kRefusedRequest = 0x81;
inline constexpr uint8_t kRefusedNotWriteStatus = 0x82;
inline constexpr uint8_t kRefusedReadOnly = 0x83;

} // namespace vk6::sim
