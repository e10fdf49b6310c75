/*
 * Tests the PDF side of the vk6 command line: which argument lists need a graphical application,
 * and that bad PDF options are refused before any file is written. They also check that the built
 * program writes the sheet and design PDFs with no display. Before each test the fixture writes a
 * start-up project into a fresh temporary folder. RunProgram starts the executable at VK6_PATH
 * through a shell, while Vk6 returns a CliRun. PDF pages, text and page size are read back with
 * the support PDF tools, and the headless test is skipped when those tools are absent.
 */
#include "cli/Cli.h"
#include "support/CliRun.h"
#include "support/PdfTools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace vk6;

namespace {

class CliPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = path("conf.VK6");
        // Every test starts from the file that new writes, so the page counts and texts below come
        // from the start-up configuration.
        ASSERT_EQ(Vk6({"new", file}).status, 0);
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    bool exists(const std::string& p) const { return QFile::exists(QString::fromStdString(p)); }

    QTemporaryDir dir;
    std::string file;
};

// Runs the vk6 program as a user would, without QT_QPA_PLATFORM unless `platform` names one;
// its exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& platform = {})
{
    // env -u takes QT_QPA_PLATFORM out of the child's environment so the program chooses a
    // platform itself; when a name is given, that platform is forced instead.
    std::string command =
        platform.empty() ? "env -u QT_QPA_PLATFORM " : "env QT_QPA_PLATFORM=" + platform + " ";
    command += Quoted(VK6_PATH);
    for (const std::string& a : args)
        command += " " + Quoted(a);
    // Both output streams of the program are discarded, so the only text the shell prints is the
    // status echoed from $?, which atoi turns back into a number.
    return std::atoi(Output(command + " >/dev/null 2>&1; echo $?").c_str());
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(CliNeedsGui, OnlyThePdfCommands)
{
    const struct {
        std::vector<std::string> args;
        bool gui;
    } cases[] = {
        {{"export", "pdf", "a.VK6", "o.pdf"}, true},
        {{"--lang", "ja", "export", "pdf", "a.VK6", "o.pdf", "--category", "2"}, true},
        {{"export", "pdf", "a.VK6", "o.pdf", "--lang", "en"}, true},
        {{"render", "a.VK6", "o.PDF", "--page", "A3"}, true},
        {{"export", "html", "a.VK6", "o.pdf"}, false},
        {{"render", "a.VK6", "o.png"}, false},
        {{"new", "o.pdf"}, false},
        {{"export"}, false},
        {{"--lang", "pdf"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(CliNeedsGui(c.args), c.gui) << line;
    }
}

TEST_F(CliPdfTest, UsageErrorsWriteNothing)
{
    const std::string out = path("x.pdf");
    const std::vector<std::vector<std::string>> cases = {
        {"export", "pdf", file},
        {"export", "pdf", file, out, "--category"},
        {"export", "pdf", file, out, "--category", "19"},
        {"export", "pdf", file, out, "--category", "0"},
        {"export", "pdf", file, out, "--page", "A3"},
        {"render", file, out, "--page", "A5"},
        {"render", file, out, "--page", "a3"},
        {"render", file, out, "--bypass", "6"},
        {"render", file, out, "--category", "2"},
    };
    for (const auto& args : cases) {
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, CliCannotRun) << args.back();
        EXPECT_TRUE(Has(r.err, "usage:")) << args.back();
        // All cases share one output path, so a refusal that still created the file would also
        // fail every later case.
        EXPECT_FALSE(exists(out)) << args.back();
    }
}

// The program itself: the PDF commands make their own graphical application, without a display.
TEST_F(CliPdfTest, TheProgramWritesBothDocumentsHeadless)
{
    if (!HavePdfTools())
        GTEST_SKIP() << kNoPdfTools;

    const std::string sheet = path("sheet.pdf");
    ASSERT_EQ(RunProgram({"export", "pdf", file, sheet}), 0);
    const int pages = PdfPages(sheet);
    // The whole start-up sheet runs past one page; this count is the reference for the
    // single-category export below.
    EXPECT_GT(pages, 1);
    const std::string first = PdfText(sheet, 1);
    EXPECT_TRUE(Has(first, "conf.VK6")) << first;
    EXPECT_TRUE(Has(first, "page 1 / " + std::to_string(pages))) << first;
    // Each heading is dated in the form of the document's language.
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(\b\d{1,2} [A-Z][a-z]{2} \d{4}\b)")))
        << first;

    const std::string one = path("one.pdf");
    ASSERT_EQ(RunProgram({"--lang", "ja", "export", "pdf", file, one, "--category", "2"}), 0);
    // Category 2 alone fills fewer pages than all categories together, and C01, which belongs to
    // category 1, is left out.
    EXPECT_LT(PdfPages(one), pages);
    const std::string ja = PdfText(one);
    EXPECT_TRUE(Has(ja, "入力処理データ")) << ja;
    EXPECT_TRUE(Has(ja, "IN14:デジタルフィルタ")) << ja;
    EXPECT_FALSE(Has(ja, "C01:")) << ja;
    EXPECT_TRUE(std::regex_search(ja, std::regex(R"(\b\d{4}/\d\d/\d\d\b)"))) << ja;

    const std::string a3 = path("design-a3.pdf");
    ASSERT_EQ(RunProgram({"render", file, a3, "--bypass", "3", "--page", "A3"}), 0);
    EXPECT_EQ(PdfPages(a3), 1);
    // Sizes are in PDF points as the info tool prints them: 1191 by 842 is A3 with the long side
    // across.
    EXPECT_EQ(PdfInfo(a3, "Page size"), "1191 x 842 pts (A3)");
    EXPECT_TRUE(Has(PdfText(a3), "conf.VK6"));

    const std::string a4 = path("design-a4.pdf");
    ASSERT_EQ(RunProgram({"render", file, a4}), 0);
    EXPECT_EQ(PdfInfo(a4, "Page size"), "842 x 595 pts (A4)");

    const std::string nowhere = path("no/folder/x.pdf");
    // With a folder that does not exist, both PDF commands end with CliCannotRun and leave no file
    // behind.
    EXPECT_EQ(RunProgram({"export", "pdf", file, nowhere}), CliCannotRun);
    EXPECT_EQ(RunProgram({"render", file, nowhere}), CliCannotRun);
    EXPECT_FALSE(exists(nowhere));
}

// Every other command stays without a graphical application: a platform that does not exist,
// which a QGuiApplication would stop on, does not matter to them.
TEST_F(CliPdfTest, OtherCommandsNeedNoGraphicalApplication)
{
    // The platform name is unknown, so a graphical application built by either command would have
    // stopped the run and given a nonzero status.
    EXPECT_EQ(RunProgram({"export", "html", file, path("x.html")}, "no-such-platform"), 0);
    EXPECT_EQ(RunProgram({"render", file, path("x.png")}, "no-such-platform"), 0);
    EXPECT_TRUE(exists(path("x.html")));
    EXPECT_TRUE(exists(path("x.png")));
}
