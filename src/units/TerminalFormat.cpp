/*
 * Picks the display format of a unit terminal, resolving the mixed code by the unit's P2 value,
 * and turns a stored fixed value into the text the unit editor shows for that format.
 */
#include "units/TerminalFormat.h"

#include "model/NumberText.h"
#include "units/SignalCatalogue.h"

namespace vk6 {

uint8_t ResolvedFormatCode(const ComputationDefinitionTable& defs, int f, int terminal, int16_t p2)
{
    const uint8_t code = defs[f].formatCode(terminal);
    if (code != kFormatMixed)
        return code;
    if (f == formula::kHold) {
        switch (p2) {
        case 2: return kFormatTime;
        case 3: return kFormatFlag;
        case 4: return kFormatIndex;
        default: return kFormatPercent;
        }
    }
    // Any other formula whose code is mixed takes the PMD rule here; for example, P2 16 gives
    // index.
    if (p2 == 2 || p2 == 3)
        return kFormatTime;
    return p2 == 16 ? kFormatIndex : kFormatPercent;
}

std::string FixedText(uint8_t code, int16_t value)
{
    switch (code) {
    case kFormatControlVariable:
        for (const ListedValue& v : ControlVariableList())
            if (v.code == value)
                return v.label;
        return {};
    case kFormatFlag: return value != 0 ? "1:ON" : "0:OFF";
    // Time is read as unsigned, so a stored -5536 shows as "6000.0" rather than a negative time;
    // percent stays signed.
    case kFormatTime: return FormatFixed(static_cast<uint16_t>(value) / 10.0, 1);
    case kFormatPercent: return FormatFixed(value / 10.0, 1);
    case kFormatIndex: return std::to_string(value);
    default: return "0";
    }
}

} // namespace vk6
