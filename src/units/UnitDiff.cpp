#include "units/UnitDiff.h"

#include "model/ParameterCatalogue.h"

#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"
#include "units/UnitTexts.h"

#include <optional>

namespace vk6 {
namespace {

constexpr BiText kFormulaField{"演算式", "formula"};
constexpr BiText kPositionField{"表示位置", "position"};
constexpr BiText kSourceField{"設定データ", "source"};
constexpr BiText kFixedField{"固定データ", "fixed"};
constexpr const char* kTerminalNames[kTerminalCount] = {"H1", "H2", "P1", "P2"};

std::string TerminalField(int t, const BiText& what, Language lang)
{
    return std::string(kTerminalNames[t]) + " " + what.in(lang);
}

// One side of a unit: what its fields hold, an unregistered unit holding nothing.
class UnitSide {
public:
    UnitSide(const ConfigImage& image, int unit, const UnitFormulas& formulas,
             const ComputationDefinitionTable& definitions)
        : m_unit(image, unit), m_formulas(formulas), m_definitions(definitions),
          m_registered(m_unit.registered())
    {
    }

    int formula() const { return m_unit.formula(); }
    int position() const { return m_registered ? m_unit.position() : 0; }
    int source(int t) const { return m_registered ? m_unit.source(t) : kNotConnected; }
    std::optional<int16_t> fixed(int t) const
    {
        if (!m_registered || !TakesFixedValue(m_unit, t))
            return std::nullopt;
        return m_unit.fixed(t);
    }

    std::string formulaText() const
    {
        return m_registered ? FormulaLabel(m_definitions, formula()) : kEmptyUnitField;
    }
    std::string positionText() const
    {
        return position() > 0 ? std::to_string(position()) : kEmptyUnitField;
    }
    std::string sourceText(int t) const
    {
        return m_registered ? SourceText(m_unit, t, m_formulas, m_definitions) : kEmptyUnitField;
    }
    std::string fixedText(int t) const
    {
        return m_registered ? FixedValueText(m_unit, t, m_definitions) : kEmptyUnitField;
    }

private:
    UnitView m_unit;
    const UnitFormulas& m_formulas;
    const ComputationDefinitionTable& m_definitions;
    bool m_registered;
};

} // namespace

std::vector<UnitDifference> CompareUnits(const ConfigImage& ours, const ConfigImage& theirs,
                                         const ComputationDefinitionTable& definitions,
                                         Language lang)
{
    std::vector<UnitDifference> found;
    const UnitFormulas oursFormulas = UnitFormulasOf(ours);
    const UnitFormulas theirsFormulas = UnitFormulasOf(theirs);
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        const UnitSide a(ours, u, oursFormulas, definitions);
        const UnitSide b(theirs, u, theirsFormulas, definitions);
        if (a.formula() == 0 && b.formula() == 0)
            continue;
        if (a.formula() != b.formula())
            found.push_back({u, kFormulaField.in(lang), a.formulaText(), b.formulaText()});
        if (a.position() != b.position())
            found.push_back({u, kPositionField.in(lang), a.positionText(), b.positionText()});
        for (int t = 0; t < kTerminalCount; ++t) {
            if (a.source(t) != b.source(t))
                found.push_back(
                    {u, TerminalField(t, kSourceField, lang), a.sourceText(t), b.sourceText(t)});
            if (a.fixed(t) != b.fixed(t))
                found.push_back(
                    {u, TerminalField(t, kFixedField, lang), a.fixedText(t), b.fixedText(t)});
        }
    }
    return found;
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
