/*
 * Builds the cross-reference in three steps. It first gathers (source code, reader) pairs from
 * registered units' terminals, from the output terminals and from the three trend assignments. It
 * then stable-sorts the pairs by code and folds each run of one code into a SignalReadings.
 * readersOf binary-searches that sorted list, so it relies on BuildCrossReference having built it.
 * UnreadUnits and CrossReferenceLines both read a built CrossReference, and ReaderText and
 * SignalText turn readers and codes into printed labels.
 */
#include "units/CrossReference.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"

#include <algorithm>

namespace vk6 {
namespace {

// Whether a terminal's or an output's source names a signal (not empty, not fixed data, not a
// terminal still to be wired).
bool IsSignal(int16_t code)
{
    // Filtering 0, fixed data and unset here keeps them out of both the readings and the sources
    // array.
    return code != 0 && code != kFixedData && code != kUnsetSource;
}

} // namespace

const std::vector<SignalReader>& CrossReference::readersOf(int code) const
{
    // The static empty vector gives readersOf something to return by reference when the code is
    // absent.
    static const std::vector<SignalReader> kNone;
    // lower_bound needs readings sorted by ascending code. It returns the first entry not below
    // `code`, so the exact match is checked afterwards.
    const auto at = std::lower_bound(
        readings.begin(), readings.end(), code,
        [](const SignalReadings& s, int c) { return static_cast<int>(s.code) < c; });
    return at != readings.end() && at->code == code ? at->readers : kNone;
}

int16_t TrendAssignment(const ConfigImage& image, int n)
{
    const ParameterDef* def = Find(kTrendCategory, 1, n);
    // When the catalogue has no such trend entry, the result is 0, which IsSignal treats as no
    // signal.
    return def ? static_cast<int16_t>(RawValue(image, *def)) : int16_t{0};
}

CrossReference BuildCrossReference(const ConfigImage& image)
{
    CrossReference xref;
    // Every reading as (code, reader), in the order the readers are listed; then grouped by code
    // (a stable sort keeps that order within a code).
    struct Reading {
        int16_t code;
        SignalReader reader;
    };
    std::vector<Reading> readings;
    readings.reserve(kUnitCount * kTerminalCount + kOutputTerminalCount + 3);
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        const UnitView unit(image, u);
        // Formula 0 marks an unregistered unit; skipping it leaves its four sources at 0 and gives
        // it no readings.
        if (unit.formula() == 0)
            continue;
        for (int t = 0; t < kTerminalCount; ++t) {
            const int16_t source = unit.source(t);
            if (!IsSignal(source))
                continue;
            xref.sources[static_cast<std::size_t>(u - 1)][static_cast<std::size_t>(t)] = source;
            readings.push_back(
                {source,
                 {SignalReader::UnitTerminal, static_cast<uint8_t>(u), static_cast<uint8_t>(t)}});
        }
    }
    // Outputs are indexed from 1, as ReaderText names them, so slot 0 is never visited.
    for (std::size_t k = 1; k < kOutputTerminalCount; ++k) {
        const int16_t source = image.parameters.i16(ConfigImage::outputTerminal(k));
        if (IsSignal(source))
            readings.push_back({source, {SignalReader::Output, static_cast<uint8_t>(k), 0}});
    }
    for (int n = 1; n <= 3; ++n) {
        const int16_t source = TrendAssignment(image, n);
        if (IsSignal(source))
            readings.push_back({source, {SignalReader::Trend, static_cast<uint8_t>(n), 0}});
    }
    // A stable sort keeps the push order within each code: units by number and terminal, then
    // outputs, then trends.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.code < b.code; });
    // After the sort, equal codes are adjacent, so a new group starts exactly where the code
    // changes. For example, codes 3, 3, 9111 give two groups, with 2 readers and 1 reader.
    for (const Reading& r : readings) {
        if (xref.readings.empty() || xref.readings.back().code != r.code)
            xref.readings.push_back({r.code, {}});
        xref.readings.back().readers.push_back(r.reader);
    }
    return xref;
}

std::vector<int> UnreadUnits(const ConfigImage& image, const CrossReference& xref)
{
    std::vector<int> unread;
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u)
        if (UnitView(image, u).formula() != 0 && xref.readersOf(u).empty())
            unread.push_back(u);
    return unread;
}

std::string ReaderText(const SignalReader& reader)
{
    switch (reader.kind) {
    case SignalReader::UnitTerminal:
        // The modulo keeps the index inside kTerminalNames even when the terminal value is out of
        // range.
        return "UNIT " + std::to_string(reader.index) + " " +
               kTerminalNames[reader.terminal % kTerminalCount];
    case SignalReader::Output:
        // Indexes 1..3 are AO1..AO3, and higher indexes are DO with 3 subtracted, so index 5
        // prints "DO2".
        return reader.index <= 3 ? "AO" + std::to_string(reader.index)
                                 : "DO" + std::to_string(reader.index - 3);
    case SignalReader::Trend: return "TRD.0" + std::to_string(reader.index);
    }
    // Reached only for a kind outside the enum, and gives an empty string.
    return {};
}

std::string SignalText(int code, const UnitFormulas& formulas,
                       const ComputationDefinitionTable& defs)
{
    std::string label = SignalLabel(code, formulas, defs);
    return label.empty() ? std::to_string(code) : label; // a code the catalogue does not know
}

std::vector<std::string> CrossReferenceLines(const ConfigImage& image, const CrossReference& xref,
                                             const ComputationDefinitionTable& defs)
{
    const UnitFormulas formulas = UnitFormulasOf(image);
    std::vector<std::string> lines;
    for (const SignalReadings& s : xref.readings) {
        const std::string label = SignalText(s.code, formulas, defs);
        // Each reader gets its own line, so a signal with three readers prints three lines with
        // the same label.
        for (const SignalReader& r : s.readers)
            lines.push_back(label + "\t" + ReaderText(r));
    }
    return lines;
}

} // namespace vk6
