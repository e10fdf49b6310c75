/*
 * Tests that SaveProject and LoadProject move a ConfigImage to and from a fixed-size project file
 * on disk and back. Images are filled from seeded random numbers, so a fresh image with the same
 * seed serves as the expected value. One test pins the byte offset of every block in the file. The
 * other tests feed Load files of the wrong size, folders and unreadable files, and make Save fail
 * in several ways. In each failure case the test checks that the image, and any file already on
 * disk, stay exactly as they were.
 */
#include "model/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vk6;

namespace {

// Each byte takes the low eight bits of one generator draw, so equal seeds always give equal
// blocks.
template <std::size_t N> void Scramble(Block<N>& b, std::mt19937& rng)
{
    for (auto& byte : b.bytes)
        byte = static_cast<uint8_t>(rng());
}

// The six blocks are scrambled in a fixed order, so an image depends only on its seed.
ConfigImage RandomImage(unsigned seed)
{
    std::mt19937 rng(seed);
    ConfigImage image;
    Scramble(image.header, rng);
    Scramble(image.parameters, rng);
    Scramble(image.units, rng);
    Scramble(image.layout, rng);
    Scramble(image.unitOrder, rng);
    Scramble(image.display, rng);
    return image;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty string, which then fails any size check.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class ProjectFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Every fixture gets its own fresh temporary folder, so files from one test never reach
    // another.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
};

} // namespace

TEST_F(ProjectFileTest, SaveThenLoadReproducesEveryBlock)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        ConfigImage image = RandomImage(seed);
        const std::string file = path("round.VK6");
        ASSERT_TRUE(SaveProject(image, file));
        EXPECT_EQ(ReadAll(file).size(), kProjectFileSize);

        // The image is prefilled from a different seed, so any block that Load skipped would still
        // hold other bytes and fail the comparison.
        ConfigImage loaded = RandomImage(seed + 100);
        ASSERT_TRUE(LoadProject(loaded, file));
        ConfigImage expected = RandomImage(seed);
        // Save writes a rebuilt header rather than the random one, so only the header is expected
        // to differ from the seeded image.
        expected.header = ProjectHeader();
        EXPECT_TRUE(loaded == expected) << "seed " << seed;
        EXPECT_TRUE(image == expected); // Save put the rebuilt header into the image
    }
}

// Where each block lands in the file, checked against the byte positions of the format.
TEST_F(ProjectFileTest, FileLayout)
{
    ConfigImage image;
    image.parameters.bytes[0] = 0xA0;
    // The parameters block is split in two in the file: bytes 0..4689 follow the header, and bytes
    // 4690..5887 come after the unit order.
    image.parameters.bytes[4689] = 0xA1; // last byte before the seam
    image.parameters.bytes[4690] = 0xA2; // first byte of the tail
    image.parameters.bytes[5887] = 0xA3;
    image.units.bytes[0] = 0xB0;
    image.units.bytes[4199] = 0xB1;
    image.layout.bytes[0] = 0xC0;
    image.layout.bytes[3167] = 0xC1;
    image.unitOrder.bytes[0] = 0xD0;
    image.unitOrder.bytes[105] = 0xD1;
    image.display.bytes[0] = 0xE0;
    image.display.bytes[3] = 0xE1;
    const std::string file = path("layout.VK6");
    ASSERT_TRUE(SaveProject(image, file));
    const std::string bytes = ReadAll(file);
    // 32 header bytes + 4690 + 4200 + 3168 + 106 + 1198 + 4 display bytes = 13398.
    ASSERT_EQ(bytes.size(), 13398u);
    const auto at = [&](std::size_t k) { return static_cast<uint8_t>(bytes[k]); };

    EXPECT_EQ(bytes.substr(0, 13), std::string("VK6200000000\0", 13));
    for (std::size_t k = 13; k < 32; ++k)
        EXPECT_EQ(at(k), k == 18 ? 200 : 0) << "header byte " << k;
    EXPECT_EQ(at(32), 0xA0);
    EXPECT_EQ(at(32 + 4689), 0xA1);
    EXPECT_EQ(at(4722), 0xB0);
    EXPECT_EQ(at(4722 + 4199), 0xB1);
    EXPECT_EQ(at(8922), 0xC0);
    EXPECT_EQ(at(8922 + 3167), 0xC1);
    EXPECT_EQ(at(12090), 0xD0);
    EXPECT_EQ(at(12090 + 105), 0xD1);
    // The parameter tail starts where the unit order ends: 12090 + 106 = 12196.
    EXPECT_EQ(at(12196), 0xA2);
    EXPECT_EQ(at(12196 + 1197), 0xA3);
    EXPECT_EQ(at(13394), 0xE0);
    EXPECT_EQ(at(13397), 0xE1);
}

TEST_F(ProjectFileTest, AnyHeaderIsAccepted)
{
    std::string bytes(kProjectFileSize, '\x5A');
    // Load copies the header as stored and does not check it, so a foreign text still loads.
    bytes.replace(0, 12, "NOT A HEADER");
    const std::string file = path("odd.VK6");
    WriteAll(file, bytes);
    ConfigImage image;
    ASSERT_TRUE(LoadProject(image, file));
    EXPECT_EQ(image.header.bytes[0], 'N');
    EXPECT_EQ(image.parameters.bytes[0], 0x5A);
    EXPECT_EQ(image.display.bytes[3], 0x5A);
}

TEST_F(ProjectFileTest, RefusedFilesLeaveTheImageUntouched)
{
    // Files one byte short, one byte long and empty check that only the exact size is accepted.
    WriteAll(path("short.VK6"), std::string(kProjectFileSize - 1, '\1'));
    WriteAll(path("long.VK6"), std::string(kProjectFileSize + 1, '\1'));
    WriteAll(path("empty.VK6"), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.VK6"));

    const ConfigImage original = RandomImage(7);
    for (const char* name : {"short.VK6", "long.VK6", "empty.VK6", "folder.VK6", "missing.VK6"}) {
        ConfigImage image = original;
        EXPECT_FALSE(LoadProject(image, path(name))) << name;
        EXPECT_TRUE(image == original) << name;
    }
    ConfigImage image = original;
    EXPECT_FALSE(LoadProject(image, ""));
    EXPECT_TRUE(image == original);
}

TEST_F(ProjectFileTest, UnreadableFileIsRefused)
{
    const std::string file = path("locked.VK6");
    WriteAll(file, std::string(kProjectFileSize, '\1'));
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // chmod 0 does not keep out a user who may read anything, so the test is skipped when access
    // still grants reading.
    if (::access(file.c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user can read any file (root)";
    const ConfigImage original = RandomImage(8);
    ConfigImage image = original;
    EXPECT_FALSE(LoadProject(image, file));
    EXPECT_TRUE(image == original);
}

// An existing project file survives every failed Save whole, and the image keeps its header.
class FailedSaveTest : public ProjectFileTest {
protected:
    std::string existing;
    std::string oldBytes;
    // The image differs from the one already on disk (seed 12), so a partial save would show in
    // either comparison.
    ConfigImage image = RandomImage(11);
    ConfigImage original = image;

    void SetUp() override
    {
        existing = path("keep.VK6");
        ConfigImage old = RandomImage(12);
        ASSERT_TRUE(SaveProject(old, existing));
        oldBytes = ReadAll(existing);
    }
    void ExpectNothingLost()
    {
        EXPECT_EQ(ReadAll(existing), oldBytes);
        EXPECT_TRUE(image == original);
        // No temporary file is left beside the project.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{"keep.VK6"});
    }
};

TEST_F(FailedSaveTest, DiskFull)
{
    // A file-size limit makes every write past 4 KiB fail, as a full disk does.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the size limit raises SIGXFSZ, which would end the test process; ignoring it
    // makes the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 4096 bytes is less than one project file, so the save cannot finish.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileStatus saved = SaveProject(image, existing);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    // The limit is no full disk: the system's own words for it.
    EXPECT_EQ(saved.problem, FileProblem::Other);
    EXPECT_EQ(saved.detail, qt_error_string(EFBIG).toStdString());
    ExpectNothingLost();
}

TEST_F(FailedSaveTest, FolderInTheWay)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const std::string target = path("sub");
    EXPECT_FALSE(SaveProject(image, target));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(target)).isDir());
    EXPECT_TRUE(image == original);
    // Save must not put the project or a temporary file inside the folder that sits at its target
    // name.
    EXPECT_TRUE(QDir(QString::fromStdString(target)).isEmpty());
}

TEST_F(FailedSaveTest, FifoOrLinkToOneIsNeverReplaced)
{
    const std::string fifo = path("pipe.VK6");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string link = path("link.VK6");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    for (const std::string& target : {fifo, link}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(SaveProject(image, target));
        struct stat info {};
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    EXPECT_TRUE(image == original);
    const QStringList left =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{"keep.VK6", "link.VK6", "pipe.VK6"}));
}

TEST_F(FailedSaveTest, MissingOrUnwritableFolder)
{
    EXPECT_FALSE(SaveProject(image, path("no/such/folder/x.VK6")));
    EXPECT_FALSE(SaveProject(image, "/proc/x.VK6")); // a folder nobody may create files in
    ExpectNothingLost();
}

TEST_F(FailedSaveTest, ReadOnlyFolder)
{
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
    const bool writable = ::access(dir.path().toLocal8Bit().constData(), W_OK) == 0;
    FileStatus saved;
    if (!writable)
        saved = SaveProject(image, existing);
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    if (writable)
        GTEST_SKIP() << "this user can write into any folder (root)";
    EXPECT_EQ(saved.problem, FileProblem::ReadOnlyFolder);
    ExpectNothingLost();
}

TEST_F(FailedSaveTest, SuccessfulSaveReplacesTheFile)
{
    ASSERT_TRUE(SaveProject(image, existing));
    const std::string now = ReadAll(existing);
    EXPECT_NE(now, oldBytes);
    EXPECT_EQ(now.size(), kProjectFileSize);
    // After Save the image holds the rebuilt header, so its bytes match the file exactly.
    const ProjectBytes expected = ToProjectBytes(image);
    EXPECT_EQ(now, std::string(expected.begin(), expected.end()));
}
