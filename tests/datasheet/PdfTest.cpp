/*
 * Tests the PDF data sheet: exporting every category or a single one, in English and Japanese,
 * painting on a caller's own paged device, and refusing to write to paths or categories that
 * cannot be used. Page counts, page sizes and text are read back with PdfPages, PdfInfo and
 * PdfText, so the fixture skips each test when HavePdfTools reports those tools unavailable. Every
 * test writes into its own temporary folder. ExpectHeadingOnEveryPage checks that every page
 * repeats the heading parts it is given and carries its own "k / n" page number.
 */
#include "datasheet/DataSheetPdf.h"
#include "model/TypeSetting.h"
#include "support/GuiApplication.h"
#include "support/Parameters.h"
#include "support/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vk6;

namespace {

class DataSheetPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp stops the test before its body, with kNoPdfTools as the reason.
        if (!HavePdfTools())
            GTEST_SKIP() << kNoPdfTools;
    }
    // Builds a path inside this test's temporary folder.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    bool exists(const std::string& file) const
    {
        return QFile::exists(QString::fromStdString(file));
    }

    QTemporaryDir dir;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Every page of the document carries the heading and its own number out of the page count.
void ExpectHeadingOnEveryPage(const std::string& pdf, Language lang,
                              const std::vector<std::string>& heading)
{
    const int pages = PdfPages(pdf);
    // Pages are numbered from 1; for a three-page English document, page 2 must show "page 2 / 3",
    // and a Japanese one "2 / 3 ページ".
    for (int k = 1; k <= pages; ++k) {
        const std::string text = PdfText(pdf, k);
        const std::string number = std::to_string(k) + " / " + std::to_string(pages);
        EXPECT_TRUE(Has(text, lang == Language::Japanese ? number + " ページ" : "page " + number))
            << "page " << k << ":\n"
            << text;
        for (const std::string& part : heading)
            EXPECT_TRUE(Has(text, part)) << part << " on page " << k;
    }
}

} // namespace

TEST_F(DataSheetPdf, EveryCategoryInEnglishOnNumberedA4Pages)
{
    ConfigImage image = Defaults();
    // A distinctive value, so finding 12345 in the text shows that the value of C01 is printed.
    Put(image, 1, 1, 1, 12345); // C01, a value to find
    const std::string pdf = path("sheet.pdf");
    // Category 0 exports every category; the single-category runs below are compared against it.
    ASSERT_TRUE(ExportDataSheetPdf(image, Language::English, pdf, "12/24/2026", "plant-7.VK6", 0));

    // 595 x 842 points is A4, as the PDF tool reports it.
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    const int pages = PdfPages(pdf);
    EXPECT_GT(pages, 1);
    ASSERT_FALSE(ModelCode(image).empty());
    ExpectHeadingOnEveryPage(pdf, Language::English,
                             {"plant-7.VK6", ModelCode(image), "12/24/2026"});

    const std::string text = PdfText(pdf);
    // The title, a name of the first, a middle and the last category, and the value.
    for (const char* part :
         {"*** VK62 CONFIGURATION DATA SHEET *** 12/24/2026", "C01:ADMINISTRATION NO.",
          "IN14:DIGITAL FILTER", "P:PROPORTIONAL BAND", "DO8:DIGITAL OUTPUT8", "12345"})
        EXPECT_TRUE(Has(text, part)) << part;
    // An English sheet carries no Japanese labels; the Japanese test below checks the reverse.
    EXPECT_FALSE(Has(text, "管理番号"));
}

TEST_F(DataSheetPdf, EveryCategoryInJapanese)
{
    const std::string pdf = path("sheet-ja.pdf");
    ASSERT_TRUE(ExportDataSheetPdf(Defaults(), Language::Japanese, pdf, "2026/12/24",
                                   "設定ファイル.VK6", 0));
    EXPECT_GT(PdfPages(pdf), 1);
    ExpectHeadingOnEveryPage(pdf, Language::Japanese,
                             {"設定ファイル.VK6", ModelCode(Defaults()), "2026/12/24"});

    const std::string text = PdfText(pdf);
    for (const char* part : {"＊＊＊ＶＫ６２コンフィギュレーションデータシート＊＊＊",
                             "C01:管理番号", "IN14:デジタルフィルタ", "DO8:デジタル出力8"})
        EXPECT_TRUE(Has(text, part)) << part;
    EXPECT_FALSE(Has(text, "ADMINISTRATION NO."));
}

TEST_F(DataSheetPdf, OneCategoryTakesFewerPages)
{
    const ConfigImage image = Defaults();
    const std::string all = path("all.pdf");
    ASSERT_TRUE(ExportDataSheetPdf(image, Language::English, all, "12/24/2026", "a.VK6", 0));
    const int allPages = PdfPages(all);

    // Each category comes with a label that belongs to it and a label from another category that
    // must not appear.
    const struct {
        int category;
        const char* inside;
        const char* outside;
    } cases[] = {
        {1, "C33:[SPECIAL FUNCTION]", "IN01:INPUT"},
        {5, "CAIN:Connection number", "PT.A01"},
        {18, "AO1:ANALOG OUTPUT1", "TRD.TM"},
    };
    for (const auto& c : cases) {
        const std::string one = path(("c" + std::to_string(c.category) + ".pdf").c_str());
        ASSERT_TRUE(
            ExportDataSheetPdf(image, Language::English, one, "12/24/2026", "a.VK6", c.category));
        EXPECT_LT(PdfPages(one), allPages) << c.category;
        ExpectHeadingOnEveryPage(one, Language::English, {"a.VK6"});
        const std::string text = PdfText(one);
        EXPECT_TRUE(Has(text, c.inside)) << c.category;
        EXPECT_FALSE(Has(text, c.outside)) << c.category;
    }
}

TEST_F(DataSheetPdf, PaintsOnTheDevicesOwnPages)
{
    // A printer set to A5 landscape gets the same document on more, smaller pages.
    const std::string a4 = path("a4.pdf");
    ASSERT_TRUE(ExportDataSheetPdf(Defaults(), Language::English, a4, "d", "f.VK6", 0));
    const std::string a5 = path("a5.pdf");
    {
        // The block ends the writer's life before the file is read, so the A5 document is
        // complete.
        QPdfWriter writer(QString::fromStdString(a5));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        ASSERT_TRUE(PrintDataSheet(Defaults(), Language::English, "d", "f.VK6", 0, writer));
    }
    // A5 in landscape is 595 x 420 points, so the same content takes more pages than on A4.
    EXPECT_EQ(PdfInfo(a5, "Page size"), "595 x 420 pts (A5)");
    EXPECT_GT(PdfPages(a5), PdfPages(a4));
    ExpectHeadingOnEveryPage(a5, Language::English, {"f.VK6"});
}

TEST_F(DataSheetPdf, WhatCannotBeWrittenLeavesNoFile)
{
    const ConfigImage image = Defaults();
    const std::string missingFolder = path("no/such/folder/x.pdf");
    // A path under missing folders fails, and no file is created there.
    EXPECT_FALSE(ExportDataSheetPdf(image, Language::English, missingFolder, "d", "f", 0));
    EXPECT_FALSE(exists(missingFolder));

    // A folder in the way stays a folder.
    const std::string folder = path("folder.pdf");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // A folder with the target name makes the export fail, and it is left as it was.
    EXPECT_FALSE(ExportDataSheetPdf(image, Language::English, folder, "d", "f", 0));
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists());

    // No category 19: nothing written.
    for (int category : {-1, 19}) {
        const std::string none = path("none.pdf");
        EXPECT_FALSE(ExportDataSheetPdf(image, Language::English, none, "d", "f", category));
        EXPECT_FALSE(exists(none));
    }
    // No failed export left a file in the folder; folder.pdf is a directory, so it is not counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}
