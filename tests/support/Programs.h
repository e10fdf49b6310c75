#pragma once

#include "model/ConfigImage.h"
#include "model/InputRange.h"
#include "model/ParameterStorage.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDerivation.h"
#include "units/UnitRecord.h"

// Configurations that fill what a transfer carries.

namespace vk6 {

// 50 ADD units at positions 1..50, every terminal wired to an input or another unit's output,
// every output assigned, and a few parameters away from their defaults.
inline ConfigImage DenseProgram()
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    const int16_t inputs[] = {9111, 9112, 9113, 9101, 9102, 9103};
    for (int u = 1; u <= 50; ++u) {
        UnitRecordRef unit(image, u);
        unit.setFormula(1);
        unit.setPosition(u);
        unit.setSource(H1, inputs[u % 6]);
        unit.setSource(H2, static_cast<int16_t>((u + 4) % 50 + 1));
        unit.setSource(P1, static_cast<int16_t>((u + 16) % 50 + 1));
        unit.setSource(P2, static_cast<int16_t>((u + 31) % 50 + 1));
    }
    for (int k = 1; k <= 3; ++k)
        image.parameters.setI16(ConfigImage::outputTerminal(k), static_cast<int16_t>(10 * k));
    for (int k = 4; k <= 11; ++k)
        image.parameters.setI16(ConfigImage::outputTerminal(k), static_cast<int16_t>(9497 + k));
    DeriveUnitProgram(image, BuiltInDefinitions());
    return image;
}

} // namespace vk6
