/*
 * Examines a device path with stat, access and the user and group databases, and turns the result
 * into a message in the user's language on why the device cannot serve as the loader line.
 * ExamineDevice gathers the facts into a DeviceAccess, and PortAccessMessage picks one text for
 * them. SerialLineRefusal, OpenFailureText and LostPortText send network addresses to the network
 * texts instead of examining them as files.
 */
#include "comm/PortAccess.h"

#include <QFileInfo>
#include <QString>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

namespace vk6 {
namespace {

constexpr BiText kMissing{
    "デバイス %1$s がありません。ローダケーブルの接続を確認するか、別のポートを選んでください。",
    "The device %1$s does not exist. Check that the loader cable is plugged in, or choose another "
    "port."};
constexpr BiText kNotSerial{
    "%1$s はシリアルデバイスではありません。ローダケーブルのポートか、そのデバイス"
    "（/dev/ttyUSB0 など）を指定してください。",
    "%1$s is not a serial device. Choose the port of the loader cable, or give its device (such "
    "as /dev/ttyUSB0)."};
constexpr BiText kJoinGroup{
    "%1$s を開く権限がありません。ユーザーをグループ '%2$s' に追加し"
    "（sudo adduser $USER %2$s）、ログインし直してください。デスクトップでは、パッケージの udev "
    "規則によりローダケーブル(067b:2303)を差し直すだけで開けます。",
    "Permission denied for %1$s. Add your user to the group '%2$s' (sudo adduser $USER %2$s) and "
    "log in again. At a desktop, the package's udev rule lets you open the loader cable "
    "(067b:2303) once it is plugged in again."};
constexpr BiText kOwnerOnly{
    "%1$s を開く権限がありません。開けるのは所有者 '%2$s' だけです。管理者に、グループ '%3$s' "
    "に読み書きを許可してもらってください（udev の規則など）。",
    "Permission denied for %1$s: only its owner '%2$s' may open it. Ask the administrator to let "
    "the group '%3$s' read and write it (e.g. with a udev rule)."};
constexpr BiText kGone{
    "通信中にデバイス %1$s がなくなりました。ローダケーブルの接続を確認してください。",
    "The device %1$s went away during the transfer. Check the loader cable."};
constexpr BiText kInUse{"%1$s を開けません。他のプログラムが使用中の可能性があります。",
                        "%1$s could not be opened: another program may be using it."};

// Measures the text with a first snprintf on a null buffer, then writes it into a string of that
// length; the +1 is room for the terminator std::string already keeps. The texts use positional
// %1$s..%3$s, so each language may order its arguments freely, and unused ones default to empty.
// An encoding error (negative size) gives an empty text.
std::string Format(const char* format, const std::string& a, const std::string& b = {},
                   const std::string& c = {})
{
    const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str(), c.c_str());
    return text;
}

// Whether a character device may be a serial line: the system files every terminal under the
// class tty (/sys/dev/char/MAJOR:MINOR/subsystem). Without that entry (pseudo-terminals have
// none, nor has a system without /sys) only the memory devices of major 1 (/dev/null, /dev/zero,
// /dev/random, ...) are known not to be one.
bool MayBeSerial(dev_t device)
{
    // This sysfs entry is a link into the device's class, so the canonical path's last part names
    // it, e.g. "tty" for /dev/ttyUSB0.
    const QString entry =
        QString("/sys/dev/char/%1:%2/subsystem").arg(major(device)).arg(minor(device));
    const QFileInfo subsystem(entry);
    if (subsystem.exists())
        return QFileInfo(subsystem.canonicalFilePath()).fileName() == QLatin1String("tty");
    return major(device) != 1;
}

} // namespace

DeviceAccess ExamineDevice(const std::string& path)
{
    DeviceAccess access;
    access.path = path;
    struct stat info {};
    // On an empty path or a failed stat only `path` is set; `exists` stays false, so the message
    // reports the device as missing.
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return access;
    access.exists = true;
    access.serial = S_ISCHR(info.st_mode) && MayBeSerial(info.st_rdev);
    // access() checks with the real user ID, telling whether this user may open the device for
    // reading and writing.
    access.readWrite = ::access(path.c_str(), R_OK | W_OK) == 0;
    // An owner or group missing from the databases is shown by its number.
    if (const passwd* user = getpwuid(info.st_uid))
        access.owner = user->pw_name;
    else
        access.owner = std::to_string(info.st_uid);
    if (const group* owners = getgrgid(info.st_gid))
        access.group = owners->gr_name;
    else
        access.group = std::to_string(info.st_gid);
    access.groupReadWrite = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    return access;
}

bool MayBeSerialLine(const DeviceAccess& access)
{
    return access.exists && access.serial;
}

std::string SerialLineRefusal(const std::string& path, Language lang)
{
    // A network address is never examined as a file: it is accepted when it parses, and otherwise
    // gets the malformed-address text.
    if (LooksLikeNetworkPort(path))
        return ParseNetworkPort(path) ? std::string()
                                      : NetworkFailureText(path, NetworkFailure::Malformed, lang);
    const DeviceAccess access = ExamineDevice(path);
    return MayBeSerialLine(access) ? std::string() : PortAccessMessage(access, lang);
}

std::string PortAccessMessage(const DeviceAccess& access, Language lang)
{
    if (!access.exists)
        return Format(kMissing.in(lang), access.path);
    if (!access.serial)
        return Format(kNotSerial.in(lang), access.path);
    // The user may open it, so a failed open is put down to another program holding it.
    if (access.readWrite)
        return Format(kInUse.in(lang), access.path);
    // The group that may open it is the way in, unless only root's group may.
    if (access.groupReadWrite && access.group != "root")
        return Format(kJoinGroup.in(lang), access.path, access.group);
    // Also reached when only root's group has access.
    return Format(kOwnerOnly.in(lang), access.path, access.owner, access.group);
}

std::string OpenFailureText(const std::string& device, Language lang, NetworkFailure failure)
{
    // An open failure with no recorded network reason reads as Other.
    if (LooksLikeNetworkPort(device))
        return NetworkFailureText(
            device, failure == NetworkFailure::None ? NetworkFailure::Other : failure, lang);
    return device.empty() ? std::string() : PortAccessMessage(ExamineDevice(device), lang);
}

std::string LostPortText(const std::string& device, bool lost, NetworkFailure failure,
                         Language lang)
{
    // Only a port that went away during a transfer gets a text; for a network port a None failure
    // is taken as the connection closing.
    if (!lost || device.empty())
        return {};
    if (LooksLikeNetworkPort(device))
        return NetworkFailureText(
            device, failure == NetworkFailure::None ? NetworkFailure::Closed : failure, lang);
    return Format(kGone.in(lang), device);
}

} // namespace vk6
