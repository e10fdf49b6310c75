#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "model/ParameterDef.h"

#include <string>
#include <vector>

// The data-sheet parameters in which two configurations differ.

namespace vk6 {

// One parameter stored differently in two images. (category, instance, item) number the cell as
// the data sheet's hint and `vk6 get` do (instances from 1); code and name are the data sheet's;
// ours and theirs are the cell's text in each image, computed against that image (its decimals,
// engineering ranges and applicability), so a value the sheet hides shows as "-----".
struct ParameterDifference {
    int category = 0;
    int instance = 0;
    int item = 0;
    std::string code;
    std::string name;
    std::string ours;
    std::string theirs;
};

// Whether a parameter is stored differently: the 16-bit word of a word entry, only the entry's own
// bits of a bit field, the 32 bits of a float (two floats that show alike may still differ).
bool StoredValuesDiffer(const ConfigImage& ours, const ConfigImage& theirs,
                        const ParameterDef& def);

// Every catalogued parameter (the trend assignments and the AO/DO sources included) whose stored
// value differs, in catalogue order: category, then instance, then item.
std::vector<ParameterDifference> CompareParameters(const ConfigImage& ours,
                                                   const ConfigImage& theirs, Language lang);

// The difference of one cell among `differences`, or nullptr when the cell does not differ.
const ParameterDifference* FindDifference(const std::vector<ParameterDifference>& differences,
                                          int category, int instance, int item);

} // namespace vk6
