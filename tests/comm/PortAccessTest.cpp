/*
 * Tests how an unopenable port is explained. ExamineDevice gathers the facts about a path into a
 * DeviceAccess, and PortAccessMessage turns those facts into English or Japanese advice.
 * OpenFailureText does both for a path and gives empty text for an empty path. SerialLineRefusal
 * and MayBeSerialLine decide whether a named path may serve as a serial line at all. The first
 * test feeds hand-built DeviceAccess values. The later tests build real fifos, files, folders,
 * pseudo-terminals and symlinks in a temporary directory, so the checks meet the file system as it
 * is.
 */
#include "comm/PortAccess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vk6;

TEST(PortAccess, TheMessageSaysWhatIsWrongAndHowToMendIt)
{
    struct Case {
        const char* what;
        DeviceAccess access;
        Language lang;
        const char* message;
    };
    // Each entry is a path, two flags, owner, group, a third flag and an optional fourth flag.
    // From the cases: a false first flag gives "does not exist". A false fourth flag gives "not a
    // serial device" whatever the rest. A true second flag blames another program. A false third
    // flag, or the group root, gives the owner-only message. Otherwise the user is told to join
    // the group, which is taken from the entry ('dialout', 'uucp') and not fixed.
    const Case cases[] = {
        {"missing device",
         {"/dev/ttyUSB3", false, false, "", "", false},
         Language::English,
         "The device /dev/ttyUSB3 does not exist. Check that the loader cable is plugged in, or "
         "choose another port."},
        {"a group without the user",
         {"/dev/ttyUSB0", true, false, "root", "dialout", true},
         Language::English,
         "Permission denied for /dev/ttyUSB0. Add your user to the group 'dialout' (sudo adduser "
         "$USER dialout) and log in again. At a desktop, the package's udev rule lets you open the "
         "loader cable (067b:2303) once it is plugged in again."},
        {"the group read from the device",
         {"/dev/ttyS4", true, false, "root", "uucp", true},
         Language::English,
         "Permission denied for /dev/ttyS4. Add your user to the group 'uucp' (sudo adduser $USER "
         "uucp) and log in again. At a desktop, the package's udev rule lets you open the loader "
         "cable (067b:2303) once it is plugged in again."},
        {"owner only",
         {"/dev/ttyUSB0", true, false, "root", "dialout", false},
         Language::English,
         "Permission denied for /dev/ttyUSB0: only its owner 'root' may open it. Ask the "
         "administrator to let the group 'dialout' read and write it (e.g. with a udev rule)."},
        {"root's group",
         {"/dev/ttyUSB0", true, false, "root", "root", true},
         Language::English,
         "Permission denied for /dev/ttyUSB0: only its owner 'root' may open it. Ask the "
         "administrator to let the group 'root' read and write it (e.g. with a udev rule)."},
        {"no serial device, whatever the permissions",
         {"/srv/plant.VK6", true, false, "root", "root", false, false},
         Language::English,
         "/srv/plant.VK6 is not a serial device. Choose the port of the loader cable, or give its "
         "device (such as /dev/ttyUSB0)."},
        {"open but in use",
         {"/dev/ttyUSB0", true, true, "root", "dialout", true},
         Language::English,
         "/dev/ttyUSB0 could not be opened: another program may be using it."},
        {"Japanese",
         {"/dev/ttyUSB0", true, false, "root", "dialout", true},
         Language::Japanese,
         "/dev/ttyUSB0 を開く権限がありません。ユーザーをグループ 'dialout' に追加し（sudo adduser "
         "$USER dialout）、ログインし直してください。デスクトップでは、パッケージの udev "
         "規則によりローダケーブル(067b:2303)を差し直すだけで開けます。"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PortAccessMessage(k.access, k.lang), k.message) << k.what;
}

TEST(PortAccess, ExaminesTheDeviceAsItIs)
{
    // A path that is not there reads as not existing, rather than failing.
    const DeviceAccess missing = ExamineDevice("/dev/no-such-vk62-device");
    EXPECT_FALSE(missing.exists);
    // /dev/null: there, readable and writable by everyone, owned by root.
    const DeviceAccess null = ExamineDevice("/dev/null");
    EXPECT_TRUE(null.exists);
    EXPECT_TRUE(null.readWrite);
    EXPECT_EQ(null.owner, "root");
    EXPECT_TRUE(null.groupReadWrite);
    // An empty path gives no message at all.
    EXPECT_EQ(OpenFailureText("", Language::English), "");
}

// A path that cannot be a serial device is named as such, whatever its permissions; a missing one
// is missing, and a terminal (here a pseudo-terminal, as the simulated instrument uses) is not
// taken for one that is no serial device.
TEST(PortAccess, APathThatIsNoSerialDeviceIsNamedSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string fifo = folder + "/fifo";
    // A fifo exists and may be opened, but it is no serial device.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = folder + "/plant.VK6";
    QFile regular(QString::fromStdString(file));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("VK6");
    regular.close();
    const std::string locked = folder + "/locked";
    // A copy with mode 0 still gets "not a serial device" rather than a permission message. The
    // kind of file is judged before its permissions.
    QFile(QString::fromStdString(file)).copy(QString::fromStdString(locked));
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // grantpt and unlockpt must run before the slave end can be opened. The master stays open so
    // that the slave path exists until the close at the end.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer, so the name is copied at once.
    const std::string pty = ::ptsname(master);

    const auto notSerial = [](const std::string& path) {
        return path + " is not a serial device. Choose the port of the loader cable, or give its "
                      "device (such as /dev/ttyUSB0).";
    };
    struct Case {
        std::string path;
        Language lang;
        std::string message;
    };
    // /dev/null is a device but not a terminal, so it is refused as no serial device. The
    // pseudo-terminal, being a terminal, gets the in-use message instead.
    const Case cases[] = {
        {fifo, Language::English, notSerial(fifo)},
        {folder, Language::English, notSerial(folder)},
        {file, Language::English, notSerial(file)},
        {locked, Language::English, notSerial(locked)},
        {"/dev/null", Language::English, notSerial("/dev/null")},
        {"/dev/null", Language::Japanese,
         "/dev/null はシリアルデバイスではありません。ローダケーブルのポートか、そのデバイス"
         "（/dev/ttyUSB0 など）を指定してください。"},
        {folder + "/none", Language::English,
         "The device " + folder +
             "/none does not exist. Check that the loader cable is plugged in, or choose another "
             "port."},
        {pty, Language::English, pty + " could not be opened: another program may be using it."},
    };
    for (const Case& k : cases)
        EXPECT_EQ(OpenFailureText(k.path, k.lang), k.message) << k.path;
    ::close(master);
}

// A device the user names for a port is taken when it can be a serial line: a terminal, the
// pseudo-terminal of the simulated instrument among them, even one the user may not open yet (that
// is told when it is opened). Anything else is refused with the reason a port opening gives.
TEST(PortAccess, ANamedDeviceIsTakenOnlyWhenItCanBeASerialLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A regular file named like a cable port is still refused, so the decision rests on the file's
    // type, not its name.
    const std::string file = folder + "/ttyUSB0";
    QFile regular(QString::fromStdString(file));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // openpty gives both ends and the slave's name in one call. Both ends stay open until the loop
    // at the end.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string pty = name;
    int lockedMaster = -1;
    int lockedSlave = -1;
    char lockedName[256] = {};
    ASSERT_EQ(::openpty(&lockedMaster, &lockedSlave, lockedName, nullptr, nullptr), 0);
    const std::string locked = lockedName;
    // The slave with mode 0 is still accepted. Permission is reported only when the port is
    // opened.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const std::string link = folder + "/by-id-link";
    // The link to the pseudo-terminal is accepted, so links are followed before the type is
    // judged.
    ASSERT_EQ(::symlink(pty.c_str(), link.c_str()), 0);
    const std::string dangling = folder + "/gone-link";
    // A link to nothing reads as a missing device, not as a non-serial path.
    ASSERT_EQ(::symlink((folder + "/gone").c_str(), dangling.c_str()), 0);

    const auto notSerial = [](const std::string& path) {
        return path + " is not a serial device. Choose the port of the loader cable, or give its "
                      "device (such as /dev/ttyUSB0).";
    };
    const auto missing = [](const std::string& path) {
        return "The device " + path +
               " does not exist. Check that the loader cable is plugged in, or choose another "
               "port.";
    };
    struct Case {
        std::string path;
        Language lang;
        std::string refusal; // empty: taken
    };
    const Case cases[] = {
        {pty, Language::English, ""},
        {locked, Language::English, ""},
        {link, Language::English, ""},
        {file, Language::English, notSerial(file)},
        {folder, Language::English, notSerial(folder)},
        {fifo, Language::English, notSerial(fifo)},
        {"/dev/null", Language::English, notSerial("/dev/null")},
        {folder + "/none", Language::English, missing(folder + "/none")},
        {dangling, Language::English, missing(dangling)},
        {fifo, Language::Japanese,
         fifo + " はシリアルデバイスではありません。ローダケーブルのポートか、そのデバイス"
                "（/dev/ttyUSB0 など）を指定してください。"},
    };
    // The two checks must agree: SerialLineRefusal is empty exactly when MayBeSerialLine accepts
    // what ExamineDevice found.
    for (const Case& k : cases) {
        EXPECT_EQ(SerialLineRefusal(k.path, k.lang), k.refusal) << k.path;
        EXPECT_EQ(MayBeSerialLine(ExamineDevice(k.path)), k.refusal.empty()) << k.path;
    }
    for (int fd : {master, slave, lockedMaster, lockedSlave})
        ::close(fd);
}
