#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A serial device server on loopback for the tests and the benchmarks: Debian's ser2net joining a
// raw TCP port and an RFC 2217 Telnet port to a serial device (the simulated instrument's
// pseudo-terminal) at the loader line's 4800 bit/s, 8 data bits, even parity, 1 stop bit. Set up
// as a device server for a request and reply protocol should be: bytes passed on as they come (no
// character delay) and no Nagle delay on the socket.

class QProcess;
class QTemporaryDir;

namespace vk6::sim {

// A TCP port of 127.0.0.1 that nothing listens on now (0 when none could be had).
uint16_t FreeLocalPort();

class DeviceServer {
public:
    DeviceServer();
    ~DeviceServer(); // ends ser2net
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Starts ser2net for `device` on two free ports and waits until it listens (asked of the
    // system: a probing connection would make ser2net open the device). False with the reason
    // when ser2net is not installed or does not come up.
    bool start(const std::string& device, std::string& why);

    // Ends ser2net (its connections drop).
    void stop();

    uint16_t rawPort() const { return m_raw; }
    uint16_t telnetPort() const { return m_telnet; }
    std::string rawAddress() const { return "tcp://127.0.0.1:" + std::to_string(m_raw); }
    std::string rfc2217Address() const { return "rfc2217://127.0.0.1:" + std::to_string(m_telnet); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    uint16_t m_raw = 0;
    uint16_t m_telnet = 0;
};

} // namespace vk6::sim
