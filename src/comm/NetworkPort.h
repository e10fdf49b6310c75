#pragma once

#include "model/Language.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// A loader line reached over the network through a serial device server: "tcp://HOST:PORT" (a raw
// socket whose far end is set up for the loader line) or "rfc2217://HOST:PORT" (Telnet with the
// COM-PORT-OPTION of RFC 2217, through which this program sets the line itself). Wherever a device
// path is taken, such an address may stand instead.

namespace vk6 {

struct NetworkAddress {
    bool rfc2217 = false;
    std::string host; // a name, an IPv4 address, or an IPv6 address (without its brackets)
    uint16_t port = 0;
};

// The address `path` names, or none when it is no network address ("tcp://", "rfc2217://" in any
// case, then a host and a port 1..65535; an IPv6 host in brackets: "tcp://[::1]:2000").
std::optional<NetworkAddress> ParseNetworkPort(const std::string& path);
// Whether `path` is meant as a network address (it starts with one of the schemes), well formed
// or not.
bool LooksLikeNetworkPort(const std::string& path);

// How long a connection may take before it counts as failed (a black-holed address).
inline constexpr int kConnectTimeoutMs = 3000;

// Why a network port could not be opened or was lost.
enum class NetworkFailure {
    None,
    Malformed,   // not a well-formed address
    UnknownHost, // the name does not resolve
    Refused,     // nothing listens there
    TimedOut,    // no answer to the connection within kConnectTimeoutMs
    NoComPort,   // an rfc2217 server that refuses the COM-PORT-OPTION or does not answer it
    Busy,        // the server's serial port is used by another connection
    Closed,      // the connection was closed by the server or broken on the way
    Other,
};

// The message for a network port that failed, in `lang`; empty for None.
std::string NetworkFailureText(const std::string& path, NetworkFailure failure, Language lang);

// The Telnet side of an RFC 2217 connection: what to send to set the line up, the escaping of the
// data sent, and the parsing of what arrives (data apart from Telnet commands, the answers those
// commands need, and the server's confirmations).
class Rfc2217Session {
public:
    // Telnet bytes.
    static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                             kSb = 250, kSe = 240;
    static constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
    // COM-PORT-OPTION commands (client to server; the server answers with the command + 100).
    static constexpr uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                             kSetControl = 5, kPurgeData = 12;

    // The opening: the options this side will use (binary both ways, no go-ahead, the COM port
    // option), then the line: `baud` bit/s, 8 data bits, `parity` (1 none, 3 even), `stopBits`,
    // no flow control, both buffers purged.
    QByteArray opening(uint32_t baud, uint8_t parity, uint8_t stopBits);
    // `data` with every 0xFF doubled.
    static QByteArray escape(const char* data, qsizetype size);
    // Takes bytes that arrived: returns the data among them; the answers owed to the server's
    // requests are added to `answers`. A command cut between two chunks is completed by the next.
    QByteArray take(const QByteArray& bytes, QByteArray& answers);

    // The COM-PORT-OPTION commands the server has confirmed (their numbers, without the 100).
    const std::set<uint8_t>& confirmed() const { return m_confirmed; }
    // The server refused the COM-PORT-OPTION (DONT or WONT).
    bool comPortRefused() const { return m_comPortRefused; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void request(uint8_t command, uint8_t option, QByteArray& answers);
    void subnegotiation();

    State m_state = State::Data;
    uint8_t m_command = 0;
    QByteArray m_sub;
    std::set<uint8_t> m_will; // options this side said it will use
    std::set<uint8_t> m_do;   // options this side asked the server to use
    std::set<uint8_t> m_confirmed;
    bool m_comPortRefused = false;
};

} // namespace vk6
