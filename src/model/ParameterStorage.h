#pragma once

#include "model/ConfigImage.h"
#include "model/ParameterDef.h"

#include <cstdint>

// Reading and writing one parameter's stored value where its catalogue entry says it lives.

namespace vk6 {

// The raw value by storage type: signed or unsigned word, the bit field, or for float32 entries
// the stored float truncated toward zero (use StoredFloat for those).
int32_t RawValue(const ConfigImage& image, const ParameterDef& def);
float StoredFloat(const ConfigImage& image, const ParameterDef& def);

// Stores a value in stored units: a bit field changes only its own bits of the shared word, a
// float32 entry gets the value as float, every other entry gets it as a 16-bit word.
void StoreRaw(ConfigImage& image, const ParameterDef& def, int32_t value);
void StoreFloat(ConfigImage& image, const ParameterDef& def, float value);

} // namespace vk6
