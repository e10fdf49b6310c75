/*
 * Rebuilds the data derived from the unit records of a ConfigImage, and answers what format each
 * unit outputs. ResetDerived clears the units' reference counts, their wiring words and the whole
 * unit order block. DeriveUnitProgram then rewrites the output formats, the terminal format bytes,
 * the position table, the slot mask, the count and highest unit, and the reference counts.
 * CountReference adds one count for each terminal source and each output terminal.
 * DeriveUnitProgram zeroes only the input records' counts, so unit reference counts and stale
 * position entries carry over unless ResetDerived runs first.
 */
#include "units/UnitDerivation.h"

#include "units/UnitRecord.h"

namespace vk6 {
namespace {

// Offset of the reference-count byte inside each input terminal record, added to the record's base
// offset.
constexpr std::size_t kInputReferenceCount = 104; // byte of an InputTerminalRecord

// The output format the derivation stores for PMD1/PMD2 (v = P2) and HOLD.
int DerivedModeFormat(int f, int v)
{
    // Any f that is not a PMD gets the HOLD rule. A PMD P2 outside 2, 3 and 16 falls to percent,
    // so the stored format is never FormatNone, unlike ModeOutputFormat.
    if (IsPmd(f)) {
        if (v == 2 || v == 3)
            return FormatTime;
        return v == 16 ? FormatIndex : FormatPercent;
    }
    switch (v) {
    case 2: return FormatTime;
    case 3: return FormatFlag;
    case 4: return FormatIndex;
    default: return FormatPercent;
    }
}

} // namespace

int ModeOutputFormat(int f, int v)
{
    if (IsPmd(f)) {
        // Only the control variables select a format.
        switch (v) {
        case 2:
        case 3: return FormatTime;
        case 16: return FormatIndex;
        case 1:
        case 4:
        case 5:
        case 6:
        case 7:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 17: return FormatPercent;
        default: return FormatNone;
        }
    }
    // Every non-PMD f reaches the HOLD rule here; for example, v 3 gives FormatFlag.
    return DerivedModeFormat(formula::kHold, v);
}

int UnitOutputFormat(const ConfigImage& image, int unit, const ComputationDefinitionTable& defs)
{
    const UnitView u(image, unit);
    const int f = u.formula();
    if (f == 0)
        return FormatNone;
    // Mode-selecting formulas ignore the definition's output format and follow P2 alone.
    if (HasModeSelector(f))
        return ModeOutputFormat(f, u.fixed(P2));
    return defs[f].outputFormat();
}

void ResetDerived(ConfigImage& image)
{
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n) {
        UnitRecordRef u(image, n);
        u.setReferenceCount(0);
        for (int t = 0; t < kTerminalCount; ++t)
            u.setWiringWord(t, 0);
    }
    // Clears the entire block: position table, slot mask, count and highest unit.
    image.unitOrder.clear();
}

void CountReference(ConfigImage& image, int16_t source)
{
    // Read as unsigned 16-bit, so a negative code such as -32768 becomes 32768 and matches no
    // input range. Records are laid out as 0..2 for 9101..9103 or 9111..9113, 3..14 for 9501..9512
    // and 15..20 for 9521..9526; for example, 9503 gives record 5.
    const int s = static_cast<uint16_t>(source);
    int record = -1;
    if (s >= 9101 && s <= 9103)
        record = s - 9101;
    else if (s >= 9111 && s <= 9113)
        record = s - 9111; // AIRk and AIk share record k - 1
    else if (s >= 9501 && s <= 9512)
        record = 3 + (s - 9501);
    else if (s >= 9521 && s <= 9526)
        record = 15 + (s - 9521);
    if (record >= 0) {
        const std::size_t at =
            ConfigImage::inputTerminal(static_cast<std::size_t>(record)) + kInputReferenceCount;
        // The 8-bit count wraps to 0 after 255 references.
        image.parameters.setU8(at, static_cast<uint8_t>(image.parameters.u8(at) + 1));
    } else if (s >= 1 && s <= static_cast<int>(kUnitCount)) {
        UnitRecordRef(image, s).addReference();
    }
}

void DeriveUnitProgram(ConfigImage& image, const ComputationDefinitionTable& defs)
{
    // Needed because CountReference only increments.
    for (std::size_t k = 0; k < kInputTerminalCount; ++k)
        image.parameters.setU8(ConfigImage::inputTerminal(k) + kInputReferenceCount, 0);
    uint32_t mask = 0;
    int count = 0;
    int highest = 0;

    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n) {
        UnitRecordRef u(image, n);
        const int f = u.formula();
        if (f == 0)
            continue;
        highest = n;
        ++count;
        const ComputationDefinition& def = defs[f];
        // Set from the definition first, then replaced at the mode block below for PMD1/PMD2 and
        // HOLD.
        u.setOutputFormat(def.outputFormat());

        const int p = u.position();
        // When two units share a position, the higher-numbered unit overwrites the entry.
        if (p >= 1 && p <= static_cast<int>(kUnitCount))
            image.unitOrder.setI16(kUnitOrderPositions + 2 * static_cast<std::size_t>(p - 1),
                                   static_cast<int16_t>(n));

        // Type-B slots 0..7 take bits 31..24, type-A slots 0..19 bits 19..0.
        const int slot = u.slot();
        // Bit 0x80 is tested first. Slot 0x83 gives bit 28 and slot 0x45 gives bit 14. A type-A
        // index above 19 gives a negative bit and sets nothing.
        int bit = -1;
        if (slot & 0x80)
            bit = 31 - (slot & 0x0F);
        else if (slot & 0x40)
            bit = 19 - (slot & 0x1F);
        if (bit >= 0)
            mask |= 1u << bit;

        for (int t = 0; t < kTerminalCount; ++t) {
            // Moves the format code's low nibble into the high nibble: code 0x03 stores 0x30. The
            // code is stored unresolved, except H1 of mode formulas.
            u.setFormatByte(t, (def.formatCode(t) & 0x0F) * 16);
            // Every terminal's source is counted; an unconnected source of 0 matches no range and
            // counts nothing.
            CountReference(image, u.source(t));
        }

        if (HasModeSelector(f)) {
            const int g = DerivedModeFormat(f, u.fixed(P2));
            u.setOutputFormat(g);
            u.setFormatByte(H1, g * 16);
        }
    }

    // Output terminals' sources count as references too, after all units.
    for (std::size_t k = 0; k < kOutputTerminalCount; ++k)
        CountReference(image, image.parameters.i16(ConfigImage::outputTerminal(k)));

    image.unitOrder.setU32(kUnitOrderMask, mask);
    // Count and highest unit are truncated to 8 bits.
    image.unitOrder.setU8(kUnitOrderCount, static_cast<uint8_t>(count));
    image.unitOrder.setU8(kUnitOrderHighest, static_cast<uint8_t>(highest));
}

UnitMenuInfos DescribeUnitsForMenus(const ConfigImage& image,
                                    const ComputationDefinitionTable& defs)
{
    // Unregistered units keep the value-initialised entry.
    UnitMenuInfos infos{};
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n) {
        const UnitView u(image, n);
        UnitMenuInfo& info = infos[static_cast<std::size_t>(n - 1)];
        const int f = u.formula();
        if (f == 0)
            continue;
        info.formula = f;
        info.shortName = defs[f].name();
        const int v = u.fixed(P2);
        const uint8_t flags = defs[f].classFlags();
        // A PMD whose P2 names no control variable still counts as percent here, although
        // ModeOutputFormat gives FormatNone. Other formulas use the low nibble of the class flags.
        if (IsPmd(f))
            info.percentOutput = v != 2 && v != 3 && v != 16;
        else if (f == formula::kHold)
            info.percentOutput = v != 2 && v != 3 && v != 4;
        else
            info.percentOutput = (flags & 0x0F) == 1;
        // Among formulas other than HOLD, only class flags exactly 0x02, 0x42 or 0x62 mark a flag
        // output.
        if (f == formula::kHold)
            info.flagOutput = v == 3;
        else
            info.flagOutput = flags == 0x02 || flags == 0x42 || flags == 0x62;
    }
    return infos;
}

} // namespace vk6
