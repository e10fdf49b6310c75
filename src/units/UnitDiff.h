#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "model/ParameterDiff.h"
#include "units/ComputationDefinition.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The differences between two configurations: the data-sheet parameters and the unit program.

namespace vk6 {

// One field of unit `unit` (1..50) that differs. The fields, in this order per unit:
//   formula    "formula"     / "演算式"            the formula label (" 1:ADD")
//   position   "position"    / "表示位置"          the display position
//   per terminal T of H1, H2, P1, P2:
//              "T source"    / "T 設定データ"      the signal label, as the unit editor shows it
//              "T fixed"     / "T 固定データ"      the fixed value, when the terminal takes it
// A unit registered on one side only shows "-----" in every field of the other side, so its
// formula line tells which side has it, followed by the fields that are set on that side. A unit
// registered on neither side has no fields. The stored values are compared, not the texts: a
// source's label names the formula of the unit it comes from, whose change is that unit's own
// formula line. What the program derives from the units (order, reference counts, slots, data
// formats, the design sheet's wiring and drawing) never differs.
struct UnitDifference {
    int unit = 0;
    std::string field;
    std::string ours;
    std::string theirs;
};

std::vector<UnitDifference> CompareUnits(const ConfigImage& ours, const ConfigImage& theirs,
                                         const ComputationDefinitionTable& definitions,
                                         Language lang);

// One field of a unit in one configuration, named and shown as in a UnitDifference.
// One field of a unit: what it is, and the terminal (H1..P2) of a source or a fixed value.
struct FieldId {
    enum Kind { Formula, Position, Source, Fixed } kind;
    int terminal = 0;
};
// The field's name as the differences and the text form write it ("formula", "H1 source",
// "演算式", "H1 設定データ"), and the field a name in either language names.
std::string FieldName(FieldId f, Language lang);
std::optional<FieldId> FieldFromName(std::string_view name);

struct UnitField {
    std::string field;
    std::string text;
};

// The fields that unit `unit` (1..50) of `image` holds, in the order of the differences: none for
// a unit that is not registered; else its formula, its display position (when it has one), then
// per terminal its source when something is connected and its fixed value when the terminal
// takes one. Exactly the fields that differ from an unregistered unit of another configuration.
std::vector<UnitField> UnitFields(const ConfigImage& image, int unit,
                                  const ComputationDefinitionTable& definitions, Language lang);

struct ConfigurationDiff {
    std::vector<ParameterDifference> parameters;
    std::vector<UnitDifference> units;

    bool empty() const { return parameters.empty() && units.empty(); }
};

// The parameters (CompareParameters), then the units. The file header is no part of either.
ConfigurationDiff CompareConfigurations(const ConfigImage& ours, const ConfigImage& theirs,
                                        const ComputationDefinitionTable& definitions,
                                        Language lang);

// One difference as lists show it for people (the comparison panel, the list before a write): a
// parameter by its code and its name followed by its column's mark in a category with several
// columns ("PROPORTIONAL BAND  [0]"); a unit field by "Unit N" / "ユニット N" and the field.
struct DifferenceRow {
    std::string code;
    std::string name;
    std::string ours;
    std::string theirs;
};
std::vector<DifferenceRow> DifferenceRows(const ConfigurationDiff& diff, Language lang);

// One tab-separated line per difference, parameters first:
//   CAT <TAB> INST <TAB> ITEM <TAB> CODE <TAB> NAME <TAB> OURS <TAB> THEIRS
//   UNIT <TAB> N <TAB> FIELD <TAB> OURS <TAB> THEIRS
// A parameter line starts with its category number, a unit line with the word UNIT (in either
// language). CAT INST ITEM address the cell as `vk6 get` takes it (instances from 1); in a category
// with several value columns NAME ends in the column's mark as the data sheet heads it ("[0]" for
// the first PID group). The code keeps its leading blanks, as the data sheet writes it.
std::vector<std::string> DiffLines(const ConfigurationDiff& diff);

} // namespace vk6
