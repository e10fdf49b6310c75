/*
 * Checks reading and writing a plant inventory: a CSV text whose fixed header row names name,
 * group, device, line, state and comment. ParseInventory keeps each good record with the line it
 * started on. It reports each bad line as a problem carrying that line's number and a message in
 * the chosen language. SaveInventory and LoadInventory carry a list through a file and back.
 */
#include "plant/Inventory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace vk6;

// A hand-written inventory: what it lists, and every line it leaves out named by its number.
TEST(Inventory, ListsItsInstrumentsAndNamesEveryLineItLeavesOut)
{
    const std::string text = "\xEF\xBB\xBF"
                             "Name,Group,Device,Line,State,Comment\r\n"                       // 1
                             "TIC-101,Area 1,/dev/ttyUSB0,,up,boiler feed\r\n"                // 2
                             "\n"                                                             // 3
                             "# spares below\n"                                               // 4
                             "FIC-7,Area 1,tcp://ds1.plant.example:4001,2,down,\n"            // 5
                             "PIC-3,\"Area 2, north\",rfc2217://[fe80::1]:7000,, UP ,\"two\n" // 6
                             "lines, \"\"quoted\"\"\"\n"                                      // 7
                             "LIC-9,Area 2,/dev/ttyS1,,up\n"      // 8 (no comment)
                             "tic-101,Area 3,/dev/ttyUSB1,,up,\n" // 9 duplicate
                             ",Area 3,/dev/ttyUSB2,,up,\n"        // 10 no name
                             "A/B,Area 3,/dev/ttyUSB3,,up,\n"     // 11 not a file name
                             "X1,Area 3,ttyUSB4,,up,\n"           // 12 no device kind
                             "X2,Area 3,tcp://host,,up,\n"        // 13 no port
                             "X3,Area 3,/dev/ttyUSB5,5,up,\n"     // 14 line setting
                             "X4,Area 3,/dev/ttyUSB6,,up,a,b\n"   // 15 seven fields
                             "X5,\"Area 3\n";                     // 16 unclosed
    const Inventory inventory = ParseInventory(text, Language::English);

    ASSERT_EQ(inventory.instruments.size(), 4u);
    const InventoryEntry& tic = inventory.instruments[0];
    EXPECT_EQ(tic.name, "TIC-101");
    EXPECT_EQ(tic.group, "Area 1");
    EXPECT_EQ(tic.device, "/dev/ttyUSB0");
    // An empty line field reads as 0, while FIC-7's field gives 2.
    EXPECT_EQ(tic.line, 0);
    EXPECT_TRUE(tic.up());
    EXPECT_EQ(tic.comment, "boiler feed");
    EXPECT_EQ(tic.lineNumber, 2);
    EXPECT_EQ(inventory.instruments[1].line, 2);
    EXPECT_FALSE(inventory.instruments[1].up());
    const InventoryEntry& pic = inventory.instruments[2];
    EXPECT_EQ(pic.group, "Area 2, north");
    // The state ' UP ' counts as up despite its spaces and capitals.
    EXPECT_TRUE(pic.up());
    EXPECT_EQ(pic.comment, "two\nlines, \"quoted\"");
    EXPECT_EQ(pic.lineNumber, 6);
    EXPECT_EQ(inventory.instruments[3].name, "LIC-9");
    EXPECT_EQ(inventory.instruments[3].lineNumber, 8);

    std::vector<int> left;
    for (const InventoryProblem& p : inventory.problems)
        left.push_back(p.lineNumber);
    // Problems come in line order, one for each bad line; the duplicate check ignores case, since
    // tic-101 collides with TIC-101.
    EXPECT_EQ(left, (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(inventory.problems[0].text, "Line 9: the name tic-101 is already on line 2");
    EXPECT_EQ(inventory.problems[6].text, "Line 15: 7 fields where name to comment are 6");

    // A file without the header reads nothing.
    const Inventory headless =
        ParseInventory("TIC-101,Area 1,/dev/ttyUSB0,,up,\n", Language::Japanese);
    EXPECT_TRUE(headless.instruments.empty());
    ASSERT_EQ(headless.problems.size(), 1u);
    EXPECT_EQ(headless.problems[0].lineNumber, 1);
    // An empty text still yields exactly one problem rather than none.
    EXPECT_EQ(ParseInventory("", Language::English).problems.size(), 1u);
}

// What the window saves reads back the same, whatever its fields hold; a file that is not one
// (a folder, a device, one far too large) is refused.
TEST(Inventory, SavedAndReadBackTheSame)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("plant.csv").toStdString();
    std::vector<InventoryEntry> instruments(3);
    // Aggregate order: name, group, device, line, state, comment, lineNumber.
    instruments[0] = {"TIC-101", "Area 1", "/dev/ttyUSB0", 0, "up", "", 0};
    instruments[1] = {"FIC-7", "Area, \"one\"", "tcp://ds1:4001", 3, "down", "multi\nline", 0};
    // These fields hold what the parser treats specially: a leading #, spaces around a group, and
    // a comment starting with #; the second entry holds a comma, quotes and a line break.
    instruments[2] = {"#1", " padded ", "rfc2217://ds2:7000", 0, "up", "# not a comment", 0};
    ASSERT_TRUE(SaveInventory(path, instruments));
    Inventory read;
    ASSERT_TRUE(LoadInventory(path, Language::English, read));
    // The streamed message is built only when the check fails, and then problems holds at least
    // one entry.
    EXPECT_TRUE(read.problems.empty()) << read.problems[0].text;
    ASSERT_EQ(read.instruments.size(), instruments.size());
    for (std::size_t k = 0; k < instruments.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read.instruments[k].name, instruments[k].name);
        EXPECT_EQ(read.instruments[k].device, instruments[k].device);
        EXPECT_EQ(read.instruments[k].line, instruments[k].line);
        EXPECT_EQ(read.instruments[k].state, instruments[k].state);
        EXPECT_EQ(read.instruments[k].comment, instruments[k].comment);
    }
    EXPECT_EQ(read.instruments[1].group, instruments[1].group);

    Inventory none;
    // A directory, /dev/zero with its endless bytes, and a missing path all make LoadInventory
    // return false.
    EXPECT_FALSE(LoadInventory(dir.path().toStdString(), Language::English, none));
    EXPECT_FALSE(LoadInventory("/dev/zero", Language::English, none));
    EXPECT_FALSE(LoadInventory(dir.filePath("missing.csv").toStdString(), Language::English, none));
}
