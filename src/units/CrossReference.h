#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "units/ComputationDefinition.h"
#include "units/SignalCatalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Where each signal is used: for every signal a terminal can read (an input, an internal signal, a
// variable parameter, a unit's output; by its source code), the places that read it — a terminal
// of a registered unit, an analog or digital output (AO1..AO3, DO1..DO8) or a trend assignment
// (TRD.01..TRD.03) — and for every registered unit its sources. A unit that is not registered
// reads nothing. Fixed data and unset terminals are no signal.

namespace vk6 {

struct SignalReader {
    enum Kind : uint8_t { UnitTerminal, Output, Trend };
    Kind kind = UnitTerminal;
    uint8_t index = 0;    // the unit 1..50, the output 1..11 (AO1..AO3, then DO1..DO8), TRD 1..3
    uint8_t terminal = 0; // of a unit: H1, H2, P1, P2
    bool operator==(const SignalReader&) const = default;
};

struct SignalReadings {
    int16_t code = 0;                  // the source code read
    std::vector<SignalReader> readers; // units by number and terminal, then outputs, then trends
};

struct CrossReference {
    // Every signal read by something, by ascending code.
    std::vector<SignalReadings> readings;
    // Per unit (index unit - 1) its four terminals' sources; all 0 for an unregistered unit, a
    // terminal on fixed data or unset 0 too.
    std::array<std::array<int16_t, 4>, kUnitCount> sources{};

    // The readers of `code` (none: empty).
    const std::vector<SignalReader>& readersOf(int code) const;
};

CrossReference BuildCrossReference(const ConfigImage& image);

// The trend assignment TRD.0n (n = 1..3): the source code it names, 0 when none.
int16_t TrendAssignment(const ConfigImage& image, int n);

// The registered units whose output nothing reads (no unit, output or trend), by number.
std::vector<int> UnreadUnits(const ConfigImage& image, const CrossReference& xref);

// "UNIT 5 H2", "AO1", "DO3", "TRD.01" (the same in both languages, as the data sheet and the design
// sheet name them).
std::string ReaderText(const SignalReader& reader);

// A signal as the unit editor labels it ("9111:AI1", "3:UNIT3 ( 1:ADD)"), its number when the
// catalogue does not know it.
std::string SignalText(int code, const UnitFormulas& formulas,
                       const ComputationDefinitionTable& defs);

// How the cross-reference is printed (vk6 xref): a line per reading, "signal<TAB>reader", the
// signal as the unit editor labels it ("9111:AI1", "3:UNIT3 ( 1:ADD)").
std::vector<std::string> CrossReferenceLines(const ConfigImage& image, const CrossReference& xref,
                                             const ComputationDefinitionTable& defs);

} // namespace vk6
