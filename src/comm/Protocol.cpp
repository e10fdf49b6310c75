#include "comm/Protocol.h"

namespace vk6 {
namespace {

constexpr int kMaxReadWords = 125;
constexpr int kMaxReadValues = 62;
constexpr int kMaxWriteWords = 124;
constexpr int kMaxWriteValues = 62;

void PutWord(std::vector<uint8_t>& out, uint16_t w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

} // namespace

uint8_t FrameChecksum(const uint8_t* bytes, std::size_t length)
{
    unsigned sum = 1;
    for (std::size_t k = 0; k < length; ++k)
        sum += bytes[k];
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
    frame.push_back(FrameChecksum(frame.data(), frame.size()));
    return frame;
}

bool TProtocol::exchange(const std::vector<uint8_t>& frame, int replyLength, bool isWrite)
{
    m_reply.assign(static_cast<std::size_t>(replyLength), 0);
    for (int attempt = 0;; ++attempt) {
        m_lastAttempts = attempt + 1;
        SendBytes(frame.data(), static_cast<int>(frame.size())); // a lost send shows as no reply
        uint32_t error = 0;
        int count = 0;
        bool valid = ReceiveBytes(m_reply.data(), replyLength, error, count);
        if (!valid) {
            m_lastError = error;
        } else {
            const uint8_t sum = FrameChecksum(m_reply.data(), m_reply.size() - 1);
            if (isWrite && m_reply[0] != 0x02) {
                m_lastError = 0x20000;
                valid = false;
            } else if (sum != m_reply.back()) {
                m_lastError = isWrite ? 0x40000 : 0x20000;
                valid = false;
            }
        }
        if (valid) {
            if (m_reply[1] != 0x80) {
                m_lastError = static_cast<uint32_t>(m_reply[1]) << 24;
                return false;
            }
            return true;
        }
        if (attempt >= kRetryCount)
            return false;
    }
}

bool TProtocol::ReadWords(uint16_t address, int n, uint16_t* out)
{
    if (n < 1 || n > kMaxReadWords)
        return false;
    const bool one = n == 1;
    const auto frame = RequestFrame(one ? command::kReadWord : command::kReadWords, address,
                                    one ? 0 : static_cast<uint16_t>(n));
    if (!exchange(frame, 2 * n + 6, false))
        return false;
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<uint16_t>(m_reply[static_cast<std::size_t>(4 + 2 * k)] |
                                       (m_reply[static_cast<std::size_t>(5 + 2 * k)] << 8));
    return true;
}

bool TProtocol::WriteWords(uint16_t address, int n, const uint16_t* words)
{
    if (n < 1 || n > kMaxWriteWords)
        return false;
    if (n == 1)
        return exchange(RequestFrame(command::kWriteWord, address, words[0]), 8, true);
    std::vector<uint8_t> data;
    for (int k = 0; k < n; ++k)
        PutWord(data, words[k]);
    return exchange(RequestFrame(command::kWriteWords, address, static_cast<uint16_t>(n), data), 8,
                    true);
}

bool TProtocol::ReadDoubleWords(uint16_t address, int n, uint32_t* out)
{
    if (n < 1 || n > kMaxReadValues)
        return false;
    if (!exchange(RequestFrame(command::kReadDoubleWords, address, static_cast<uint16_t>(n)),
                  4 * n + 6, false))
        return false;
    for (int k = 0; k < n; ++k) {
        const std::size_t at = static_cast<std::size_t>(4 + 4 * k);
        out[k] = (static_cast<uint32_t>(m_reply[at]) << 24) | (m_reply[at + 1] << 16) |
                 (m_reply[at + 2] << 8) | m_reply[at + 3];
    }
    return true;
}

bool TProtocol::WriteDoubleWords(uint16_t address, int n, const uint32_t* values)
{
    if (n < 1 || n > kMaxWriteValues)
        return false;
    std::vector<uint8_t> data;
    for (int k = 0; k < n; ++k)
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<uint8_t>(values[k] >> shift));
    return exchange(
        RequestFrame(command::kWriteDoubleWords, address, static_cast<uint16_t>(n), data), 8, true);
}

bool TProtocol::ReadUnitBlock(uint16_t unit, uint16_t* out)
{
    if (!exchange(RequestFrame(command::kReadUnitBlock, unit, 0), 24, false))
        return false;
    for (int k = 0; k < 9; ++k)
        out[k] = static_cast<uint16_t>(m_reply[static_cast<std::size_t>(4 + 2 * k)] |
                                       (m_reply[static_cast<std::size_t>(5 + 2 * k)] << 8));
    return true;
}

bool TProtocol::WriteUnitBlock(uint16_t unit, uint16_t header, const uint16_t* words)
{
    std::vector<uint8_t> data;
    for (int k = 0; k < 8; ++k)
        PutWord(data, words[k]);
    return exchange(RequestFrame(command::kWriteUnitBlock, unit, header, data), 8, true);
}

int TProtocol::ExecuteRequest(const CommRequest& r)
{
    bool ok = false;
    uint16_t* out = m_response.data();
    switch (r.command) {
    case command::kReadWord: ok = ReadWords(r.address, 1, out); break;
    case command::kReadWords: ok = ReadWords(r.address, r.count, out); break;
    case command::kReadDoubleWords: {
        uint32_t values[kMaxReadValues];
        ok = r.count <= kMaxReadValues && ReadDoubleWords(r.address, r.count, values);
        for (int k = 0; ok && k < r.count; ++k) { // host order: low word first
            out[2 * k] = static_cast<uint16_t>(values[k] & 0xFFFF);
            out[2 * k + 1] = static_cast<uint16_t>(values[k] >> 16);
        }
        break;
    }
    case command::kReadUnitBlock: ok = ReadUnitBlock(r.unit, out); break;
    case command::kWriteWord: ok = r.data && WriteWords(r.address, 1, r.data); break;
    case command::kWriteWords: ok = r.data && WriteWords(r.address, r.count, r.data); break;
    case command::kWriteDoubleWords: {
        if (!r.data || r.count > kMaxWriteValues)
            break;
        uint32_t values[kMaxWriteValues];
        for (int k = 0; k < r.count; ++k)
            values[k] = r.data[2 * k] | (static_cast<uint32_t>(r.data[2 * k + 1]) << 16);
        ok = WriteDoubleWords(r.address, r.count, values);
        break;
    }
    case command::kWriteUnitBlock:
        ok = r.data &&
             WriteUnitBlock(r.unit, static_cast<uint16_t>(r.unitHeaderLow + 256 * r.unitHeaderHigh),
                            r.data);
        break;
    default: ok = false; break;
    }
    return ok ? 1 : -1;
}

} // namespace vk6
