#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vk6::sim {

// What goes wrong with one request.
struct Fault {
    bool drop = false;                   // the request is lost: not executed, no reply
    bool disconnect = false;             // the instrument vanishes: the pseudo-terminal is closed
    std::optional<uint8_t> refuse;       // not executed; answered with this status
    std::optional<std::size_t> truncate; // only the first K bytes of the reply are sent
    bool corrupt = false;                // the reply's checksum is wrong
    int delayMs = 0;                     // the reply starts this much later
    int junk = 0;                        // this many garbage bytes go out before the reply

    bool any() const
    {
        return drop || disconnect || refuse || truncate || corrupt || delayMs > 0 || junk > 0;
    }
};

// The fault script. Statements are separated by ';' or line breaks, '#' starts a comment; N is
// the 1-based number of the request (every well-formed request counts, refused ones too):
//   drop N             no reply (the request is not executed)
//   truncate N:K       only the first K bytes of the reply
//   corrupt N          wrong checksum
//   refuse N[:S]       status S (default 0x81; 0x80 is not a refusal and is rejected)
//   delay N:MS         the reply starts MS ms later (0..60000)
//   junk N[:K]         K garbage bytes (1..64, default 5) before the reply
//   disconnect N       close the pseudo-terminal
//   random P           fault a fraction P (0..1) of the other requests pseudo-randomly with
//                      drop, truncate, corrupt, junk or delay, reproducibly from the seed
// Numbers are decimal or 0x-hexadecimal. Several statements for one request combine: a request
// that is truncated, corrupted, preceded by junk or delayed is still carried out; the checksum is
// spoiled before the reply is cut, and junk goes before even a cut reply. Requests named by a
// statement take no random fault.
class FaultScript {
public:
    // The parsed script, or nothing with a message naming the statement in `error`.
    static std::optional<FaultScript> parse(std::string_view text, std::string* error = nullptr);

    // The fault for request `request` (1-based); the random part depends only on the seed and
    // the request number.
    Fault faultFor(uint64_t request, uint64_t seed) const;

    bool empty() const { return m_explicit.empty() && m_randomRate <= 0.0; }
    double randomRate() const { return m_randomRate; }

private:
    std::map<uint64_t, Fault> m_explicit;
    double m_randomRate = 0.0;
};

} // namespace vk6::sim
