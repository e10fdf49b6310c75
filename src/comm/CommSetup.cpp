/*
 * Maps the sixteen port numbers and the demo choice to and from their stored text, picks the
 * device each port opens, normalises typed device names, and looks for the loader cable among the
 * serial devices Qt reports. FoundSerialDevices builds the device list, checking a lock file for
 * each device; FindLoaderCable and FindDevice search that list, and CableSearchMessage turns a
 * search outcome into text. StoredPort and StorePort go through ProgramSettings with
 * PortFromSetting and SettingFromPort, so whatever is stored reads back as a port in 1..16 or the
 * demo port.
 */
#include "comm/CommSetup.h"

#include "comm/NetworkPort.h"
#include "model/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace vk6 {
namespace {

bool AllDigits(std::string_view text)
{
    // Empty text counts as not digits, so an empty number is rejected before from_chars sees it.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    // Only the first occurrence of `what` is replaced; text without it comes back unchanged.
    if (const auto at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// Whether a lock file of the device names a running process (the convention serial programs
// share, the Qt serial port among them).
bool HeldByAnotherProgram(const std::string& name)
{
    // A lock in any of these folders that names a live process is enough; a missing or unreadable
    // lock file is skipped.
    for (const char* folder : {"/run/lock", "/var/lock", "/tmp", "/var/tmp"}) {
        QFile lock(QString("%1/LCK..%2").arg(folder, QString::fromStdString(name)));
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        // The first line holds the pid as decimal text; a non-number or a pid of 0 or below is
        // ignored, and a stale lock whose process has ended has no /proc entry, so it does not
        // count.
        const qint64 pid = QString::fromLatin1(lock.readLine()).trimmed().toLongLong(&ok);
        if (ok && pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid)))
            return true;
    }
    return false;
}

} // namespace

int PortFromSetting(const std::string& text)
{
    if (text == kDemoSetting)
        return kDemoPort;
    // The nine-digit cap keeps from_chars within int. E.g. "17" parses but lies outside 1..16 and
    // gives 1, as does "0".
    if (!AllDigits(text) || text.size() > 9)
        return 1;
    int port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port >= 1 && port <= kPortCount ? port : 1;
}

std::string SettingFromPort(int port)
{
    if (port == kDemoPort)
        return kDemoSetting;
    return std::to_string(port);
}

int StoredPort()
{
    const QSettings settings = ProgramSettings();
    return PortFromSetting(settings.value(setting::kPort).toString().toStdString());
}

void StorePort(int port)
{
    QSettings settings = ProgramSettings();
    settings.setValue(setting::kPort, QString::fromStdString(SettingFromPort(port)));
}

std::string DefaultDeviceOfPort(int port)
{
    // Port 1 opens /dev/ttyUSB0, port 16 /dev/ttyUSB15.
    return "/dev/ttyUSB" + std::to_string(port - 1);
}

std::string DeviceOfPort(int port, const std::string& everyPort, const std::string& assigned)
{
    if (!everyPort.empty())
        return everyPort;
    if (!assigned.empty())
        return assigned;
    return DefaultDeviceOfPort(port);
}

std::string DevicePathFromText(const std::string& text)
{
    const QString name = QString::fromStdString(text).trimmed();
    if (name.isEmpty())
        return {};
    // Kept as typed apart from the trimmed blanks: cleanPath would merge the two slashes after the
    // scheme.
    if (LooksLikeNetworkPort(name.toStdString()))
        return name.toStdString(); // an address, not a file
    // E.g. " ttyACM0 " becomes /dev/ttyACM0 and "/dev//ttyUSB0/" becomes /dev/ttyUSB0; cleanPath
    // works on the text only and does not resolve links.
    return QDir::cleanPath(name.startsWith('/') ? name : "/dev/" + name).toStdString();
}

int PortOfTtyUsb(const std::string& nameOrPath)
{
    std::string_view name = nameOrPath;
    if (name.starts_with("/dev/"))
        name.remove_prefix(5);
    if (!name.starts_with("ttyUSB"))
        return 0;
    name.remove_prefix(6);
    // The six-digit cap keeps the index within int; "ttyUSB" alone or with a non-digit suffix
    // gives 0.
    if (!AllDigits(name) || name.size() > 6)
        return 0;
    int index = 0;
    std::from_chars(name.data(), name.data() + name.size(), index);
    return index + 1;
}

const SerialDeviceInfo* FindDevice(const std::vector<SerialDeviceInfo>& devices,
                                   const std::string& path, const std::string& resolvedPath)
{
    for (const SerialDeviceInfo& device : devices)
        if (device.location == path || (!resolvedPath.empty() && device.location == resolvedPath))
            return &device;
    return nullptr;
}

CableSearch FindLoaderCable(const std::vector<SerialDeviceInfo>& devices)
{
    CableSearch result;
    const SerialDeviceInfo* other = nullptr;
    int best = 0;
    // Devices without both cable ids are skipped; among matching ttyUSB devices the lowest port
    // wins, and the first matching non-ttyUSB device is kept only as a fallback.
    for (const SerialDeviceInfo& device : devices) {
        if (device.vendorId != kCableVendorId || device.productId != kCableProductId)
            continue;
        const int port = PortOfTtyUsb(device.location.empty() ? device.name : device.location);
        if (port == 0) {
            if (!other)
                other = &device;
        } else if (best == 0 || port < best) {
            best = port;
        }
    }
    // A ttyUSB match outranks the fallback even when it is too high: only ttyUSB20 gives port 21
    // and OverSixteen, not NotTtyUsb.
    if (best > kPortCount) {
        result.outcome = CableSearch::Outcome::OverSixteen;
        result.port = best;
    } else if (best > 0) {
        result.outcome = CableSearch::Outcome::Found;
        result.port = best;
    } else if (other) {
        result.outcome = CableSearch::Outcome::NotTtyUsb;
        // The device is named by its location, or by its bare name when the location is empty.
        result.device = other->location.empty() ? other->name : other->location;
    }
    return result;
}

std::string CableSearchMessage(const CableSearch& search, Language lang)
{
    switch (search.outcome) {
    case CableSearch::Outcome::Found: return {};
    case CableSearch::Outcome::OverSixteen: return setuptext::kOverSixteen.in(lang);
    case CableSearch::Outcome::NotFound: return setuptext::kCableNotFound.in(lang);
    case CableSearch::Outcome::NotTtyUsb:
        // The not-found text, then on the next line the device path put in place of the first %s.
        return std::string(setuptext::kCableNotFound.in(lang)) + "\n" +
               Replace(setuptext::kNotTtyUsb.in(lang), "%s", search.device);
    }
    // Reached only for a value outside the enumeration.
    return {};
}

std::string UsbIdsText(const SerialDeviceInfo& device)
{
    // Both ids are needed; a device with only one gives empty text.
    if (!device.vendorId || !device.productId)
        return {};
    // Nine characters of "xxxx:xxxx" plus the terminating zero; a 16-bit id never needs more than
    // four hex digits.
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", *device.vendorId, *device.productId);
    return text;
}

std::vector<SerialDeviceInfo> FoundSerialDevices()
{
    std::vector<SerialDeviceInfo> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDeviceInfo device;
        device.name = info.portName().toStdString();
        device.location = info.systemLocation().toStdString();
        device.description = info.description().toStdString();
        device.manufacturer = info.manufacturer().toStdString();
        device.serialNumber = info.serialNumber().toStdString();
        if (info.hasVendorIdentifier())
            device.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            device.productId = info.productIdentifier();
        // Looked up by the bare name, since lock files are named LCK..<name>, e.g. LCK..ttyUSB0.
        device.busy = HeldByAnotherProgram(device.name);
        devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace vk6
