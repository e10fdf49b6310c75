#pragma once

#include "model/ConfigImage.h"
#include "model/FileStatus.h"

#include <QDateTime>

#include <string>

// A backup of what an instrument held before a write: its whole configuration, read just before
// the write and saved as a project file named after the moment and the instrument,
// "<yyyymmdd-hhmmss>-<device>-" and the name the history keeps the instrument's configuration under
// (InstrumentFileName: its administration number), by default in the program's data folder
// (backups/).

namespace vk6 {

// <the user's data folder>/twpvk6/backups, the same for the program and the command line.
std::string DefaultBackupFolder();

// The file name of a backup taken at `when` from the instrument on `device` holding
// `configuration`: the instrument named as in the history (InstrumentDeviceName, the device the
// instrument link names: "demo" for the demo instrument), made one part that is safe for a file
// name, and its administration number.
std::string BackupFileName(const QDateTime& when, const std::string& device,
                           const ConfigImage& configuration);

// Saves `configuration` (as the document takes it in) into `folder`, made when missing, under
// BackupFileName(now); atomically, never over another file. `path` receives the file's path.
FileStatus SaveBackup(const ConfigImage& configuration, const std::string& folder,
                      const std::string& device, std::string& path);

} // namespace vk6
