/*
 * Reads a VK62's trend setup and data through TProtocol register reads: the channel assignment
 * with six-character names, the three current values, and the stored records. These fill a
 * TrendChannels and a TrendBuffer. ReadRecordData drives a whole record read-out inside one
 * PortSession: assignment, then record count, then ReadChannelRecords for each channel, passing
 * `code` out on failure for TrendStartMessage to word. TickCounter64 stretches a 32-bit
 * millisecond source to 64 bits.
 */
#include "trend/TrendData.h"

#include "comm/CommMessages.h"
#include "comm/Identification.h"

#include <chrono>
#include <cstdio>

namespace vk6 {
namespace {

struct NamedCode {
    uint16_t code;
    const char* name;
};

// Codes of fixed names. Codes outside this table and outside the UOV range are named " ---- ".
constexpr NamedCode kNames[] = {
    {0x8000, "SP1   "}, {0x8001, "PV1   "}, {0x8002, "ER1   "}, {0x8003, "PB1   "},
    {0x8004, "RATIO1"}, {0x8005, "BIAS1 "}, {0x800C, "SP2   "}, {0x800D, "PV2   "},
    {0x800E, "ER2   "}, {0x800F, "PB2   "}, {0x8010, "RATIO2"}, {0x8011, "BIAS2 "},
    {0x8018, "MV    "}, {0x9000, "AIR1  "}, {0x9001, "AIR2  "}, {0x9002, "AIR3  "},
    {0x9003, "AI1   "}, {0x9004, "AI2   "}, {0x9005, "AI3   "}, {0x900C, "AO1   "},
    {0x900D, "AO2   "}, {0x900E, "AO3   "}, {0x900F, "MFB   "},
};

constexpr uint16_t kAssignmentRegister = 4801;
constexpr uint16_t kCurrentValueRegister = 10603;
constexpr uint16_t kRecordCountRegister = 10601;
// Each channel's records start at its own base, 200 registers apart, so kMaxRecords records fit.
constexpr uint16_t kRecordBase[kTrendChannels] = {10001, 10201, 10401};
constexpr int kRecordBlock = 20;

constexpr BiText kNoTrend{
    "トレンド処理データのトレンド割付が行われていません。\nトレンドデータは表示できません。",
    "No trend assigned for trend data process.\nTrend data cannot be displayed."};
constexpr BiText kNoRecords{
    "レコードデータがＶＫ６２に保持されていません。\nレコードデータは表示されません。",
    "No record data is saved in VK62.\nRecord data is not displayed."};
constexpr BiText kLinkFailure{
    "通信異常です。ケーブル、接続計器を確認の後\n再度、操作を行ってください。",
    "COMMUNICATION ERROR.\nCheck connections. Repeat operation."};

} // namespace

std::string TrendChannelName(uint16_t code)
{
    // The unit number is the code minus 0x9015. For 0x901C that is 7, giving "UOV7  ". The %-2u
    // padding keeps one- and two-digit units at six characters, and substr cuts longer ones to
    // six.
    if (code >= 0x9015 && code <= 0x9FFF) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "UOV%-2u ", static_cast<unsigned>(code - 0x9015));
        return std::string(buf).substr(0, 6);
    }
    for (const NamedCode& n : kNames)
        if (n.code == code)
            return n.name;
    return " ---- ";
}

TickCounter64::TickCounter64(Source source) : m_source(std::move(source))
{
    // Without a given source, the steady clock is used.
    if (!m_source)
        m_source = [] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            return static_cast<uint32_t>(ms.count());
        };
}

uint64_t TickCounter64::now()
{
    const uint32_t reading = m_source();
    // A reading below the previous one, after the first call, counts as one wrap. With last
    // 0xFFFFFFF0 and reading 0x10, the result is 0x100000010.
    if (m_started && reading < m_last)
        m_high += uint64_t{1} << 32;
    m_started = true;
    m_last = reading;
    // OR is enough because m_high only ever holds multiples of 2^32.
    return m_high | reading;
}

bool ReadTrendAssignment(TProtocol& protocol, TrendChannels& channels)
{
    const auto words = protocol.ReadWords(kAssignmentRegister, 4);
    if (!words)
        return false;
    for (std::size_t k = 0; k < 4; ++k) {
        channels[k].code = (*words)[k];
        // Entry 3 holds the trend cycle, not an instrument code, so it gets no name.
        channels[k].name = k < 3 ? TrendChannelName((*words)[k]) : "";
    }
    return true;
}

bool PollCurrentValues(TProtocol& protocol, TrendBuffer& buffer)
{
    const auto words = protocol.ReadWords(kCurrentValueRegister, kTrendChannels);
    if (!words)
        return false;
    for (std::size_t c = 0; c < kTrendChannels; ++c)
        buffer[c][kTrendBufferSize - 1] = static_cast<int16_t>((*words)[c]);
    return true;
}

bool ReadChannelRecords(TProtocol& protocol, const TrendChannels& channels, TrendBuffer& buffer,
                        int channel, int count, const std::function<void()>& progress)
{
    // An unassigned channel leaves its buffer untouched and counts as success, without a progress
    // call.
    if (channels[static_cast<std::size_t>(channel)].code == 0)
        return true;
    auto& values = buffer[static_cast<std::size_t>(channel)];
    int remaining = count;
    int position = kTrendBufferSize;
    // Blocks are read from the newest end. For count 45: registers base+25..44 go to 181..200,
    // base+5..24 go to 161..180, and base+0..4 go to 156..160. So record i lands at 201-count+i.
    while (remaining > 0) {
        const int e = remaining < kRecordBlock ? remaining : kRecordBlock;
        remaining -= e;
        const auto words =
            protocol.ReadWords(static_cast<uint16_t>(kRecordBase[channel] + remaining), e);
        if (!words)
            return false;
        position -= e;
        for (int k = 0; k < e; ++k)
            values[static_cast<std::size_t>(position + k)] =
                static_cast<int16_t>((*words)[static_cast<std::size_t>(k)]);
        if (progress)
            progress();
    }
    return true;
}

bool ReadRecordData(TProtocol& protocol, TrendChannels& channels, TrendBuffer& buffer, int& count,
                    int& code, const std::function<void()>& progress)
{
    const auto step = [&] {
        if (progress)
            progress();
    };
    const auto fail = [&](int result) {
        code = result;
        return false;
    };
    step();
    // The port session spans every read below, including the channel loop.
    const PortSession port(protocol);
    if (!port.isOpen() || !ReadTrendAssignment(protocol, channels))
        return fail(identification::kNoReply);
    step();
    // An assignment read of all zeros means no channel can give records.
    if (channels[0].code == 0 && channels[1].code == 0 && channels[2].code == 0)
        return fail(kNoTrendAssigned);
    const auto word = protocol.ReadWord(kRecordCountRegister);
    if (!word)
        return fail(identification::kNoReply);
    step();
    // The count word is taken as signed, so a word above 0x7FFF becomes negative and fails as no
    // record data.
    const int read = static_cast<int16_t>(*word);
    if (read <= 1)
        return fail(kNoRecordData);
    count = read > kMaxRecords ? kMaxRecords : read;
    for (int c = 0; c < kTrendChannels; ++c)
        if (!ReadChannelRecords(protocol, channels, buffer, c, count, progress))
            return fail(identification::kNoReply);
    code = 0;
    return true;
}

std::string TrendStartMessage(int code, Language lang)
{
    namespace id = identification;
    // The time-out is matched as a whole value. The other codes are tested bit by bit in this
    // order, so the first set bit picks the text. A code of 0 gives an empty string.
    if (code == id::kNoReply)
        return commtext::kTimeout.in(lang);
    if (code & id::kPortNotOpened)
        return commtext::kPortNotOpened.in(lang);
    if (code & id::kNotVk62)
        return commtext::kNotVk62.in(lang);
    if (code & id::kLoaderTooOld)
        return commtext::kLoaderVersion.in(lang);
    if (code & kNoTrendAssigned)
        return kNoTrend.in(lang);
    if (code & kNoRecordData)
        return kNoRecords.in(lang);
    return {};
}

std::string TrendLinkFailureText(Language lang)
{
    return kLinkFailure.in(lang);
}

std::string TrendDeviceLostText(Language lang)
{
    return BiText{"計器との接続が切れました。1 秒ごとに接続し直します...",
                  "The instrument's port is gone. Trying it again every second..."}
        .in(lang);
}

std::string TrendDeviceBackText(Language lang)
{
    return BiText{"計器との接続が戻りました。新しいログに続けます。",
                  "The instrument's port is back. The run goes on in a new log."}
        .in(lang);
}

} // namespace vk6
