#pragma once

#include "model/Language.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The choice of the serial port: the sixteen port numbers, the device each one opens, the stored
// setting, and the search for the USB loader cable among the serial devices found.

namespace vk6 {

inline constexpr int kPortCount = 16;
// The demo instrument, chosen like a port: a simulated VK62 inside the program
// (comm/DemoInstrument.h).
inline constexpr int kDemoPort = -1;
inline constexpr const char* kDemoSetting = "demo";
inline constexpr BiText kDemoName{"デモ機器", "Demo instrument"};
// Put in the titles that name the instrument while the demo instrument is chosen.
inline constexpr BiText kDemoMark{"(デモ)", "(demo)"};
// The USB-serial bridge of the loader cable.
inline constexpr uint16_t kCableVendorId = 0x067b;
inline constexpr uint16_t kCableProductId = 0x2303;

// One serial device as the system reports it.
struct SerialDeviceInfo {
    std::string name;     // "ttyUSB0"
    std::string location; // "/dev/ttyUSB0"
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    std::optional<uint16_t> vendorId;
    std::optional<uint16_t> productId;
    bool busy = false;
};

// The stored port setting as a port number: kDemoPort for "demo"; 1 when it is missing, not a
// decimal number or outside 1..16.
int PortFromSetting(const std::string& text);
// The port number as it is stored: decimal text, or "demo".
std::string SettingFromPort(int port);

// The port the communication setup stored (COMM/PORT of the program's settings), read by
// PortFromSetting: the port the windows and the command line use unless told another.
int StoredPort();
// Stores the port chosen in the communication setup.
void StorePort(int port);

// The device port n opens when nothing overrides it: /dev/ttyUSB<n-1>.
std::string DefaultDeviceOfPort(int port);
// The device port n opens: `everyPort` when set (one device for every port), else the device
// assigned to the port, else the default device.
std::string DeviceOfPort(int port, const std::string& everyPort, const std::string& assigned);

// The device a typed name stands for: the text without the blanks around it, a name that does not
// begin with '/' taken in /dev ("ttyACM0", "serial/by-id/..."), as the serial port takes it, and
// doubled or trailing slashes and "." or ".." steps removed. A link stays a link, so that a
// /dev/serial/by-id name keeps following its adapter. Empty for blank text.
std::string DevicePathFromText(const std::string& text);

// The port of a ttyUSB device: its index + 1 ("/dev/ttyUSB3" and "ttyUSB3" give 4); 0 for any
// other name.
int PortOfTtyUsb(const std::string& nameOrPath);

// The device among `devices` whose location is `path` or `resolvedPath` (a link resolved), if any.
const SerialDeviceInfo* FindDevice(const std::vector<SerialDeviceInfo>& devices,
                                   const std::string& path, const std::string& resolvedPath = {});

// What the search for the loader cable found.
struct CableSearch {
    enum class Outcome {
        Found,       // `port` is the cable's port, 1..16
        OverSixteen, // the cable is a ttyUSB whose port is above 16
        NotFound,    // no device has the cable's USB ids
        NotTtyUsb,   // the cable's USB ids on a device that is not a ttyUSB (`device`)
    };
    Outcome outcome = Outcome::NotFound;
    int port = 0;
    std::string device;
};

// The loader cable among the devices found: the device with the cable's vendor and product ids;
// of several, the ttyUSB with the lowest index. Its port is its ttyUSB index + 1.
CableSearch FindLoaderCable(const std::vector<SerialDeviceInfo>& devices);

// The message the auto select shows for `search` in `lang`; empty when a port was found.
std::string CableSearchMessage(const CableSearch& search, Language lang);

// USB ids as "067b:2303"; empty when the device has none.
std::string UsbIdsText(const SerialDeviceInfo& device);

// The serial devices the system has now, with whether another program holds each one (its lock
// file names a running process).
std::vector<SerialDeviceInfo> FoundSerialDevices();

namespace setuptext {
inline constexpr BiText kOverSixteen{
    "ポート番号が16以上です。デバイスマネージャで16以下にしてください。",
    "Port No. is over 16 Please set under 16 in device manager"};
inline constexpr BiText kCableNotFound{"USBローダケーブルが見つかりませんでした",
                                       "USB loader cable not found"};
// Added to kCableNotFound, with the device's path, when the cable is not a ttyUSB.
inline constexpr BiText kNotTtyUsb{
    "%s はローダケーブルのUSB IDを持っていますが、ttyUSBデバイスではありません。\n"
    "デバイスマネージャーでポートに割り当ててください。",
    "%s has the loader cable's USB ids but is not a ttyUSB device.\n"
    "Assign it to a port in the device manager."};
} // namespace setuptext

} // namespace vk6
