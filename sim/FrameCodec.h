#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The instrument's side of the frames: the replies it builds and the requests it recognises.
// The loader's frame code is deliberately not used here, so that a mistake in it cannot hide
// behind the same mistake in its peer.

namespace vk6::sim {

inline constexpr uint8_t kStart = 0x02;
inline constexpr std::size_t kMaxReadWords = 125;
inline constexpr std::size_t kMaxReadValues = 62;
inline constexpr std::size_t kMaxWriteWords = 124;
inline constexpr std::size_t kMaxWriteValues = 62;

// Appends a word low byte first, a 32-bit value high byte first.
void PutWord(std::vector<uint8_t>& out, uint16_t v);
void PutValue(std::vector<uint8_t>& out, uint32_t v);

// A reply carrying `data` ...
std::vector<uint8_t> ReadReply(uint8_t status, uint16_t address, const std::vector<uint8_t>& data);
// ... and the 8-byte reply that repeats the request's address and count.
std::vector<uint8_t> ShortReply(uint8_t status, uint16_t address, uint16_t count);

enum class Scan { NeedMore, Invalid, Complete };

// Looks at a candidate frame at the start of `rx` (which begins with 0x02); a complete one is
// `length` bytes long.
Scan Examine(const std::vector<uint8_t>& rx, std::size_t& length);

} // namespace vk6::sim
