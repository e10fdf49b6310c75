/*
 * Drives the vk6 command line through Vk6, which returns the exit status and the captured output
 * and error text as a CliRun, and checks each command's results. In these tests 0 means success, 1
 * a refused value or a problem found, and 2 a usage or file error. Refusals must leave the project
 * file byte for byte as it was. Some tests build projects directly with the model calls
 * LoadProject, UnitRecordRef, DeriveUnitProgram and SaveProject, so command output can be compared
 * with known records. Each test works in its own temporary folder.
 */
#include "cli/Cli.h"
#include "document/Version.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "support/CliRun.h"
#include "units/UnitDerivation.h"
#include "units/UnitRecord.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace vk6;

namespace {

// The temporary folder is made afresh for each test and removed with it, so files from one test
// never reach another.
class CliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
};

} // namespace

TEST_F(CliTest, NewWritesTheStartupConfiguration)
{
    const std::string file = path("x.VK6");
    const CliRun r = Vk6({"new", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // The size is the fixed project file size; the short-file test below shows that the loader
    // refuses anything else.
    EXPECT_EQ(QFileInfo(QString::fromStdString(file)).size(), 13398);

    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, file));
    // Each catalogue entry must hold its start-up value. Float cells read as 0.0, signed and bit
    // cells compare with the default as it is, and other cells compare with the default cut to 16
    // bits, so a default of -1 in an unsigned cell is expected as 65535.
    for (const ParameterDef& d : Catalogue()) {
        if (d.storageType == StorageFloat)
            EXPECT_EQ(StoredFloat(image, d), 0.0f) << d.code;
        else
            EXPECT_EQ(RawValue(image, d),
                      d.storageType == StorageSigned || d.storageType == StorageBit
                          ? d.defaultValue
                          : static_cast<uint16_t>(d.defaultValue))
                << d.code;
    }
    EXPECT_EQ(image.bypassCount(), 5);
    EXPECT_EQ(image.header.bytes[18], 200);
}

TEST_F(CliTest, SheetShowsTheGridOfEachCategory)
{
    const std::string file = path("s.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);

    const CliRun all = Vk6({"sheet", file});
    ASSERT_EQ(all.status, 0) << all.err;
    // Per category a heading, the column titles and one line per item.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 324 + 2 * kCategoryCount);
    // The first category opens with its number and title, then the column titles, then one
    // tab-separated line per item; an item not applicable shows dashes.
    EXPECT_NE(all.out.find("[1]\tSETUP DATA\nLABEL\tITEM\tDATA\nC01\tADMINISTRATION NO.\t0\n"),
              std::string::npos);
    EXPECT_NE(all.out.find("\nC19\tMOTOR CONTROL METHOD SELECT.\t-----\n"), std::string::npos);
    EXPECT_NE(all.out.find("\nId-01\tHARDWARE TYPE 1\t0C04(HEX)\n"), std::string::npos);
    EXPECT_NE(all.out.find("\nIN01\tINPUT\t0: not used\t0: not used\t0: not used\t0: not used"
                           "\t0: not used\t0: not used\n"),
              std::string::npos);

    const CliRun pid = Vk6({"--lang", "ja", "sheet", file, "4"});
    ASSERT_EQ(pid.status, 0);
    // A category of grouped items, such as PID, has one data column per instance, numbered from 0.
    // Here its 12 items plus heading and titles give 14 lines, and under --lang ja the titles are
    // translated.
    EXPECT_EQ(
        pid.out.rfind("[4]\tＰＩＤパラメータ\nラベル\t項目\t0\t1\t2\t3\t4\t5\t6\t7\n"
                      "   P\t比例帯\t100.0\t100.0\t100.0\t100.0\t100.0\t100.0\t100.0\t100.0\n",
                      0),
        0u)
        << pid.out;
    EXPECT_EQ(std::count(pid.out.begin(), pid.out.end(), '\n'), 12 + 2);
}

TEST_F(CliTest, GetSetAndHintUseTheDataSheetRules)
{
    const std::string file = path("e.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);

    // Values are rounded to the cell's one decimal place before storing, so 105.06 is written and
    // echoed as 105.1.
    CliRun r = Vk6({"set", file, "1", "1", "7", "105.06"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "105.1\n");
    EXPECT_EQ(Vk6({"get", file, "1", "1", "7"}).out, "105.1\n");
    EXPECT_EQ(
        Vk6({"hint", file, "1", "1", "7"}).out,
        " 1, 7     Valid settings: -10.0 to +110.0(%)     RAM address: 2007 / EEPROM address: "
        "7007\n");
    EXPECT_EQ(Vk6({"--lang", "ja", "get", file, "1", "1", "2"}).out, "1: 0.1秒(100ms)\n");

    // Refused values: exit 1, and the file is not touched.
    std::ifstream in(file, std::ios::binary);
    // The file is read once before the refusals so it can be compared byte for byte afterwards.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", file, "1", "1", "7", "110.1"}, // out of range
             {"set", file, "1", "1", "7", "abc"},   // not a number
             {"set", file, "1", "1", "7", "1-2"},   // not a number either
             {"set", file, "1", "1", "1", "1.5"},   // not a whole number
             {"set", file, "1", "1", "19", "1"},    // not applicable on this model
             {"set", file, "15", "1", "1", "2056"}, // read-only
             {"set", file, "17", "1", "1", "12"},   // unit 12 has no formula
             {"set", file, "18", "1", "1", "9301"}, // not an AO source
         }) {
        r = Vk6(args);
        EXPECT_EQ(r.status, 1) << args[2] << " " << args[4] << " " << args[5];
        // rfind with position 0 only matches at the start, so this checks that the error begins
        // with "refused: ".
        EXPECT_EQ(r.err.rfind("refused: ", 0), 0u) << r.err;
    }
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), bytes);

    // Cells taking values only from the menu accept what the menu offers.
    r = Vk6({"set", file, "17", "1", "1", "9001"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A menu cell echoes the accepted number together with its menu text.
    EXPECT_EQ(r.out, "9001: SP1\n");
    EXPECT_EQ(Vk6({"set", file, "18", "1", "4", "9551"}).out, "9551: DI01CG\n");

    // A cell that does not exist, a category that is not a number, and a set without a value are
    // usage errors (status 2), not refusals (status 1).
    EXPECT_EQ(Vk6({"get", file, "2", "7", "1"}).status, 2); // no such parameter
    EXPECT_EQ(Vk6({"get", file, "2", "x", "1"}).status, 2);
    EXPECT_EQ(Vk6({"set", file, "1", "1", "7"}).status, 2);
}

// A parameter by its code is the parameter by its numbers: the hint, which names the cell and its
// addresses, tells every parameter apart.
TEST_F(CliTest, GetAndHintTakeEveryUniqueCode)
{
    const std::string file = path("c.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    // Counts how many catalogue entries share each code, so that only codes naming exactly one
    // parameter are compared below.
    std::map<std::string, int> carriers;
    for (const ParameterDef& d : Catalogue())
        ++carriers[CodeText(d)];
    int checked = 0;
    for (const ParameterDef& d : Catalogue()) {
        const std::string code = CodeText(d);
        if (carriers[code] != 1)
            continue;
        for (const char* command : {"get", "hint"}) {
            const CliRun byNumbers = Vk6({command, file, std::to_string(d.category),
                                          std::to_string(d.instance), std::to_string(d.item)});
            ASSERT_EQ(byNumbers.status, 0) << byNumbers.err;
            const CliRun byCode = Vk6({command, file, code});
            EXPECT_EQ(byCode.status, 0) << command << " " << code << ": " << byCode.err;
            // Same status and same text by code as by numbers; since the hint names the cell and
            // its addresses, equal hints show the code found the same parameter.
            EXPECT_EQ(byCode.out, byNumbers.out) << command << " " << code;
        }
        ++checked;
    }
    // Codes shared by two or more entries are skipped, and those entries number 35 here.
    EXPECT_EQ(checked, kParameterCount - 35);
}

TEST_F(CliTest, SetAndHintByCode)
{
    const std::string file = path("d.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);

    CliRun r = Vk6({"set", file, "C07", "105.06"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "105.1\n");
    EXPECT_EQ(Vk6({"get", file, "1", "1", "7"}).out, "105.1\n");
    // Input 2 used, then its digital filter typed as an input method writes it.
    EXPECT_EQ(Vk6({"set", file, "IN01-2", "1"}).out, "1: used\n");
    // The code is matched regardless of full-width characters and letter case, so this finds
    // IN14-2, category 2 instance 2 item 14.
    r = Vk6({"set", file, "ｉｎ１４－２", "2.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2.5\n");
    EXPECT_EQ(Vk6({"get", file, "2", "2", "14"}).out, "2.5\n");
    EXPECT_EQ(Vk6({"get", file, "2", "1", "14"}).out, "-----\n"); // input 1 is not used
    // PID group 3 is the fourth column.
    EXPECT_EQ(Vk6({"set", file, "p-3", "42"}).out, "42.0\n");
    EXPECT_EQ(Vk6({"get", file, "4", "4", "1"}).out, "42.0\n");
    // Only the fourth column changed; group 2, instance 3, keeps its start-up 100.0.
    EXPECT_EQ(Vk6({"get", file, "4", "3", "1"}).out, "100.0\n");
    EXPECT_EQ(Vk6({"--lang", "ja", "hint", file, "C02"}).out,
              Vk6({"--lang", "ja", "hint", file, "1", "1", "2"}).out);

    // A refused value by code: exit 1, the file untouched.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    r = Vk6({"set", file, "C07", "110.1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("refused: ", 0), 0u) << r.err;

    // A code that names no single parameter is a usage error naming the codes perhaps meant.
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } mistakes[] = {
        {{"get", file, "IN99"},
         "no parameter has the code IN99; nearest: IN09-1, IN09-2, IN09-3, IN09-4, IN09-5"},
        {{"get", file, "C1"}, "no parameter has the code C1; nearest: C10, C11, C12, C13, C14"},
        {{"hint", file, "zzz"}, "no parameter has the code zzz"},
        {{"get", file, " "}, "give a parameter's code or CAT INST ITEM"},
        {{"set", file, "Q01", "1"}, "no parameter has the code Q01; nearest: C01"},
        {{"get", file, "IN14"},
         "the code IN14 names 6 parameters; nearest: IN14-1, IN14-2, IN14-3, IN14-4, IN14-5"},
        {{"get", file, "Loc"}, "the code Loc names 5 parameters: use CAT INST ITEM"},
        {{"set", file, "DI.TOP", "1"}, "the code DI.TOP names 6 parameters: use CAT INST ITEM"},
        {{"hint", file, "UF-01"}, "the code UF-01 names 2 parameters: use CAT INST ITEM"},
        {{"get", file, "C01", "1"}, "give FILE CODE or FILE CAT INST ITEM"},
        {{"set", file, "C07"}, "set takes FILE CODE TEXT or FILE CAT INST ITEM TEXT"},
        {{"set", file, "C07", "1", "7", "1", "1"},
         "set takes FILE CODE TEXT or FILE CAT INST ITEM TEXT"},
    };
    for (const auto& m : mistakes) {
        SCOPED_TRACE(m.args[2]);
        r = Vk6(m.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        // The error must begin with the problem line, then the command's own usage line, which
        // names the command given.
        EXPECT_EQ(r.err.rfind(std::string("vk6: ") + m.problem + "\nusage: vk6 [--lang ja|en] " +
                                  m.args[0] + " ...\n",
                              0),
                  0u)
            << r.err;
    }
    std::ifstream again(file, std::ios::binary);
    // Neither the refused set nor any usage error above wrote to the file.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), bytes);
}

TEST_F(CliTest, ExportsWriteTheirFiles)
{
    const std::string file = path("x.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    EXPECT_EQ(Vk6({"export", "csv", file, path("out.csv")}).status, 0);
    EXPECT_EQ(Vk6({"--lang", "ja", "export", "html", file, path("out.htm")}).status, 0);
    std::ifstream csv(path("out.csv"), std::ios::binary);
    std::string line;
    std::getline(csv, line);
    // The title carries today's date in the form of the display language.
    EXPECT_TRUE(std::regex_match(
        line,
        std::regex(R"(\*\*\* VK62 CONFIGURATION DATA SHEET \*\*\* \d{1,2} [A-Z][a-z]{2} \d{4}\r)")))
        << line;
    std::ifstream htm(path("out.htm"), std::ios::binary);
    std::getline(htm, line);
    EXPECT_NE(line.find("charset=Shift_JIS"), std::string::npos);
    // The Japanese HTML declares Shift_JIS and dates its title year/month/day, unlike the day,
    // month-name and year form of the English CSV.
    EXPECT_TRUE(std::regex_search(line, std::regex(R"( \d{4}/\d\d/\d\d<br>\r$)"))) << line;

    const CliRun bad = Vk6({"--lang", "en", "export", "csv", file, path("no/folder/out.csv")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "FILE ERROR.\nThe folder was not found\n" + path("no/folder/out.csv") + "\n");
    // Through Vk6 a PDF export ends with status 2.
    EXPECT_EQ(Vk6({"export", "pdf", file, path("out.pdf")}).status, 2);
}

TEST_F(CliTest, BadFilesPrintTheFileErrorText)
{
    {
        // A file one byte short of the expected size, written and closed before any command reads
        // it.
        std::ofstream(path("short.VK6"), std::ios::binary) << std::string(13397, '\0');
    }
    // The program's own first line, then why, then the file.
    struct Case {
        const char* name;
        const char* en;
        const char* ja;
    };
    const Case cases[] = {
        {"short.VK6", "Not a project file: 13398 bytes expected, 13397 found",
         "プロジェクトファイルではありません: 13398 バイトのはずが 13397 バイトです"},
        {"missing.VK6", "The file was not found", "ファイルが見つかりません"},
    };
    for (const Case& k : cases) {
        // --lang may also follow the command's arguments here.
        const CliRun en = Vk6({"sheet", path(k.name), "--lang", "en"});
        EXPECT_EQ(en.status, 2);
        EXPECT_EQ(en.err, std::string("FILE ERROR.\n") + k.en + "\n" + path(k.name) + "\n");
        const CliRun ja = Vk6({"--lang", "ja", "sheet", path(k.name)});
        EXPECT_EQ(ja.status, 2);
        // The error is the program's file-error line in the display language, then the reason,
        // then the path.
        EXPECT_EQ(ja.err, std::string("ファイルエラーが発生しました。\n") + k.ja + "\n" +
                              path(k.name) + "\n");
    }
    const CliRun unwritable = Vk6({"--lang", "en", "new", path("no/folder/x.VK6")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err,
              "FILE ERROR.\nThe folder was not found\n" + path("no/folder/x.VK6") + "\n");
}

TEST_F(CliTest, AFifoInThePlaceOfAnOutputIsRefused)
{
    const std::string file = path("f.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    const std::string fifo = path("pipe.png");
    // A named pipe where an output file would go. Opening it for writing would block until a
    // reader appeared, so each command must refuse it before writing anything.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"export", "csv", file, fifo},
        {"export", "html", file, fifo},
        {"render", file, fifo},
        {"new", fifo},
    };
    for (const auto& command : commands) {
        std::vector<std::string> args{"--lang", "en"};
        args.insert(args.end(), command.begin(), command.end());
        const CliRun run = Vk6(args);
        SCOPED_TRACE(command.front());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "FILE ERROR.\nNot a file: a folder or a device is in its place\n" + fifo + "\n");
        struct stat info {};
        // lstat, not stat, so the check sees the pipe entry itself; it must still be a pipe after
        // each command, neither replaced nor removed.
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

TEST_F(CliTest, UsageErrors)
{
    const std::string file = path("u.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    // Wrong word counts, categories 0 and 19, an unknown language, --lang with no value, and diff
    // with a missing or misplaced comparison or bad instrument options all count as usage errors.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"frobnicate"},
             {"new"},
             {"new", "a", "b"},
             {"sheet"},
             {"sheet", file, "19"},
             {"sheet", file, "0"},
             {"sheet", file, "x"},
             {"--lang", "de", "sheet", file},
             {"sheet", file, "--lang"},
             {"diff"},
             {"diff", file},
             {"diff", file, file, file},
             {"diff", file, "--defaults", file},
             {"diff", file, "--instrument", "--port", "0"},
             {"diff", file, "--instrument", "--device"},
         }) {
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: vk6"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

namespace {

// A small unit program: unit 2 ADD at position 1 on AI1 with fixed values, unit 5 HOLD at
// position 2 in flag mode fed by unit 2, and AO1 from unit 2.
std::string SaveProgram(const std::string& path, int extraUnits = 0)
{
    // Start from the file new writes so every cell not set below holds its start-up value. The
    // return values of RunCli and LoadProject are not checked here.
    ConfigImage image;
    {
        std::ostringstream out, err;
        RunCli({"new", path}, out, err);
    }
    LoadProject(image, path);
    // Fixed values are stored in tenths: -50 and 1000 appear as -5.0 and 100.0 in the units
    // listing.
    UnitRecordRef add(image, 2);
    add.setFormula(1);
    add.setPosition(1);
    add.setSource(H1, 9111);
    add.setSource(H2, kFixedData);
    add.setFixed(H2, -50);
    add.setSource(P1, kFixedData);
    add.setFixed(P1, 1000);
    add.setSource(P2, kFixedData);
    add.setFixed(P2, 1000);
    UnitRecordRef hold(image, 5);
    hold.setFormula(57);
    hold.setPosition(2);
    hold.setSource(H1, 2);
    hold.setFixed(H1, -32768);
    hold.setSource(P2, kFixedData);
    hold.setFixed(P2, 3);
    // Each extra unit adds a PID1 or PID2 in turn at positions 10, 11 and so on; these push the
    // budget below zero in UnitsCheckAndBudget.
    for (int k = 0; k < extraUnits; ++k) {
        UnitRecordRef more(image, 10 + k);
        more.setFormula(19 + k % 2); // PID1 / PID2: 36 each
        more.setPosition(10 + k);
    }
    image.parameters.setI16(ConfigImage::outputTerminal(1), 2);
    // Input 1 must be in use for AI1 (9111) to be a valid source of unit 2.
    StoreRaw(image, *Find(2, 1, 1), 1); // input 1 used
    // Completes the records from the built-in definitions before saving, so the file holds what
    // the editor would have written.
    DeriveUnitProgram(image, BuiltInDefinitions());
    SaveProject(image, path);
    return path;
}

} // namespace

TEST_F(CliTest, UnitsCheckAndBudget)
{
    const std::string file = SaveProgram(path("p.VK6"));
    const CliRun units = Vk6({"units", file});
    ASSERT_EQ(units.status, 0) << units.err;
    // One line per unit in position order: unit number, position, formula, then each terminal's
    // source and fixed value, with dashes where none applies.
    EXPECT_EQ(units.out,
              "2\t1\t 1:ADD\t9111:AI1\t-----\t32767:FIXED PARA\t-5.0\t32767:FIXED PARA\t100.0"
              "\t32767:FIXED PARA\t100.0\n"
              "5\t2\t57:HOLD\t2:UNIT2 ( 1:ADD)\t-----\t-----\t-----\t-----\t-----"
              "\t32767:FIXED PARA\t3\n");

    // 110 - 18 (input 1 used) - 3 (ADD) - 1 (HOLD)
    EXPECT_EQ(Vk6({"budget", file}).out, "88\n");

    // A clean configuration prints nothing.
    const CliRun check = Vk6({"check", file});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "");

    // Too many units: the computation time is exceeded, an error.
    const std::string over = SaveProgram(path("over.VK6"), 3);
    const CliRun bad = Vk6({"--lang", "en", "check", over});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "ERROR   2002   Computation time was exceeded.\n"
                       "ERROR   2003   Illegal C.U. (PID1/PID2) in control type.\n"
                       "ERROR: 2 ,WARNING: 0\n");
    const CliRun ja = Vk6({"--lang", "ja", "check", over});
    EXPECT_NE(ja.out.find("ERROR   2002   演算時間がオーバーしています。\n"), std::string::npos);
    EXPECT_EQ(Vk6({"budget", over}).out, "-20\n");
}

TEST_F(CliTest, MissingDefinitionFileEndsEveryCommand)
{
    const std::string file = path("d.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ::setenv("TWPVK6_ENZAN", path("nowhere/enzan.sys").c_str(), 1);
    const CliRun r = Vk6({"budget", file});
    ::unsetenv("TWPVK6_ENZAN");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: ENZAN.SYS FILE OPEN ERROR\nThe folder was not found\n" +
                         path("nowhere/enzan.sys") + "\n");
    EXPECT_TRUE(r.out.empty());
}

TEST_F(CliTest, DiffPrintsADifferenceALineAndAnswersByItsStatus)
{
    const std::string fresh = path("fresh.VK6");
    ASSERT_EQ(Vk6({"new", fresh}).status, 0);
    const std::string program = SaveProgram(path("p.VK6"));

    // A file compared with itself prints nothing and exits 0.
    const CliRun same = Vk6({"diff", fresh, fresh});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    // `new` writes the start-up configuration.
    EXPECT_EQ(Vk6({"diff", fresh, "--defaults"}).status, 0);

    ASSERT_EQ(Vk6({"set", program, "1", "1", "1", "12"}).status, 0);
    const std::string lines = "1\t1\t1\tC01\tADMINISTRATION NO.\t0\t12\n"
                              "2\t1\t1\tIN01\tINPUT [1]\t0: not used\t1: used\n"
                              "18\t1\t1\tAO1\tANALOG OUTPUT1\t0: CANCEL CONNECTION\t2: UNIT2\n"
                              "UNIT\t2\tformula\t-----\t 1:ADD\n";
    const CliRun differs = Vk6({"--lang", "en", "diff", fresh, program});
    EXPECT_EQ(differs.status, 1) << differs.err;
    EXPECT_EQ(differs.out.substr(0, lines.size()), lines);
    // Three parameter lines, C01, IN01 and AO1, then 14 lines for the two units, the same 14 that
    // textconv prints.
    EXPECT_EQ(std::count(differs.out.begin(), differs.out.end(), '\n'), 3 + 14);
    EXPECT_EQ(differs.err, "");
    const CliRun reversed = Vk6({"--lang", "en", "diff", program, "--defaults"});
    EXPECT_EQ(reversed.status, 1);
    // The defaults equal the file new writes, so comparing with --defaults gives the same lines as
    // comparing with fresh.
    EXPECT_EQ(reversed.out, Vk6({"--lang", "en", "diff", program, fresh}).out);
    EXPECT_NE(Vk6({"--lang", "ja", "diff", fresh, program})
                  .out.find("\n2\t1\t1\tIN01\t入力使用 [1]\t0: 使用しない\t1: 使用する\n"),
              std::string::npos);

    // An unreadable file on either side of diff is a file error with status 2 and no output.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--lang", "en", "diff", fresh, path("missing.VK6")},
             {"--lang", "en", "diff", path("missing.VK6"), "--defaults"},
         }) {
        const CliRun bad = Vk6(args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.err, "FILE ERROR.\nThe file was not found\n" + path("missing.VK6") + "\n");
        EXPECT_EQ(bad.out, "");
    }
}

// xref lists where signals are read, one "signal<TAB>reader" a line, the same lines as the core
// makes; one signal, parameter or unit by its code, name or UNIT n, exit 1 when nothing reads it.
TEST_F(CliTest, XrefListsWhereSignalsAreRead)
{
    const std::string file = path("x.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    ASSERT_EQ(Vk6({"unit", file, "3", "--formula", "1", "--position", "3", "--source", "H1=9111",
                   "--source", "H2=9001"})
                  .status,
              0);
    ASSERT_EQ(
        Vk6({"unit", file, "4", "--formula", "1", "--position", "4", "--source", "H1=3"}).status,
        0);
    // The trend cell now reads unit 3, so unit 3 has two readers below.
    ASSERT_EQ(Vk6({"set", file, "TRD.01", "3"}).status, 0); // the trend of unit 3
    const CliRun all = Vk6({"xref", file});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "3:UNIT3 ( 1:ADD)\tUNIT 4 H1\n"
                       "3:UNIT3 ( 1:ADD)\tTRD.01\n"
                       "9001:SP1\tUNIT 3 H2\n"
                       "9111:AI1\tUNIT 3 H1\n");
    const struct {
        std::vector<std::string> asked;
        int status;
        std::string out;
    } cases[] = {
        {{"ai1"}, 0, "9111:AI1\tUNIT 3 H1\n"},
        {{"9001"}, 0, "9001:SP1\tUNIT 3 H2\n"},
        // A unit: what feeds it, then what reads it.
        {{"UNIT", "3"},
         0,
         "9111:AI1\tUNIT 3 H1\n9001:SP1\tUNIT 3 H2\n3:UNIT3 ( 1:ADD)\tUNIT 4 H1\n"
         "3:UNIT3 ( 1:ADD)\tTRD.01\n"},
        {{"unit4"}, 1, "3:UNIT3 ( 1:ADD)\tUNIT 4 H1\n"},
        {{"AI2"}, 1, ""},
        {{"UNIT", "0"}, 2, ""},
        {{"NOSUCH"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"xref", file};
        args.insert(args.end(), c.asked.begin(), c.asked.end());
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, c.status) << c.asked.front() << r.err;
        EXPECT_EQ(r.out, c.out) << c.asked.front();
    }
    EXPECT_EQ(Vk6({"--lang", "ja", "xref", file, "AI2"}).err,
              "9112:AI2 を参照しているものはありません。\n");
    EXPECT_EQ(Vk6({"xref", path("missing.VK6")}).status, 2);

    // The units nothing reads: unit 4 (unit 3 is read by unit 4 and the trend).
    const CliRun unused = Vk6({"xref", file, "--unused"});
    EXPECT_EQ(unused.status, 0) << unused.err;
    EXPECT_EQ(unused.out, "UNIT 4\t4:UNIT4 ( 1:ADD)\n");
    ASSERT_EQ(Vk6({"set", file, "TRD.02", "4"}).status, 0);
    // Once a trend reads unit 4, no unit is unread.
    EXPECT_EQ(Vk6({"xref", file, "--unused"}).out, "");
    EXPECT_EQ(Vk6({"xref", file, "--unused", "x"}).status, 2);
}

TEST_F(CliTest, UnitBuildsAProgramByTheEditorsRules)
{
    const std::string file = path("u.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);

    // A unit can be given its formula, sources and fixed values in one call; it then echoes its
    // line as the units command prints it.
    CliRun r =
        Vk6({"unit", file, "1", "--formula", "1", "--source", "H1=9111", "--fixed", "P1=50"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\t1\t 1:ADD\t9111:AI1\t-----\t32767:FIXED PARA\t0.0\t32767:FIXED PARA\t50.0"
                     "\t32767:FIXED PARA\t100.0\n");
    r = Vk6({"unit", file, "2", "--formula", "57", "--fixed", "P2=3", "--source", "H1=9301"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The saved records are what the editor writes and the derivation completes.
    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, file));
    const UnitView add(image, 1), hold(image, 2);
    EXPECT_EQ(add.formula(), 1);
    // A fixed value typed as 50 is stored in tenths, so 500.
    EXPECT_EQ(add.fixed(P1), 500);
    EXPECT_EQ(add.formatByte(H1), 0x10);
    EXPECT_EQ(hold.fixed(P2), 3);
    EXPECT_EQ(hold.outputFormat(), FormatFlag);
    EXPECT_EQ(hold.formatByte(H1), 0x20);
    // Two units are now in the order list.
    EXPECT_EQ(image.unitOrder.u8(kUnitOrderCount), 2);
    EXPECT_EQ(image.parameters.u8(ConfigImage::inputTerminal(0) + 104), 1); // AI1 referenced

    // A flag-mode HOLD feeds a flag terminal.
    r = Vk6({"unit", file, "3", "--formula", "27", "--source", "H1=2"});
    EXPECT_EQ(r.status, 0) << r.err;

    // Refusals: the editor's message, exit 1, the file untouched.
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Refused: a source not offered for the formula, a position already used, an incomplete unit,
    // a fixed value on a terminal that takes none, and an unknown source.
    const Case refusals[] = {
        {{"unit", file, "4", "--formula", "27", "--source", "H1=1"}, "not offered"}, // % into AND
        {{"unit", file, "4", "--position", "1"}, "not free"},
        {{"unit", file, "4", "--position", "7"}, "Input of unit information is not complete."},
        {{"unit", file, "4", "--formula", "1", "--fixed", "H1=1000"}, "fixed data not taken"},
        {{"unit", file, "4", "--formula", "1", "--fixed", "P2=abc", "--source", "H1=9999"},
         "not offered"},
    };
    for (const Case& k : refusals) {
        r = Vk6(k.args);
        EXPECT_EQ(r.status, 1) << k.message;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
    // Deleting unit 2's source by changing its formula leaves unit 3's H1 unset: OK refuses.
    r = Vk6({"--lang", "en", "unit", file, "2", "--formula", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "There is an input terminal that has not been configured.\n");
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);

    // A flag given twice with no value the second time, and unit 51, are usage errors.
    EXPECT_EQ(Vk6({"unit", file, "9", "--formula", "2", "--formula"}).status, 2);
    EXPECT_EQ(Vk6({"unit", file, "51"}).status, 2);
}

TEST_F(CliTest, RenderWritesTheDesignSheet)
{
    const std::string file = SaveProgram(path("r.VK6"));
    ASSERT_EQ(Vk6({"render", file, path("r.bmp")}).status, 0);
    ASSERT_EQ(Vk6({"render", file, path("r.PNG"), "--bypass", "0"}).status, 0);
    std::ifstream bmp(path("r.bmp"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(bmp)), {});
    // The bitmap's size is fixed, and it starts with the BM marker.
    EXPECT_EQ(bytes.size(), 62u + 212u * 1220u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    std::ifstream png(path("r.PNG"), std::ios::binary);
    std::string head(8, '\0');
    png.read(head.data(), 8);
    // The eight-byte PNG signature; the output format follows the extension in any letter case,
    // while .gif is refused below.
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
    // The bypass count changes only the picture, not the project file.
    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, file));
    EXPECT_EQ(image.bypassCount(), 5);

    // An unsupported extension and a bypass count of 6 are usage errors.
    EXPECT_EQ(Vk6({"render", file, path("r.gif")}).status, 2);
    EXPECT_EQ(Vk6({"render", file, path("r.bmp"), "--bypass", "6"}).status, 2);
    EXPECT_EQ(Vk6({"--lang", "en", "render", file, path("no/r.bmp")}).err,
              "FILE ERROR.\nThe folder was not found\n" + path("no/r.bmp") + "\n");
}

namespace {

// Splits text at newlines into lines without their endings.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

} // namespace

// The whole usage, `help COMMAND` and the usage errors come from one table: a command's usage is
// its lines of the whole usage plus its options, and a usage error prints that.
TEST_F(CliTest, HelpAndUsageErrorsShowTheSameUsage)
{
    const CliRun full = Vk6({"help"});
    ASSERT_EQ(full.status, 0);
    EXPECT_EQ(full.out.rfind("usage: vk6 [--lang ja|en] COMMAND ...\n", 0), 0u);
    EXPECT_EQ(Vk6({"--help"}).out, full.out);
    EXPECT_EQ(Vk6({"-h"}).out, full.out);
    // With no arguments the whole usage goes to the error stream instead of the output.
    EXPECT_EQ(Vk6({}).err, full.out);

    const std::string file = path("h.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    // One usage mistake per command, so that each command's usage error is compared with its own
    // help.
    const std::vector<std::vector<std::string>> mistakes = {
        {"new"},
        {"get", file},
        {"set", file, "1", "1", "7"},
        {"hint", file, "0", "0", "0"},
        {"sheet", file, "19"},
        {"export", "xml", file, "x"},
        {"export", "pdf", file, "x.pdf", "--page", "A3"},
        {"units"},
        {"check", file, file},
        {"budget"},
        {"xref", file, "UNIT", "51"},
        {"diff", file},
        {"textconv", file, file},
        {"identify", "--port", "17"},
        {"read"},
        {"write"},
        {"trend", "--samples", "0"},
        {"records", "--device"},
        {"history", file, "extra"},
        {"apply", file},
        {"backup", "--port", "0"},
        {"approve", "TIC-101"},
        {"render", file, "x.pdf", "--page", "B5"},
        {"unit", file, "1", "--colour", "red"},
        {"help", "new", "set"},
    };
    std::set<std::string> named;
    for (const std::vector<std::string>& args : mistakes) {
        SCOPED_TRACE(args.front());
        named.insert(args.front());
        const CliRun help = Vk6({"help", args.front()});
        ASSERT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: vk6 [--lang ja|en] " + args.front() + " ...\n", 0), 0u);
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.err.rfind("vk6: ", 0), 0u) << r.err;
        // Checked first so that the substr below cannot start at a position before the beginning
        // of the error.
        ASSERT_GE(r.err.size(), help.out.size());
        // The usage error ends with exactly what help prints for that command.
        EXPECT_EQ(r.err.substr(r.err.size() - help.out.size()), help.out) << r.err;

        // The command's lines are those of the whole usage; each option it shows is explained.
        const std::vector<std::string> lines = Lines(help.out);
        const auto options = std::find(lines.begin(), lines.end(), "options:");
        ASSERT_NE(options, lines.end());
        std::string explained;
        for (auto k = options + 1; k != lines.end(); ++k)
            explained += *k + "\n";
        for (auto k = lines.begin() + 1; k != options; ++k) {
            EXPECT_TRUE(Has(full.out, *k + "\n")) << *k;
            std::istringstream words(*k);
            for (std::string word; words >> word;) {
                // Keeps the part of each word from "--" on, or nothing when the word has none. For
                // example, "[--page" becomes "--page", and "A3|A4]" becomes empty.
                const std::string option = word.substr(
                    word.find("--") == std::string::npos ? word.size() : word.find("--"));
                // Cuts at the first ] or |, leaving the bare option name, which must appear
                // indented by two spaces in the options section.
                const std::string bare = option.substr(0, option.find_first_of("]|"));
                if (!bare.empty()) {
                    EXPECT_TRUE(Has(explained, "  " + bare)) << bare;
                }
            }
        }
        EXPECT_TRUE(Has(explained, "  --lang ja|en"));
    }
    // Every command of the whole usage has its own usage.
    for (const std::string& line : Lines(full.out)) {
        if (line.rfind("  vk6 ", 0) != 0)
            continue;
        // The command name runs from column 6, just after "  vk6 ", to the next space.
        const std::string name = line.substr(6, line.find(' ', 6) - 6);
        EXPECT_EQ(Vk6({"help", name}).status, 0) << name;
        // version takes no arguments and so has no usage error to test.
        if (name != "version") {
            EXPECT_TRUE(named.count(name)) << name << " has no usage error in this test";
        }
    }

    const CliRun unknown = Vk6({"help", "nosuch"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.empty());
    EXPECT_EQ(unknown.err.rfind("vk6: unknown command 'nosuch'\n", 0), 0u) << unknown.err;
}

// textconv prints the configuration text in the display language; a file it cannot read ends it as
// it ends get.
TEST_F(CliTest, TextconvPrintsTheConfigurationAsText)
{
    const std::string program = SaveProgram(path("p.VK6"));
    const CliRun en = Vk6({"textconv", program});
    ASSERT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.err, "");
    const std::vector<std::string> lines = Lines(en.out);
    // One line per catalogue parameter, then 14 lines for SaveProgram's two units.
    ASSERT_EQ(lines.size(), kParameterCount + 14u);
    EXPECT_EQ(lines.front(), "C01\tADMINISTRATION NO.\t0");
    EXPECT_EQ(lines[kParameterCount], "UNIT\t2\tformula\t 1:ADD");
    EXPECT_EQ(lines.back(), "UNIT\t5\tP2 fixed\t3");
    const CliRun ja = Vk6({"--lang", "ja", "textconv", program});
    EXPECT_EQ(Lines(ja.out).front(), "C01\t管理番号\t0");
    EXPECT_EQ(Lines(ja.out).back(), "UNIT\t5\tP2 固定データ\t3");

    {
        std::ofstream(path("short.VK6"), std::ios::binary) << std::string(100, '\0');
    }
    // Each of the two bad files, in both languages, must end textconv with the same status and
    // error text as get.
    for (const char* name : {"short.VK6", "missing.VK6"}) {
        for (const char* lang : {"en", "ja"}) {
            SCOPED_TRACE(std::string(name) + " " + lang);
            const CliRun get = Vk6({"--lang", lang, "get", path(name), "1", "1", "1"});
            const CliRun text = Vk6({"--lang", lang, "textconv", path(name)});
            EXPECT_EQ(text.status, 2);
            EXPECT_EQ(text.status, get.status);
            EXPECT_EQ(text.err, get.err);
            EXPECT_NE(text.err.find(path(name)), std::string::npos);
            EXPECT_EQ(text.out, "");
        }
    }
}

// `vk6 --version` answers as `vk6 version` does, with the global option before or after it.
TEST_F(CliTest, VersionInBothSpellings)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"version"},
             {"--version"},
             {"--lang", "ja", "--version"},
             {"--version", "--lang", "en"},
         }) {
        std::string line;
        for (const std::string& word : args)
            line += word + " ";
        SCOPED_TRACE(line);
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ProgramVersion() + "\n");
        // The version is three dot-separated numbers followed by a newline.
        EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
}

// The manual's COMMANDS and OPTIONS sections are what `vk6 help --roff` makes of the same table.
TEST_F(CliTest, TheManualHoldsTheGeneratedSections)
{
    std::ifstream in(VK6_SOURCE_DIR "/man/vk6.1", std::ios::binary);
    ASSERT_TRUE(in) << "man/vk6.1";
    const std::string manual((std::istreambuf_iterator<char>(in)), {});
    const std::string begin = ".\\\" BEGIN vk6 help --roff\n";
    const std::string end = ".\\\" END vk6 help --roff\n";
    // The manual's generated part lies between the BEGIN and END marker lines, and the markers
    // themselves are not compared.
    const std::size_t from = manual.find(begin);
    const std::size_t to = manual.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const CliRun roff = Vk6({"help", "--roff"});
    ASSERT_EQ(roff.status, 0);
    EXPECT_EQ(manual.substr(from + begin.size(), to - from - begin.size()), roff.out)
        << "put the output of `vk6 help --roff` between the BEGIN and END lines of man/vk6.1";
}

// A file of the right size that is no configuration (random bytes) opens all the same; the
// commands that show or send it warn when its header is not this program's and values are outside
// their ranges, and the check lists them. Either alone is no reason to warn.
TEST_F(CliTest, AFileThatMayBeNoConfigurationIsSaidSo)
{
    std::string random(kProjectFileSize, '\0');
    uint32_t state = 2024;
    // A fixed-seed linear congruential generator fills the file with the same bytes on every run,
    // taking the high byte of each state.
    for (char& c : random) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::string noise = path("noise.VK6");
    {
        std::ofstream f(noise, std::ios::binary);
        f.write(random.data(), static_cast<std::streamsize>(random.size()));
    }
    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, noise));
    const std::vector<const ParameterDef*> outside = ValuesOutsideRanges(image);
    ASSERT_FALSE(outside.empty());
    // The warning quotes the first value out of range, in the catalogue order that
    // ValuesOutsideRanges returns.
    const std::string first =
        CodeText(*outside.front()) + " = " + ValueText(image, *outside.front(), Language::English);

    // Ours but damaged, and foreign but within range.
    const std::string damaged = path("damaged.VK6"), foreign = path("foreign.VK6");
    ASSERT_EQ(Vk6({"new", damaged}).status, 0);
    ASSERT_EQ(Vk6({"new", foreign}).status, 0);
    ConfigImage ours;
    ASSERT_TRUE(LoadProject(ours, damaged));
    StoreRaw(ours, *Find(1, 1, 1), -21808);
    ASSERT_TRUE(SaveProject(ours, damaged));
    // Opened for reading and writing, so the five bytes overwrite the start of the header without
    // truncating the file.
    std::fstream f(foreign, std::ios::in | std::ios::out | std::ios::binary);
    f.write("OTHER", 5);
    f.close();

    // The warning needs both a foreign header and values out of range. It is compared only up to
    // the first value, since it goes on to list more.
    const std::string warning =
        "vk6: This file may not be a VK62 configuration: it was not saved by this program, and " +
        std::to_string(outside.size()) + " values are outside their valid settings (" + first;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"get", noise, "C01"},
                                               {"sheet", noise, "1"},
                                               {"export", "csv", noise, path("n.csv")}}) {
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(warning, 0), 0u) << args[0] << "\n" << r.err;
    }
    // A damaged file saved by this program and a foreign file with values in range each open
    // without a warning.
    for (const std::string& file : {damaged, foreign}) {
        const CliRun r = Vk6({"get", file, "C01"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "") << file;
    }
    const CliRun check = Vk6({"check", noise});
    EXPECT_EQ(check.status, 1);
    for (const ParameterDef* def : outside)
        EXPECT_NE(check.out.find("ERROR   " + CodeText(*def) + " "), std::string::npos)
            << CodeText(*def) << "\n"
            << check.out;
    // check still lists the damaged value even though get gave no warning.
    EXPECT_NE(Vk6({"check", damaged}).out.find("C01 "), std::string::npos);
}

TEST_F(CliTest, ADefinitionFileThatIsNoneEndsEveryCommand)
{
    const std::string file = path("d.VK6"), zeros = path("enzan.sys");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
    {
        std::ofstream f(zeros, std::ios::binary);
        // A file of 99 records of 64 bytes, all zero; the expected message says no record in it
        // names a formula.
        f << std::string(99 * 64, '\0');
    }
    ::setenv("TWPVK6_ENZAN", zeros.c_str(), 1);
    // Nothing between setenv and unsetenv can end the test early, so the variable is always
    // cleared.
    const CliRun r = Vk6({"budget", file});
    ::unsetenv("TWPVK6_ENZAN");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ERROR: ENZAN.SYS FILE OPEN ERROR\nNot a computation definition file: no "
                     "record names a formula\n" +
                         zeros + "\n");
}
