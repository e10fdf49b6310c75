#pragma once

#include "comm/Comm.h"
#include "comm/Registers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

// The loader protocol: request frames, the checksum, the eight commands, retries and the code of
// the last failure. Requests are exchanged one at a time on an open port; every read hands back
// its own values.
//
// Keeping replies with their requests. A reply carries no address and the instrument answers its
// requests one after another, in order, so a reply that comes late is not lost: it arrives later,
// into whatever exchange is under way then, and no waiting time can be long enough to exclude it.
// The rule that holds whatever the delay:
// - On a line known to be in step (nothing asked and not yet answered), the first reply that
//   arrives answers the request just sent. A repeat sends the same request again, so whichever
//   attempt's reply arrives first answers it too.
// - Any attempt that gets no reply, a spoilt reply or a reply with more bytes behind it leaves the
//   line out of step: a reply may still be on its way. A reply with more bytes behind it is not
//   used: the bytes taken may be another request's reply.
// - A newly opened port is out of step too: an earlier program (or an earlier session of this
//   object) may have left requests unanswered whose replies are still coming.
// - Before the next exchange on a line out of step, and before the repeat of a request whose
//   reply had more bytes behind it, the line is resynchronised: reads whose replies cannot be
//   mistaken for any reply still outstanding are sent. Each probe reads a parameter block with a
//   reply length of its own, and a probe is only sent when no request sent since the line was
//   last in step has a reply of that length. A probe counts when exactly its reply arrives, well
//   formed, and the line then stays quiet for kSettleMs (the replies of requests queued behind a
//   late one follow it at once). Two probes in a row must count, so that a stray reply of a
//   request whose length is not known (one an earlier program sent) would have to take the place
//   of both. Until then no other request is sent; after kProbeLimit probes, or after
//   kRetryCount + 1 probes in a row that got no byte at all (a silent line, given up as soon as
//   a request's own repeats are), the exchange fails.
// A late reply therefore costs time and may make an exchange fail; it never answers another
// request: a reply that arrives in a probe's place has the length of a request still outstanding,
// which is never the probe's.

namespace vk6 {

namespace command {
inline constexpr uint8_t kReadWord = 0x00;
inline constexpr uint8_t kReadWords = 0x04;
inline constexpr uint8_t kReadDoubleWords = 0x06;
inline constexpr uint8_t kReadUnitBlock = 0x10;
inline constexpr uint8_t kWriteWord = 0x40;
inline constexpr uint8_t kWriteWords = 0x44;
inline constexpr uint8_t kWriteDoubleWords = 0x46;
inline constexpr uint8_t kWriteUnitBlock = 0x50;
} // namespace command

// 1 plus the sum of the bytes, modulo 256.
uint8_t FrameChecksum(std::span<const uint8_t> bytes);

// The request frame of a command: 0x02, command, address, count, data, 0x00, checksum.
std::vector<uint8_t> RequestFrame(uint8_t command, uint16_t address, uint16_t count,
                                  const std::vector<uint8_t>& data = {});

// A unit block as it is read: the header word (formula number, dynamic-area byte), the four
// terminal sources and the four fixed values. A write sends the header in the count field and the
// other eight words as data.
using UnitBlockWords = std::array<uint16_t, 9>;

class TProtocol : public TComm {
public:
    static constexpr int kRetryCount = 2;
    // The most one request carries.
    static constexpr int kMaxReadWords = 125;
    static constexpr int kMaxReadValues = 62;
    static constexpr int kMaxWriteWords = 124;
    static constexpr int kMaxWriteValues = 62;

    // Last failure: 0x10000 no (complete) reply, lower values line errors, 0x20000 a read reply
    // with a wrong checksum or a write reply not starting with 0x02, 0x40000 a write reply with a
    // wrong checksum, status x 0x1000000 a refusal. Never reset by a success.
    uint32_t LastError() const { return m_lastError; }
    // How many frames the last operation sent (1 plus the repeats; the probes of a
    // resynchronisation are not counted).
    int lastAttempts() const { return m_lastAttempts; }
    // True while a reply may still be on its way from an earlier request.
    bool outOfStep() const { return m_outOfStep; }
    // How many times the line was resynchronised, and how many probes that took.
    int resynchronisations() const { return m_resynchronisations; }
    int probesSent() const { return m_probesSent; }

    // n words (1..125) from `address`; nothing when the request failed.
    std::optional<std::vector<uint16_t>> ReadWords(uint16_t address, int n);
    std::optional<uint16_t> ReadWord(uint16_t address);
    // 1..124 words from `address`.
    bool WriteWords(uint16_t address, std::span<const uint16_t> words);
    // n 32-bit values (1..62) from `address`; on the line most significant byte first.
    std::optional<std::vector<uint32_t>> ReadDoubleWords(uint16_t address, int n);
    bool WriteDoubleWords(uint16_t address, std::span<const uint32_t> values);
    std::optional<UnitBlockWords> ReadUnitBlock(uint16_t unit);
    bool WriteUnitBlock(uint16_t unit, uint16_t header, std::span<const uint16_t, 8> words);

    // A newly opened port does not count as in step (see above).
    int OpenPort() override;

    // The reads that resynchronise the line: parameter blocks whose replies (2 x count + 6 bytes)
    // differ in length from one another and from every write's and every one-word read's reply,
    // shortest first.
    struct Probe {
        uint16_t address;
        uint16_t count;
    };
    static constexpr Probe kProbes[] = {{3901, 2},  {4801, 4},  {3801, 5},  {3701, 6},
                                        {3601, 9},  {3201, 10}, {4901, 11}, {2301, 12},
                                        {2021, 15}, {2701, 16}, {2501, 17}, {2001, 20}};
    static constexpr std::size_t probeReplyLength(const Probe& probe)
    {
        return 2 * std::size_t{probe.count} + 6;
    }
    static constexpr int kProbeLimit = 10;
    // How long the line must stay quiet after a probe's reply for the probe to count.
    static constexpr int kSettleMs = 150;

private:
    // How long the line must stay quiet before a repeat is sent when the failed attempt received
    // part of a reply (the rest must not start the repeat's reply).
    static constexpr int kQuietMs = 50;
    // The longest a drain of a resynchronisation goes on while bytes keep coming.
    static constexpr int kDrainLimitMs = 2000;

    // One exchange with its repeats: the reply whose status accepted the request, or nothing.
    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& frame,
                                                 std::size_t replyLength, bool isWrite);
    // True when the frame is a well-formed reply: the checksum, and a write's start byte. Sets
    // the last error otherwise.
    bool wellFormed(const std::vector<uint8_t>& reply, bool isWrite);
    // Brings the line back in step; false when it could not within kProbeLimit probes.
    bool resynchronise();

    uint32_t m_lastError = 0;
    int m_lastAttempts = 0;
    bool m_outOfStep = false;
    // The probe to send next that cannot be mistaken for a reply still outstanding.
    const Probe& nextProbe();
    std::size_t m_nextProbe = 0;
    // The reply lengths of the requests sent since the line was last known to be in step.
    std::set<std::size_t> m_outstanding;
    int m_resynchronisations = 0;
    int m_probesSent = 0;
};

} // namespace vk6
