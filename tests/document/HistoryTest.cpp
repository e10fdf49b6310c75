#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/ImageDelta.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "support/Programs.h"
#include "units/ComputationDefinition.h"
#include "units/UnitEditor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace vk6;

namespace {

struct Silent : EditorPrompts {
    void warn(const std::string&) override {}
    bool confirm(const std::string&) override { return true; }
};

// The value menu's enabled entries, submenus included.
void EnabledValues(const std::vector<ValueMenuItem>& items, std::vector<int>& values)
{
    for (const ValueMenuItem& item : items) {
        if (item.header)
            EnabledValues(item.children, values);
        else if (item.enabled)
            values.push_back(item.value);
    }
}

// One operation of a user, chosen at random among every kind that changes the image. Some are
// refused (a value out of range, a unit the editor will not take): they change nothing.
class RandomUser {
public:
    explicit RandomUser(unsigned seed) : m_random(seed)
    {
        ForEach([this](const ParameterDef& def) { m_defs.push_back(&def); });
    }

    void act(TCore& core, const std::vector<ConfigImage>& earlier)
    {
        const int kind = pick(0, 99);
        if (kind < 45)
            typeValue(core);
        else if (kind < 60)
            chooseFromMenu(core);
        else if (kind < 72)
            editUnit(core);
        else if (kind < 77)
            core.setModelCode(TypeSelection{pick(-1, 1), pick(-1, 2)});
        else if (kind < 82)
            core.rewireForBypass(pick(0, 5));
        else if (kind < 85)
            core.newConfiguration(static_cast<TCore::NewChoice>(pick(1, 3)));
        else if (kind < 88)
            core.takeReadConfiguration(DenseProgram());
        else if (kind < 91)
            core.replaceImage(earlier[static_cast<std::size_t>(pick(0, int(earlier.size()) - 1))]);
        else
            takeOtherValue(core, earlier);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    const ParameterDef& anyParameter()
    {
        return *m_defs[static_cast<std::size_t>(pick(0, int(m_defs.size()) - 1))];
    }

    void typeValue(TCore& core)
    {
        const ParameterDef& def = anyParameter();
        const int raw = def.max > def.min ? pick(def.min, def.max) : def.min;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", def.decimals, raw / std::pow(10.0, def.decimals));
        core.setFromText(def.category, def.instance, def.item, text);
    }

    void chooseFromMenu(TCore& core)
    {
        const ParameterDef& def = anyParameter();
        std::vector<int> values;
        EnabledValues(core.valueMenu(def.category, def.instance, def.item).items, values);
        if (!values.empty())
            core.chooseMenuValue(def.category, def.instance, def.item,
                                 values[static_cast<std::size_t>(pick(0, int(values.size()) - 1))]);
    }

    void editUnit(TCore& core)
    {
        Silent prompts;
        UnitEditorModel editor(DisplayLanguage(), core.definitions());
        editor.showForPosition(core.image(), 0);
        const int unit = pick(1, 50);
        editor.clickUnitCell(unit, 1);
        if (editor.applyFormula(unit, FormulaLabel(core.definitions(), pick(1, 3)), prompts))
            editor.choosePosition(unit, unit);
        core.applyUnitEditor(editor, prompts);
    }

    void takeOtherValue(TCore& core, const std::vector<ConfigImage>& earlier)
    {
        core.compareWith(earlier[static_cast<std::size_t>(pick(0, int(earlier.size()) - 1))],
                         "earlier");
        const auto& differences = core.comparison()->diff.parameters;
        if (!differences.empty()) {
            const auto& d =
                differences[static_cast<std::size_t>(pick(0, int(differences.size()) - 1))];
            core.takeOtherValue(d.category, d.instance, d.item);
        }
        core.endComparison();
    }

    std::mt19937 m_random;
    std::vector<const ParameterDef*> m_defs;
};

// A random sequence of 500 steps of every kind: undone to the start it gives the opening image
// byte for byte, redone to the end the last one, and at every step the image it had when the step
// was made; a step that records nothing changed nothing.
TEST(History, EveryStepUndoesAndRedoesByteForByte)
{
    SetDisplayLanguage(Language::English);
    TCore core;
    RandomUser user(20261213);
    std::vector<ConfigImage> states{core.image()};
    std::vector<int> kinds;
    int refused = 0;
    while (core.undoStack().count() < 500) {
        const int steps = core.undoStack().count();
        user.act(core, states);
        if (core.undoStack().count() > steps) {
            ASSERT_EQ(core.undoStack().count(), steps + 1) << "one operation, one step";
            states.push_back(core.image());
        } else {
            ++refused;
            ASSERT_TRUE(core.image() == states.back()) << "after step " << steps;
        }
    }
    EXPECT_GT(refused, 0); // refusals were part of the sequence

    for (std::size_t k = states.size() - 1; k > 0; --k) {
        core.undoStack().undo();
        ASSERT_TRUE(core.image() == states[k - 1]) << "undo to step " << k - 1;
    }
    EXPECT_FALSE(core.undoStack().canUndo());
    EXPECT_FALSE(core.modified()); // the start of the history: nothing to save
    EXPECT_EQ(core.currentFileName(), "Untitled");

    for (std::size_t k = 1; k < states.size(); ++k) {
        core.undoStack().redo();
        ASSERT_TRUE(core.image() == states[k]) << "redo to step " << k;
    }
    EXPECT_TRUE(core.modified());
}

// The modified flag follows the step last saved; Open starts a new history; undoing a read from
// the instrument brings back the configuration it replaced, not its file: the next Save asks.
TEST(History, TheModifiedFlagFollowsTheSavedStep)
{
    SetDisplayLanguage(Language::English);
    QTemporaryDir dir;
    const std::string file = dir.filePath("plant.VK6").toStdString();
    TCore core;
    ASSERT_TRUE(core.setFromText(1, 1, 1, "11"));
    ASSERT_TRUE(core.setFromText(1, 1, 1, "12"));
    ASSERT_TRUE(core.save(file));
    const ConfigImage saved = core.image();
    EXPECT_FALSE(core.modified());
    ASSERT_TRUE(core.setFromText(1, 1, 1, "13"));
    EXPECT_EQ(core.undoStack().undoText().toStdString(), "C01 ADMINISTRATION NO.");
    core.takeReadConfiguration(DenseProgram());
    EXPECT_EQ(core.currentFileName(), "Untitled");

    core.undoStack().undo(); // the read: the configuration is back, in no file
    EXPECT_EQ(core.currentFileName(), "Untitled");
    EXPECT_EQ(core.currentFilePath(), "");
    EXPECT_TRUE(core.modified());
    core.undoStack().undo(); // the last edit: as saved, but plant.VK6 is no longer the file
    EXPECT_TRUE(core.image() == saved);
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(core.changesSinceSaved(), 1); // against the start-up configuration
    core.undoStack().redo();
    core.undoStack().redo();
    EXPECT_TRUE(core.modified());

    ASSERT_TRUE(core.open(file));
    EXPECT_EQ(core.undoStack().count(), 0);
    EXPECT_FALSE(core.modified());
    ASSERT_TRUE(core.setFromText(1, 1, 1, "14"));
    core.undoStack().undo();
    EXPECT_FALSE(core.modified());
    core.undoStack().redo();
    EXPECT_TRUE(core.modified());
}

// Save and Save as move the file and the clean point; undo and redo change the configuration only.
// After each step of each sequence: the file the next Save writes, the modified flag and the count
// against that file as it is on disk.
TEST(History, UndoAndRedoNeverChangeTheFileASaveWrites)
{
    SetDisplayLanguage(Language::English);
    QTemporaryDir dir;
    const auto path = [&](const std::string& name) {
        return name.empty() ? std::string()
                            : dir.filePath(QString::fromStdString(name)).toStdString();
    };
    struct Step {
        // e: an edit (C01 and C07 in turn), s: Save, a: Save as `file`, u: Undo, r: Redo,
        // o: Open `file`, R: a read from the instrument, n: New
        char op;
        const char* file;
        const char* target; // the file the next Save writes ("" when it asks)
        bool modified;
        int changes; // -1: many
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"edits, save as, undo, redo",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'e', "", "s.VK6", true, 2},
          {'a', "u.VK6", "u.VK6", false, 0},
          {'u', "", "u.VK6", true, 1},
          {'u', "", "u.VK6", true, 2},
          {'r', "", "u.VK6", true, 1},
          {'r', "", "u.VK6", false, 0}}},
        {"untitled, save as, undo",
         {{'e', "", "", true, 1},
          {'a', "u.VK6", "u.VK6", false, 0},
          {'u', "", "u.VK6", true, 1},
          {'r', "", "u.VK6", false, 0}}},
        {"save, edit, save as, undo past both saves",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'s', "", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'a', "u.VK6", "u.VK6", false, 0},
          {'u', "", "u.VK6", true, 1},
          {'u', "", "u.VK6", true, 2},
          {'s', "", "u.VK6", false, 0},
          {'r', "", "u.VK6", true, 1}}},
        {"save as, edit, save, undo",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'a', "u.VK6", "u.VK6", false, 0},
          {'e', "", "u.VK6", true, 1},
          {'s', "", "u.VK6", false, 0},
          {'u', "", "u.VK6", true, 1},
          {'u', "", "u.VK6", true, 2}}},
        {"read, undo, redo",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'R', "", "", true, -1},
          {'u', "", "", true, 1},
          {'r', "", "", true, -1},
          {'a', "u.VK6", "u.VK6", false, 0},
          {'u', "", "u.VK6", true, -1}}},
        {"open again after save as",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'a', "u.VK6", "u.VK6", false, 0},
          {'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'u', "", "s.VK6", false, 0}}},
        {"New from a saved file, undo",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'s', "", "s.VK6", false, 0},
          {'n', "", "", false, 0},
          {'u', "", "", true, 1},
          {'r', "", "", false, 0}}},
        {"New after unsaved edits stays unsaved",
         {{'o', "s.VK6", "s.VK6", false, 0},
          {'e', "", "s.VK6", true, 1},
          {'n', "", "", true, 0},
          {'u', "", "", true, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TCore().save(path("s.VK6")));
        QFile::remove(QString::fromStdString(path("u.VK6")));
        TCore core;
        int edits = 0;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step& step = c.steps[k];
            SCOPED_TRACE("step " + std::to_string(k) + " " + step.op);
            switch (step.op) {
            case 'e':
                ++edits;
                ASSERT_TRUE(edits % 2 ? core.setFromText(1, 1, 1, std::to_string(100 + edits))
                                      : core.setFromText(1, 1, 7, std::to_string(edits) + ".0"));
                break;
            case 's': ASSERT_TRUE(core.save(core.currentFilePath())); break;
            case 'a': ASSERT_TRUE(core.save(path(step.file))); break;
            case 'u': core.undoStack().undo(); break;
            case 'r': core.undoStack().redo(); break;
            case 'o': ASSERT_TRUE(core.open(path(step.file))); break;
            case 'R': core.takeReadConfiguration(DenseProgram()); break;
            case 'n': core.newConfiguration(TCore::NewChoice::Both); break;
            }
            EXPECT_EQ(core.currentFilePath(), path(step.target));
            EXPECT_EQ(core.currentFileName(), *step.target ? step.target : "Untitled");
            EXPECT_EQ(core.modified(), step.modified);
            ConfigImage reference;
            if (*step.target) {
                ASSERT_TRUE(LoadProject(reference, path(step.target)));
            } else {
                MakeStartupImage(reference);
            }
            const ConfigurationDiff diff = CompareConfigurations(
                core.image(), reference, core.definitions(), Language::English);
            EXPECT_EQ(core.changesSinceSaved(),
                      static_cast<int>(diff.parameters.size() + diff.units.size()));
            if (step.changes >= 0) {
                EXPECT_EQ(core.changesSinceSaved(), step.changes);
            }
        }
    }
}

// The changes are counted against the file as saved, or the start-up configuration while
// untitled, and the comparison with the saved file lists the same ones.
TEST(History, ChangesAreCountedAgainstTheSavedFile)
{
    SetDisplayLanguage(Language::English);
    QTemporaryDir dir;
    const std::string file = dir.filePath("plant.VK6").toStdString();
    TCore core;
    EXPECT_EQ(core.changesSinceSaved(), 0);
    ASSERT_TRUE(core.setFromText(1, 1, 1, "11"));
    ASSERT_TRUE(core.setFromText(1, 1, 7, "50.0"));
    EXPECT_EQ(core.changesSinceSaved(), 2);
    ASSERT_TRUE(core.save(file));
    EXPECT_EQ(core.changesSinceSaved(), 0);
    ASSERT_TRUE(core.setFromText(1, 1, 1, "12"));
    EXPECT_EQ(core.changesSinceSaved(), 1);
    core.compareWithSaved();
    ASSERT_TRUE(core.comparison());
    EXPECT_EQ(core.comparison()->label, "plant.VK6");
    EXPECT_EQ(core.comparison()->diff.parameters.size(), 1u);
    core.endComparison();

    core.takeReadConfiguration(DenseProgram()); // untitled: against the start-up configuration
    const int dense = core.changesSinceSaved();
    EXPECT_GT(dense, 50);    // fifty units and their fields at least
    core.undoStack().undo(); // plant.VK6's configuration, now in no file: against the start-up one
    EXPECT_EQ(core.changesSinceSaved(), 2);
}

// A backup opened to be written back replaces the image as one step, in no file yet; a file that
// cannot be read changes nothing.
TEST(History, ARestoredBackupIsOneStepInNoFile)
{
    SetDisplayLanguage(Language::English);
    QTemporaryDir dir;
    const std::string backup = dir.filePath("20261213-101500-ttyUSB0-C01_777.VK6").toStdString();
    ConfigImage held = DenseProgram();
    ASSERT_TRUE(SaveProject(held, backup));
    ConfigImage saved;
    ASSERT_TRUE(LoadProject(saved, backup));

    TCore core;
    ASSERT_TRUE(core.setFromText(1, 1, 1, "5"));
    const ConfigImage edited = core.image();
    EXPECT_FALSE(core.restoreBackup(dir.filePath("missing.VK6").toStdString()).ok());
    EXPECT_TRUE(core.image() == edited);
    ASSERT_TRUE(core.restoreBackup(backup).ok());
    EXPECT_TRUE(core.image() == saved);
    EXPECT_EQ(core.currentFileName(), "Untitled");
    EXPECT_EQ(core.currentFilePath(), "");
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(core.undoStack().undoText().toStdString(), "Restore backup");
    core.undoStack().undo();
    EXPECT_TRUE(core.image() == edited);
}

// A typed value changes a few bytes: a thousand of them in the history take little memory.
TEST(History, AStepKeepsOnlyWhatChanged)
{
    TCore core;
    const ConfigImage before = core.image();
    ASSERT_TRUE(core.setFromText(1, 1, 1, "4321"));
    const ImageDelta delta = ImageDelta::Between(before, core.image());
    EXPECT_LE(delta.changedBytes(), 4u);
    ConfigImage back = core.image();
    delta.revert(back);
    EXPECT_TRUE(back == before);
    delta.reapply(back);
    EXPECT_TRUE(back == core.image());
    EXPECT_TRUE(ImageDelta::Between(before, before).empty());
}

} // namespace
