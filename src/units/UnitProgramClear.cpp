/*
 * Zeroes the unit program in a ConfigImage. For every unit record, it clears the bytes from
 * position through output format, the slot, the drawing fields and all four terminal entries. It
 * then empties the layout and unit order, and clears the output and input terminal entries of the
 * parameter area. ClearTrendUnitAssignments separately zeroes the trend items that point at a
 * unit.
 */
#include "units/UnitProgramClear.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/UnitRecord.h"

namespace vk6 {

void ClearUnitProgram(ConfigImage& image)
{
    auto& units = image.units;
    // Unit numbers run from 1 to kUnitCount, and unitRecord maps each one to its record's base
    // offset.
    for (std::size_t n = 1; n <= kUnitCount; ++n) {
        const std::size_t base = ConfigImage::unitRecord(n);
        units.zero(base + unitfield::kPosition, 5); // position .. output format
        units.setU8(base + unitfield::kSlot, 0);
        for (std::size_t k = 0; k < unitfield::kDrawingFieldCount; ++k)
            units.setU8(base + unitfield::kDrawing + unitfield::kDrawingFieldSize * k, 0);
        for (int t = 0; t < kTerminalCount; ++t) {
            const std::size_t at = base + unitfield::Terminal(t);
            units.setI16(at + unitfield::kSource, 0);
            units.setU8(at + unitfield::kFormatByte, 0);
            units.setI16(at + unitfield::kFixed, 0);
            units.setI16(at + unitfield::kWiringWord, 0);
        }
    }

    image.layout.clear();
    image.unitOrder.clear();

    auto& area = image.parameters;
    // The loop starts at k = 1, so output terminal 0 keeps its entry.
    for (std::size_t k = 1; k < kOutputTerminalCount; ++k) {
        const std::size_t at = ConfigImage::outputTerminal(k);
        area.setI16(at, 0);      // source
        area.setU8(at + 62, 0);  // kept by the design sheet
        area.setI16(at + 63, 0); // route pointer
        // The cleared bytes sit at at+2, at+12, … at+52, one every 10 bytes.
        for (std::size_t f = 0; f < 6; ++f)
            area.setU8(at + 2 + 10 * f, 0);
    }
    for (std::size_t k = 0; k < kInputTerminalCount; ++k) {
        const std::size_t at = ConfigImage::inputTerminal(k);
        area.setI16(at, 0);
        area.zero(at + 102, 4); // wiring counters, reference count, routed-wire counter
        // Ten bytes are cleared at at+2 through at+92, one every 10 bytes.
        for (std::size_t f = 0; f < 10; ++f)
            area.setU8(at + 2 + 10 * f, 0);
    }
}

void ClearTrendUnitAssignments(ConfigImage& image)
{
    for (int item = 1; item <= 3; ++item) {
        const ParameterDef* trd = Find(17, 1, item);
        const int32_t v = RawValue(image, *trd);
        // Only values 1..kUnitCount are cleared; 0 or any other value is left as it is.
        if (v >= 1 && v <= static_cast<int32_t>(kUnitCount))
            StoreRaw(image, *trd, 0);
    }
}

} // namespace vk6
