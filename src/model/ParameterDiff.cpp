/*
 * Compares two configuration images one parameter at a time, in catalogue order. Only the stored
 * bits decide whether a parameter differs. Each difference's texts are then computed from each
 * image on its own.
 */
#include "model/ParameterDiff.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"

namespace vk6 {

bool StoredValuesDiffer(const ConfigImage& ours, const ConfigImage& theirs, const ParameterDef& def)
{
    switch (def.storageType) {
    case StorageFloat:
        // The raw 32 bits are compared, so 0.0 and -0.0 count as different.
        return ours.parameters.u32(def.storage) != theirs.parameters.u32(def.storage);
    // Bits of other parameters that share the same word do not count.
    case StorageBit: return RawValue(ours, def) != RawValue(theirs, def);
    default: return ours.parameters.u16(def.storage) != theirs.parameters.u16(def.storage);
    }
}

std::vector<ParameterDifference> CompareParameters(const ConfigImage& ours,
                                                   const ConfigImage& theirs, Language lang)
{
    std::vector<ParameterDifference> found;
    for (const ParameterDef& def : Catalogue()) {
        if (!StoredValuesDiffer(ours, theirs, def))
            continue;
        // The code and name come from our image's texts, and the value text comes from each image.
        auto a = CellTexts(ours, def.category, def.instance, def.item, lang);
        auto b = CellTexts(theirs, def.category, def.instance, def.item, lang);
        found.push_back({def.category, def.instance, def.item, std::move(a->code),
                         std::move(a->name), std::move(a->value), std::move(b->value)});
    }
    return found;
}

const ParameterDifference* FindDifference(const std::vector<ParameterDifference>& differences,
                                          int category, int instance, int item)
{
    // Returns the first match. A linear scan is used because the list holds only differing cells.
    for (const ParameterDifference& p : differences)
        if (p.category == category && p.instance == instance && p.item == item)
            return &p;
    return nullptr;
}

} // namespace vk6
