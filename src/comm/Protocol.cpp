#include "comm/Protocol.h"

#include <algorithm>

namespace vk6 {
namespace {

// Where the data of a read reply begins.
constexpr std::size_t kReplyData = 4;
// The reply to every write, and the part of a read reply around its data.
constexpr std::size_t kWriteReplyLength = 8;
constexpr std::size_t kReadReplyFrame = 6;

// Words travel low byte first.
void PutWord(std::vector<uint8_t>& out, uint16_t w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

uint16_t WordAt(const std::vector<uint8_t>& reply, std::size_t k)
{
    const std::size_t at = kReplyData + 2 * k;
    return static_cast<uint16_t>(reply[at] | (reply[at + 1] << 8));
}

// 32-bit values travel most significant byte first; these two are the only places that take them
// apart or put them together.
void PutDoubleWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t DoubleWordAt(const std::vector<uint8_t>& reply, std::size_t k)
{
    const std::size_t at = kReplyData + 4 * k;
    return (static_cast<uint32_t>(reply[at]) << 24) | (static_cast<uint32_t>(reply[at + 1]) << 16) |
           (static_cast<uint32_t>(reply[at + 2]) << 8) | reply[at + 3];
}

} // namespace

uint8_t FrameChecksum(std::span<const uint8_t> bytes)
{
    unsigned sum = 1;
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint8_t>(sum & 0xFF);
}

std::vector<uint8_t> RequestFrame(uint8_t cmd, uint16_t address, uint16_t count,
                                  const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> frame{0x02, cmd};
    PutWord(frame, address);
    PutWord(frame, count);
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(0x00);
    frame.push_back(FrameChecksum(frame));
    return frame;
}

bool TProtocol::wellFormed(const std::vector<uint8_t>& reply, bool isWrite)
{
    const uint8_t sum = FrameChecksum(std::span(reply).first(reply.size() - 1));
    if (isWrite && reply[0] != 0x02) {
        m_lastError = 0x20000;
        return false;
    }
    if (sum != reply.back()) {
        m_lastError = isWrite ? 0x40000 : 0x20000;
        return false;
    }
    return true;
}

int TProtocol::OpenPort()
{
    const int result = TComm::OpenPort();
    if (result == 0)
        m_outOfStep = true;
    return result;
}

const TProtocol::Probe& TProtocol::nextProbe()
{
    constexpr std::size_t n = std::size(kProbes);
    // Every length taken: only after many probes in vain, when the oldest are long overdue.
    if (std::ranges::all_of(
            kProbes, [&](const Probe& p) { return m_outstanding.contains(probeReplyLength(p)); }))
        m_outstanding.clear();
    for (;; m_nextProbe = (m_nextProbe + 1) % n)
        if (!m_outstanding.contains(probeReplyLength(kProbes[m_nextProbe]))) {
            const Probe& probe = kProbes[m_nextProbe];
            m_nextProbe = (m_nextProbe + 1) % n;
            return probe;
        }
}

bool TProtocol::resynchronise()
{
    ++m_resynchronisations;
    m_nextProbe = 0; // the shortest replies first; those still outstanding are passed over
    int inStep = 0;  // probes in a row that counted
    int silent = 0;  // probes in a row that got no byte at all
    for (int k = 0; k < kProbeLimit; ++k) {
        const Probe& probe = nextProbe();
        const std::size_t length = probeReplyLength(probe);
        const std::size_t drained = drainInput(kQuietMs, kDrainLimitMs);
        discardInput();
        ++m_probesSent;
        SendBytes(RequestFrame(command::kReadWords, probe.address, probe.count));
        m_outstanding.insert(length);
        std::vector<uint8_t> reply(length, 0);
        uint32_t error = 0;
        int count = 0;
        // Whatever its status says, a reply of this length, well formed and alone on the line, is
        // this probe's.
        const bool counted = ReceiveBytes(reply, error, count) && !receivedSurplus() &&
                             FrameChecksum(std::span(reply).first(length - 1)) == reply.back() &&
                             drainInput(kSettleMs, kDrainLimitMs) == 0;
        inStep = counted ? inStep + 1 : 0;
        silent = count == 0 && drained == 0 ? silent + 1 : 0;
        if (inStep == 2) {
            m_outOfStep = false;
            m_outstanding.clear();
            return true;
        }
        if (silent > kRetryCount)
            return false;
    }
    return false;
}

std::optional<std::vector<uint8_t>> TProtocol::exchange(const std::vector<uint8_t>& frame,
                                                        std::size_t replyLength, bool isWrite)
{
    m_lastAttempts = 0;
    std::vector<uint8_t> reply(replyLength, 0);
    bool partReceived = false;
    // Before the first attempt on a line out of step, and before a repeat after a reply that came
    // with something else behind it.
    bool resynchroniseFirst = m_outOfStep;
    for (int attempt = 0;; ++attempt) {
        if (resynchroniseFirst) {
            if (!resynchronise()) {
                m_lastError = kTimeoutError;
                return std::nullopt;
            }
            resynchroniseFirst = false;
            partReceived = false;
        }
        m_lastAttempts = attempt + 1;
        if (partReceived)
            drainInput(kQuietMs, static_cast<int>(m_timeoutMs));
        discardInput();
        SendBytes(frame); // a lost send shows as no reply
        m_outstanding.insert(replyLength);
        uint32_t error = 0;
        int count = 0;
        bool valid = ReceiveBytes(reply, error, count);
        if (!valid)
            m_lastError = error;
        else
            valid = wellFormed(reply, isWrite);
        if (valid && receivedSurplus()) {
            // More bytes behind the reply: something else is on the line, and the bytes taken may
            // be (part of) another request's reply. They are not used.
            m_lastError = 0x20000;
            valid = false;
            resynchroniseFirst = true;
        }
        if (valid) {
            // The first reply on a line in step: nothing else is outstanding.
            if (!m_outOfStep)
                m_outstanding.clear();
            if (reply[1] != 0x80) {
                m_lastError = static_cast<uint32_t>(reply[1]) << 24;
                return std::nullopt;
            }
            return reply;
        }
        // The reply to this attempt (or the rest of it) may still come.
        m_outOfStep = true;
        partReceived = count > 0;
        if (attempt >= kRetryCount)
            return std::nullopt;
    }
}

std::optional<std::vector<uint16_t>> TProtocol::ReadWords(uint16_t address, int n)
{
    if (n < 1 || n > kMaxReadWords)
        return std::nullopt;
    const bool one = n == 1;
    const auto words = static_cast<std::size_t>(n);
    const auto reply = exchange(RequestFrame(one ? command::kReadWord : command::kReadWords,
                                             address, one ? 0 : static_cast<uint16_t>(n)),
                                2 * words + kReadReplyFrame, false);
    if (!reply)
        return std::nullopt;
    std::vector<uint16_t> out(words);
    for (std::size_t k = 0; k < words; ++k)
        out[k] = WordAt(*reply, k);
    return out;
}

std::optional<uint16_t> TProtocol::ReadWord(uint16_t address)
{
    const auto words = ReadWords(address, 1);
    if (!words)
        return std::nullopt;
    return words->front();
}

bool TProtocol::WriteWords(uint16_t address, std::span<const uint16_t> words)
{
    if (words.empty() || words.size() > kMaxWriteWords)
        return false;
    if (words.size() == 1)
        return exchange(RequestFrame(command::kWriteWord, address, words[0]), kWriteReplyLength,
                        true)
            .has_value();
    std::vector<uint8_t> data;
    for (uint16_t w : words)
        PutWord(data, w);
    return exchange(RequestFrame(command::kWriteWords, address, static_cast<uint16_t>(words.size()),
                                 data),
                    kWriteReplyLength, true)
        .has_value();
}

std::optional<std::vector<uint32_t>> TProtocol::ReadDoubleWords(uint16_t address, int n)
{
    if (n < 1 || n > kMaxReadValues)
        return std::nullopt;
    const auto values = static_cast<std::size_t>(n);
    const auto reply =
        exchange(RequestFrame(command::kReadDoubleWords, address, static_cast<uint16_t>(n)),
                 4 * values + kReadReplyFrame, false);
    if (!reply)
        return std::nullopt;
    std::vector<uint32_t> out(values);
    for (std::size_t k = 0; k < values; ++k)
        out[k] = DoubleWordAt(*reply, k);
    return out;
}

bool TProtocol::WriteDoubleWords(uint16_t address, std::span<const uint32_t> values)
{
    if (values.empty() || values.size() > kMaxWriteValues)
        return false;
    std::vector<uint8_t> data;
    for (uint32_t v : values)
        PutDoubleWord(data, v);
    return exchange(RequestFrame(command::kWriteDoubleWords, address,
                                 static_cast<uint16_t>(values.size()), data),
                    kWriteReplyLength, true)
        .has_value();
}

std::optional<UnitBlockWords> TProtocol::ReadUnitBlock(uint16_t unit)
{
    UnitBlockWords out{};
    const auto reply = exchange(RequestFrame(command::kReadUnitBlock, unit, 0),
                                2 * out.size() + kReadReplyFrame, false);
    if (!reply)
        return std::nullopt;
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = WordAt(*reply, k);
    return out;
}

bool TProtocol::WriteUnitBlock(uint16_t unit, uint16_t header, std::span<const uint16_t, 8> words)
{
    std::vector<uint8_t> data;
    for (uint16_t w : words)
        PutWord(data, w);
    return exchange(RequestFrame(command::kWriteUnitBlock, unit, header, data), kWriteReplyLength,
                    true)
        .has_value();
}

} // namespace vk6
