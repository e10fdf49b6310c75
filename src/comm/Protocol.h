#pragma once

#include "comm/Comm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The loader protocol: request frames, the checksum, the eight commands, retries and the code of
// the last failure. Requests are exchanged one at a time on an open port; every read hands back
// its own values.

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
    // How many frames the last operation sent (1 plus the repeats).
    int lastAttempts() const { return m_lastAttempts; }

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

private:
    // How long the line must stay quiet before a repeat is sent.
    static constexpr int kQuietMs = 50;

    // One exchange with its repeats: the reply whose status accepted the request, or nothing.
    // No reply can be taken for the answer to another request: the input is emptied before each
    // send, a repeat waits until the line has been quiet for kQuietMs (so the rest of a reply that
    // failed does not start the next one), and after an exchange that needed a repeat every byte
    // that arrives within one time-out is dropped (a late answer to an earlier attempt).
    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& frame,
                                                 std::size_t replyLength, bool isWrite);

    uint32_t m_lastError = 0;
    int m_lastAttempts = 0;
};

} // namespace vk6
