#include "designsheet/DefinitionFile.h"

#include "model/NativePath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vk6 {
namespace {

// The folder of the running executable, with a trailing slash.
std::string ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString() + "/";
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

std::string DefinitionFileBytes(const ComputationDefinitionTable& table)
{
    std::string bytes(kDefinitionFileSize, '\0');
    for (std::size_t k = 0; k < table.records.size(); ++k)
        std::memcpy(bytes.data() + k * kDefinitionFileRecordSize, table.records[k].bytes.data(),
                    kDefinitionSize);
    return bytes;
}

DefinitionFileRead LoadDefinitionFile(const std::string& path, ComputationDefinitionTable& table)
{
    const QString name = FromNativePath(path);
    if (QFileInfo(name).isDir())
        return {FileFailure(FileProblem::NotAFile, path)};
    QFile file(name);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        return {
            FileFailureFromError(error, path, FileAccess::Read, file.errorString().toStdString())};
    }
    int read = 0;
    for (auto& record : table.records) {
        char buf[kDefinitionFileRecordSize];
        qint64 got = 0;
        while (got < static_cast<qint64>(sizeof buf)) {
            const qint64 n = file.read(buf + got, static_cast<qint64>(sizeof buf) - got);
            if (n <= 0)
                break;
            got += n;
        }
        if (got < static_cast<qint64>(sizeof buf))
            break; // a short file: the remaining records stay as they are
        std::memcpy(record.bytes.data(), buf, kDefinitionSize);
        ++read;
    }
    return {{}, read};
}

std::vector<std::string> DefinitionFileCandidates()
{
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
        ComputationDefinitionTable table = BuiltInDefinitions();
        const DefinitionFileRead read = LoadDefinitionFile(path, table);
        if (read.status) {
            installed.table = table;
            installed.failures.clear();
            return installed;
        }
        installed.failures.push_back(read.status);
    }
    if (installed.failures.empty()) // nowhere to look
        installed.failures.push_back(FileFailure(FileProblem::FileNotFound, kDefinitionFileName));
    return installed;
}

std::string DefinitionFileErrorText(const std::vector<FileStatus>& failures, Language lang)
{
    std::string text = kDefinitionFileErrorText;
    for (const FileStatus& failure : failures)
        text += "\n" + FileReasonLines(failure, lang);
    return text;
}

} // namespace vk6
