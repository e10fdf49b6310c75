/*
 * Reads and writes a parameter's value in the image's parameter area, at the byte offset that its
 * catalogue entry gives. RawValue and StoreRaw handle every storage type in whole stored units: a
 * signed or unsigned word, a masked bit field or a float32. StoredFloat and StoreFloat move a
 * float32 entry's exact value, and callers choose which pair to use by storageType.
 */
#include "model/ParameterStorage.h"

#include "model/ParameterCatalogue.h"

#include <cmath>

namespace vk6 {

int32_t RawValue(const ConfigImage& image, const ParameterDef& def)
{
    const auto& area = image.parameters;
    switch (def.storageType) {
    case StorageUnsigned:
    case StorageHex: return area.u16(def.storage);
    case StorageBit: return (area.u16(def.storage) >> def.bitShift) & def.bitMask;
    case StorageFloat: {
        const float f = area.f32(def.storage);
        // NaN, infinity and magnitudes from 2^31 up read as 0, which keeps the cast below defined;
        // 1e10f gives 0 and -3.7f gives -3.
        if (!std::isfinite(f) || std::fabs(f) >= 2147483647.0f)
            return 0;
        return static_cast<int32_t>(f);
    }
    default: return area.i16(def.storage);
    }
}

float StoredFloat(const ConfigImage& image, const ParameterDef& def)
{
    return image.parameters.f32(def.storage);
}

void StoreRaw(ConfigImage& image, const ParameterDef& def, int32_t value)
{
    auto& area = image.parameters;
    switch (def.storageType) {
    case StorageFloat: area.setF32(def.storage, static_cast<float>(value)); break;
    case StorageBit: {
        const uint32_t bits = static_cast<uint32_t>(def.bitMask) << def.bitShift;
        const uint32_t word = (area.u16(def.storage) & ~bits) |
                              ((static_cast<uint32_t>(value) << def.bitShift) & bits);
        area.setU16(def.storage, static_cast<uint16_t>(word));
        break;
    }
    default: area.setU16(def.storage, static_cast<uint16_t>(value)); break;
    }
}

void StoreFloat(ConfigImage& image, const ParameterDef& def, float value)
{
    image.parameters.setF32(def.storage, value);
}

} // namespace vk6
