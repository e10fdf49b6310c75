#include "datasheet/DataSheetExport.h"
#include "datasheet/DataSheetTable.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/TextEncoding.h"
#include "support/Parameters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vk6;

namespace {

// Splits only on CR LF, so a bare LF stays inside a line; "a\r\nb" gives {"a", "b"}, while "a\r\n"
// gives just {"a"}, because the loop stops once at reaches the end and no trailing empty entry is
// added.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at)); // an unterminated last line
            break;
        }
        lines.push_back(text.substr(at, end - at));
        // Steps past the two bytes of the CR LF terminator.
        at = end + 2;
    }
    return lines;
}

// Returns lines.size() when nothing matches, so callers compare the result against the size, or
// ASSERT_LT it, before using it as an index.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k] == line)
            return k;
    return lines.size();
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps CR LF exactly as written, so comparisons see the file's bytes; a file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(DataSheetCsv, EnglishLines)
{
    ConfigImage image = Defaults();
    Put(image, 16, 1, 1, 1); // SEL: a text with commas
    const std::string csv = DataSheetCsv(image, Language::English, "12/24/2026");
    // Every line ends with CR LF; there is no bare line feed.
    EXPECT_EQ(csv.find('\n'), csv.find("\r\n") + 1);
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    for (std::size_t k = 0; k < csv.size(); ++k) {
        if (csv[k] == '\n') {
            ASSERT_EQ(csv[k - 1], '\r') << "at " << k;
        }
    }

    const auto lines = Lines(csv);
    // Guards the fixed indices below, which reach lines[4].
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "*** VK62 CONFIGURATION DATA SHEET *** 12/24/2026");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "SETUP DATA,\"DATA\"");
    EXPECT_EQ(lines[3], "\"C01:ADMINISTRATION NO.\",0,");
    EXPECT_EQ(lines[4], "\"C02:COMPUTATION PROCESSING CYCLE\",1: 0.1s(100ms),");
    EXPECT_EQ(lines[2 + 33 + 1], ""); // after C33
    EXPECT_EQ(lines[2 + 33 + 2], "INPUT PROCESSING DATA,1,2,3,4,5,6");
    EXPECT_EQ(lines[2 + 33 + 3],
              "\"IN01:INPUT\",0: not used,0: not used,0: not used,0: not used,0: not used,"
              "0: not used,");
    EXPECT_EQ(lines[2 + 33 + 4],
              "\"IN02:EU DISPLAY DECIMAL P-P\",-----,-----,-----,-----,-----,-----,");

    // The PID heading numbers its eight group columns 0..7; the line before it is the separator
    // left by the previous category.
    const std::size_t pid = IndexOf(lines, "PID PARAMETERS,0,1,2,3,4,5,6,7");
    ASSERT_LT(pid, lines.size());
    EXPECT_EQ(lines[pid - 1], "");
    EXPECT_EQ(lines[pid + 1], "\"   P:PROPORTIONAL BAND\",100.0,100.0,100.0,100.0,100.0,100.0,"
                              "100.0,100.0,");
    // pid + 8 is the eighth item row below the heading.
    EXPECT_EQ(lines[pid + 8], "\"  RE:MANUAL RESET\",50.0,50.0,50.0,50.0,50.0,50.0,50.0,50.0,");

    EXPECT_NE(IndexOf(lines, "CONTROL COMPUTATIONAL DATA,1,2"), lines.size());
    EXPECT_NE(IndexOf(lines, "\"   ACT:CONTROL\",0: reverse operation,0: reverse operation,"),
              lines.size());
    // The choice text keeps its commas, so the SEL line has more fields than the others.
    const std::string sel = "\"SEL:SETTING TRANSITION SELECTION\",1: control computational data,"
                            "PID parameters,variable parameters,engineering unit parameters and "
                            "protect made available,";
    EXPECT_NE(IndexOf(lines, sel), lines.size());
    EXPECT_NE(IndexOf(lines, "\"Id-01:HARDWARE TYPE 1\",0C04(HEX),"), lines.size());
    EXPECT_NE(IndexOf(lines, "ANALOG OUTPUT/DIGITAL OUTPUT,\"DATA\""), lines.size());
    EXPECT_EQ(lines[lines.size() - 3], "\"DO8:DIGITAL OUTPUT8\",0: CANCEL CONNECTION,");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_NE(lines.back().find("Copyright"), std::string::npos);
    // Title, 18 headings, 324 items, 18 separating empty lines, the empty line and the copyright.
    EXPECT_EQ(lines.size(), 1u + 18 + 324 + 18 + 2);
}

TEST(DataSheetCsv, JapaneseInCp932)
{
    const std::string csv = DataSheetCsv(Defaults(), Language::Japanese, "2026/12/24");
    const auto lines = Lines(csv);
    // The Japanese title uses full-width characters; the date is inserted exactly as passed.
    EXPECT_EQ(lines[0], "＊＊＊ＶＫ６２コンフィギュレーションデータシート＊＊＊ 2026/12/24");
    EXPECT_EQ(lines[2], "セットアップデータ,\"設定値\"");
    EXPECT_EQ(lines[3], "\"C01:管理番号\",0,");
    EXPECT_NE(IndexOf(lines, "ＰＩＤパラメータ,0,1,2,3,4,5,6,7"), lines.size());
    EXPECT_NE(IndexOf(lines, "\"Id-01:ハードウエアタイプ１\",0C04(16進数),"), lines.size());

    // The bytes of the encoded file must contain the CP932 form of the value column title, and
    // decoding them must report complete and give back the identical text, so no character of the
    // sheet is lost.
    const std::string bytes = EncodeForFile(csv, Language::Japanese);
    // "設定値" in CP932.
    EXPECT_NE(bytes.find("\x90\xdd\x92\xe8\x92\x6c"), std::string::npos);
    const ConvertedText back = DecodeCp932(bytes);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.text, csv);
}

TEST(DataSheetCsv, LinearInputShowsItsRange)
{
    ConfigImage image = Defaults();
    Put(image, 1, 1, 10, 64);
    // Called after the Put so that the range values the sheet prints for input 1 (0 and 10000
    // below) come from that setting.
    DeriveInput1Range(image);
    Put(image, 2, 1, 1, 1);
    auto lines = Lines(DataSheetCsv(image, Language::English, "d"));
    // in01 is the IN01 row just below the heading, so in01 + 1 is IN02 and so on; each substr
    // covers the label, input 1's value and only the start of the next column.
    const std::size_t in01 = IndexOf(lines, "INPUT PROCESSING DATA,1,2,3,4,5,6") + 1;
    EXPECT_EQ(lines[in01 + 1].substr(0, 34), "\"IN02:EU DISPLAY DECIMAL P-P\",0,--");
    EXPECT_EQ(lines[in01 + 2].substr(0, 33), "\"IN03:EU DISPLAY LOW LIMIT 0%\",0,");
    EXPECT_EQ(lines[in01 + 3].substr(0, 40), "\"IN04:EU DISPLAY HIGH LIMIT 100%\",10000,");
    EXPECT_EQ(lines[in01 + 4].substr(0, 39), "\"IN05:LINEARIZATION TABLE\",0: not conne");

    // With input 1 switched off, its IN05 cell shows the dashes used for items that do not apply.
    Put(image, 2, 1, 1, 0); // input 1 not used
    lines = Lines(DataSheetCsv(image, Language::English, "d"));
    EXPECT_EQ(lines[in01 + 4].substr(0, 33), "\"IN05:LINEARIZATION TABLE\",-----,");
}

TEST(DataSheetHtml, Layout)
{
    const std::string html = DataSheetHtml(Defaults(), Language::English, "12/24/2026");
    const auto lines = Lines(html);
    // The English page declares the iso8859-1 charset and puts the title in the first line with
    // the opening tags.
    EXPECT_EQ(lines[0], "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                        "charset=iso8859-1\"><TITLE>XLVK62 Parameter</TITLE></HEAD><BODY "
                        "TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\">*** VK62 CONFIGURATION DATA SHEET "
                        "*** 12/24/2026<br>");
    EXPECT_EQ(lines[1], "<table BORDER COLS=2 WIDTH=\"39%\" >");
    EXPECT_EQ(lines[2], "<tr bgcolor=\"#CCCCCC\">");
    EXPECT_EQ(lines[3], "<th width=\"30%\">SETUP DATA</th>");
    EXPECT_EQ(lines[4], "<th width=20%>DATA</th>");
    EXPECT_EQ(lines[5], "</tr>");
    EXPECT_EQ(lines[6], "<tr><td>C01:ADMINISTRATION NO.</td>");
    EXPECT_EQ(lines[7], "<td align=\"left\">0</td>");
    EXPECT_EQ(lines[8], "</tr>");

    // The PID table is found by its header, nine columns wide: the name column plus eight groups;
    // the three lines above it close the previous table, add a paragraph break and leave a blank
    // line.
    const std::size_t pid = IndexOf(lines, "<table BORDER COLS=9 WIDTH=\"102%\" >");
    ASSERT_LT(pid, lines.size());
    EXPECT_EQ(lines[pid - 3], "</table>");
    EXPECT_EQ(lines[pid - 2], "<p><br></p>");
    EXPECT_EQ(lines[pid - 1], ""); // each table starts on a line of its own
    EXPECT_EQ(lines[pid + 2], "<th width=\"30%\">PID PARAMETERS</th>");
    // The eight group headers 0..7 take lines pid + 3 to pid + 10.
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(lines[pid + 3 + g], "<th width=9%>" + std::to_string(g) + "</th>");
    EXPECT_EQ(lines[pid + 11], "</tr>");
    EXPECT_EQ(lines[pid + 12], "<tr><td>   P:PROPORTIONAL BAND</td>");
    EXPECT_NE(IndexOf(lines, "<table BORDER COLS=7 WIDTH=\"84%\" >"), lines.size());

    const std::size_t n = lines.size();
    EXPECT_EQ(lines[n - 6], "</table>");
    EXPECT_EQ(lines[n - 5], "<p><br></p>");
    EXPECT_EQ(lines[n - 4], "<br><hr>");
    EXPECT_NE(lines[n - 3].find("Copyright"), std::string::npos);
    EXPECT_EQ(lines[n - 2], "</BODY>");
    EXPECT_EQ(lines[n - 1], "</HTML>");
    EXPECT_EQ(html.substr(html.size() - 9), "</HTML>\r\n");
    // Equal counts of CR and LF, together with the CR LF ending checked above, give a quick check
    // that line breaks are written as pairs throughout.
    EXPECT_EQ(std::count(html.begin(), html.end(), '\n'),
              std::count(html.begin(), html.end(), '\r'));

    const std::string ja = DataSheetHtml(Defaults(), Language::Japanese, "2026/12/24");
    // The Japanese page declares Shift_JIS instead of iso8859-1.
    EXPECT_NE(ja.find("CONTENT=\"text/html; charset=Shift_JIS\">"), std::string::npos);
    EXPECT_NE(ja.find("＊＊＊ＶＫ６２コンフィギュレーションデータシート＊＊＊ 2026/12/24<br>\r\n"),
              std::string::npos);
    EXPECT_NE(ja.find("<th width=20%>設定値</th>\r\n"), std::string::npos);
}

TEST(DataSheetExport, FilesAreReplacedWholeOrNotWritten)
{
    // The temporary folder and everything in it is removed when the test ends.
    QTemporaryDir dir;
    const std::string csv = dir.filePath("sheet.CSV").toStdString();
    const ConfigImage image = Defaults();
    ASSERT_TRUE(ExportCsv(image, Language::Japanese, csv, "2026/12/24"));
    const std::string first = ReadAll(csv);
    // The Japanese file holds the CP932 bytes from EncodeForFile; the English file below is
    // compared with the generated text as it is.
    EXPECT_EQ(first, EncodeForFile(DataSheetCsv(image, Language::Japanese, "2026/12/24"),
                                   Language::Japanese));
    // Exporting again to the same name replaces the file without asking.
    ASSERT_TRUE(ExportCsv(image, Language::English, csv, "12/24/2026"));
    EXPECT_EQ(ReadAll(csv), DataSheetCsv(image, Language::English, "12/24/2026"));

    // Fails because the parent folder does not exist.
    EXPECT_FALSE(
        ExportHtml(image, Language::English, dir.filePath("none/x.HTM").toStdString(), "d"));
    // A folder with the target name blocks the HTML file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.HTM"));
    EXPECT_FALSE(
        ExportHtml(image, Language::English, dir.filePath("taken.HTM").toStdString(), "d"));
    EXPECT_FALSE(ExportCsv(image, Language::English, "/proc/x.CSV", "d"));
    // After three failed exports, only the first CSV is in the folder, hidden files included, so
    // no failure leaves a partial or temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sheet.CSV"});
}

TEST(DataSheetTable, ColumnTitles)
{
    EXPECT_EQ(ValueColumnTitle(1, 1, 1, Language::English), "DATA");
    EXPECT_EQ(ValueColumnTitle(1, 1, 1, Language::Japanese), "設定値");
    // The PID category titles its value columns by group number from 0, matching the CSV heading.
    EXPECT_EQ(ValueColumnTitle(4, 8, 1, Language::English), "0");
    EXPECT_EQ(ValueColumnTitle(5, 3, 3, Language::English), "3");
    // Category 0 yields a sheet with no titles and no rows, while PID gives 12 item rows under 8
    // column titles.
    const DataSheetCategory root = BuildDataSheetCategory(Defaults(), 0, Language::English);
    EXPECT_EQ(root.category, 0);
    EXPECT_TRUE(root.titles.empty());
    EXPECT_TRUE(root.rows.empty());
    const DataSheetCategory pid = BuildDataSheetCategory(Defaults(), 4, Language::English);
    EXPECT_EQ(pid.rows.size(), 12u);
    EXPECT_EQ(pid.titles.size(), 8u);
}
