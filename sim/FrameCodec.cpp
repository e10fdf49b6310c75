/*
 * Builds the simulated instrument's reply frames and decides whether received bytes hold a
 * complete, well-formed request frame. The frame's last byte is a checksum computed by one helper,
 * and both the builders and Examine use it.
 */
#include "sim/FrameCodec.h"

#include <algorithm>

namespace vk6::sim {

namespace {

uint8_t Checksum(const uint8_t* bytes, std::size_t size)
{
    // The sum starts at 1, not 0, and keeps only its low byte: the bytes 0x02, 0x80 give 1 + 2 +
    // 128 = 0x83.
    unsigned sum = 1;
    for (std::size_t k = 0; k < size; ++k)
        sum += bytes[k];
    return static_cast<uint8_t>(sum);
}

} // namespace

void PutWord(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutValue(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> ReadReply(uint8_t status, uint16_t address, const std::vector<uint8_t>& data)
{
    // The frame is start, status, address low and high, the data, a 0x00 pad left by the zero
    // fill, and the checksum.
    std::vector<uint8_t> out(6 + data.size(), 0);
    out[0] = kStart;
    out[1] = status;
    out[2] = static_cast<uint8_t>(address);
    out[3] = static_cast<uint8_t>(address >> 8);
    std::copy(data.begin(), data.end(), out.begin() + 4);
    out.back() = Checksum(out.data(), out.size() - 1); // behind the 0x00 pad
    return out;
}

std::vector<uint8_t> ShortReply(uint8_t status, uint16_t address, uint16_t count)
{
    std::vector<uint8_t> out{kStart, status};
    PutWord(out, address);
    PutWord(out, count);
    out.push_back(0x00);
    out.push_back(Checksum(out.data(), out.size()));
    return out;
}

Scan Examine(const std::vector<uint8_t>& rx, std::size_t& length)
{
    if (rx.size() < 2)
        return Scan::NeedMore;
    const uint8_t command = rx[1];
    std::size_t data = 0;
    if (command == 0x44 || command == 0x46) {
        if (rx.size() < 6)
            return Scan::NeedMore;
        // Write frames carry a little-endian count in bytes 4 and 5 that sets the data length; an
        // over-limit count is rejected at once rather than waiting for bytes that would follow.
        const std::size_t count = rx[4] | (rx[5] << 8);
        if (count > (command == 0x44 ? kMaxWriteWords : kMaxWriteValues))
            return Scan::Invalid;
        data = count * (command == 0x44 ? 2 : 4);
    } else if (command == 0x50) {
        data = 16;
    }
    // A 0x44 frame with count 3 has 6 data bytes and 14 bytes in all; a 0x50 frame always has 16
    // data bytes, and every other command has none, giving 8.
    length = 8 + data;
    if (rx.size() < length)
        return Scan::NeedMore;
    // The byte after the data must be the 0x00 pad, and the checksum covers every byte before it,
    // pad included.
    if (rx[6 + data] != 0x00 || rx[7 + data] != Checksum(rx.data(), 7 + data))
        return Scan::Invalid;
    return Scan::Complete;
}

} // namespace vk6::sim
