#pragma once

#include <QSettings>
#include <QString>

// Every setting the program keeps between runs, in one place: where they are stored (the user's
// configuration folder, Norvo/Twpvk6.conf) and the name of each key. The windows, the command line
// and the core all read and write them through here.

namespace vk6 {

// The program's settings store.
QSettings ProgramSettings();

namespace setting {

// The port chosen in the communication setup: "1".."16", or "demo".
inline constexpr const char* kPort = "COMM/PORT";
// The serial device assigned to port `port` (1..16) in the device manager.
QString PortDevice(int port);
// The progress dialog's "Verify after writing" and "Back up ... before writing".
inline constexpr const char* kVerifyAfterWrite = "COMM/VerifyAfterWrite";
inline constexpr const char* kBackupBeforeWrite = "COMM/BackupBeforeWrite";
// Whether the history of configurations is kept, and in which folder (empty: the default).
inline constexpr const char* kHistoryKeep = "HISTORY/KEEP";
inline constexpr const char* kHistoryFolder = "HISTORY/FOLDER";
// The last files opened or saved, newest first.
inline constexpr const char* kRecentFiles = "RecentFiles";
// The data sheet's width of the item column.
inline constexpr const char* kDataSheetItemWidth = "FormDataSheet/ItemWidth";
// The paper the design sheet is printed on.
inline constexpr const char* kDesignSheetPaper = "FormDesignSheet/Paper";
// Each window's position and size, under its own name.
inline constexpr const char* kMenuPlacement = "FormMenu";
inline constexpr const char* kDataSheetPlacement = "FormDataSheet";
inline constexpr const char* kDesignSheetPlacement = "FormDesignSheet";
inline constexpr const char* kGraphPlacement = "FormGraph";
inline constexpr const char* kTrendPlacement = "FormTrend";

} // namespace setting
} // namespace vk6
