#include "cli/Cli.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vk6;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Vk6(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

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
    EXPECT_EQ(QFileInfo(QString::fromStdString(file)).size(), 13398);

    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, file));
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

TEST_F(CliTest, SheetListsCodeNameAndStoredValue)
{
    const std::string file = path("s.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);

    const CliRun all = Vk6({"sheet", file});
    ASSERT_EQ(all.status, 0) << all.err;
    // One line per parameter and one heading per category.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), kParameterCount + kCategoryCount);
    EXPECT_NE(all.out.find("[1]\tSETUP DATA\n1\t1\tC01\tADMINISTRATION NO.\t0\n"),
              std::string::npos);
    EXPECT_NE(all.out.find("1\t21\tC21\tMOTOR ADJ. COMPLETELY CLOSED\t1000\n"), std::string::npos);
    EXPECT_NE(all.out.find("1\t1\tId-01\tHARDWARE TYPE 1\t3076\n"), std::string::npos);

    const CliRun pid = Vk6({"--lang", "ja", "sheet", file, "4"});
    ASSERT_EQ(pid.status, 0);
    EXPECT_EQ(pid.out.rfind("[4]\tＰＩＤパラメータ\n1\t1\t   P\t比例帯\t1000\n", 0), 0u) << pid.out;
    EXPECT_EQ(std::count(pid.out.begin(), pid.out.end(), '\n'), 96 + 1);
}

TEST_F(CliTest, BadFilesPrintTheFileErrorText)
{
    {
        std::ofstream(path("short.VK6"), std::ios::binary) << std::string(13397, '\0');
    }
    for (const char* name : {"short.VK6", "missing.VK6"}) {
        const CliRun en = Vk6({"sheet", path(name), "--lang", "en"});
        EXPECT_EQ(en.status, 2);
        EXPECT_EQ(en.err, "FILE ERROR.\n");
        const CliRun ja = Vk6({"--lang", "ja", "sheet", path(name)});
        EXPECT_EQ(ja.status, 2);
        EXPECT_EQ(ja.err, "ファイルエラーが発生しました。\n");
    }
    const CliRun unwritable = Vk6({"--lang", "en", "new", path("no/folder/x.VK6")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "FILE ERROR.\n");
}

TEST_F(CliTest, UsageErrors)
{
    const std::string file = path("u.VK6");
    ASSERT_EQ(Vk6({"new", file}).status, 0);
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
         }) {
        const CliRun r = Vk6(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: vk6"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}
