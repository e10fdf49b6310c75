/*
 * Tests for reading and writing the 99-record, 64-byte-per-record computation definition file, and
 * for choosing the installed one. A file is built with DefinitionFileBytes, written with
 * WriteFileAtomically and read back through LoadDefinitionFile into a ComputationDefinitionTable.
 * The tests check four things. Whole records replace table entries, and a partial tail changes
 * nothing. Missing paths and folders report distinct problems. LoadInstalledDefinitions tries
 * candidate paths in order and keeps one failure per path it could not use. A file that cannot be
 * a definition file is refused with a readable reason and leaves the table as it was.
 */
#include "designsheet/DefinitionFile.h"
#include "model/AtomicFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

using namespace vk6;

namespace {

// Writes the whole string in one atomic write, so each test reads exactly the bytes it prepared;
// an empty string gives an empty file.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(WriteFileAtomically(path, bytes.data(), bytes.size()));
}

} // namespace

TEST(DefinitionFile, RoundTrip)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("enzan.sys").toStdString();
    const std::string bytes = DefinitionFileBytes(BuiltInDefinitions());
    // 99 records of 64 bytes each make 6336 bytes, the same limit the refusal test names for a
    // longer file.
    ASSERT_EQ(bytes.size(), 99u * 64u);
    // Record 1 (ADD) starts at 0, record 19 (PID1) at 18 x 64; the 13 bytes after each are zero.
    EXPECT_EQ(bytes.substr(0, 4), std::string("ADD\0", 4));
    EXPECT_EQ(bytes.substr(18 * 64, 4), "PID1");
    // Bytes 51 to 63 of record 1 are the 13 zero bytes that follow the fields the tests touch (the
    // time is at byte 49).
    EXPECT_EQ(bytes.substr(51, 13), std::string(13, '\0'));
    WriteBytes(path, bytes);

    ComputationDefinitionTable table{};
    // The table starts all zero, so every record that compares equal afterwards must have come
    // from the file.
    const DefinitionFileRead read = LoadDefinitionFile(path, table);
    ASSERT_TRUE(read.status);
    EXPECT_EQ(read.records, 99);
    // Checks every formula number from 1 to 99, so no record is lost or shifted by one.
    for (int f = 1; f <= 99; ++f)
        EXPECT_EQ(table[f].bytes, BuiltInDefinitions()[f].bytes) << f;
}

TEST(DefinitionFile, RecordsReplaceTheTableOnlyWhenComplete)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("short.sys").toStdString();
    std::string bytes = DefinitionFileBytes(BuiltInDefinitions());
    bytes[0] = 'X';                                 // record 1 changed in the file
    bytes[64 + 49] = 42;                            // record 2's time
    // 2 × 64 + 30 = 158 bytes, so records 1 and 2 are whole and record 3 has only its first 30
    // bytes.
    WriteBytes(path, bytes.substr(0, 2 * 64 + 30)); // two whole records and part of a third

    ComputationDefinitionTable table = BuiltInDefinitions();
    const DefinitionFileRead read = LoadDefinitionFile(path, table);
    ASSERT_TRUE(read.status);
    // Only whole records count, so the partial third record is not counted.
    EXPECT_EQ(read.records, 2);
    EXPECT_EQ(table[1].name(), "XDD");
    EXPECT_EQ(table[2].time(), 42);
    // The partly read record and every later one keep what the table had.
    EXPECT_EQ(table[3].bytes, BuiltInDefinitions()[3].bytes);
    EXPECT_EQ(table[98].bytes, BuiltInDefinitions()[98].bytes);

    // An empty file is a successful read of zero records and leaves the table untouched; it is not
    // an error.
    WriteBytes(path, "");
    table = BuiltInDefinitions();
    const DefinitionFileRead empty = LoadDefinitionFile(path, table);
    EXPECT_TRUE(empty.status);
    EXPECT_EQ(empty.records, 0);
    EXPECT_EQ(table[1].bytes, BuiltInDefinitions()[1].bytes);
}

TEST(DefinitionFile, MissingFileAndCandidates)
{
    QTemporaryDir dir;
    ComputationDefinitionTable table{};
    const std::string none = dir.filePath("none.sys").toStdString();
    // A path in an existing folder that names no file gives FileNotFound, while the folder path
    // itself gives NotAFile.
    EXPECT_EQ(LoadDefinitionFile(none, table).status.problem, FileProblem::FileNotFound);
    EXPECT_EQ(LoadDefinitionFile(dir.path().toStdString(), table).status.problem,
              FileProblem::NotAFile); // a folder

    const std::string good = dir.filePath("enzan.sys").toStdString();
    std::string bytes = DefinitionFileBytes(BuiltInDefinitions());
    bytes[49] = 9; // ADD's time in the file
    WriteBytes(good, bytes);
    const std::string a = dir.filePath("a").toStdString();
    const std::string nowhere = dir.filePath("nowhere/enzan.sys").toStdString();
    // Neither candidate exists: "a" is a missing file in an existing folder, and the other path's
    // folder is missing, so the two failures arrive in candidate order with different problems.
    const InstalledDefinitions missing = LoadInstalledDefinitions({a, nowhere});
    EXPECT_FALSE(missing.table);
    ASSERT_EQ(missing.failures.size(), 2u);
    EXPECT_EQ(missing.failures[0].problem, FileProblem::FileNotFound);
    EXPECT_EQ(missing.failures[1].problem, FileProblem::FolderNotFound);
    // The fixed message, then why for every place looked in.
    EXPECT_EQ(DefinitionFileErrorText(missing.failures, Language::English),
              "ENZAN.SYS FILE OPEN ERROR\nThe file was not found\n" + a +
                  "\nThe folder was not found\n" + nowhere);
    EXPECT_EQ(DefinitionFileErrorText(missing.failures, Language::Japanese),
              "ENZAN.SYS FILE OPEN ERROR\nファイルが見つかりません\n" + a +
                  "\nフォルダーが見つかりません\n" + nowhere);
    // A failed first candidate does not block a later good one, and once a candidate loads the
    // earlier failure is not reported.
    const InstalledDefinitions loaded = LoadInstalledDefinitions({a, good});
    ASSERT_TRUE(loaded.table);
    EXPECT_TRUE(loaded.failures.empty());
    // Byte 49 of record 1 was set to 9 in the written file, so a time of 9 proves the table came
    // from that file and not from the built-in definitions.
    EXPECT_EQ((*loaded.table)[1].time(), 9);

    // The program looks beside its executable first; the build puts the file there.
    const auto candidates = DefinitionFileCandidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_NE(candidates.front().find("/enzan.sys"), std::string::npos);
    const InstalledDefinitions installed = LoadInstalledDefinitions();
    ASSERT_TRUE(installed.table) << candidates.front();
    for (int f = 1; f <= 99; ++f)
        EXPECT_EQ((*installed.table)[f].bytes, BuiltInDefinitions()[f].bytes) << f;
}

// A file that cannot be a definition file is refused with the reason and changes no record: a
// device, a longer file, records no formula could have, or records that name no formula at all.
TEST(DefinitionFile, WhatCannotBeADefinitionFileIsRefused)
{
    QTemporaryDir dir;
    const std::string good = DefinitionFileBytes(BuiltInDefinitions());
    // Filled with a fixed-seed linear congruential sequence, taking the top byte of each state, so
    // every run produces the same bytes.
    std::string random(good.size(), '\0');
    uint32_t state = 12345;
    for (char& c : random) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    // Copies the good file and overwrites bytes at the given offset, which keeps the length at
    // 6336 so that only the content is wrong.
    const auto changed = [&](std::size_t at, std::string bytes) {
        std::string file = good;
        file.replace(at, bytes.size(), bytes);
        return file;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Copies the raw bit pattern of a quiet NaN into four bytes so it can be placed where the file
    // stores a float default value.
    std::string nanBytes(4, '\0');
    std::memcpy(nanBytes.data(), &nan, 4);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Each case breaks one rule at a known offset: the whole file zeroed, random bytes, one extra
    // byte, a bad name in record 2, a format byte at 28 + 2 in record 1, an output class at byte
    // 48 of record 3, and a NaN default at byte 32 of record 5.
    const Case cases[] = {
        {"zeros", std::string(good.size(), '\0'), "no record names a formula"},
        {"random", random, "record 1 has no readable formula name"},
        {"longer", good + '\0', "it is larger than 6336 bytes"},
        {"name",
         changed(64, std::string("S\x01"
                                 "B",
                                 3)),
         "record 2 has no readable formula name"},
        {"format", changed(28 + 2, "\x37"),
         "record 1 (ADD) gives terminal P1 an unknown format 0x37"},
        {"output", changed(64 * 2 + 48, "\x09"), "record 3 (MUL) has an unknown output class 9"},
        {"default", changed(64 * 4 + 32, nanBytes),
         "record 5 (ABS) has a default value of terminal H1 that is no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath(c.name).toStdString();
        WriteBytes(path, c.bytes);
        ComputationDefinitionTable table = BuiltInDefinitions();
        // Marks record 1 in the table so the test can show that a refused file overwrites no
        // record, not even one that was read before the fault was found.
        table.record(1)->bytes[49] = 77; // the table's own, kept
        const DefinitionFileRead read = LoadDefinitionFile(path, table);
        // Every content refusal is reported as FileProblem::Other, and the reason is carried in
        // the detail text after a fixed prefix.
        EXPECT_EQ(read.status.problem, FileProblem::Other);
        EXPECT_EQ(read.status.detail,
                  "Not a computation definition file: " + std::string(c.reason));
        EXPECT_EQ(table[1].time(), 77);
        EXPECT_EQ(table[2].bytes, BuiltInDefinitions()[2].bytes);
    }
    ComputationDefinitionTable table = BuiltInDefinitions();
    // A device that can be read without end is still refused as NotAFile.
    EXPECT_EQ(LoadDefinitionFile("/dev/zero", table).status.problem, FileProblem::NotAFile);
    // The installed table: each reason under the file's open error.
    const std::string zeros = dir.filePath("zeros").toStdString();
    // When the only candidate is refused, there is no table, and the refusal detail takes the
    // place of the not-found reason in the error text.
    const InstalledDefinitions refused = LoadInstalledDefinitions({zeros});
    EXPECT_FALSE(refused.table);
    EXPECT_EQ(DefinitionFileErrorText(refused.failures, Language::English),
              "ENZAN.SYS FILE OPEN ERROR\nNot a computation definition file: no record names a "
              "formula\n" +
                  zeros);
}
