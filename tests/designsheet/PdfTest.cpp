/*
 * Tests that exporting a design sheet to PDF gives one landscape page of the chosen paper size.
 * The check is done with external PDF tools that read the page count, page size, text and embedded
 * image. The fixture skips every test when those tools are absent and gives each test its own
 * temporary folder. The heading must carry the file name, the model code and the date text, and
 * the rendered picture must appear once at its own pixel size. A failed export must leave neither
 * a file nor a changed folder behind.
 */
#include "designsheet/DesignSheetPdf.h"
#include "designsheet/DesignSheetRenderer.h"
#include "model/TypeSetting.h"
#include "support/GuiApplication.h"
#include "support/PdfTools.h"
#include "support/Programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace vk6;

namespace {

class DesignSheetPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the PDF inspection tools nothing can be checked, so the test is skipped rather
        // than failed.
        if (!HavePdfTools())
            GTEST_SKIP() << kNoPdfTools;
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(DesignSheetPdf, OneLandscapePageOfTheChosenSize)
{
    const ConfigImage image = DenseProgram();
    // Each paper size is listed with the page-size text the PDF tool is expected to print and the
    // landscape page size in millimetres.
    const struct {
        QPageSize::PageSizeId size;
        const char* pageSize;
        double widthMm, heightMm; // of the landscape page
    } cases[] = {
        {QPageSize::A4, "842 x 595 pts (A4)", 297, 210},
        {QPageSize::A3, "1191 x 842 pts (A3)", 420, 297},
    };
    for (const auto& c : cases) {
        const std::string pdf = path("design.pdf");
        // The date is passed as plain text and is expected to appear unchanged in the PDF text.
        ASSERT_TRUE(ExportDesignSheetPdf(image, BuiltInDefinitions(), pdf, c.size, "12/24/2026",
                                         "dense.VK6"));
        EXPECT_EQ(PdfPages(pdf), 1) << c.pageSize;
        EXPECT_EQ(PdfInfo(pdf, "Page size"), c.pageSize);

        const std::string text = PdfText(pdf);
        for (const std::string& part :
             {std::string("dense.VK6"), ModelCode(image), std::string("12/24/2026")})
            EXPECT_TRUE(Has(text, part)) << part << " on " << c.pageSize;

        // The whole picture once, its aspect kept, as tall as the page less its margins and the
        // heading (the picture is wider than tall, but less so than the page).
        const PdfImage picture = PdfImages(pdf);
        EXPECT_EQ(picture.count, 1);
        EXPECT_EQ(picture.width, kPictureWidth);
        EXPECT_EQ(picture.height, kPictureHeight);
        ASSERT_GT(picture.yPpi, 0);
        EXPECT_NEAR(picture.xPpi, picture.yPpi, 1);
        // Printed size in millimetres is 25.4 × pixels ÷ pixels per inch. On A4 (210 mm tall) the
        // height must fall between 180 and 190 mm: the page less 20 mm, less up to 10 mm more for
        // the heading.
        const double heightMm = 25.4 * kPictureHeight / picture.yPpi;
        const double widthMm = 25.4 * kPictureWidth / picture.xPpi;
        EXPECT_LT(heightMm, c.heightMm - 20) << c.pageSize;
        EXPECT_GT(heightMm, c.heightMm - 20 - 10) << c.pageSize;
        // Width only has an upper bound, because the height sets the scale once the aspect ratio
        // is kept.
        EXPECT_LT(widthMm, c.widthMm - 20) << c.pageSize;
    }
}

TEST_F(DesignSheetPdf, HeadingWithoutAFileName)
{
    const std::string pdf = path("untitled.pdf");
    // Called without a file name, the export still puts the model code and the date in the
    // heading.
    ASSERT_TRUE(ExportDesignSheetPdf(DenseProgram(), BuiltInDefinitions(), pdf, QPageSize::A4,
                                     "2026/12/24"));
    const std::string text = PdfText(pdf);
    EXPECT_TRUE(Has(text, ModelCode(DenseProgram())));
    EXPECT_TRUE(Has(text, "2026/12/24"));
}

TEST_F(DesignSheetPdf, WhatCannotBeWrittenLeavesNoFile)
{
    // A target whose folder does not exist makes the export fail, and no file appears.
    const std::string missingFolder = path("no/such/folder/x.pdf");
    EXPECT_FALSE(ExportDesignSheetPdf(DenseProgram(), BuiltInDefinitions(), missingFolder,
                                      QPageSize::A3, "d"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missingFolder)));

    // A folder in the way stays a folder, and nothing is left beside it.
    const std::string folder = path("folder.pdf");
    // A folder with the target's name stands in the way of the file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    EXPECT_FALSE(
        ExportDesignSheetPdf(DenseProgram(), BuiltInDefinitions(), folder, QPageSize::A4, "d"));
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists());
    // Counts only the files in the temporary folder, so a temporary file left beside the folder in
    // the way would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}
