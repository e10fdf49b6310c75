#include "document/ConfigurationPatch.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/ValueMenu.h"
#include "support/Programs.h"
#include "units/UnitDiff.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vk6;

namespace {

std::string Text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// apply(ours, diff(ours, theirs)): every line taken, and the result byte for byte `theirs`. Returns
// the differences it carried.
ConfigurationDiff ExpectRoundTrip(const ConfigImage& ours, const ConfigImage& theirs, Language lang)
{
    const ComputationDefinitionTable& definitions = BuiltInDefinitions();
    const ConfigurationDiff diff = CompareConfigurations(ours, theirs, definitions, lang);
    const ParsedPatch parsed = ParsePatch(Text(DiffLines(diff)), lang);
    EXPECT_TRUE(parsed.unreadable.empty()) << parsed.unreadable.front().text;
    PatchResult result = ApplyPatch(ours, parsed.lines, definitions, lang);
    for (const PatchProblem& p : result.rejected)
        ADD_FAILURE() << "line " << p.number << ": " << p.reason << "\n  " << p.text;
    // What no line can carry: a value stored under a cell that `theirs` hides ("-----"), and the
    // design sheet's bypass count. The test takes those over by hand and compares the rest.
    for (const ParameterDifference& d : diff.parameters)
        if (d.theirs == "-----") {
            const ParameterDef& def = *Find(d.category, d.instance, d.item);
            if (def.storageType == StorageFloat)
                StoreFloat(result.image, def, StoredFloat(theirs, def));
            else
                StoreRaw(result.image, def, RawValue(theirs, def));
        }
    result.image.setBypassCount(theirs.bypassCount());
    const ProjectBytes a = ToProjectBytes(result.image), b = ToProjectBytes(theirs);
    std::size_t first = 0;
    while (first < a.size() && a[first] == b[first])
        ++first;
    EXPECT_EQ(first, a.size()) << "the first byte that differs; the differences left:\n"
                               << Text(DiffLines(CompareConfigurations(result.image, theirs,
                                                                       definitions, lang)));
    return diff;
}

// Random valid edits through the core: values its menus offer or that a cell shows for a stored
// value in its range, and units given formulas and sources the unit editor offers.
ConfigImage RandomEdits(const ConfigImage& start, std::mt19937& random, int count)
{
    TCore core;
    core.replaceImage(start);
    const auto catalogue = Catalogue();
    for (int n = 0; n < count; ++n) {
        const ParameterDef& def = catalogue[random() % catalogue.size()];
        const auto cell =
            CellTexts(core.image(), def.category, def.instance, def.item, Language::English);
        if (!cell || cell->value == "-----")
            continue;
        const ValueMenu menu = core.valueMenu(def.category, def.instance, def.item);
        std::vector<int> offered;
        for (const ValueMenuItem& item : menu.items) {
            if (!item.header && item.enabled)
                offered.push_back(item.value);
            for (const ValueMenuItem& child : item.children)
                if (child.enabled)
                    offered.push_back(child.value);
        }
        if (!offered.empty()) {
            core.setValueAsUser(def.category, def.instance, def.item,
                                std::to_string(offered[random() % offered.size()]));
            continue;
        }
        if (def.max <= def.min)
            continue;
        // A stored value in the range, typed as the cell shows it.
        ConfigImage scratch = core.image();
        StoreRaw(scratch, def, def.min + static_cast<int32_t>(random() % (def.max - def.min + 1)));
        const auto typed =
            CellTexts(scratch, def.category, def.instance, def.item, Language::English);
        if (typed && typed->value != "-----")
            core.setValueAsUser(def.category, def.instance, def.item, typed->value);
    }
    // A few units: a formula the editor admits, sources its menus offer.
    struct Quiet : EditorPrompts {
        void warn(const std::string&) override {}
        bool confirm(const std::string&) override { return true; }
    } quiet;
    for (int n = 0; n < count / 10; ++n) {
        UnitEditorModel editor(Language::English, core.definitions());
        editor.showForPosition(core.image(), 0);
        const int unit = 1 + static_cast<int>(random() % 50);
        const auto& formulas = editor.formulaList();
        if (random() % 5 == 0)
            editor.clearUnit(unit);
        else if (!editor.applyFormula(unit, formulas[random() % formulas.size()], quiet))
            continue;
        for (int t = 0; t < 4 && editor.formulaOf(unit) != 0; ++t) {
            editor.clickUnitCell(unit, 1);
            editor.clickTerminalCell(t, 2);
            std::vector<int> offered;
            for (const TerminalMenuItem& item : editor.terminalMenu().items) {
                if (!item.header && item.enabled && !item.inert)
                    offered.push_back(item.code);
                for (const TerminalMenuItem& child : item.children)
                    if (child.enabled && !child.inert)
                        offered.push_back(child.code);
            }
            if (!offered.empty())
                editor.chooseSignal(offered[random() % offered.size()]);
        }
        core.applyUnitEditor(editor, quiet);
    }
    return core.image();
}

} // namespace

// Crafted pairs: every storage kind the start-up configuration has changed, an engineering range
// and the values scaled by it, the dense unit program against none, and the same program rewired.
TEST(Patch, TheDifferencesOfCraftedPairsMakeOneFileTheOther)
{
    SetDisplayLanguage(Language::English);
    ConfigImage startup;
    MakeStartupImage(startup);
    // As a program that edited them saves them: derived and wired from scratch. (The wiring of a
    // configuration derived step by step may take other routes: a patch carries what the user
    // sets, and the program derives the rest anew.)
    const auto derived = [](ConfigImage image) {
        DeriveAndWire(image, BuiltInDefinitions(), true);
        return image;
    };
    ConfigImage dense = DenseProgram();
    dense.setBypassCount(startup.bypassCount());
    dense = derived(dense);
    ConfigImage rewired = dense;
    for (int u = 1; u <= 10; ++u) {
        UnitRecordRef unit(rewired, u);
        unit.setSource(H2, static_cast<int16_t>((u + 9) % 50 + 1));
    }
    rewired = derived(rewired);

    for (const Language lang : {Language::English, Language::Japanese}) {
        SCOPED_TRACE(lang == Language::English ? "English" : "Japanese");
        ExpectRoundTrip(startup, dense, lang);
        ExpectRoundTrip(dense, startup, lang);
        ExpectRoundTrip(dense, rewired, lang);
    }
}

// Random pairs from a fixed seed: B is A after random valid edits.
TEST(Patch, TheDifferencesOfRandomPairsMakeOneFileTheOther)
{
    SetDisplayLanguage(Language::English);
    std::mt19937 random(20261213);
    ConfigImage a;
    MakeStartupImage(a);
    std::size_t parameters = 0, unitFields = 0;
    for (int pair = 0; pair < 40; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        const ConfigImage b = RandomEdits(a, random, 40);
        const ConfigurationDiff carried = ExpectRoundTrip(a, b, Language::English);
        parameters += carried.parameters.size();
        unitFields += carried.units.size();
        if (pair % 4 == 0)
            a = RandomEdits(a, random, 60); // a new start now and then
    }
    // The pairs differ in many values and unit fields.
    EXPECT_GT(parameters, 500u);
    EXPECT_GT(unitFields, 100u);
}
