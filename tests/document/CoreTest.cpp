/*
 * Exercises the document core TCore through its public calls: a fresh core starts from the
 * catalogue defaults, and edits made by text, menu or user rules are checked before they change
 * the image. Each accepted change sets the modified flag and emits imageChanged with a kind and a
 * count. Qt signals are observed by connecting lambdas, and the Announcements helper records them
 * in order so a test can compare whole sequences. Files are written in a QTemporaryDir, where
 * tests check that failed opens and saves leave the image and flag alone, that a guarded save
 * refuses a file another writer changed, and that openToChange holds a project lock until the
 * save. Version text and display-language choice are checked alongside.
 */
#include "document/UCore.h"
#include "document/Version.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "model/TypeSetting.h"
#include "units/UnitRecord.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace vk6;

TEST(Core, ConstructionGivesTheStartupState)
{
    TCore core;
    EXPECT_FALSE(core.modified());
    EXPECT_EQ(core.image().bypassCount(), 5);
    // Only parameters stored as signed or bit values are compared with their catalogue default;
    // other storage types are not checked here.
    for (const ParameterDef& d : Catalogue()) {
        if (d.storageType == StorageSigned || d.storageType == StorageBit) {
            ASSERT_EQ(RawValue(core.image(), d), d.defaultValue) << d.code;
        }
    }
    // Everything the catalogue does not name is zero.
    EXPECT_EQ(core.image().parameters.u16(530), 0u);
    EXPECT_EQ(core.image().parameters.u8(2400), 0u);
    for (uint8_t b : core.image().units.bytes)
        ASSERT_EQ(b, 0);
    for (uint8_t b : core.image().header.bytes)
        ASSERT_EQ(b, 0);
}

TEST(Core, OpenAndSaveClearTheModifiedFlagOnlyWhenTheySucceed)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("a.VK6").toStdString();
    TCore core;
    core.setModified(true);
    // The directory named in this path does not exist, so the save fails and the flag set just
    // above must survive it.
    EXPECT_FALSE(core.save(dir.filePath("missing/a.VK6").toStdString()));
    EXPECT_TRUE(core.modified());
    EXPECT_TRUE(core.save(file));
    EXPECT_FALSE(core.modified());

    core.rewireForBypass(2);
    EXPECT_TRUE(core.modified());
    // Opening a file that does not exist must leave the rewired image, its bypass count of 2 and
    // the modified flag as they were.
    EXPECT_FALSE(core.open(dir.filePath("none.VK6").toStdString()));
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(core.image().bypassCount(), 2);
    EXPECT_EQ(core.currentFileName(), "a.VK6"); // the name stays with the image it names
    // A successful open replaces the image with the saved one, which restores the start-up bypass
    // count of 5 and clears the flag.
    EXPECT_TRUE(core.open(file));
    EXPECT_FALSE(core.modified());
    EXPECT_EQ(core.image().bypassCount(), 5);
}

TEST(Version, ThreeHighOrderNumbers)
{
    // Only the first three numbers appear: in the second case 345 is dropped, giving 10.0.12.
    EXPECT_EQ(VersionText(2, 3, 1, 0), "2.3.1");
    EXPECT_EQ(VersionText(10, 0, 12, 345), "10.0.12");
    const std::string v = ProgramVersion();
    // Whatever the build's version is, its text has three parts and so exactly two dots.
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << v;
}

TEST(Language, JapaneseOnlyForAJapaneseLocaleUnlessOverridden)
{
    struct Case {
        const char* override;
        bool japaneseLocale;
        Language expected;
    };
    // An empty override follows the locale, and en or ja win over it. An unrecognised override
    // such as fr, or JA in another letter case, is ignored and the locale decides.
    const Case cases[] = {
        {"", true, Language::Japanese},   {"", false, Language::English},
        {"en", true, Language::English},  {"ja", false, Language::Japanese},
        {"fr", true, Language::Japanese}, {"JA", false, Language::English},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChooseLanguage(k.override, k.japaneseLocale), k.expected)
            << "'" << k.override << "' " << k.japaneseLocale;
}

TEST(Language, DecidedFromTheEnvironment)
{
    ::setenv("TWPVK6_LANG", "ja", 1);
    // TWPVK6_LANG is read here, and DisplayLanguage then reports the same language, so deciding
    // also makes it current. The variable stays set for the rest of the process, which is why
    // other tests here set English explicitly.
    EXPECT_EQ(DecideDisplayLanguage(), Language::Japanese);
    EXPECT_EQ(DisplayLanguage(), Language::Japanese);
    ::setenv("TWPVK6_LANG", "en", 1);
    EXPECT_EQ(DecideDisplayLanguage(), Language::English);
    EXPECT_EQ(DisplayLanguage(), Language::English);
}

TEST(Core, OnlyAnAcceptedEditSetsTheModifiedFlag)
{
    TCore core;
    // 110.1 is refused and leaves the flag clear; 110.0 is accepted and stored as 1100, one
    // decimal place held as tenths.
    EXPECT_FALSE(core.setFromText(1, 1, 7, "110.1"));
    EXPECT_FALSE(core.modified());
    EXPECT_TRUE(core.setFromText(1, 1, 7, "110.0"));
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(RawValue(core.image(), *Find(1, 1, 7)), 1100);
}

TEST(Core, EveryChangeTheUserAskedForSetsTheModifiedFlag)
{
    struct Case {
        const char* what;
        std::function<void(TCore&)> change;
    };
    const Case cases[] = {
        {"type setting",
         [](TCore& c) {
             c.setModelCode(TypeSelection{1, -1});
         }},
        {"bypass count", [](TCore& c) { c.rewireForBypass(2); }},
        {"a configuration read from the instrument",
         [](TCore& c) {
             ConfigImage read = c.image();
             read.setBypassCount(1);
             // A configuration read from the instrument replaces the image and counts as unsaved,
             // since it is in no file.
             c.takeReadConfiguration(read);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TCore core;
        ASSERT_FALSE(core.modified());
        k.change(core);
        EXPECT_TRUE(core.modified());
    }
    TCore core;
    core.setModelCode(TypeSelection{1, -1});
    // Choosing model {1, -1} writes 2056 into parameter (15,1,1), the cell that setValueAsUser
    // refuses as read-only further down.
    EXPECT_EQ(core.image().parameters.i16(Find(15, 1, 1)->storage), 2056);
    // New of the start-up configuration changes nothing: nothing is unsaved, as the count says; a
    // New after a change leaves it unsaved.
    for (const auto choice :
         {TCore::NewChoice::DataSheet, TCore::NewChoice::DesignSheet, TCore::NewChoice::Both}) {
        TCore fresh;
        fresh.newConfiguration(choice);
        // New on an unchanged start-up configuration is no change: the flag stays clear and
        // changesSinceSaved stays at 0.
        EXPECT_FALSE(fresh.modified());
        EXPECT_EQ(fresh.changesSinceSaved(), 0);
        ASSERT_TRUE(fresh.setFromText(1, 1, 1, "5"));
        fresh.newConfiguration(choice);
        EXPECT_TRUE(fresh.modified());
    }
}

// A configuration comes in from the instrument as it was read; the document derives its unit
// program and wiring, whether it replaces the image or is compared with, and remembers it as the
// instrument's.
TEST(Core, WhatComesInFromTheInstrumentIsDerivedHere)
{
    // Builds the raw image as the instrument would send it: start-up values, plus unit 3 with
    // formula 1 at position 12, fed from 9111 and 9112 on its H1 and H2 inputs.
    ConfigImage asRead;
    MakeStartupImage(asRead);
    UnitRecordRef add(asRead, 3);
    add.setFormula(1);
    add.setPosition(12);
    add.setSource(H1, 9111);
    add.setSource(H2, 9112);
    asRead.parameters.setI16(ConfigImage::outputTerminal(1), 3); // AO1 from unit 3
    ConfigImage derived = asRead;
    // The expected result is computed directly with the built-in definitions. Asserting that it
    // differs from asRead proves derivation did something, so the equality checks below are not
    // vacuous.
    DeriveAndWire(derived, BuiltInDefinitions(), false);
    ASSERT_FALSE(derived == asRead);

    TCore taker;
    // Taking the read image stores its derived form both as the current image and as the
    // remembered instrument configuration.
    taker.takeReadConfiguration(asRead);
    EXPECT_TRUE(taker.image() == derived);
    ASSERT_TRUE(taker.instrumentConfiguration());
    EXPECT_TRUE(*taker.instrumentConfiguration() == derived);

    TCore comparer;
    comparer.replaceImage(derived);
    // The comparer already holds the derived image, so once asRead is derived the same way the
    // diff is empty. The comparison's other side is the derived form, not the raw one.
    comparer.compareWithInstrument(asRead, "instrument");
    ASSERT_TRUE(comparer.comparison());
    EXPECT_TRUE(comparer.comparison()->other == derived);
    EXPECT_TRUE(comparer.comparison()->diff.empty());
    EXPECT_TRUE(comparer.image() == derived); // a comparison leaves the image alone
    ASSERT_TRUE(comparer.instrumentConfiguration());
    EXPECT_TRUE(*comparer.instrumentConfiguration() == derived);
}

TEST(Core, AMenuValueIsTakenOnlyWhenTheCellsMenuOffersIt)
{
    SetDisplayLanguage(Language::English);
    TCore core;
    int redraws = 0;
    // Counts only UnitProgram announcements; the bool comparison adds 0 or 1.
    QObject::connect(&core, &TCore::imageChanged, [&](TCore::ImageChange what, int) {
        redraws += what == TCore::ImageChange::UnitProgram;
    });

    const ValueMenu menu = core.valueMenu(18, 1, 3); // AO3
    ASSERT_FALSE(menu.items.empty());
    EXPECT_EQ(menu.item, 3);
    EXPECT_TRUE(core.chooseMenuValue(18, 1, 3, 9111)); // AI1
    EXPECT_EQ(core.image().parameters.i16(ConfigImage::outputTerminal(3)), 9111);
    EXPECT_TRUE(core.modified());
    // Exactly one UnitProgram change is announced, because choosing an output source rewires the
    // units.
    EXPECT_EQ(redraws, 1);

    EXPECT_FALSE(core.chooseMenuValue(18, 1, 3, 9301)); // not offered for an AO
    EXPECT_FALSE(core.chooseMenuValue(18, 1, 3, 5));    // unit 5 has no formula: disabled

    // A cell without a menu offers nothing.
    EXPECT_TRUE(core.valueMenu(1, 1, 19).items.empty());
    // Choosing on a cell without a menu fails, and the AO3 value and redraw count below show that
    // the refused calls changed nothing.
    EXPECT_FALSE(core.chooseMenuValue(1, 1, 19, 0));
    EXPECT_EQ(core.image().parameters.i16(ConfigImage::outputTerminal(3)), 9111);
    EXPECT_EQ(redraws, 1);
}

namespace {

// What a core announced, in order.
struct Announcements {
    // Each connection records one signal kind. The lambdas capture this, so the object must
    // outlive the core's emissions within a test.
    explicit Announcements(TCore& core)
    {
        QObject::connect(&core, &TCore::imageChanged,
                         [this](TCore::ImageChange what, int c) { changes.emplace_back(what, c); });
        QObject::connect(&core, &TCore::fileNameChanged, [this] { ++fileNames; });
        QObject::connect(&core, &TCore::modifiedChanged, [this](bool on) { flags.push_back(on); });
    }
    // Forgets what was recorded, so the next step's announcements can be compared on their own.
    void clear()
    {
        changes.clear();
        fileNames = 0;
        flags.clear();
    }
    std::vector<std::pair<TCore::ImageChange, int>> changes;
    int fileNames = 0;
    std::vector<bool> flags;
};

} // namespace

TEST(Core, EveryOperationAnnouncesWhatItChanged)
{
    using C = TCore::ImageChange;
    using Changes = std::vector<std::pair<C, int>>;
    QTemporaryDir dir;
    const std::string file = dir.filePath("plant.VK6").toStdString();
    TCore core;
    Announcements seen(core);

    EXPECT_TRUE(core.setFromText(1, 1, 7, "110.0"));
    // An accepted typed value is announced as a Values change with count 1, and the flag turns on
    // once.
    EXPECT_EQ(seen.changes, (Changes{{C::Values, 1}}));
    EXPECT_EQ(seen.flags, std::vector<bool>{true});
    seen.clear();
    EXPECT_FALSE(core.setFromText(1, 1, 7, "110.1")); // refused: nothing happened
    EXPECT_TRUE(core.setFromText(18, 1, 1, "0"));     // an output source: the units are wired
    // An output source is announced as a UnitProgram change rather than Values, with count 0.
    EXPECT_EQ(seen.changes, (Changes{{C::UnitProgram, 0}}));
    EXPECT_TRUE(seen.flags.empty()); // already modified

    seen.clear();
    // Saving changes no image content: it announces the new file name once and the flag turning
    // off.
    EXPECT_TRUE(core.save(file));
    EXPECT_TRUE(seen.changes.empty());
    EXPECT_EQ(seen.fileNames, 1);
    EXPECT_EQ(core.currentFileName(), "plant.VK6");
    EXPECT_EQ(seen.flags, std::vector<bool>{false});

    seen.clear();
    core.rewireForBypass(3);
    core.setModelCode(TypeSelection{1, 2});
    // Each call announces its own kind, in call order: rewiring bypasses is a Layout change, and
    // setting a model code is a ModelCode change.
    EXPECT_EQ(seen.changes, (Changes{{C::Layout, 0}, {C::ModelCode, 0}}));

    seen.clear();
    ConfigImage other = core.image();
    other.setBypassCount(1);
    core.replaceImage(other);
    // Replacing the image wholesale is announced as Everything but keeps the file name.
    EXPECT_EQ(seen.changes, (Changes{{C::Everything, 0}}));
    EXPECT_TRUE(core.image() == other);
    EXPECT_EQ(seen.fileNames, 0);

    seen.clear();
    EXPECT_TRUE(core.open(file));
    EXPECT_EQ(seen.changes, (Changes{{C::Everything, 0}}));
    EXPECT_EQ(core.image().bypassCount(), 5); // as saved

    // A configuration read from the instrument is in no file: a Save must not overwrite plant.VK6.
    seen.clear();
    core.takeReadConfiguration(other);
    EXPECT_EQ(seen.changes, (Changes{{C::Everything, 0}}));
    EXPECT_TRUE(core.image() == other);
    // The path is dropped and the name falls back to Untitled, so the image is tied to no file
    // while the flag stays set.
    EXPECT_EQ(core.currentFileName(), "Untitled");
    EXPECT_EQ(core.currentFilePath(), "");
    EXPECT_TRUE(core.modified());

    EXPECT_TRUE(core.open(file));
    seen.clear();
    core.newConfiguration(TCore::NewChoice::Both);
    EXPECT_EQ(seen.changes, (Changes{{C::Everything, 0}}));
    // New also detaches from the file and announces the name change once.
    EXPECT_EQ(seen.fileNames, 1);
    EXPECT_EQ(core.currentFileName(), "Untitled");
}

TEST(Core, UserEditsFollowTheCellsEditingRules)
{
    TCore core;
    EXPECT_TRUE(core.setValueAsUser(17, 1, 4, "60"));      // typed
    EXPECT_FALSE(core.setValueAsUser(1, 1, 19, "1"));      // not applicable
    EXPECT_FALSE(core.setValueAsUser(15, 1, 1, "2056"));   // read-only
    EXPECT_TRUE(core.setValueAsUser(17, 1, 2, "9003"));    // menu only, offered
    EXPECT_FALSE(core.setValueAsUser(17, 1, 2, "9301"));   // menu only, not offered
    EXPECT_FALSE(core.setValueAsUser(17, 1, 2, "9003.0")); // menu values are whole numbers
    EXPECT_FALSE(core.setValueAsUser(17, 1, 2, "70000"));
    EXPECT_FALSE(core.setValueAsUser(2, 7, 1, "1")); // no such parameter
    // The refused inputs after 9003 left it in place, and the typed 60 stays stored as 60.
    EXPECT_EQ(RawValue(core.image(), *Find(17, 1, 2)), 9003);
    EXPECT_EQ(RawValue(core.image(), *Find(17, 1, 4)), 60);
}

TEST(Core, AComparisonFollowsTheImageUntilEndedOpenedOrNewed)
{
    SetDisplayLanguage(Language::English);
    QTemporaryDir dir;
    const std::string file = dir.filePath("plant.VK6").toStdString();
    TCore core;
    ASSERT_TRUE(core.save(file));
    const ConfigImage saved = core.image();
    int announced = 0;
    QObject::connect(&core, &TCore::comparisonChanged, [&] { ++announced; });

    ASSERT_TRUE(core.setFromText(1, 1, 1, "12"));
    ASSERT_TRUE(core.setFromText(1, 1, 7, "50.0"));
    // The two edits differ from the saved start-up image, so the diff lists two parameters and
    // comparisonChanged fires once.
    core.compareWith(saved, "plant.VK6");
    ASSERT_NE(core.comparison(), nullptr);
    EXPECT_EQ(core.comparison()->label, "plant.VK6");
    ASSERT_EQ(core.comparison()->diff.parameters.size(), 2u);
    EXPECT_EQ(announced, 1);

    // An edit is compared again at once; taking the other value removes the difference.
    ASSERT_TRUE(core.setFromText(1, 1, 1, "0"));
    // Setting (1,1,1) back to 0 makes it equal to the saved image again, so the recomparison
    // leaves one difference and announces again.
    EXPECT_EQ(core.comparison()->diff.parameters.size(), 1u);
    EXPECT_EQ(announced, 2);
    EXPECT_FALSE(core.takeOtherValue(1, 1, 1)); // no longer differs
    EXPECT_TRUE(core.takeOtherValue(1, 1, 7));
    EXPECT_TRUE(core.comparison()->diff.empty());
    // Taking the other value is an edit of the image, so the flag stays set.
    EXPECT_TRUE(core.modified());

    const std::function<void(TCore&)> enders[] = {
        [](TCore& c) { c.endComparison(); },
        [&](TCore& c) { ASSERT_TRUE(c.open(file)); },
        [](TCore& c) { c.newConfiguration(TCore::NewChoice::Both); },
    };
    // Each ender is tried on a fresh comparison, and every one must leave comparison() null.
    for (const auto& end : enders) {
        core.compareWith(saved, "plant.VK6");
        end(core);
        EXPECT_EQ(core.comparison(), nullptr);
    }
    EXPECT_FALSE(core.takeOtherValue(1, 1, 7)); // nothing compared
}

TEST(Core, ASaveOverAFileChangedOnDiskWaitsForTheWordToOverwrite)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("plant.VK6").toStdString();
    const auto onDisk = [&] {
        ConfigImage image;
        // Loads the file afresh and reads (1,1,1), giving -1 when the file cannot be loaded, so
        // the checks see what is really on disk.
        return LoadProject(image, file) ? static_cast<int>(RawValue(image, *Find(1, 1, 1))) : -1;
    };
    using R = FileProblem;
    constexpr auto unlessChanged = TCore::SaveMode::UnlessChangedOnDisk;

    TCore core;
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Missing); // in no file yet
    ASSERT_TRUE(core.save(file));
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Same);

    // Touched, with the same contents: saved without a word.
    {
        QFile touched(QString::fromStdString(file));
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                        QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(core.setFromText(1, 1, 1, "11"));
    // Only the timestamp moved, so the file still counts as Same and the guarded save goes
    // through.
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Same);
    EXPECT_EQ(core.saveFile(file, unlessChanged).problem, R::None);
    EXPECT_EQ(onDisk(), 11);

    // Another program saves its change: ours waits, the file keeps theirs.
    TCore other;
    ASSERT_TRUE(other.open(file));
    ASSERT_TRUE(other.setFromText(1, 1, 1, "22"));
    ASSERT_TRUE(other.save(file));
    ASSERT_TRUE(core.setFromText(1, 1, 1, "33"));
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Changed);
    // The guarded save refuses, the file keeps 22, and the edit stays unsaved.
    EXPECT_EQ(core.saveFile(file, unlessChanged).problem, R::ChangedOnDisk);
    EXPECT_EQ(onDisk(), 22);
    EXPECT_TRUE(core.modified());
    // By any name of the file.
    const std::string link = dir.filePath("link.VK6").toStdString();
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // Saving through a symlink to the same file is refused too, so the check recognises the file
    // itself and not just the path text.
    EXPECT_EQ(core.saveFile(link, unlessChanged).problem, R::ChangedOnDisk);
    EXPECT_EQ(onDisk(), 22);

    // Overwriting is a choice; afterwards the file is ours again.
    EXPECT_EQ(core.saveFile(file).problem, R::None);
    EXPECT_EQ(onDisk(), 33);
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Same);

    // Opening again takes the file as it is now.
    ASSERT_TRUE(other.save(file));
    // Reopening records the file's present contents, written by the other core, as the new
    // baseline.
    ASSERT_TRUE(core.open(file));
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Same);

    // Another file is written whatever the current one holds.
    ASSERT_TRUE(other.setFromText(1, 1, 1, "44"));
    ASSERT_TRUE(other.save(file));
    const std::string copy = dir.filePath("copy.VK6").toStdString();
    // The guarded check concerns the current file only: copy.VK6 is written although plant.VK6
    // changed, and it becomes the current path.
    EXPECT_EQ(core.saveFile(copy, unlessChanged).problem, R::None);
    EXPECT_EQ(core.currentFilePath(), copy);

    // A file deleted since is simply saved.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(copy)));
    // With the file gone the state is Missing, and a guarded save then simply creates it.
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Missing);
    EXPECT_EQ(core.saveFile(copy, unlessChanged).problem, R::None);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(copy)));

    // A configuration in no file has nothing on disk to keep.
    core.newConfiguration(TCore::NewChoice::Both);
    EXPECT_EQ(core.currentFileOnDisk(), DiskState::Missing);
}

TEST(Core, AChangeKeepsOtherWritersOutFromItsOpenToItsSave)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("plant.VK6").toStdString();
    const QString lockFile = QString::fromStdString(ProjectLockPath(file));
    ASSERT_TRUE(TCore().save(file));
    EXPECT_FALSE(QFile::exists(lockFile)); // a save lets go when done

    using R = FileProblem;
    TCore core;
    // openToChange holds the project lock, so another ProjectLock trying with a zero wait finds it
    // InUse, both before and after an edit.
    ASSERT_EQ(core.openToChange(file).problem, R::None);
    ProjectLock other(file);
    EXPECT_EQ(other.acquire(0), ProjectLock::State::InUse);
    ASSERT_TRUE(core.setFromText(1, 1, 1, "12"));
    EXPECT_EQ(other.acquire(0), ProjectLock::State::InUse);
    ASSERT_EQ(core.saveFile(file).problem, R::None);
    // The save ends the change and releases the lock, so the other lock can now be Held.
    EXPECT_EQ(other.acquire(0), ProjectLock::State::Held);

    // The other lock is still held at this point, yet a plain open succeeds.
    EXPECT_TRUE(TCore().open(file)); // reading takes no lock

    // A file that cannot be opened leaves no lock behind.
    const std::string none = dir.filePath("none.VK6").toStdString();
    EXPECT_EQ(TCore().openToChange(none).problem, R::FileNotFound);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ProjectLockPath(none))));
}
