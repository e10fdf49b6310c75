/*
 * Maps the two hardware words Id-01 and Id-02 (category 15, instance 1) to a model code string and
 * to dialog indices, and stores chosen indices back. The index order is fixed by kOutputValues and
 * kCommValues, which CurrentTypeSelection and StoreTypeSetting share.
 */
#include "model/TypeSetting.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

namespace vk6 {
namespace {

constexpr int16_t kOutputValues[] = {kHwCurrentOutput, kHwPositionOutput};
constexpr int16_t kCommValues[] = {kHwNoCommunication, kHwRs485, kHwRs232c};

int16_t Word(const ConfigImage& image, int item)
{
    // A parameter the catalogue lacks reads as 0, which matches no known word, so it shows as X in
    // the code and as -1 in the selection; writes to it are skipped.
    const ParameterDef* def = Find(15, 1, item);
    return def ? image.parameters.i16(def->storage) : 0;
}

void SetWord(ConfigImage& image, int item, int16_t value)
{
    if (const ParameterDef* def = Find(15, 1, item))
        image.parameters.setI16(def->storage, value);
}

template <std::size_t N> int IndexOf(const int16_t (&values)[N], int16_t v)
{
    for (std::size_t k = 0; k < N; ++k)
        if (values[k] == v)
            return static_cast<int>(k);
    return -1;
}

} // namespace

std::string ModelCode(const ConfigImage& image)
{
    std::string code = "VK62";
    // Example: Id-01 = 2056 and Id-02 = 639 give "VK62" + "2G7QR35" + "2" = "VK622G7QR352".
    switch (Word(image, 1)) {
    case kHwPositionOutput: code += "2G7QR35"; break;
    case kHwCurrentOutput: code += "5G7QR38"; break;
    default: code += "XXXXXXX"; break;
    }
    switch (Word(image, 2)) {
    case kHwNoCommunication: code += '1'; break;
    case kHwRs485: code += '2'; break;
    case kHwRs232c: code += '3'; break;
    default: code += 'X'; break;
    }
    return code;
}

TypeSelection CurrentTypeSelection(const ConfigImage& image)
{
    return {IndexOf(kOutputValues, Word(image, 1)), IndexOf(kCommValues, Word(image, 2))};
}

void StoreTypeSetting(ConfigImage& image, const TypeSelection& selection)
{
    if (selection.output >= 0 && selection.output < 2)
        SetWord(image, 1, kOutputValues[selection.output]);
    if (selection.communication >= 0 && selection.communication < 3)
        SetWord(image, 2, kCommValues[selection.communication]);
}

} // namespace vk6
