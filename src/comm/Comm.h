#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QIODevice;

// The serial port under the loader protocol: open one port, send a whole frame, collect a reply
// of known length within a time-out, drop what is left on the line. The port may also be a serial
// device server on the network ("tcp://HOST:PORT", "rfc2217://HOST:PORT", NetworkPort.h): the same
// frames and time-outs go over a socket. The line operations are
// virtual so that a scripted peer can stand in for the port. Used blocking, by one thread at a time
// (the port object is created in OpenPort, so a worker thread that opens also owns it).

namespace vk6 {

enum class NetworkFailure;
struct NetworkAddress;
class Rfc2217Session;

class TComm {
public:
    TComm();
    virtual ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Port number 1..16 (or kDemoPort, the demo instrument) and communication mode 1..4 (4800/9600
    // bit/s, even parity or two stop bits), used by the next OpenPort.
    void setPortNumber(int port) { m_portNumber = port; }
    int portNumber() const { return m_portNumber; }
    void setCommunicationMode(int mode) { m_mode = mode; }
    // A device path that replaces the port number's device (the command line's --device).
    void setDevicePath(const std::string& path) { m_devicePath = path; }

    // The device of port n: TWPVK6_SERIAL_DEVICE when set, else the stored COMM/DEVICE<n>
    // setting, else /dev/ttyUSB<n-1>.
    static std::string deviceForPort(int port);

    // 0 success; 1 port number or mode out of range; 3 the device could not be opened;
    // 5 purging failed; 7 the line settings could not be read; 8 they were refused.
    virtual int OpenPort();
    // The device the last OpenPort tried (empty when the port number was out of range).
    const std::string& lastDevice() const { return m_lastDevice; }
    // Why the last OpenPort of a network port failed, or why its connection was lost since.
    NetworkFailure lastNetworkFailure() const { return m_networkFailure; }
    // True when, since the last OpenPort, the port failed for good: the device went (an adapter
    // unplugged, the instrument's pseudo-terminal closed) or the connection was closed or broken.
    bool portLost() const { return m_lost; }
    // 0 success; 1 the port was not open.
    virtual int ClosePort();
    virtual bool isOpen() const;

    // True when all bytes were handed to the driver within the time-out.
    virtual bool SendBytes(std::span<const uint8_t> data);
    // True when the buffer was filled within the time-out (counted from the call); `count` says
    // how many bytes arrived. On failure errorCode is 0x10000 for a time-out or a vanished device;
    // bytes of the last chunk beyond the buffer are dropped (receivedSurplus() says so), bytes
    // arriving after a failed call stay queued.
    virtual bool ReceiveBytes(std::span<uint8_t> buffer, uint32_t& errorCode, int& count);
    // Drops every byte that has arrived and not been read yet.
    virtual void discardInput();
    // Reads and drops bytes until none has come for `quietMs`, or `limitMs` have passed in all;
    // answers how many bytes it dropped (0: the line stayed quiet for `quietMs`).
    virtual std::size_t drainInput(int quietMs, int limitMs);
    // True when the last ReceiveBytes dropped bytes that came behind the ones it waited for:
    // something other than the awaited reply was on the line.
    bool receivedSurplus() const { return m_surplus; }

    static constexpr uint32_t kTimeoutError = 0x10000;
    static constexpr std::size_t kQueueSize = 4096;

protected:
    uint32_t m_timeoutMs = 500;
    bool m_surplus = false;

private:
    int openNetworkPort(const std::string& path);
    // One connection: 0, an OpenPort result, or kServerBusy when the server turned it away.
    int connectNetworkPort(const NetworkAddress& address);
    static constexpr int kServerBusy = -2;
    // How long a raw connection is watched for a server that turns it away.
    static constexpr int kServerVerdictMs = 60;
    // The bytes that arrived, Telnet commands taken out (and answered) on an RFC 2217 port.
    QByteArray readArrived();
    // The port failed for good: the device went or the connection closed.
    bool portWentAway();

    std::unique_ptr<QIODevice> m_port;
    std::unique_ptr<Rfc2217Session> m_telnet;
    NetworkFailure m_networkFailure{};
    bool m_lost = false;
    int m_portNumber = 1;
    int m_mode = 1;
    std::string m_devicePath;
    std::string m_lastDevice;
};

// The port open for the length of a scope: opened on construction, closed again on every way out.
class PortSession {
public:
    explicit PortSession(TComm& comm) : m_comm(comm), m_openResult(comm.OpenPort()) {}
    ~PortSession() { m_comm.ClosePort(); }
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    // What OpenPort answered (0: open).
    int openResult() const { return m_openResult; }
    bool isOpen() const { return m_openResult == 0; }

private:
    TComm& m_comm;
    int m_openResult;
};

} // namespace vk6
