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
    bool alter = false;                  // the reply's first value is wrong, its checksum right
    int delayMs = 0;                     // the reply starts this much later
    int junk = 0;                        // this many garbage bytes go out before the reply

    bool any() const
    {
        return drop || disconnect || refuse || truncate || corrupt || alter || delayMs > 0 ||
               junk > 0;
    }
};

// The fault script. Statements are separated by ';' or line breaks, '#' starts a comment; N is
// the 1-based number of the request (every well-formed request counts, refused ones too):
//   drop N             no reply (the request is not executed)
//   truncate N:K       only the first K bytes of the reply
//   corrupt N          wrong checksum
//   alter N            the reply's first value is changed (its low byte inverted) and the
//                      checksum made right for the change: a well-formed reply with a wrong value,
//                      as from an instrument that did not keep what was written. Only an accepted
//                      reply that carries values (a read's) is changed; a write's is sent as is
//   refuse N[:S]       status S (default 0x81; 0x80 is not a refusal and is rejected)
//   delay N:MS         the reply starts MS ms later (0..60000)
//   junk N[:K]         K garbage bytes (1..64, default 5) before the reply
//   disconnect N       close the pseudo-terminal
//   random P           fault a fraction P (0..1) of the other requests pseudo-randomly with
//                      drop, truncate, corrupt, junk or delay (never alter, refuse or disconnect),
//                      reproducibly from the seed
// Numbers are decimal or 0x-hexadecimal. Several statements for one request combine: a request
// that is altered, truncated, corrupted, preceded by junk or delayed is still carried out; the
// value is altered before the checksum is spoiled, the checksum is spoiled before the reply is
// cut, and junk goes before even a cut reply. Requests named by a statement take no random fault.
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
