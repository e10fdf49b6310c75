/*
 * Builds the usage lists the windows show from a CrossReference. For a unit there is one group of
 * its wired terminals and one of the readers of its output. For a data sheet cell it lists the
 * readers of a variable parameter, or an output's or trend assignment's source plus that source's
 * readers. A last function gives one group of the units nothing reads. Each row carries a
 * UsageTarget from TargetOfSignal or TargetOfReader, so a click can jump to a unit or a cell.
 * Headings and empty-group texts come from the bilingual strings, with the signal or place text
 * filled in.
 */
#include "units/UsageListing.h"

#include "model/FilledText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"

namespace vk6 {
namespace {

// Each %1 is filled with a signal text or a reader's place text by FilledText.
constexpr BiText kReadsHeading{"%1 の入力元", "What %1 reads"};
constexpr BiText kUsedHeading{"%1 の使用箇所", "Where %1 is used"};
constexpr BiText kReadByNothing{"%1 を参照しているものはありません。", "Nothing reads %1."};
constexpr BiText kReadsNothing{"%1 は信号を参照していません。", "%1 reads no signal."};
constexpr BiText kNotRegistered{"%1 は登録されていません。", "%1 is not registered."};
constexpr BiText kNothingAssigned{"%1 には何も割り付けられていません。",
                                  "Nothing is assigned to %1."};
constexpr BiText kUnusedHeading{"出力がどこからも参照されないユニット",
                                "Units whose output nothing reads"};
constexpr BiText kEveryUnitRead{"どのユニットの出力もどこかで参照されています。",
                                "Every unit's output is read somewhere."};

// The data sheet's trend assignments (items 1..3) and outputs (items 1..11: AO1..AO3, DO1..DO8).
constexpr int kTrendAssignments = 3;
// The output-terminal count less one gives the 11 items AO1..DO8.
constexpr int kOutputs = static_cast<int>(kOutputTerminalCount) - 1;
// The signal an analog output gives the units: AO1..AO3 are 8001..8003.
constexpr int kAnalogOutputSignal = 8000;
constexpr int kAnalogOutputs = 3;

// The variable parameter runs: category, items, first code.
struct VariableRun {
    int category;
    int items;
    int firstCode;
};
// Each run maps items 1..items of a category to consecutive codes from firstCode. For example,
// category 9 item 4 gives 7101 + 4 - 1 = 7104.
constexpr VariableRun kVariableRuns[] = {
    {8, 40, 7001},   // PPA01..PPA40
    {9, 10, 7101},   // TPA01..TPA10
    {10, 20, 9701},  // FPA01..FPA20
    {11, 10, 10101}, // IPA01..IPA10
};

bool IsUnitCode(int code)
{
    // Codes 1..kUnitCount stand for a unit's output signal.
    return code >= 1 && code <= static_cast<int>(kUnitCount);
}

std::string UnitText(int unit)
{
    return "UNIT " + std::to_string(unit);
}

std::string ParameterName(int category, int item, Language lang)
{
    // An item without a definition yields an empty name rather than a failure.
    const ParameterDef* def = Find(category, 1, item);
    return def ? def->name(lang) : std::string();
}

std::string ReaderDetail(const SignalReader& reader, const UnitFormulas& formulas,
                         const ComputationDefinitionTable& defs, Language lang)
{
    // A unit-terminal reader shows the reading unit's signal text, with its index taken as the
    // unit. Outputs and trend assignments show their parameter name.
    switch (reader.kind) {
    case SignalReader::UnitTerminal: return SignalText(reader.index, formulas, defs);
    case SignalReader::Output: return ParameterName(kOutputCategory, reader.index, lang);
    case SignalReader::Trend: return ParameterName(kTrendCategory, reader.index, lang);
    }
    // Reached only if kind holds a value outside the three cases.
    return {};
}

// The readers of `code` under "Where <signal> is used".
UsageGroup ReadersGroup(const CrossReference& xref, int code, const UnitFormulas& formulas,
                        const ComputationDefinitionTable& defs, Language lang)
{
    const std::string signal = SignalText(code, formulas, defs);
    // The none text is set up front and is shown only when the loop adds no reader.
    UsageGroup group{FilledText(kUsedHeading, lang, {signal}), {}, ReadByNothingText(signal, lang)};
    for (const SignalReader& reader : xref.readersOf(code))
        group.rows.push_back({ReaderText(reader), ReaderDetail(reader, formulas, defs, lang),
                              TargetOfReader(reader)});
    return group;
}

} // namespace

// Scans the runs in order. Category 10 item 20 gives 9701 + 19 = 9720. Another category, or an
// item outside 1..items, gives 0, which callers read as not a variable parameter.
int VariableParameterCode(int category, int item)
{
    for (const VariableRun& run : kVariableRuns)
        if (category == run.category && item >= 1 && item <= run.items)
            return run.firstCode + item - 1;
    return 0;
}

bool CellHasUsage(int category, int item)
{
    // Trend items 1..3 and output items 1..11 also have lists, though they are not signal codes
    // themselves.
    return VariableParameterCode(category, item) != 0 ||
           (category == kTrendCategory && item >= 1 && item <= kTrendAssignments) ||
           (category == kOutputCategory && item >= 1 && item <= kOutputs);
}

UsageTarget TargetOfSignal(int code)
{
    if (IsUnitCode(code))
        return {UsageTarget::Unit, code};
    // Works as the inverse of VariableParameterCode: 9705 lies in 9701..9720, so it leads to
    // category 10, instance 1, item 5 (9705 - 9701 + 1).
    for (const VariableRun& run : kVariableRuns)
        if (code >= run.firstCode && code < run.firstCode + run.items)
            return {UsageTarget::Cell, 0, run.category, 1, code - run.firstCode + 1};
    // Any code that is neither a unit nor inside a run, fixed data and 9999 included, gets a None
    // target.
    return {};
}

UsageTarget TargetOfReader(const SignalReader& reader)
{
    switch (reader.kind) {
    case SignalReader::UnitTerminal: return {UsageTarget::Unit, reader.index};
    case SignalReader::Output: return {UsageTarget::Cell, 0, kOutputCategory, 1, reader.index};
    case SignalReader::Trend: return {UsageTarget::Cell, 0, kTrendCategory, 1, reader.index};
    }
    return {};
}

std::string ReadByNothingText(const std::string& signal, Language lang)
{
    return FilledText(kReadByNothing, lang, {signal});
}

std::vector<UsageGroup> UnitUsage(const ConfigImage& image, const CrossReference& xref,
                                  const ComputationDefinitionTable& defs, int unit, Language lang)
{
    // A code outside 1..kUnitCount gives no groups at all, not even empty ones.
    if (!IsUnitCode(unit))
        return {};
    const UnitFormulas formulas = UnitFormulasOf(image);
    const UnitView view(image, unit);
    const std::string name = SignalText(unit, formulas, defs);
    UsageGroup sources{
        FilledText(kReadsHeading, lang, {name}),
        {},
        FilledText(view.registered() ? kReadsNothing : kNotRegistered, lang, {name})};
    if (view.registered()) {
        // Every terminal that holds something, fixed data and terminals still to be wired too;
        // only signals lead anywhere.
        for (int t = 0; t < kTerminalCount; ++t) {
            const int16_t source = view.source(t);
            if (source == 0)
                continue;
            // The row shows the raw source, but its target comes from the cross-reference's signal
            // for this unit and terminal. A zero there leaves the row leading nowhere.
            const int16_t signal =
                xref.sources[static_cast<std::size_t>(unit - 1)][static_cast<std::size_t>(t)];
            sources.rows.push_back({kTerminalNames[t], SignalText(source, formulas, defs),
                                    signal ? TargetOfSignal(signal) : UsageTarget{}});
        }
    }
    // The readers group is added even for an unregistered unit.
    return {sources, ReadersGroup(xref, unit, formulas, defs, lang)};
}

std::vector<UsageGroup> CellUsage(const ConfigImage& image, const CrossReference& xref,
                                  const ComputationDefinitionTable& defs, int category, int item,
                                  Language lang)
{
    if (!CellHasUsage(category, item))
        return {};
    const UnitFormulas formulas = UnitFormulasOf(image);
    // A variable parameter is itself a signal, so its list is only the group of its readers.
    if (const int code = VariableParameterCode(category, item))
        return {ReadersGroup(xref, code, formulas, defs, lang)};

    // An output or a trend assignment: what it reads, then who else reads that.
    const bool output = category == kOutputCategory;
    // A reader value standing for this cell itself, used here only to get its place text such as
    // AO1 or TRD.01.
    const SignalReader self{output ? SignalReader::Output : SignalReader::Trend,
                            static_cast<uint8_t>(item), 0};
    const std::string name = ReaderText(self);
    // An output's source is read from its output-terminal word in the parameter block. A trend
    // assignment's source comes from TrendAssignment.
    const int16_t source =
        output ? image.parameters.i16(ConfigImage::outputTerminal(static_cast<std::size_t>(item)))
               : TrendAssignment(image, item);
    std::vector<UsageGroup> groups;
    UsageGroup reads{
        FilledText(kReadsHeading, lang, {name}), {}, FilledText(kNothingAssigned, lang, {name})};
    // Fixed data and an unset source still get a row, so the user sees what is assigned.
    if (source != 0)
        reads.rows.push_back({name, SignalText(source, formulas, defs), TargetOfSignal(source)});
    groups.push_back(reads);
    // Only a real signal code gets a readers group. Fixed data and unset sources are skipped.
    if (source != 0 && source != kFixedData && source != kUnsetSource)
        groups.push_back(ReadersGroup(xref, source, formulas, defs, lang));
    // An analog output is itself a signal the units can read.
    if (output && item <= kAnalogOutputs)
        groups.push_back(ReadersGroup(xref, kAnalogOutputSignal + item, formulas, defs, lang));
    // At most three groups: the source, that source's readers, and for AO1..AO3 the readers of the
    // output's own signal (AO2 is 8000 + 2 = 8002).
    return groups;
}

std::vector<UsageGroup> UnusedUnits(const ConfigImage& image, const CrossReference& xref,
                                    const ComputationDefinitionTable& defs, Language lang)
{
    const UnitFormulas formulas = UnitFormulasOf(image);
    UsageGroup group{kUnusedHeading.in(lang), {}, kEveryUnitRead.in(lang)};
    // UnreadUnits decides which units count as unread. Each one becomes a row leading to that
    // unit.
    for (int unit : UnreadUnits(image, xref))
        group.rows.push_back(
            {UnitText(unit), SignalText(unit, formulas, defs), {UsageTarget::Unit, unit}});
    // Always exactly one group, whose none text stands in when no unit qualifies.
    return {group};
}

} // namespace vk6
