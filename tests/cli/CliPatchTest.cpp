#include "support/CliRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

// vk6 apply: the differences of two files, the text form and templates taken into a file.

namespace {

class CliPatchTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string write(const char* name, const std::string& text) const
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path(name);
    }
    QByteArray bytes(const std::string& file) const
    {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// apply A (diff A B) makes A byte for byte B; so does apply A (textconv B) here, where B registers
// no unit that A lacks; --dry-run prints the differences and changes nothing; --output leaves A.
TEST_F(CliPatchTest, TheDifferencesOfTwoFilesMakeOneTheOther)
{
    const std::string a = path("A.VK6"), b = path("B.VK6");
    ASSERT_EQ(Vk6({"new", a}).status, 0);
    ASSERT_EQ(Vk6({"new", b}).status, 0);
    ASSERT_EQ(Vk6({"set", b, "1", "1", "1", "42"}).status, 0);
    ASSERT_EQ(Vk6({"set", b, "2", "2", "1", "1"}).status, 0);
    ASSERT_EQ(Vk6({"set", b, "2", "2", "2", "2"}).status, 0);
    ASSERT_EQ(Vk6({"set", b, "2", "2", "4", "75.00"}).status, 0);
    ASSERT_EQ(Vk6({"unit", b, "4", "--formula", "1", "--source", "H1=9111"}).status, 0);
    ASSERT_EQ(Vk6({"set", b, "18", "1", "1", "4"}).status, 0) << "AO1 from unit 4";
    const QByteArray original = bytes(a);

    const CliRun diff = Vk6({"diff", a, b});
    ASSERT_EQ(diff.status, 1);
    const std::string patch = write("a-to-b.txt", diff.out);
    const CliRun dry = Vk6({"apply", a, patch, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, diff.out);
    EXPECT_TRUE(bytes(a) == original);

    ASSERT_EQ(Vk6({"apply", a, patch, "--output", path("C.VK6")}).status, 0);
    EXPECT_TRUE(bytes(a) == original);
    EXPECT_TRUE(bytes(path("C.VK6")) == bytes(b));

    const CliRun text = Vk6({"textconv", b});
    ASSERT_EQ(Vk6({"apply", a, write("b.txt", text.out)}).status, 0);
    EXPECT_TRUE(bytes(a) == bytes(b));
    EXPECT_EQ(Vk6({"diff", a, b}).status, 0);
}

// Rejected lines: each named with its number, its text and the reason in the display language;
// nothing is saved, or with --partial what was accepted. Lines that only hold together are taken
// in the order that makes them valid, whatever their order in the patch.
TEST_F(CliPatchTest, RejectedLinesAreNamedAndNothingIsSaved)
{
    const std::string a = path("A.VK6");
    ASSERT_EQ(Vk6({"new", a}).status, 0);
    const QByteArray original = bytes(a);
    const std::string patch = write("p.txt",
                                    "# a template\n"
                                    "IN04-2\t75.00\n" // scaled by IN02-2, applicable after IN01-2
                                    "IN02-2\t2\n"
                                    "IN01-2\t1: used\n"
                                    "C01\t77\n"
                                    "ZZZ\t1\n"     // no such code
                                    "C01\t99999\n" // out of range
                                    "IN14-3\t5\n"  // not applicable: input 3 is not used
                                    "Loc\t1\n"     // a code on several rows
                                    "UNIT 4\tH1 source\t9111\n" // a unit that is not registered
                                    "UNIT 60\tformula\t1\n"
                                    "garbage\n"
                                    "Q01\t5\n"); // a slip
    struct Reason {
        int line;
        const char* en;
        const char* ja;
    };
    const Reason reasons[] = {
        {6, "line 6: no parameter has this code\n  ZZZ\t1\n",
         "行 6: このコードのパラメータはありません\n  ZZZ\t1\n"},
        {13, "line 13: no parameter has this code; nearest: C01\n",
         "行 13: このコードのパラメータはありません; 近いコード: C01\n"},
        {7,
         "line 7: refused: C01 ADMINISTRATION NO. does not take 99999 (valid settings: 0 to "
         "30000)\n",
         "行 7: 設定できません: C01 管理番号 に 99999 は入りません (設定範囲: 0～30000)\n"},
        {8, "line 8: not applicable in this configuration: IN14-3 DIGITAL FILTER shows -----\n",
         "行 8: この構成では設定できません: IN14-3 デジタルフィルタ は ----- です\n"},
        {9, "line 9: this code names 5 parameters (tell them apart by the name column",
         "行 9: このコードは 5 個のパラメータにあります"},
        {10, "line 10: the unit is not registered\n  UNIT 4\tH1 source\t9111\n",
         "行 10: ユニットが登録されていません\n"},
        {11, "line 11: a unit number is 1..50\n", "行 11: ユニット番号は 1～50 です\n"},
        {12, "line 12: not a line of differences, text form or template\n  garbage\n",
         "行 12: 読めない行です\n"},
    };
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        const CliRun r = Vk6({"--lang", lang, "apply", a, patch});
        EXPECT_EQ(r.status, 1);
        for (const Reason& reason : reasons)
            EXPECT_NE(r.err.find(lang == std::string("en") ? reason.en : reason.ja),
                      std::string::npos)
                << reason.line << "\n"
                << r.err;
        // The reasons speak of codes and names, not of cell positions and addresses.
        EXPECT_EQ(r.err.find("RAM"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("line 2:"), std::string::npos); // the order-dependent lines held
        EXPECT_EQ(r.err.find("行 2:"), std::string::npos);
        EXPECT_TRUE(bytes(a) == original);
    }
    EXPECT_NE(Vk6({"--lang", "en", "apply", a, patch}).err.find("Nothing was saved"),
              std::string::npos);

    // --partial saves what was accepted, and still says no.
    EXPECT_EQ(Vk6({"apply", a, patch, "--partial"}).status, 1);
    EXPECT_EQ(Vk6({"get", a, "1", "1", "1"}).out, "77\n");
    EXPECT_EQ(Vk6({"get", a, "2", "2", "4"}).out, "75.00\n");
    EXPECT_EQ(Vk6({"get", a, "2", "2", "2"}).out, "2\n");

    // A number holds however it is typed: "35" where the cell shows "35.0".
    EXPECT_EQ(Vk6({"apply", a, write("t.txt", "\xEF\xBB\xBFP-1\t35\r\nI-1\t120\r\n")}).status, 0)
        << "a byte order mark and CR LF line ends";
    EXPECT_EQ(Vk6({"get", a, "4", "2", "1"}).out, "35.0\n");

    // Usage errors and a patch that cannot be read.
    EXPECT_EQ(Vk6({"apply", a}).status, 2);
    EXPECT_EQ(Vk6({"apply", a, patch, "--sideways"}).status, 2);
    EXPECT_EQ(Vk6({"apply", a, path("missing.txt")}).status, 2);
}

// A patch larger than any real one is refused before it is read whole, from a file, a device or
// the standard input, and the file is left as it was.
TEST_F(CliPatchTest, AnUnboundedPatchIsRefused)
{
    const std::string a = path("A.VK6");
    ASSERT_EQ(Vk6({"new", a}).status, 0);
    const QByteArray original = bytes(a);
    const std::string large = write("large.txt", std::string(1024 * 1024 + 1, '\n'));
    struct Case {
        std::string patch;
        const char* input; // what the standard input is, or nothing
        std::string reason;
    };
    const Case cases[] = {
        {large, nullptr, "Too large for a patch file (at most 1 MB)\n" + large + "\n"},
        {"/dev/zero", nullptr, "Not a file: a folder or a device is in its place\n/dev/zero\n"},
        {"-", "/dev/zero", "Too large for a patch file (at most 1 MB)\nstandard input\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        int saved = -1;
        if (c.input) {
            saved = ::dup(STDIN_FILENO);
            const int fd = ::open(c.input, O_RDONLY);
            ASSERT_GE(fd, 0);
            ::dup2(fd, STDIN_FILENO);
            ::close(fd);
        }
        const CliRun r = Vk6({"--lang", "en", "apply", a, c.patch});
        if (c.input) {
            ::dup2(saved, STDIN_FILENO);
            ::close(saved);
        }
        ASSERT_EQ(r.status, 2) << r.err; // and no later row is tried that reads without end
        EXPECT_EQ(r.err, "FILE ERROR.\n" + c.reason);
        EXPECT_TRUE(bytes(a) == original);
    }
    // A patch on the standard input within the limit is taken.
    const int saved = ::dup(STDIN_FILENO);
    const int fd = ::open(write("p.txt", "C01\t77\n").c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    const CliRun piped = Vk6({"apply", a, "-"});
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Vk6({"get", a, "C01"}).out, "77\n");
}
