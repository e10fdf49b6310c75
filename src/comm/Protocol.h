#pragma once

#include "comm/Comm.h"

#include <array>
#include <cstdint>
#include <vector>

// The loader protocol: request frames, the checksum, the eight commands, retries and the code of
// the last failure. Requests are exchanged one at a time on an open port.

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
uint8_t FrameChecksum(const uint8_t* bytes, std::size_t length);

// The request frame of a command: 0x02, command, address, count, data, 0x00, checksum.
std::vector<uint8_t> RequestFrame(uint8_t command, uint16_t address, uint16_t count,
                                  const std::vector<uint8_t>& data = {});

// The request record the dispatcher takes.
struct CommRequest {
    uint8_t command = 0;
    uint16_t address = 0;
    uint16_t unit = 0;
    uint16_t count = 0;
    uint8_t unitHeaderLow = 0;
    uint8_t unitHeaderHigh = 0;
    const uint16_t* data = nullptr; // words (a 32-bit value as two words in host order)
};

class TProtocol : public TComm {
public:
    static constexpr int kResponseWords = 256;
    static constexpr int kRetryCount = 2;

    // Last failure: 0x10000 no (complete) reply, lower values line errors, 0x20000 a read reply
    // with a wrong checksum or a write reply not starting with 0x02, 0x40000 a write reply with a
    // wrong checksum, status x 0x1000000 a refusal. Never reset by a success.
    uint32_t LastError() const { return m_lastError; }
    // How many frames the last operation sent (1 plus the repeats).
    int lastAttempts() const { return m_lastAttempts; }

    bool ReadWords(uint16_t address, int n, uint16_t* out);
    bool WriteWords(uint16_t address, int n, const uint16_t* words);
    bool ReadDoubleWords(uint16_t address, int n, uint32_t* out);
    bool WriteDoubleWords(uint16_t address, int n, const uint32_t* values);
    bool ReadUnitBlock(uint16_t unit, uint16_t* out);                           // 9 words
    bool WriteUnitBlock(uint16_t unit, uint16_t header, const uint16_t* words); // 8 words

    // 1 on success, -1 on failure (also for an unknown command). Reads deliver into
    // ResponseBuffer (a 32-bit value as two words in host order, low word first).
    int ExecuteRequest(const CommRequest& request);
    const std::array<uint16_t, kResponseWords>& ResponseBuffer() const { return m_response; }

private:
    // One exchange with its repeats; the reply (status accepted) lands in m_reply.
    bool exchange(const std::vector<uint8_t>& frame, int replyLength, bool isWrite);

    uint32_t m_lastError = 0;
    int m_lastAttempts = 0;
    std::array<uint16_t, kResponseWords> m_response{};
    std::vector<uint8_t> m_reply;
};

} // namespace vk6
