#include "document/InstrumentBackup.h"

#include "history/ConfigurationHistory.h"
#include "model/NativePath.h"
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
    // The instrument's name in the history, without the folders every device has and in one
    // part: "pts-3", "demo", "ttyUSB0" or the by-id link's name, which says which adapter it is.
    std::string name = InstrumentDeviceName(device);
    for (const char* common : {"dev/serial/by-id/", "dev/serial/by-path/", "dev/"})
        if (name.rfind(common, 0) == 0) {
            name.erase(0, std::string(common).size());
            break;
        }
    for (char& c : name)
        if (c == '/')
            c = '-';
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return when.toString("yyyyMMdd-HHmmss").toStdString() + "-" + name + "-" +
           InstrumentFileName(AdministrationNumber(configuration));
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
