/*
 * Checks TCore, which holds a configuration image with port and line settings and a modified flag,
 * along with the version text and the choice of display language. The tests pin down when the
 * modified flag moves. Only a successful save or load clears it. A rejected edit leaves it alone,
 * and an accepted one through setFromText or chooseMenuValue sets it, while direct writes to
 * image() never touch it. buildValueMenu and chooseMenuValue work as a pair: the menu built last
 * decides which cell a later choice writes to.
 */
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "shell/DisplayLanguage.h"
#include "shell/UCore.h"
#include "shell/Version.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk6;

TEST(Core, ConstructionGivesTheStartupState)
{
    TCore core;
    EXPECT_EQ(core.portNumber(), 1);
    EXPECT_EQ(core.lineSetting(), 1);
    EXPECT_FALSE(core.modified());
    EXPECT_EQ(core.image().bypassCount(), 5);
    // Every signed or bit parameter in the catalogue starts at its default; other storage types
    // are not compared here.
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
    EXPECT_FALSE(core.save(dir.filePath("missing/a.VK6").toStdString()));
    EXPECT_TRUE(core.modified());
    EXPECT_TRUE(core.save(file));
    EXPECT_FALSE(core.modified());

    // The bypass count is changed so that the failed load can be seen to leave the image alone,
    // and the good load to bring back the saved 5.
    core.image().setBypassCount(2);
    core.setModified(true);
    // A missing file fails and keeps both the modified flag and the image as they were.
    EXPECT_FALSE(core.load(dir.filePath("none.VK6").toStdString()));
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(core.image().bypassCount(), 2);
    EXPECT_TRUE(core.load(file));
    EXPECT_FALSE(core.modified());
    EXPECT_EQ(core.image().bypassCount(), 5);
}

TEST(Version, ThreeHighOrderNumbers)
{
    // Only the first three numbers appear; the fourth, 0 or 345, is dropped.
    EXPECT_EQ(VersionText(2, 3, 1, 0), "2.3.1");
    EXPECT_EQ(VersionText(10, 0, 12, 345), "10.0.12");
    const std::string v = ProgramVersion();
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << v;
}

TEST(Language, JapaneseOnlyForAJapaneseLocaleUnlessOverridden)
{
    struct Case {
        const char* override;
        bool japaneseLocale;
        Language expected;
    };
    // An empty or unknown override falls back to the locale, as 'fr' does, and matching is
    // case-sensitive, so 'JA' does not give Japanese.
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
    // The variable is set for the whole process and stays set after this test; DisplayLanguage
    // agrees with each decision made from it.
    EXPECT_EQ(DecideDisplayLanguage(), Language::Japanese);
    EXPECT_EQ(DisplayLanguage(), Language::Japanese);
    ::setenv("TWPVK6_LANG", "en", 1);
    EXPECT_EQ(DecideDisplayLanguage(), Language::English);
    EXPECT_EQ(DisplayLanguage(), Language::English);
}

TEST(Core, OnlyAnAcceptedEditSetsTheModifiedFlag)
{
    TCore core;
    // The cell keeps one decimal stored as tenths: 110.0 becomes raw 1100, while 110.1 is refused.
    EXPECT_FALSE(core.setFromText(1, 1, 7, "110.1"));
    EXPECT_FALSE(core.modified());
    EXPECT_TRUE(core.setFromText(1, 1, 7, "110.0"));
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(RawValue(core.image(), *Find(1, 1, 7)), 1100);

    TCore other;
    other.image().parameters.setI16(Find(15, 1, 1)->storage, 2056);
    EXPECT_FALSE(other.modified()); // the type setting writes words directly
}

TEST(Core, ValueMenuTargetsTheCellItWasBuiltFor)
{
    SetDisplayLanguage(Language::English);
    TCore core;
    int redraws = 0;
    // The callback counts redraw requests: once for the accepted output connection, never for a
    // refused choice.
    core.onUnitConnectionsChanged = [&] { ++redraws; };

    const ValueMenu& menu = core.buildValueMenu(18, 1, 3); // AO3
    ASSERT_FALSE(menu.items.empty());
    EXPECT_EQ(menu.item, 3);
    // 9111 lands in output terminal 3's word because the last menu built was for 18-1-3.
    EXPECT_TRUE(core.chooseMenuValue(9111)); // AI1
    EXPECT_EQ(core.image().parameters.i16(ConfigImage::outputTerminal(3)), 9111);
    EXPECT_TRUE(core.modified());
    EXPECT_EQ(redraws, 1);

    EXPECT_FALSE(core.chooseMenuValue(9301)); // not offered for an AO
    EXPECT_FALSE(core.chooseMenuValue(5));    // unit 5 has no formula: disabled

    // A cell without a menu offers nothing, and the old target is not set by accident.
    EXPECT_TRUE(core.buildValueMenu(1, 1, 19).items.empty());
    // 0 would be cancel on the AO3 menu; here it fails, because the target went with the new,
    // empty menu.
    EXPECT_FALSE(core.chooseMenuValue(0));
    EXPECT_EQ(core.image().parameters.i16(ConfigImage::outputTerminal(3)), 9111);
    EXPECT_EQ(redraws, 1);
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
    // None of the refused attempts disturbed the 9003 stored before them.
    EXPECT_EQ(RawValue(core.image(), *Find(17, 1, 2)), 9003);
    EXPECT_EQ(RawValue(core.image(), *Find(17, 1, 4)), 60);
}
