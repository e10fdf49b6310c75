/*
 * Resets catalogue parameters of categories up to 17, skipping 15, zeroes the three uncatalogued
 * words, and then derives input 1's range from the values just reset.
 */
#include "model/Initialization.h"

#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"

namespace vk6 {

void InitializeDataSheet(ConfigImage& image)
{
    for (const ParameterDef& def : Catalogue()) {
        if (def.category > 17 || def.category == 15)
            continue;
        if (def.storageType == StorageFloat)
            image.parameters.setF32(def.storage, 0.0f);
        else
            image.parameters.setU16(def.storage, static_cast<uint16_t>(def.defaultValue));
    }
    for (std::size_t off : kUncataloguedWords)
        image.parameters.setU16(off, 0);
    // This step runs last, so the range is derived from the reset values and not from the old
    // ones.
    DeriveInput1Range(image);
}

} // namespace vk6
