#pragma once

#include <cstdint>

// Signal codes as the instrument numbers them, against the loader's numbering in the
// configuration image: a table of the single signals and rules for the numbered ranges.

namespace vk6::sim {

// The instrument's code for image code `code`. The fixed-data code -32768 (the terminal takes its
// unit's fixed value) becomes a code of the terminal's own, from `unit` (1..50) and `terminal`
// (0..3).
uint16_t ToInstrumentCode(int16_t code, int unit, int terminal);
// The image code for instrument code `code`.
int16_t FromInstrumentCode(uint16_t code);

} // namespace vk6::sim
