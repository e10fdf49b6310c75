#include "comm/PortAccess.h"

#include <gtest/gtest.h>

using namespace vk6;

TEST(PortAccess, TheMessageSaysWhatIsWrongAndHowToMendIt)
{
    struct Case {
        const char* what;
        DeviceAccess access;
        Language lang;
        const char* message;
    };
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
         "$USER dialout) and log in again."},
        {"the group read from the device",
         {"/dev/ttyS4", true, false, "root", "uucp", true},
         Language::English,
         "Permission denied for /dev/ttyS4. Add your user to the group 'uucp' (sudo adduser $USER "
         "uucp) and log in again."},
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
        {"open but in use",
         {"/dev/ttyUSB0", true, true, "root", "dialout", true},
         Language::English,
         "/dev/ttyUSB0 could not be opened: another program may be using it."},
        {"Japanese",
         {"/dev/ttyUSB0", true, false, "root", "dialout", true},
         Language::Japanese,
         "/dev/ttyUSB0 を開く権限がありません。ユーザーをグループ 'dialout' に追加し（sudo adduser "
         "$USER dialout）、ログインし直してください。"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PortAccessMessage(k.access, k.lang), k.message) << k.what;
}

TEST(PortAccess, ExaminesTheDeviceAsItIs)
{
    const DeviceAccess missing = ExamineDevice("/dev/no-such-vk62-device");
    EXPECT_FALSE(missing.exists);
    // /dev/null: there, readable and writable by everyone, owned by root.
    const DeviceAccess null = ExamineDevice("/dev/null");
    EXPECT_TRUE(null.exists);
    EXPECT_TRUE(null.readWrite);
    EXPECT_EQ(null.owner, "root");
    EXPECT_TRUE(null.groupReadWrite);
    EXPECT_EQ(OpenFailureText("", Language::English), "");
}
