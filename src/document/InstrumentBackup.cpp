#include "document/InstrumentBackup.h"

#include "model/NativePath.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cctype>
#include <cerrno>

namespace vk6 {

std::string DefaultBackupFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return ToNativePath(data + "/twpvk6/backups");
}

std::string BackupFileName(const QDateTime& when, const std::string& device,
                           const ConfigImage& configuration)
{
    // The device without the folders every device has: "ttyUSB0", "pts-3", or the by-id link's
    // name, which says which adapter it is.
    std::string name = device;
    for (const char* common : {"/dev/serial/by-id/", "/dev/serial/by-path/", "/dev/"})
        if (name.rfind(common, 0) == 0) {
            name.erase(0, std::string(common).size());
            break;
        }
    for (char& c : name)
        if (c == '/')
            c = '-';
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    if (name.empty())
        name = "instrument";
    const ParameterDef* administration = Find(1, 1, 1); // C01
    const int32_t number = administration ? RawValue(configuration, *administration) : 0;
    return when.toString("yyyyMMdd-HHmmss").toStdString() + "-" + name + "-C01_" +
           std::to_string(number) + ".VK6";
}

FileStatus SaveBackup(const ConfigImage& configuration, const std::string& folder,
                      const std::string& device, std::string& path)
{
    const QString dir = FromNativePath(folder);
    errno = 0;
    if (!QDir().mkpath(dir))
        return FileFailureFromError(errno, folder, FileAccess::Write, "mkdir failed");
    const QString name =
        QString::fromStdString(BackupFileName(QDateTime::currentDateTime(), device, configuration));
    // Two backups within a second (or a clock set back) get a number rather than a lost file.
    QString candidate = QDir(dir).filePath(name);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate =
            QDir(dir).filePath(QFileInfo(name).completeBaseName() + QString("-%1.VK6").arg(n));
    path = ToNativePath(candidate);
    ConfigImage copy = configuration;
    return SaveProject(copy, path);
}

} // namespace vk6
