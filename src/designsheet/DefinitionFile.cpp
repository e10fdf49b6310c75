/*
 * Reads, checks and writes the computation definition file, and picks which copy the program uses.
 * LoadDefinitionFile reads at most one byte past the full size and checks each complete record
 * with RecordProblem in a scratch vector. It copies the records into the caller's table only when
 * all of them pass, so a rejected file leaves the table as it was. LoadInstalledDefinitions tries
 * each candidate path on a fresh built-in table and keeps the first that loads. Otherwise it
 * collects one failure status per path, which DefinitionFileErrorText turns into the message.
 */
#include "designsheet/DefinitionFile.h"

#include "model/DisplayLanguage.h"
#include "model/FilledText.h"
#include "model/NativePath.h"
#include "units/UnitRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vk6 {
namespace {

// The folder of the running executable, with a trailing slash.
std::string ExecutableFolder()
{
    // applicationDirPath needs a QCoreApplication; without one the path comes from /proc/self/exe,
    // and on failure it is empty, so candidates become the bare file name relative to the working
    // folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString() + "/";
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    // Keeps the slash, e.g. "/opt/x/bin/twpvk6" gives "/opt/x/bin/"; with no slash, npos + 1 wraps
    // to 0 and the result is empty.
    return path.substr(0, path.rfind('/') + 1);
}

constexpr BiText kNotDefinitionFile{"演算定義ファイルではありません: %1",
                                    "Not a computation definition file: %1"};
constexpr BiText kTooLong{"%1 バイトより大きいファイルです", "it is larger than %1 bytes"};
constexpr BiText kNoFormula{"どのレコードにも演算式がありません", "no record names a formula"};
constexpr BiText kBadName{"レコード %1 の演算式名が読めません",
                          "record %1 has no readable formula name"};
constexpr BiText kBadFormat{"レコード %1 (%2) の端子 %3 に知らない形式 %4 があります",
                            "record %1 (%2) gives terminal %3 an unknown format %4"};
constexpr BiText kBadOutput{"レコード %1 (%2) の出力形式 %3 は使われない値です",
                            "record %1 (%2) has an unknown output class %3"};
constexpr BiText kBadDefault{"レコード %1 (%2) の端子 %3 の初期値が数値ではありません",
                             "record %1 (%2) has a default value of terminal %3 that is no number"};

// A formula name: up to six printable ASCII characters, the rest of its field zero; or nothing
// at all for a number no formula uses.
bool NameReadable(const ComputationDefinition& record)
{
    // "ABC" followed by three zero bytes is readable and so are six zero bytes, but "AB C" is not:
    // the space stops n at 2 and the nonzero byte after it fails the zero check.
    std::size_t n = 0;
    while (n < 6 && record.bytes[n] > 0x20 && record.bytes[n] < 0x7F)
        ++n;
    for (std::size_t k = n; k < 6; ++k)
        if (record.bytes[k] != 0)
            return false;
    return true;
}

bool KnownFormat(uint8_t code)
{
    return code == kFormatUnused || code == kFormatControlVariable ||
           (code >= kFormatAny && code <= kFormatIndex);
}

// Why record `number` cannot be a computation definition, or nothing when it may be one: its
// name, the formats of its terminals and output, its default values.
std::string RecordProblem(const ComputationDefinition& record, int number, Language lang)
{
    const std::string n = std::to_string(number);
    // The name is checked even on unused records; the checks after used() apply to used records
    // only.
    if (!NameReadable(record))
        return FilledText(kBadName, lang, {n});
    if (!record.used())
        return {};
    const std::string name = record.name();
    for (int t = 0; t < 4; ++t) {
        char code[8];
        // Formatted before the check so the message can quote it, e.g. 5 becomes "0x05".
        std::snprintf(code, sizeof code, "0x%02X", record.formatCode(t));
        if (!KnownFormat(record.formatCode(t)))
            return FilledText(kBadFormat, lang, {n, name, kTerminalNames[t], code});
        if (!std::isfinite(record.defaultValue(t)))
            return FilledText(kBadDefault, lang, {n, name, kTerminalNames[t]});
    }
    const uint8_t flags = record.classFlags();
    // Only kFlagDynamic, kFlagTypeB and the low four bits may be set; the message quotes the flags
    // in decimal.
    if ((flags & ~(kFlagDynamic | kFlagTypeB | 0x0F)) != 0 || record.outputFormat() > FormatIndex)
        return FilledText(kBadOutput, lang, {n, name, std::to_string(flags)});
    return {};
}

FileStatus NotDefinitionFile(const std::string& path, const std::string& why)
{
    // FileProblem::Other with a detail text, so the reason reaches the user rather than a generic
    // error.
    FileStatus status = FileFailure(FileProblem::Other, path);
    status.detail = FilledText(kNotDefinitionFile, DisplayLanguage(), {why});
    return status;
}

} // namespace

std::string DefinitionFileBytes(const ComputationDefinitionTable& table)
{
    // Records sit at a 64-byte stride with only kDefinitionSize bytes copied, so the gap after
    // each record and any unfilled slot stay zero.
    std::string bytes(kDefinitionFileSize, '\0');
    for (std::size_t k = 0; k < table.records.size(); ++k)
        std::memcpy(bytes.data() + k * kDefinitionFileRecordSize, table.records[k].bytes.data(),
                    kDefinitionSize);
    return bytes;
}

DefinitionFileRead LoadDefinitionFile(const std::string& path, ComputationDefinitionTable& table)
{
    const QString name = FromNativePath(path);
    const QFileInfo info(name);
    // A folder, or a device (/dev/zero) or pipe that would be read without end.
    if (info.exists() && !info.isFile())
        return {FileFailure(FileProblem::NotAFile, path)};
    QFile file(name);
    // Cleared so that errno reflects this open and read only.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        return {
            FileFailureFromError(error, path, FileAccess::Read, file.errorString().toStdString())};
    }
    // The whole file, and a byte more to tell a longer one, is looked at before the table is.
    const QByteArray bytes = file.read(static_cast<qint64>(kDefinitionFileSize) + 1);
    if (file.error() != QFileDevice::NoError) {
        const int error = errno;
        return {
            FileFailureFromError(error, path, FileAccess::Read, file.errorString().toStdString())};
    }
    const Language lang = DisplayLanguage();
    if (static_cast<std::size_t>(bytes.size()) > kDefinitionFileSize)
        return {NotDefinitionFile(
            path, FilledText(kTooLong, lang, {std::to_string(kDefinitionFileSize)}))};
    // Complete records only: a short file leaves the remaining records as they are.
    const int complete =
        static_cast<int>(static_cast<std::size_t>(bytes.size()) / kDefinitionFileRecordSize);
    std::vector<ComputationDefinition> records(static_cast<std::size_t>(complete));
    bool anyFormula = false;
    for (int k = 0; k < complete; ++k) {
        auto& record = records[static_cast<std::size_t>(k)];
        std::memcpy(record.bytes.data(),
                    bytes.constData() + static_cast<std::size_t>(k) * kDefinitionFileRecordSize,
                    kDefinitionSize);
        if (const std::string why = RecordProblem(record, k + 1, lang); !why.empty())
            return {NotDefinitionFile(path, why)};
        anyFormula = anyFormula || record.used();
    }
    // An empty file has no complete records and is accepted with zero records read, leaving the
    // table unchanged.
    if (complete > 0 && !anyFormula)
        return {NotDefinitionFile(path, kNoFormula.in(lang))};
    for (int k = 0; k < complete; ++k)
        table.records[static_cast<std::size_t>(k)] = records[static_cast<std::size_t>(k)];
    return {{}, complete};
}

std::vector<std::string> DefinitionFileCandidates()
{
    // A non-empty TWPVK6_ENZAN replaces every other candidate.
    if (const char* only = std::getenv("TWPVK6_ENZAN"); only && *only)
        return {only};
    std::vector<std::string> candidates{ExecutableFolder() + kDefinitionFileName};
#ifdef VK6_SHARE_DIR_FROM_BIN
    // The share folder of the tree the executable was installed in, wherever that tree was put.
    candidates.push_back(ExecutableFolder() + VK6_SHARE_DIR_FROM_BIN + "/" + kDefinitionFileName);
#endif
#ifdef VK6_SHARE_DIR
    candidates.push_back(std::string(VK6_SHARE_DIR) + "/" + kDefinitionFileName);
#endif
    return candidates;
}

InstalledDefinitions LoadInstalledDefinitions(const std::vector<std::string>& candidates)
{
    InstalledDefinitions installed;
    for (const std::string& path : candidates) {
        // A fresh built-in table for each try, so a short file keeps the built-in records past its
        // end.
        ComputationDefinitionTable table = BuiltInDefinitions();
        const DefinitionFileRead read = LoadDefinitionFile(path, table);
        if (read.status) {
            installed.table = table;
            // Clears the earlier failures, since failures is kept only when there is no table.
            installed.failures.clear();
            return installed;
        }
        installed.failures.push_back(read.status);
    }
    // Only reachable with an empty candidate list.
    if (installed.failures.empty()) // nowhere to look
        installed.failures.push_back(FileFailure(FileProblem::FileNotFound, kDefinitionFileName));
    return installed;
}

std::string DefinitionFileErrorText(const std::vector<FileStatus>& failures, Language lang)
{
    // One reason block per failed candidate, in the order they were tried.
    std::string text = kDefinitionFileErrorText;
    for (const FileStatus& failure : failures)
        text += "\n" + FileReasonLines(failure, lang);
    return text;
}

} // namespace vk6
