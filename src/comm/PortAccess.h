#pragma once

#include "comm/NetworkPort.h"
#include "model/Language.h"

#include <string>

// Why a serial device could not be opened, told so that the user can mend it: a device that is
// not there, a path that is no serial device at all, one the user may not open (and which group
// would let them), one in use.

namespace vk6 {

// What the system says about a device for the user running the program.
struct DeviceAccess {
    std::string path;
    bool exists = false;
    bool readWrite = false;      // the user may open it for reading and writing
    std::string owner;           // user owning the device
    std::string group;           // group owning the device
    bool groupReadWrite = false; // the group may read and write it
    // False for what cannot be a serial device: a folder, a regular file, a FIFO, a socket, a
    // block device, or a character device the system files under another class than tty (such
    // as /dev/null). A terminal the system says nothing about (a pseudo-terminal) counts as one.
    bool serial = true;
};

DeviceAccess ExamineDevice(const std::string& path);

// Whether the device can be a serial line at all: it is there and is a terminal. A device the user
// names for a port must be one; whether it can be opened now (permission, another program holding
// it) is told when it is opened.
bool MayBeSerialLine(const DeviceAccess& access);
// Empty when `path` can be a serial line (or is a well-formed network port); otherwise why not, in
// `lang`, with the text a port whose device failed to open shows.
std::string SerialLineRefusal(const std::string& path, Language lang);

// The message for a device that could not be opened, in `lang`.
std::string PortAccessMessage(const DeviceAccess& access, Language lang);
// The same for `device` as it is now; empty for no device. For a network port, why its
// connection failed (`failure`, TComm::lastNetworkFailure).
std::string OpenFailureText(const std::string& device, Language lang,
                            NetworkFailure failure = NetworkFailure::None);

// After a transfer that failed: when its port went away meanwhile (`lost`, TComm::portLost), what
// happened to `device` (the device unplugged, or the network connection's end); empty otherwise.
std::string LostPortText(const std::string& device, bool lost, NetworkFailure failure,
                         Language lang);

} // namespace vk6
