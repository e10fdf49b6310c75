#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "units/ComputationDefinition.h"
#include "units/CrossReference.h"

#include <string>
#include <vector>

// The cross-reference as the windows list it: what one unit reads and what reads it, where a data
// sheet cell's signal is used, the units nothing reads. Every entry says where a click on it goes
// (a unit of the design sheet or a cell of the data sheet).

namespace vk6 {

// Where an entry leads.
struct UsageTarget {
    enum Kind : uint8_t { None, Unit, Cell };
    Kind kind = None;
    int unit = 0;     // of a Unit
    int category = 0; // of a Cell
    int instance = 0;
    int item = 0;
    bool operator==(const UsageTarget&) const = default;
};

struct UsageRow {
    std::string place;  // "UNIT 7 H1", "AO1", "TRD.01", a terminal "H2", "UNIT 7"
    std::string detail; // what stands there: "7:UNIT7 ( 2:SUB)", "ANALOG OUTPUT1", "9111:AI1"
    UsageTarget target;
};

struct UsageGroup {
    std::string heading;
    std::vector<UsageRow> rows;
    std::string none; // said instead of rows when there are none
};

// The signal code of a data sheet cell that unit terminals can read: the variable parameters
// PPA01..PPA40 (category 8), TPA01..TPA10 (9), FPA01..FPA20 (10) and IPA01..IPA10 (11); 0 for any
// other cell.
int VariableParameterCode(int category, int item);

// Whether a data sheet cell has a usage list: a variable parameter, an output (AO1..DO8) or a
// trend assignment (TRD.01..TRD.03).
bool CellHasUsage(int category, int item);

// Where an entry naming a signal goes: a unit's output to the unit, a variable parameter to its
// cell; other signals (inputs, controller signals) have no place to go.
UsageTarget TargetOfSignal(int code);
// Where a reader goes: a unit to the unit, an output or a trend assignment to its cell.
UsageTarget TargetOfReader(const SignalReader& reader);

// "Nothing reads <signal>." in the display language.
std::string ReadByNothingText(const std::string& signal, Language lang);

// A unit: its sources (a row per wired terminal), then its readers.
std::vector<UsageGroup> UnitUsage(const ConfigImage& image, const CrossReference& xref,
                                  const ComputationDefinitionTable& defs, int unit, Language lang);

// A data sheet cell: a variable parameter's readers; an output's or a trend assignment's source
// and the readers of that source, and for AO1..AO3 also the readers of the output's own signal.
// Empty for a cell without usage (CellHasUsage).
std::vector<UsageGroup> CellUsage(const ConfigImage& image, const CrossReference& xref,
                                  const ComputationDefinitionTable& defs, int category, int item,
                                  Language lang);

// The registered units whose output nothing reads (a hint: the configuration check accepts them).
std::vector<UsageGroup> UnusedUnits(const ConfigImage& image, const CrossReference& xref,
                                    const ComputationDefinitionTable& defs, Language lang);

} // namespace vk6
