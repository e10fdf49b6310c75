#pragma once

#include "comm/Protocol.h"
#include "model/Language.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The trend channels of a running instrument, their values, and the requests that fetch them.

namespace vk6 {

inline constexpr int kTrendChannels = 3;
inline constexpr int kTrendBufferSize = 201;
inline constexpr int kMaxRecords = 200; // the record registers of a channel are 200 apart

// Entries 0..2: the instrument code of trend 1..3 and its six-character name; entry 3: the trend
// cycle in seconds.
struct TrendChannel {
    uint16_t code = 0;
    std::string name;
};
using TrendChannels = std::array<TrendChannel, 4>;

// Per channel 201 values in tenths; the latest polled value, or the newest record, at index 200.
using TrendBuffer = std::array<std::array<int16_t, kTrendBufferSize>, kTrendChannels>;

// Six characters naming an instrument code: "UOV7  " for unit 7's output, "SP1   " ..., and
// " ---- " for anything unknown (also 0).
std::string TrendChannelName(uint16_t code);

// A monotonic 64-bit millisecond count built from a 32-bit millisecond source: when a reading is
// smaller than the previous one the count has wrapped and the upper half goes up by one.
class TickCounter64 {
public:
    using Source = std::function<uint32_t()>;
    // The default source is the steady clock in milliseconds, cut to 32 bits.
    explicit TickCounter64(Source source = {});
    uint64_t now();

private:
    Source m_source;
    uint32_t m_last = 0;
    uint64_t m_high = 0;
    bool m_started = false;
};

// Reads the four words at 4801 into the channels (codes and names). The port must be open.
bool ReadTrendAssignment(TProtocol& protocol, TrendChannels& channels);
// Reads the three current values at 10603 into index 200 of the buffers.
bool PollCurrentValues(TProtocol& protocol, TrendBuffer& buffer);

// The record read-out: opens the port, reads the assignment, the count and the records of every
// assigned channel (newest blocks first), closes the port. On failure `code` is kNoTrendAssigned,
// kNoRecordData (a count of 1 or less) or -1 (communication). A count above 200
// is clipped to 200. `progress` is called for every step.
bool ReadRecordData(TProtocol& protocol, TrendChannels& channels, TrendBuffer& buffer, int& count,
                    int& code, const std::function<void()>& progress = {});
// The records of one channel (0..2) in blocks of 20 words, newest first; nothing for an
// unassigned channel.
bool ReadChannelRecords(TProtocol& protocol, const TrendChannels& channels, TrendBuffer& buffer,
                        int channel, int count, const std::function<void()>& progress = {});

// Why a trend cannot start besides the failures of identification (comm/Identification.h).
inline constexpr int kNoTrendAssigned = 0x08;
inline constexpr int kNoRecordData = 0x10;

// The text of a trend start failure: a failure of identification (the time-out, then by the
// first of its bits the port, the model, the loader version), or else no trend assigned or no
// record data.
std::string TrendStartMessage(int code, Language lang);
// The message of a link failure while polling.
std::string TrendLinkFailureText(Language lang);
// While the realtime monitor waits for a vanished device, and when it is back.
std::string TrendDeviceLostText(Language lang);
std::string TrendDeviceBackText(Language lang);

} // namespace vk6
