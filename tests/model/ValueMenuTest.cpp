/*
 * Checks BuildValueMenu, which turns one parameter cell, named by category, item and number, into
 * the menu of values a user may pick. Header entries hold submenus, captions follow the display
 * language, and each entry carries enabled and current flags. Menus depend on the image, so the
 * tests change it with Put and watch entries switch on and off. Unit entries also depend on a
 * UnitMenuInfos table that gives each unit's formula and the kind of output it has. FindMenuValue
 * returns null for disabled entries and for values the list lacks, which is how a caller tells
 * whether a value may be chosen.
 */
#include "model/ValueMenu.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// Defaults to English captions and an empty unit table, with which units show no formula and stay
// disabled.
ValueMenu Menu(const ConfigImage& image, int c, int i, int n, Language lang = Language::English,
               const UnitMenuInfos& units = {})
{
    return BuildValueMenu(image, c, i, n, lang, units);
}

} // namespace

TEST(ValueMenu, ConnectionSourcesHaveFourSubmenusAndCancel)
{
    const ValueMenu menu = Menu(Defaults(), 18, 1, 1); // AO1, list 40
    ASSERT_EQ(menu.items.size(), 5u);
    EXPECT_EQ(menu.category, 18);
    EXPECT_EQ(menu.item, 1);
    const char* headers[] = {"PID CONTROL PARAMETERS  ", "ANALOG INPUT  ",
                             "COMP. UNIT OUTPUT DATA  ", "VARIABLE PARAMETER (% FORMAT)  "};
    // The four submenus hold 14 control parameters, 6 analog inputs, 50 units and 40 variable
    // parameters, the last ending at 7040: PPA40.
    const std::size_t sizes[] = {14, 6, 50, 40};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(menu.items[k].header);
        EXPECT_EQ(menu.items[k].caption, headers[k]);
        EXPECT_EQ(menu.items[k].children.size(), sizes[k]);
    }
    const ValueMenuItem& cancel = menu.items[4];
    EXPECT_FALSE(cancel.header);
    EXPECT_EQ(cancel.value, 0);
    EXPECT_EQ(cancel.caption, "0: CANCEL CONNECTION");
    EXPECT_EQ(menu.items[0].children[0].caption, "9001: SP1");
    EXPECT_EQ(menu.items[3].children[39].caption, "7040: PPA40");
    // Units without a formula cannot be chosen.
    const ValueMenuItem& unit1 = menu.items[2].children[0];
    EXPECT_EQ(unit1.caption, "1: UNIT1(----)");
    EXPECT_FALSE(unit1.enabled);
    EXPECT_EQ(Menu(Defaults(), 18, 1, 1, Language::Japanese).items[2].children[0].caption,
              "1: UNIT1(未設定)");
    EXPECT_EQ(Menu(Defaults(), 18, 1, 1, Language::Japanese).items[4].caption, "0: 接続解除");
}

TEST(ValueMenu, UnitEntriesFollowWhatTheUnitsOutput)
{
    UnitMenuInfos units{};
    // The formula number is padded to two places in the caption, so 5 shows as ' 5:ADD' while 21
    // shows as '21:AND'.
    units[2] = {5, "ADD", true, false};   // unit 3: %-type output
    units[11] = {21, "AND", false, true}; // unit 12: flag output
    const ConfigImage image = Defaults();

    const ValueMenu trend = Menu(image, 17, 1, 2, Language::English, units); // list 39
    ASSERT_EQ(trend.items.size(), 5u);
    const auto& trendUnits = trend.items[3].children;
    EXPECT_EQ(trendUnits[2].caption, "3: UNIT3( 5:ADD)");
    EXPECT_TRUE(trendUnits[2].enabled);
    // List 39 takes the %-type unit 3 but not the flag unit 12; list 41 below reverses this, and
    // list 40 behaves like 39.
    EXPECT_FALSE(trendUnits[11].enabled);

    const ValueMenu ao = Menu(image, 18, 1, 3, Language::English, units); // list 40
    EXPECT_TRUE(ao.items[2].children[2].enabled);
    EXPECT_FALSE(ao.items[2].children[11].enabled);

    const ValueMenu dout = Menu(image, 18, 1, 4, Language::English, units); // list 41
    EXPECT_FALSE(dout.items[2].children[2].enabled);
    EXPECT_TRUE(dout.items[2].children[11].enabled);
    EXPECT_EQ(dout.items[2].children[11].caption, "12: UNIT12(21:AND)");

    EXPECT_NE(FindMenuValue(dout, 12), nullptr);
    EXPECT_EQ(FindMenuValue(dout, 3), nullptr); // disabled
    EXPECT_NE(FindMenuValue(dout, 9551), nullptr);
    EXPECT_EQ(FindMenuValue(dout, 9001), nullptr); // not in list 41
    EXPECT_NE(FindMenuValue(dout, 0), nullptr);
}

TEST(ValueMenu, DisablingByConfiguration)
{
    ConfigImage image = Defaults();

    // Cascade preset needs a control type with cascade.
    EXPECT_FALSE(Menu(image, 1, 1, 6).items[2].enabled);
    EXPECT_TRUE(Menu(image, 1, 1, 6).items[1].enabled);
    // Putting 1 into the control type, cell 1-1-3, makes the third entry of 1-1-6 available.
    Put(image, 1, 1, 3, 1);
    EXPECT_TRUE(Menu(image, 1, 1, 6).items[2].enabled);

    // An input cannot compensate itself.
    Put(image, 2, 2, 1, 1);
    Put(image, 2, 3, 1, 1);
    const ValueMenu temp = Menu(image, 2, 2, 6);
    ASSERT_EQ(temp.items.size(), 4u);
    EXPECT_EQ(temp.items[2].caption, "2: temp. compensated with input 2");
    EXPECT_FALSE(temp.items[2].enabled);
    EXPECT_TRUE(temp.items[1].enabled && temp.items[3].enabled);
    EXPECT_FALSE(Menu(image, 2, 3, 9).items[3].enabled);

    // The position-proportional model has no AO2.
    EXPECT_TRUE(Menu(image, 17, 1, 1).items[2].children[1].enabled);
    // 2056 in 15-1-1 is the id the type-setting tests map to output choice 1; here it withdraws
    // AO2 both as a trend source and as an output.
    Put(image, 15, 1, 1, 2056);
    const ValueMenu trend = Menu(image, 17, 1, 1);
    EXPECT_EQ(trend.items[2].children[1].caption, "8002: AO2");
    EXPECT_FALSE(trend.items[2].children[1].enabled);
    EXPECT_TRUE(trend.items[2].children[0].enabled);
    // For AO2 itself every source submenu is disabled and only cancel stays, so no source value
    // can be found in it.
    const ValueMenu ao2 = Menu(image, 18, 1, 2);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_FALSE(ao2.items[k].enabled);
    EXPECT_TRUE(ao2.items[4].enabled);
    EXPECT_EQ(FindMenuValue(ao2, 9001), nullptr);
    EXPECT_TRUE(Menu(image, 18, 1, 1).items[0].enabled); // AO1 keeps its sources
}

TEST(ValueMenu, RangesHaveThreeSubmenus)
{
    // Cell 1-1-10 is a range with three submenus: T/C with 20 entries, then 18, then 10 starting
    // at value 64.
    const ValueMenu c10 = Menu(Defaults(), 1, 1, 10);
    ASSERT_EQ(c10.items.size(), 3u);
    // English header captions carry two trailing spaces; the Japanese one below has none.
    EXPECT_EQ(c10.items[0].caption, "T/C  ");
    EXPECT_EQ(c10.items[0].children.size(), 20u);
    EXPECT_EQ(c10.items[1].children.size(), 18u);
    EXPECT_EQ(c10.items[2].children.size(), 10u);
    EXPECT_EQ(c10.items[2].children[0].value, 64);
    EXPECT_EQ(Menu(Defaults(), 1, 1, 10, Language::Japanese).items[0].caption, "T/C");
}

TEST(ValueMenu, TheCurrentValueIsMarked)
{
    // A plain list (C03, control type 0 at start-up) and a source in a submenu (AO1 wired to
    // SP1): exactly one entry is current, and its submenu says it holds it.
    ConfigImage image = Defaults();
    Put(image, 18, 1, 1, 9001);
    Put(image, 1, 1, 3, 0);
    // Collects the caption of every current entry at the top level and one level down, so the test
    // can demand exactly one leaf plus, for a submenu, its header.
    const auto currents = [](const std::vector<ValueMenuItem>& items) {
        std::vector<std::string> found;
        for (const ValueMenuItem& top : items) {
            if (top.current)
                found.push_back(top.caption);
            for (const ValueMenuItem& child : top.children)
                if (child.current)
                    found.push_back(child.caption);
        }
        return found;
    };
    const ValueMenu control = Menu(image, 1, 1, 3);
    // With control type 0, only the first top entry is current, and its value is 0.
    EXPECT_EQ(currents(control.items), std::vector<std::string>{control.items[0].caption});
    EXPECT_EQ(control.items[0].value, 0);
    const ValueMenu source = Menu(image, 18, 1, 1);
    // The header of the submenu holding 9001 is marked as well as the 9001 entry itself.
    EXPECT_EQ(currents(source.items),
              (std::vector<std::string>{"PID CONTROL PARAMETERS  ", "9001: SP1"}));
}

TEST(ValueMenu, NoMenuWhereNothingCanBeChosen)
{
    const ConfigImage image = Defaults();
    EXPECT_TRUE(Menu(image, 1, 1, 19).items.empty()); // not applicable
    EXPECT_TRUE(Menu(image, 15, 1, 1).items.empty()); // read-only
    EXPECT_TRUE(Menu(image, 1, 1, 1).items.empty());  // no choice list
    EXPECT_TRUE(Menu(image, 2, 9, 1).items.empty());  // no parameter
    // An empty menu carries category 0 rather than the category it was asked for.
    EXPECT_EQ(Menu(image, 1, 1, 19).category, 0);
}
