/*
 * Tests the serial-port setup helpers: stored setting text to port number and back, the device
 * path chosen for a port, the normalising of typed device names, the port read from a ttyUSB name,
 * the search of a device list for the loader cable by its USB ids, and the message for each search
 * outcome. Device and Cable build SerialDeviceInfo entries so that each case can be one plain
 * table row. Table-driven tests stream the input after each check, so a failing row names itself.
 */
#include "comm/CommSetup.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// The name is the text after the last slash. When there is no slash, rfind gives npos, and npos +
// 1 wraps to 0, so a bare "ttyUSB0" becomes its own name. The ids default to empty, as for a
// device that reports no USB ids.
SerialDeviceInfo Device(const std::string& location, std::optional<uint16_t> vid = {},
                        std::optional<uint16_t> pid = {})
{
    SerialDeviceInfo d;
    d.location = location;
    d.name = location.substr(location.rfind('/') + 1);
    d.vendorId = vid;
    d.productId = pid;
    return d;
}

// Carries both cable ids; UsbIdsText below prints them as "067b:2303".
SerialDeviceInfo Cable(const std::string& location)
{
    return Device(location, kCableVendorId, kCableProductId);
}

} // namespace

TEST(CommSetup, StoredPortTextGivesPortOneUnlessItIsANumberOfAPort)
{
    // Only a plain decimal number from 1 up is taken. "16" gives 16, but "17" and "0" fall back to
    // 1. Leading zeros are allowed ("007" gives 7). A space, a sign or a trailing letter gives 1.
    // "demo" must match exactly and in lower case.
    const std::pair<const char*, int> cases[] = {
        {"", 1},   {"abc", 1},          {"3", 3},    {"16", 16},   {"17", 1},
        {"0", 1},  {"-2", 1},           {" 4", 1},   {"4x", 1},    {"007", 7},
        {"07", 7}, {"demo", kDemoPort}, {"Demo", 1}, {"demo ", 1},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(PortFromSetting(text), port) << '"' << text << '"';
    // Round trip: every port from 1 to kPortCount comes back unchanged through its setting text.
    for (int port = 1; port <= kPortCount; ++port)
        EXPECT_EQ(PortFromSetting(SettingFromPort(port)), port);
    EXPECT_EQ(SettingFromPort(3), "3");
    EXPECT_EQ(SettingFromPort(kDemoPort), "demo");
}

TEST(CommSetup, DeviceOfPortPrefersTheOverrideThenTheAssignmentThenTtyUsb)
{
    // With neither override nor assignment, port n gives /dev/ttyUSB(n-1): port 1 gives ttyUSB0
    // and port 16 gives ttyUSB15.
    EXPECT_EQ(DeviceOfPort(1, "", ""), "/dev/ttyUSB0");
    EXPECT_EQ(DeviceOfPort(16, "", ""), "/dev/ttyUSB15");
    EXPECT_EQ(DeviceOfPort(2, "", "/dev/ttyACM0"), "/dev/ttyACM0");
    // The second argument overrides the third.
    EXPECT_EQ(DeviceOfPort(2, "/dev/pts/7", "/dev/ttyACM0"), "/dev/pts/7");
}

TEST(CommSetup, ATypedDeviceNameIsAPathInDevUnlessItBeginsWithASlash)
{
    // Whitespace is trimmed and relative names get /dev/ in front. Doubled or trailing slashes
    // collapse, and "." and ".." are resolved in the text alone ("/tmp/vk62/../vk62sim" gives
    // "/tmp/vk62sim"). Blank input gives an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/pts/3", "/dev/pts/3"},
        {"  /dev/ttyACM0 \n", "/dev/ttyACM0"},
        {"ttyACM0", "/dev/ttyACM0"},
        {"serial/by-id/usb-Prolific-if00-port0", "/dev/serial/by-id/usb-Prolific-if00-port0"},
        {"/dev//ttyUSB0/", "/dev/ttyUSB0"},
        {"/tmp/vk62/../vk62sim", "/tmp/vk62sim"},
        {"./ttyS0", "/dev/ttyS0"},
        {"", ""},
        {" \t ", ""},
    };
    for (const auto& [text, path] : cases)
        EXPECT_EQ(DevicePathFromText(text), path) << '"' << text << '"';
}

TEST(CommSetup, PortOfTtyUsbIsTheIndexPlusOne)
{
    // The number after ttyUSB plus one, with or without /dev/. There is no upper limit here
    // (ttyUSB16 gives 17). A missing or non-numeric index, or any other device name, gives 0.
    const std::pair<const char*, int> cases[] = {
        {"/dev/ttyUSB0", 1},   {"ttyUSB3", 4},
        {"/dev/ttyUSB16", 17}, {"/dev/ttyACM0", 0},
        {"/dev/ttyUSB", 0},    {"/dev/ttyUSBx", 0},
        {"/dev/ttyS0", 0},     {"/dev/serial/by-id/usb-Prolific-if00-port0", 0},
    };
    for (const auto& [name, port] : cases)
        EXPECT_EQ(PortOfTtyUsb(name), port) << name;
}

TEST(CommSetup, LoaderCableSearch)
{
    using O = CableSearch::Outcome;
    struct Case {
        const char* what;
        std::vector<SerialDeviceInfo> devices;
        O outcome;
        int port;
        // Set only for NotTtyUsb, to the path where the cable's ids were seen.
        std::string device;
    };
    // A match needs both ids. ttyUSB16 gives OverSixteen yet still reports port 17. Among several
    // cables the lowest index wins whatever the list order (ttyUSB5 then ttyUSB2 gives port 3). A
    // ttyUSB cable beats a ttyACM one. A ttyACM cable alone gives NotTtyUsb with its path.
    const Case cases[] = {
        {"nothing", {}, O::NotFound, 0, ""},
        {"other adapters only",
         {Device("/dev/ttyUSB0", 0x0403, 0x6001), Device("/dev/ttyS0")},
         O::NotFound,
         0,
         ""},
        {"same vendor, other product",
         {Device("/dev/ttyUSB0", 0x067b, 0x23a3)},
         O::NotFound,
         0,
         ""},
        {"cable on ttyUSB3",
         {Device("/dev/ttyUSB0", 0x0403, 0x6001), Cable("/dev/ttyUSB3")},
         O::Found,
         4,
         ""},
        {"cable on ttyUSB15", {Cable("/dev/ttyUSB15")}, O::Found, 16, ""},
        {"cable on ttyUSB16", {Cable("/dev/ttyUSB16")}, O::OverSixteen, 17, ""},
        {"two cables: the lowest index",
         {Cable("/dev/ttyUSB5"), Cable("/dev/ttyUSB2")},
         O::Found,
         3,
         ""},
        {"the cable's ids on a ttyACM", {Cable("/dev/ttyACM0")}, O::NotTtyUsb, 0, "/dev/ttyACM0"},
        {"a ttyUSB cable wins over a ttyACM one",
         {Cable("/dev/ttyACM0"), Cable("/dev/ttyUSB1")},
         O::Found,
         2,
         ""},
    };
    for (const Case& k : cases) {
        const CableSearch found = FindLoaderCable(k.devices);
        EXPECT_EQ(found.outcome, k.outcome) << k.what;
        EXPECT_EQ(found.port, k.port) << k.what;
        EXPECT_EQ(found.device, k.device) << k.what;
    }
}

TEST(CommSetup, CableSearchMessages)
{
    using O = CableSearch::Outcome;
    // Found has nothing to report, so the message is empty.
    EXPECT_EQ(CableSearchMessage({O::Found, 4, ""}, Language::English), "");
    EXPECT_EQ(CableSearchMessage({O::OverSixteen, 17, ""}, Language::English),
              "Port No. is over 16 Please set under 16 in device manager");
    EXPECT_EQ(CableSearchMessage({O::OverSixteen, 17, ""}, Language::Japanese),
              "ポート番号が16以上です。デバイスマネージャで16以下にしてください。");
    EXPECT_EQ(CableSearchMessage({O::NotFound, 0, ""}, Language::English),
              "USB loader cable not found");
    EXPECT_EQ(CableSearchMessage({O::NotFound, 0, ""}, Language::Japanese),
              "USBローダケーブルが見つかりませんでした");
    // In either language, the NotTtyUsb message is the not-found text, a newline and the device
    // path, with no "%s" left unfilled.
    for (Language lang : {Language::English, Language::Japanese}) {
        const std::string text = CableSearchMessage({O::NotTtyUsb, 0, "/dev/ttyACM0"}, lang);
        EXPECT_TRUE(text.starts_with(setuptext::kCableNotFound.in(lang) + std::string("\n")));
        EXPECT_NE(text.find("/dev/ttyACM0"), std::string::npos);
        EXPECT_EQ(text.find("%s"), std::string::npos);
    }
}

TEST(CommSetup, FindDeviceByPathOrResolvedLink)
{
    const std::vector<SerialDeviceInfo> devices = {Device("/dev/ttyUSB0"), Cable("/dev/ttyUSB1")};
    // The result points into the given vector, so it is valid only while that vector lives.
    EXPECT_EQ(FindDevice(devices, "/dev/ttyUSB1"), &devices[1]);
    // The third argument, a link's resolved target, is matched when the path itself is not listed.
    EXPECT_EQ(FindDevice(devices, "/dev/serial/by-id/x", "/dev/ttyUSB0"), &devices[0]);
    EXPECT_EQ(FindDevice(devices, "/dev/ttyUSB2"), nullptr);
    EXPECT_EQ(UsbIdsText(devices[1]), "067b:2303");
    EXPECT_EQ(UsbIdsText(devices[0]), "");
}
