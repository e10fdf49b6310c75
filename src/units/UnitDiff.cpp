/*
 * Compares the unit records of two configurations field by field, then formats unit and parameter
 * differences as display rows or tab-separated lines. A UnitSide gives each field two forms: a
 * stored value used for comparison and the text the unit editor shows. CompareUnits reports a
 * field only when the stored values differ. UnitFields lists the fields that hold something in one
 * unit. FieldName builds names in the chosen language, and FieldFromName maps a name in either
 * language back to a FieldId. CompareConfigurations joins parameter differences ahead of unit
 * differences.
 */
#include "units/UnitDiff.h"

#include "model/ParameterCatalogue.h"

#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"
#include "units/UnitTexts.h"

#include <optional>

namespace vk6 {
namespace {

// Terminal fields are named by their terminal name, a blank, then the source or fixed label.
constexpr BiText kFormulaField{"演算式", "formula"};
constexpr BiText kPositionField{"表示位置", "position"};
constexpr BiText kSourceField{"設定データ", "source"};
constexpr BiText kFixedField{"固定データ", "fixed"};

// The fields of every unit, in the order in which lists show them.
constexpr FieldId kFields[] = {
    {FieldId::Formula},    {FieldId::Position},  {FieldId::Source, H1}, {FieldId::Fixed, H1},
    {FieldId::Source, H2}, {FieldId::Fixed, H2}, {FieldId::Source, P1}, {FieldId::Fixed, P1},
    {FieldId::Source, P2}, {FieldId::Fixed, P2},
};

} // namespace

std::string FieldName(FieldId f, Language lang)
{
    switch (f.kind) {
    case FieldId::Formula: return kFormulaField.in(lang);
    case FieldId::Position: return kPositionField.in(lang);
    case FieldId::Source:
        return std::string(kTerminalNames[f.terminal]) + " " + kSourceField.in(lang);
    case FieldId::Fixed:
        return std::string(kTerminalNames[f.terminal]) + " " + kFixedField.in(lang);
    }
    // Reached only for a kind value outside the enumeration; gives the empty name.
    return {};
}

std::optional<FieldId> FieldFromName(std::string_view name)
{
    // Both languages are tried, so a name saved in either one parses, and the first match in
    // kFields order wins. Each call builds up to twenty name strings.
    for (const FieldId f : kFields)
        for (const Language lang : {Language::English, Language::Japanese})
            if (name == FieldName(f, lang))
                return f;
    return std::nullopt;
}

namespace {

// One side of a unit: what its fields hold, an unregistered unit holding nothing.
class UnitSide {
public:
    UnitSide(const ConfigImage& image, int unit, const UnitFormulas& formulas,
             const ComputationDefinitionTable& definitions)
        : m_unit(image, unit), m_formulas(formulas), m_definitions(definitions),
          m_registered(m_unit.registered())
    {
    }

    bool registered() const { return m_registered; }

    // The stored value of a field, which two sides compare; none when the field holds nothing:
    // the unit is not registered, has no display position, the terminal has nothing connected or
    // takes no fixed value.
    std::optional<int> stored(FieldId f) const
    {
        // An unregistered side holds nothing. Comparing it with a registered side therefore
        // reports every field the registered side holds.
        if (!m_registered)
            return std::nullopt;
        switch (f.kind) {
        case FieldId::Formula: return m_unit.formula();
        // Position 0 and source 0 mean empty; the static_assert ties the not-connected code to
        // that 0.
        case FieldId::Position: return Unless0(m_unit.position());
        case FieldId::Source: return Unless0(m_unit.source(f.terminal));
        case FieldId::Fixed:
            // A fixed value left on a terminal that takes none is neither compared nor listed.
            if (!TakesFixedValue(m_unit, f.terminal))
                return std::nullopt;
            return m_unit.fixed(f.terminal);
        }
        return std::nullopt;
    }

    // The field as the unit editor shows it; "-----" for a unit that is not registered.
    std::string text(FieldId f) const
    {
        if (!m_registered)
            return kEmptyUnitField;
        switch (f.kind) {
        case FieldId::Formula: return FormulaLabel(m_definitions, m_unit.formula());
        case FieldId::Position:
            // Position 0 shows the empty-field text instead of a number.
            return m_unit.position() > 0 ? std::to_string(m_unit.position()) : kEmptyUnitField;
        case FieldId::Source: return SourceText(m_unit, f.terminal, m_formulas, m_definitions);
        case FieldId::Fixed: return FixedValueText(m_unit, f.terminal, m_definitions);
        }
        return kEmptyUnitField;
    }

private:
    static std::optional<int> Unless0(int value)
    {
        static_assert(kNotConnected == 0);
        return value != 0 ? std::optional<int>(value) : std::nullopt;
    }

    UnitView m_unit;
    // Held by reference, so the formulas and the definition table must outlive the UnitSide.
    const UnitFormulas& m_formulas;
    const ComputationDefinitionTable& m_definitions;
    // Cached once at construction; stored and text both branch on it.
    bool m_registered;
};

} // namespace

std::vector<UnitDifference> CompareUnits(const ConfigImage& ours, const ConfigImage& theirs,
                                         const ComputationDefinitionTable& definitions,
                                         Language lang)
{
    std::vector<UnitDifference> found;
    // Computed once per image, because the source text of a unit output names the referenced
    // unit's formula in that same image.
    const UnitFormulas oursFormulas = UnitFormulasOf(ours);
    const UnitFormulas theirsFormulas = UnitFormulasOf(theirs);
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        const UnitSide a(ours, u, oursFormulas, definitions);
        const UnitSide b(theirs, u, theirsFormulas, definitions);
        // Units unregistered on both sides are skipped without comparing fields.
        if (!a.registered() && !b.registered())
            continue;
        for (const FieldId f : kFields)
            if (a.stored(f) != b.stored(f))
                found.push_back({u, FieldName(f, lang), a.text(f), b.text(f)});
    }
    return found;
}

std::vector<UnitField> UnitFields(const ConfigImage& image, int unit,
                                  const ComputationDefinitionTable& definitions, Language lang)
{
    std::vector<UnitField> fields;
    const UnitFormulas formulas = UnitFormulasOf(image);
    const UnitSide side(image, unit, formulas, definitions);
    for (const FieldId f : kFields)
        if (side.stored(f))
            fields.push_back({FieldName(f, lang), side.text(f)});
    return fields;
}

ConfigurationDiff CompareConfigurations(const ConfigImage& ours, const ConfigImage& theirs,
                                        const ComputationDefinitionTable& definitions,
                                        Language lang)
{
    return {CompareParameters(ours, theirs, lang), CompareUnits(ours, theirs, definitions, lang)};
}

std::vector<DifferenceRow> DifferenceRows(const ConfigurationDiff& diff, Language lang)
{
    std::vector<DifferenceRow> rows;
    rows.reserve(diff.parameters.size() + diff.units.size());
    for (const ParameterDifference& p : diff.parameters) {
        const std::string mark = ColumnMark(p.category, p.instance);
        // The column mark follows two blanks, and only when it is not empty.
        rows.push_back({p.code, p.name + (mark.empty() ? "" : "  " + mark), p.ours, p.theirs});
    }
    for (const UnitDifference& d : diff.units)
        rows.push_back(
            {(lang == Language::Japanese ? "ユニット " : "Unit ") + std::to_string(d.unit), d.field,
             d.ours, d.theirs});
    return rows;
}

std::vector<std::string> DiffLines(const ConfigurationDiff& diff)
{
    std::vector<std::string> lines;
    lines.reserve(diff.parameters.size() + diff.units.size());
    for (const ParameterDifference& p : diff.parameters) {
        const std::string mark = ColumnMark(p.category, p.instance);
        // Parameter lines have seven tab-separated columns: category, instance, item, code, name
        // with mark, ours, theirs. Unit lines have five, starting with "UNIT".
        lines.push_back(std::to_string(p.category) + '\t' + std::to_string(p.instance) + '\t' +
                        std::to_string(p.item) + '\t' + p.code + '\t' + p.name +
                        (mark.empty() ? "" : " " + mark) + '\t' + p.ours + '\t' + p.theirs);
    }
    for (const UnitDifference& d : diff.units)
        lines.push_back("UNIT\t" + std::to_string(d.unit) + '\t' + d.field + '\t' + d.ours + '\t' +
                        d.theirs);
    return lines;
}

} // namespace vk6
