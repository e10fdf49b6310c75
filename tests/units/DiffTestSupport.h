#pragma once

#include "model/ConfigImage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

// Configurations to compare.

namespace vk6 {

// `base` with every catalogued parameter stored differently: a word one higher, a bit field's
// bit inverted, a float a quarter higher.
inline ConfigImage EveryParameterChanged(const ConfigImage& base)
{
    ConfigImage image = base;
    for (const ParameterDef& def : Catalogue()) {
        if (def.storageType == StorageFloat)
            StoreFloat(image, def, StoredFloat(image, def) + 0.25f);
        else if (def.storageType == StorageBit)
            StoreRaw(image, def, RawValue(image, def) ^ 1);
        else
            StoreRaw(image, def, RawValue(image, def) + 1);
    }
    return image;
}

} // namespace vk6
