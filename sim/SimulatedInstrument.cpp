/*
 * Simulates the instrument on a pseudo-terminal: a register space built from a configuration
 * image, live values drawn from fixed waveforms, execution of read and write requests, and faults
 * taken from a fault script. start opens the pseudo-terminal and runs serve on its own thread.
 * serve cuts frames from the received bytes and hands each to handle, which looks up the request's
 * fault and has execute build the reply unless the fault replaces it; sendPaced then writes the
 * reply at the simulated line rate. The registers, options, device path and write-status history
 * are shared with callers through m_mutex. stop, which the destructor also calls, wakes the thread
 * through an eventfd, joins it and closes the device.
 */
#include "sim/SimulatedInstrument.h"

#include "model/InputRange.h"
#include "model/ParameterStorage.h"
#include "sim/FrameCodec.h"
#include "sim/Mix.h"
#include "sim/RegisterMap.h"
#include "sim/SimCodeTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vk6::sim {

namespace {

using Clock = std::chrono::steady_clock;

// 4800 bit/s with start bit, 8 data bits, even parity and a stop bit.
constexpr std::chrono::nanoseconds kByteTime{11'000'000'000LL / 4800};
// Silence after which an incomplete frame is given up.
constexpr std::chrono::milliseconds kFrameGap{100};

// A duration counted in whole microseconds, never below zero.
uint64_t Microseconds(Clock::duration d)
{
    // Truncates toward zero; negative spans, such as a reply that ended early, count as 0, so the
    // sums built from this only add lateness.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return us > 0 ? static_cast<uint64_t>(us) : 0;
}

} // namespace

// ---- Registers ----------------------------------------------------------------------------------

enum class RegisterKind : uint8_t {
    None,        // not in the register space
    Config,      // configuration word: written only in write status
    ConfigValue, // configuration 32-bit value: written only in write status
    WriteStatus, // register 501
    ReadOnly,    // identification, records
    Current,     // a live value
};

// Every table is indexed directly by the 16-bit register address; kind decides how a request may
// touch each address, words holds word registers, and values holds only the 32-bit value
// registers.
struct SimulatedInstrument::Registers {
    // The value-initialised kind is None, so every address that the constructor does not mark
    // refuses all requests.
    std::array<RegisterKind, 65536> kind{};
    std::array<uint16_t, 65536> words{};
    std::array<uint32_t, 65536> values{}; // only at ConfigValue addresses
    std::array<std::array<uint16_t, kUnitBlockWords>, kUnits> units{};
    // When set through setWord, a value for one of the three current-value registers replaces its
    // waveform until releaseCurrentValues.
    std::array<std::optional<int16_t>, 3> heldCurrent{};

    // The bound matters because callers pass address plus offset as unsigned; a read that runs
    // past 65535 becomes unreadable instead of wrapping to low addresses.
    bool readableWord(unsigned a) const
    {
        return a < 65536 && kind[a] != RegisterKind::None && kind[a] != RegisterKind::ConfigValue;
    }
};

// A frame taken apart; data holds the bytes between the 6-byte header and the pad and checksum.
struct SimulatedInstrument::Request {
    uint8_t command = 0;
    uint16_t address = 0;
    uint16_t count = 0;
    std::vector<uint8_t> data;
};

SimulatedInstrument::SimulatedInstrument()
    : SimulatedInstrument([] {
          // The default instrument starts from a cleared image with the startup defaults applied.
          ConfigImage image;
          image.clear();
          ApplyStartupDefaults(image);
          return image;
      }())
{
}

SimulatedInstrument::SimulatedInstrument(const ConfigImage& image)
    : m_registers(std::make_unique<Registers>()), m_epoch(Clock::now())
{
    Registers& r = *m_registers;
    auto mark = [&](unsigned first, unsigned count, RegisterKind kind) {
        for (unsigned a = first; a < first + count; ++a)
            r.kind[a] = kind;
    };
    // Marking runs first because loadConfiguration copies values without checking kinds, and
    // request handling relies on every marked address having its kind.
    mark(kDisplayPositionRegister, kUnits, RegisterKind::Config);
    mark(kWriteStatusRegister, 1, RegisterKind::WriteStatus);
    for (const ParameterBlock& block : kParameterBlocks)
        mark(block.reg, block.count,
             block.kind == BlockKind::Values ? RegisterKind::ConfigValue : RegisterKind::Config);
    mark(kModelRegister, 1, RegisterKind::ReadOnly);
    mark(kLoaderSupportRegister, 1, RegisterKind::ReadOnly);
    mark(kRecordRegister[0], 3 * kRecordCapacity, RegisterKind::ReadOnly);
    // Two registers are read-only from the record count on; only the first gets a value, so the
    // second reads 0.
    mark(kRecordCountRegister, 2, RegisterKind::ReadOnly); // 10602 reserved, reads 0
    mark(kCurrentValueRegister, 3, RegisterKind::Current);

    r.words[kModelRegister] = kModelWord;
    r.words[kRecordCountRegister] = kRecordCapacity;
    // loadConfiguration locks m_mutex itself, and the thread has not started yet, so nothing else
    // contends for it here.
    loadConfiguration(image);
}

SimulatedInstrument::~SimulatedInstrument()
{
    stop();
}

// ---- Signal codes -------------------------------------------------------------------------------

uint16_t SimulatedInstrument::toInstrumentCode(int16_t code, int unit, int terminal)
{
    return ToInstrumentCode(code, unit, terminal);
}

int16_t SimulatedInstrument::fromInstrumentCode(uint16_t code)
{
    return FromInstrumentCode(code);
}

// ---- Configuration ------------------------------------------------------------------------------

void SimulatedInstrument::loadConfiguration(const ConfigImage& image)
{
    std::lock_guard lock(m_mutex);
    Registers& r = *m_registers;
    const auto& p = image.parameters;
    for (const ParameterBlock& block : kParameterBlocks) {
        for (unsigned i = 0; i < block.count; ++i) {
            const unsigned reg = block.reg + i;
            switch (block.kind) {
            // Words and Values advance through the image by their size: word i of a block at
            // offset 66 is read from byte 70.
            case BlockKind::Words: r.words[reg] = p.u16(block.offset + 2 * i); break;
            case BlockKind::Values: r.values[reg] = p.u32(block.offset + 4 * i); break;
            case BlockKind::Trend:
                // The first three trend words are signal codes and are converted; the fourth, the
                // cycle, is copied as it stands.
                r.words[reg] = i < 3 ? toInstrumentCode(p.i16(block.offset + 2 * i), 0, 0)
                                     : p.u16(block.offset + 2 * i);
                break;
            case BlockKind::Outputs:
                // Output sources are read from the output terminal records, not from block.offset.
                r.words[reg] =
                    toInstrumentCode(p.i16(OutputSourceOffset(static_cast<int>(i) + 1)), 0, 0);
                break;
            }
        }
    }
    for (int u = 1; u <= kUnits; ++u) {
        const std::size_t base = (u - 1) * kUnitRecordBytes;
        const auto& units = image.units;
        // The position is a signed byte widened with its sign: -1 becomes 0xFFFF.
        r.words[kDisplayPositionRegister + u - 1] =
            static_cast<uint16_t>(static_cast<int16_t>(units.i8(base + kUnitPosition)));
        auto& block = r.units[u - 1];
        // Word 0 of a unit block carries the formula in the low byte and the dynamic area in the
        // high byte.
        block[0] = static_cast<uint16_t>(units.u8(base + kUnitFormula) |
                                         (units.u8(base + kUnitDynamicArea) << 8));
        for (int t = 0; t < 4; ++t) {
            // The terminal's unit and index are passed so that a fixed-data source becomes that
            // terminal's own code.
            block[1 + t] = toInstrumentCode(units.i16(base + kTerminalSource[t]), u, t);
            block[5 + t] = units.u16(base + kTerminalFixed[t]);
        }
    }
    // Records are rebuilt last so that they follow the trend cycle just loaded.
    fillRecords();
}

ConfigImage SimulatedInstrument::configuration(const ConfigImage& base) const
{
    std::lock_guard lock(m_mutex);
    const Registers& r = *m_registers;
    // Only fields that live in registers are overwritten; every other byte of base is carried over
    // unchanged.
    ConfigImage image = base;
    auto& p = image.parameters;
    for (const ParameterBlock& block : kParameterBlocks) {
        for (unsigned i = 0; i < block.count; ++i) {
            const unsigned reg = block.reg + i;
            switch (block.kind) {
            case BlockKind::Words: p.setU16(block.offset + 2 * i, r.words[reg]); break;
            case BlockKind::Values: p.setU32(block.offset + 4 * i, r.values[reg]); break;
            case BlockKind::Trend:
                if (i < 3)
                    p.setI16(block.offset + 2 * i, fromInstrumentCode(r.words[reg]));
                else
                    p.setU16(block.offset + 2 * i, r.words[reg]);
                break;
            case BlockKind::Outputs:
                p.setI16(OutputSourceOffset(static_cast<int>(i) + 1),
                         fromInstrumentCode(r.words[reg]));
                break;
            }
        }
    }
    for (int u = 1; u <= kUnits; ++u) {
        const std::size_t at = (u - 1) * kUnitRecordBytes;
        auto& units = image.units;
        // Keeping only the low byte undoes the sign widening on load: 0xFFFF becomes -1 again.
        units.setU8(at + kUnitPosition,
                    static_cast<uint8_t>(r.words[kDisplayPositionRegister + u - 1]));
        const auto& block = r.units[u - 1];
        units.setU8(at + kUnitFormula, static_cast<uint8_t>(block[0]));
        units.setU8(at + kUnitDynamicArea, static_cast<uint8_t>(block[0] >> 8));
        for (int t = 0; t < 4; ++t) {
            units.setI16(at + kTerminalSource[t], fromInstrumentCode(block[1 + t]));
            units.setU16(at + kTerminalFixed[t], block[5 + t]);
        }
    }
    return image;
}

// ---- Live values and records --------------------------------------------------------------------

int16_t SimulatedInstrument::waveform(int channel, double seconds)
{
    // std::fmod keeps the sign of its argument, and records use negative times, so a negative
    // phase is shifted into [0, 1).
    auto phase = [seconds](double period) {
        double p = std::fmod(seconds, period) / period;
        return p < 0 ? p + 1.0 : p;
    };
    double v = 0;
    switch (channel) {
    // Channel 0 is a sine of period 60 s between 100 and 900; channel 1 is a 24 s triangle rising
    // from 100 to 900 and back; channel 2 is a 10 s square wave of 750 and 250.
    case 0: v = 500.0 + 400.0 * std::sin(2.0 * std::numbers::pi * phase(60.0)); break;
    case 1: {
        const double p = phase(24.0);
        v = p < 0.5 ? 100.0 + 1600.0 * p : 900.0 - 1600.0 * (p - 0.5);
        break;
    }
    case 2: v = phase(10.0) < 0.5 ? 750.0 : 250.0; break;
    default: v = 0; break;
    }
    // Rounded to the nearest integer.
    return static_cast<int16_t>(std::lround(v));
}

void SimulatedInstrument::fillRecords() // mutex held
{
    Registers& r = *m_registers;
    // The fourth trend register holds the cycle in seconds; a cycle of 0 is treated as 1, so the
    // records keep distinct times.
    const int cycle =
        r.words[kTrendAssignmentRegister + 3] ? r.words[kTrendAssignmentRegister + 3] : 1;
    // Record k is sampled at (k - (capacity - 1)) * cycle seconds: the last record is at time 0,
    // and with a cycle of 2 the one before it is at -2 s.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < kRecordCapacity; ++k)
            r.words[kRecordRegister[c] + k] = static_cast<uint16_t>(
                waveform(c, static_cast<double>(k - (kRecordCapacity - 1)) * cycle));
}

int16_t SimulatedInstrument::currentValue(int channel) const // mutex held
{
    if (const auto held = m_registers->heldCurrent[channel])
        return *held;
    // The live value follows the time since construction, not since start, so it keeps running
    // across sessions.
    const std::chrono::duration<double> since = Clock::now() - m_epoch;
    return waveform(channel, since.count());
}

void SimulatedInstrument::releaseCurrentValues()
{
    std::lock_guard lock(m_mutex);
    m_registers->heldCurrent = {};
}

// ---- Direct access ------------------------------------------------------------------------------

uint16_t SimulatedInstrument::word(uint16_t address) const
{
    std::lock_guard lock(m_mutex);
    const Registers& r = *m_registers;
    // Unmarked addresses and 32-bit value registers read as 0.
    if (!r.readableWord(address))
        return 0;
    if (r.kind[address] == RegisterKind::Current)
        return static_cast<uint16_t>(currentValue(address - kCurrentValueRegister));
    return r.words[address];
}

bool SimulatedInstrument::setWord(uint16_t address, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    Registers& r = *m_registers;
    if (!r.readableWord(address))
        return false;
    // A direct write ignores write status and read-only marks; a current-value register is held at
    // the written value, not stored.
    if (r.kind[address] == RegisterKind::Current)
        r.heldCurrent[address - kCurrentValueRegister] = static_cast<int16_t>(value);
    else
        r.words[address] = value;
    return true;
}

uint32_t SimulatedInstrument::doubleWord(uint16_t address) const
{
    std::lock_guard lock(m_mutex);
    const Registers& r = *m_registers;
    // Any address that is not a value register reads 0.
    return r.kind[address] == RegisterKind::ConfigValue ? r.values[address] : 0;
}

bool SimulatedInstrument::setDoubleWord(uint16_t address, uint32_t value)
{
    std::lock_guard lock(m_mutex);
    Registers& r = *m_registers;
    if (r.kind[address] != RegisterKind::ConfigValue)
        return false;
    r.values[address] = value;
    return true;
}

std::array<uint16_t, kUnitBlockWords> SimulatedInstrument::unitBlock(int unit) const
{
    std::lock_guard lock(m_mutex);
    // Units outside 1..50 read as an all-zero block.
    if (unit < 1 || unit > kUnits)
        return {};
    return m_registers->units[unit - 1];
}

bool SimulatedInstrument::setUnitBlock(int unit, const std::array<uint16_t, kUnitBlockWords>& block)
{
    std::lock_guard lock(m_mutex);
    if (unit < 1 || unit > kUnits)
        return false;
    m_registers->units[unit - 1] = block;
    return true;
}

std::vector<uint16_t> SimulatedInstrument::writeStatusHistory() const
{
    std::lock_guard lock(m_mutex);
    return m_writeStatusHistory;
}

void SimulatedInstrument::setFaults(const FaultScript& faults)
{
    std::lock_guard lock(m_mutex);
    // handle reads the script under the same mutex for each request, so a new script applies from
    // the next request of a running session.
    m_options.faults = faults;
}

std::string SimulatedInstrument::devicePath() const
{
    std::lock_guard lock(m_mutex);
    return m_devicePath;
}

// ---- Executing a request ------------------------------------------------------------------------

std::vector<uint8_t> SimulatedInstrument::execute(const Request& q)
{
    // The lock is held for the whole request; currentValue is called with it held.
    std::lock_guard lock(m_mutex);
    Registers& r = *m_registers;
    // Write status is on only while register 501 holds exactly 1.
    const bool writeStatus = r.words[kWriteStatusRegister] == 1;

    // A refused read is as long as the accepted reply would be, when that length makes sense.
    auto refuseRead = [&](uint8_t status, std::size_t dataBytes) {
        // With no sensible data length the refusal is the 8-byte short form; otherwise it is a
        // read reply with zeroed data of the accepted length.
        if (dataBytes == 0)
            return ShortReply(status, q.address, q.count);
        return ReadReply(status, q.address, std::vector<uint8_t>(dataBytes, 0));
    };
    // Only accepted replies are counted as served.
    auto accept = [&](std::vector<uint8_t> reply) {
        ++m_requestsServed;
        return reply;
    };
    auto word = [&](unsigned a) {
        return r.kind[a] == RegisterKind::Current
                   ? static_cast<uint16_t>(
                         currentValue(static_cast<int>(a - kCurrentValueRegister)))
                   : r.words[a];
    };
    auto dataWord = [&](std::size_t k) {
        return static_cast<uint16_t>(q.data[2 * k] | (q.data[2 * k + 1] << 8));
    };

    // The status a write of `values` to consecutive word registers from the request's address
    // gets. Outside the register space refuses at once; otherwise a read-only register outranks
    // a missing write status, which outranks a value register 501 does not take.
    auto checkWordWrite = [&](const std::vector<uint16_t>& values) -> uint8_t {
        // Writing two words to a configuration register and then a read-only one, without write
        // status, gives max(0x82, 0x83) = 0x83; a None or value register anywhere refuses with
        // 0x81 at once. A write from 65535 with two words fails the bound.
        if (values.empty() || q.address + values.size() > 65536)
            return kRefusedRequest;
        uint8_t status = kAccepted;
        for (std::size_t k = 0; k < values.size(); ++k) {
            switch (r.kind[q.address + k]) {
            case RegisterKind::None:
            case RegisterKind::ConfigValue: return kRefusedRequest;
            case RegisterKind::ReadOnly:
            case RegisterKind::Current: status = std::max(status, kRefusedReadOnly); break;
            case RegisterKind::Config:
                if (!writeStatus)
                    status = std::max(status, kRefusedNotWriteStatus);
                break;
            case RegisterKind::WriteStatus:
                if (values[k] > 1)
                    status = std::max(status, kRefusedRequest);
                break;
            }
        }
        return status;
    };
    // Runs only after checkWordWrite accepts every word, so a write lands whole or not at all;
    // every value written to register 501 is logged, including a repeat or a 0.
    auto applyWordWrite = [&](const std::vector<uint16_t>& values) {
        for (std::size_t k = 0; k < values.size(); ++k) {
            const unsigned a = q.address + static_cast<unsigned>(k);
            r.words[a] = values[k];
            if (r.kind[a] == RegisterKind::WriteStatus)
                m_writeStatusHistory.push_back(values[k]);
        }
    };

    switch (q.command) {
    case 0x00:
    case 0x04: {
        // Command 0x00 always reads one word and ignores the count; 0x04 reads count words.
        const std::size_t n = q.command == 0x00 ? 1 : q.count;
        if (n < 1 || n > kMaxReadWords)
            return refuseRead(kRefusedRequest, 0);
        std::vector<uint8_t> data;
        for (std::size_t k = 0; k < n; ++k) {
            // One unreadable word refuses the whole read, still with 2n data bytes.
            if (!r.readableWord(q.address + static_cast<unsigned>(k)))
                return refuseRead(kRefusedRequest, 2 * n);
            PutWord(data, word(q.address + static_cast<unsigned>(k)));
        }
        return accept(ReadReply(kAccepted, q.address, data));
    }
    case 0x06: {
        const std::size_t n = q.count;
        if (n < 1 || n > kMaxReadValues)
            return refuseRead(kRefusedRequest, 0);
        std::vector<uint8_t> data;
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned a = q.address + static_cast<unsigned>(k);
            // Every register in the range must be a 32-bit value register, and the refusal keeps
            // the full 4n data length.
            if (a > 65535 || r.kind[a] != RegisterKind::ConfigValue)
                return refuseRead(kRefusedRequest, 4 * n);
            PutValue(data, r.values[a]);
        }
        return accept(ReadReply(kAccepted, q.address, data));
    }
    case 0x10: {
        // The address is a unit number from 1 to 50, not a register; the refusal keeps the full
        // block length.
        if (q.address < 1 || q.address > kUnits)
            return refuseRead(kRefusedRequest, 2 * kUnitBlockWords);
        std::vector<uint8_t> data;
        for (uint16_t w : r.units[q.address - 1])
            PutWord(data, w);
        return accept(ReadReply(kAccepted, q.address, data));
    }
    case 0x40:
    case 0x44: {
        std::vector<uint16_t> values;
        // A single-word write (0x40) carries its value in the count field.
        if (q.command == 0x40)
            values.push_back(q.count);
        else
            for (std::size_t k = 0; k < q.count; ++k)
                values.push_back(dataWord(k));
        const uint8_t status = checkWordWrite(values);
        if (status != kAccepted)
            return ShortReply(status, q.address, q.count);
        applyWordWrite(values);
        return accept(ShortReply(kAccepted, q.address, q.count));
    }
    case 0x46: {
        // The address and kinds are checked before write status, so a bad range gets 0x81 even
        // outside write status.
        if (q.count < 1 || q.address + q.count > 65536)
            return ShortReply(kRefusedRequest, q.address, q.count);
        for (unsigned k = 0; k < q.count; ++k)
            if (r.kind[q.address + k] != RegisterKind::ConfigValue)
                return ShortReply(kRefusedRequest, q.address, q.count);
        if (!writeStatus)
            return ShortReply(kRefusedNotWriteStatus, q.address, q.count);
        for (unsigned k = 0; k < q.count; ++k) {
            const uint8_t* b = q.data.data() + 4 * k;
            // Values arrive high byte first.
            r.values[q.address + k] = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) |
                                      (uint32_t(b[2]) << 8) | uint32_t(b[3]);
        }
        return accept(ShortReply(kAccepted, q.address, q.count));
    }
    case 0x50: {
        // The unit block write stores its words as received, with no signal code conversion; the
        // count field becomes block word 0 and the eight data words follow it.
        if (q.address < 1 || q.address > kUnits)
            return ShortReply(kRefusedRequest, q.address, q.count);
        if (!writeStatus)
            return ShortReply(kRefusedNotWriteStatus, q.address, q.count);
        auto& block = r.units[q.address - 1];
        block[0] = q.count;
        for (std::size_t k = 0; k < 8; ++k)
            block[1 + k] = dataWord(k);
        return accept(ShortReply(kAccepted, q.address, q.count));
    }
    // An unknown command gets a short refusal and is not counted as served.
    default: return ShortReply(kRefusedRequest, q.address, q.count);
    }
}

namespace {

// The length of the reply the loader waits for, for a refusal the fault script asks for.
std::size_t ReplyDataBytes(uint8_t command, uint16_t count)
{
    // Follows the lengths of execute's refused reads, so a scripted refusal is as long as the real
    // one: 0x00 always carries 2 bytes, 0x04 and 0x06 only with a count in range.
    switch (command) {
    case 0x00: return 2;
    case 0x04: return count >= 1 && count <= kMaxReadWords ? 2u * count : 0;
    case 0x06: return count >= 1 && count <= kMaxReadValues ? 4u * count : 0;
    case 0x10: return 2 * kUnitBlockWords;
    default: return 0;
    }
}

// An accepted reply that carries values, with its first value changed (the low byte inverted)
// under a checksum made right for the change; any other reply as it is.
std::vector<uint8_t> Altered(const std::vector<uint8_t>& reply, uint8_t command, uint16_t count)
{
    const std::size_t dataBytes = ReplyDataBytes(command, count);
    // Only an accepted reply of exactly the expected length is changed; a refusal or a short reply
    // passes through.
    if (dataBytes == 0 || reply.size() != 6 + dataBytes || reply[1] != kAccepted)
        return reply;
    std::vector<uint8_t> data(reply.begin() + 4, reply.begin() + 4 + static_cast<long>(dataBytes));
    // For a 0x04 read of two words the reply is 10 bytes and data[0] is the first word's low byte;
    // for 0x06, data[3] is the first value's low byte.
    data[command == 0x06 ? 3 : 0] ^= 0xFF; // words go low byte first, 32-bit values high first
    // Rebuilding through ReadReply computes the checksum for the changed data.
    return ReadReply(reply[1], static_cast<uint16_t>(reply[2] | (reply[3] << 8)), data);
}

} // namespace

// ---- Serving the line ---------------------------------------------------------------------------

bool SimulatedInstrument::start(const SimulatorOptions& options, std::string* error)
{
    // closeDevice runs before the device path is cleared, because it needs the path to recognise
    // its own link.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        closeDevice();
        std::lock_guard lock(m_mutex);
        m_devicePath.clear();
        return false;
    };
    // A joinable thread that no longer serves ended through a disconnect fault; stop joins it and
    // closes what is left before the new session opens.
    if (m_thread.joinable()) {
        if (m_serving) {
            if (error)
                *error = "the simulator is already started";
            return false;
        }
        stop(); // the last session ended by itself (disconnect)
    }

    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return fail(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    m_master = master;
    m_slave = slave;
    for (int fd : {master, slave}) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        termios tio{};
        if (::tcgetattr(fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    char name[256] = {};
    // The slave's path is what clients open; the simulator keeps its own descriptor to it in
    // m_slave until closeDevice.
    if (::ttyname_r(slave, name, sizeof name) != 0)
        return fail("cannot name the pseudo-terminal");
    {
        std::lock_guard lock(m_mutex);
        m_options = options;
        m_devicePath = name;
    }

    if (!options.linkPath.empty()) {
        struct stat st {};
        // An existing symbolic link is replaced; any other kind of file at the path fails start
        // instead of being removed.
        if (::lstat(options.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return fail(options.linkPath + " exists and is not a symbolic link");
            ::unlink(options.linkPath.c_str());
        }
        if (::symlink(name, options.linkPath.c_str()) != 0)
            return fail("cannot link " + options.linkPath + ": " + std::strerror(errno));
    }

    // serve and waitUntil poll this descriptor next to the device; stop writes to it to wake them.
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        return fail("cannot create an event descriptor");

    // Request numbering restarts at 1 each session, so the script's request numbers count from
    // this start.
    m_requestIndex = 0;
    m_stopRequested = false;
    m_disconnected = false;
    m_serving = true;
    m_thread = std::thread(&SimulatedInstrument::serve, this);
    if (error)
        error->clear();
    return true;
}

void SimulatedInstrument::stop()
{
    // The flag is set before the wake-up so that a thread woken by it sees the stop; joining
    // before closing keeps the thread from using a closed descriptor.
    m_stopRequested = true;
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    closeDevice();
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
    m_serving = false;
    // Safe to call when never started: no thread is joinable and both descriptors are already -1.
    std::lock_guard lock(m_mutex);
    m_devicePath.clear();
}

void SimulatedInstrument::closeDevice()
{
    // Setting the descriptors to -1 makes a second call a no-op for them.
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;

    std::lock_guard lock(m_mutex);
    const std::string& link = m_options.linkPath;
    if (!link.empty() && !m_devicePath.empty()) {
        char target[256] = {};
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // readlink does not terminate the string, so the length it returns is used; the link is
        // removed only while it still points at this simulator's device.
        if (n > 0 && m_devicePath == std::string(target, static_cast<std::size_t>(n)))
            ::unlink(link.c_str());
    }
}

// Returns true once the deadline has passed, false on stop or a wake-up; a ppoll that times out
// early only loops.
bool SimulatedInstrument::waitUntil(Clock::time_point deadline)
{
    for (;;) {
        if (m_stopRequested)
            return false;
        const auto now = Clock::now();
        if (now >= deadline)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
        // The remaining time is split into whole seconds and nanoseconds for the timespec.
        timespec ts{static_cast<time_t>(left.count() / 1'000'000'000),
                    static_cast<long>(left.count() % 1'000'000'000)};
        pollfd wake{m_wake, POLLIN, 0};
        if (::ppoll(&wake, 1, &ts, nullptr) > 0)
            return false;
    }
}

// Returns false only for stop or a wake-up; any other write error ends the reply but returns true,
// so serving continues.
bool SimulatedInstrument::writeAll(const uint8_t* data, std::size_t size)
{
    while (size > 0) {
        if (m_stopRequested)
            return false;
        const ssize_t n = ::write(m_master, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            m_bytesSent += static_cast<uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return true; // the line is broken: the rest of this reply is lost
        // On EAGAIN it waits for room to write or for the wake descriptor, with no timeout.
        pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN))
            return false;
    }
    return true;
}

bool SimulatedInstrument::sendPaced(const std::vector<uint8_t>& bytes, Clock::time_point start)
{
    // Without line-rate pacing the whole reply goes out at once when start arrives, and the reply
    // end and lateness are not recorded.
    if (!m_options.lineRate) {
        if (!waitUntil(start))
            return false;
        return writeAll(bytes.data(), bytes.size());
    }
    // Each byte leaves when its last bit would have, on a schedule fixed at the start.
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Byte i (0-based) is due at start + (i + 1) byte times; an 8-byte reply at about 2.29 ms
        // per byte finishes near start + 18.3 ms.
        if (!waitUntil(start + kByteTime * static_cast<long>(sent + 1)))
            return false;
        const auto now = Clock::now();
        std::size_t upto = sent + 1;
        // After a late wake-up every byte already due goes out in one write, so the schedule
        // catches up instead of slipping.
        while (upto < bytes.size() && start + kByteTime * static_cast<long>(upto + 1) <= now)
            ++upto;
        if (!writeAll(bytes.data() + sent, upto - sent))
            return false;
        sent = upto;
    }
    m_lastReplyEnd = Clock::now();
    if (!bytes.empty()) {
        const auto due = start + kByteTime * static_cast<long>(bytes.size());
        // Adds how far the actual end fell behind the scheduled end of the last byte, clamped at
        // 0.
        m_replyLateUs += Microseconds(m_lastReplyEnd - due);
    }
    return true;
}

bool SimulatedInstrument::handle(const Request& request, Clock::time_point lineEnd)
{
    // Every frame that reaches here counts, refused ones too, matching the script's request
    // numbers.
    const uint64_t index = ++m_requestIndex;
    ++m_requestsReceived;
    Fault fault;
    {
        std::lock_guard lock(m_mutex);
        // Read under the mutex because setFaults may replace the script from another thread.
        fault = m_options.faults.faultFor(index, m_options.seed);
    }
    if (fault.disconnect) {
        closeDevice();
        m_disconnected = true;
        // Returning false ends serve with no reply; m_disconnected is set, and the next start
        // calls stop to clean up.
        return false;
    }
    // A dropped request is not executed and gets no reply, but serving goes on.
    if (fault.drop)
        return true;

    std::vector<uint8_t> reply;
    // A scripted refusal does not touch the registers.
    if (fault.refuse) {
        const std::size_t data = ReplyDataBytes(request.command, request.count);
        reply = data ? ReadReply(*fault.refuse, request.address, std::vector<uint8_t>(data, 0))
                     : ShortReply(*fault.refuse, request.address, request.count);
    } else {
        reply = execute(request);
    }
    if (fault.alter)
        reply = Altered(reply, request.command, request.count);
    // Flipping the last byte spoils the checksum of the full reply; a later cut can remove it
    // entirely.
    if (fault.corrupt)
        reply.back() ^= 0xFF;
    if (fault.truncate && *fault.truncate < reply.size())
        reply.resize(*fault.truncate);
    if (fault.junk > 0) {
        std::vector<uint8_t> junk;
        // Junk is drawn from stream 4 of the same seed and request, a new mix per byte, so reruns
        // send identical garbage.
        uint64_t state = Mix(m_options.seed, index, 4);
        for (int k = 0; k < fault.junk; ++k) {
            state = Mix(state);
            junk.push_back(static_cast<uint8_t>(state));
        }
        reply.insert(reply.begin(), junk.begin(), junk.end());
    }
    // The reply is timed from the end of the request on the line, plus the configured turnaround
    // and any scripted delay.
    const auto start = lineEnd + m_options.turnaround + std::chrono::milliseconds(fault.delayMs);
    return sendPaced(reply, start);
}

void SimulatedInstrument::serve()
{
    // Paced bytes leave on timer wake-ups: ask for them without the default 50 us slack.
    if (m_options.lineRate)
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Without this reset the first request after a restart would be timed against a reply from the
    // old session.
    m_lastReplyEnd = {}; // a reply before a restart is not the one the next request answers
    std::vector<uint8_t> rx;
    // rxTime always has one entry per byte of rx; every removal takes the same count from both.
    std::vector<Clock::time_point> rxTime; // when each byte was read
    Clock::time_point lastByte = Clock::now();
    uint8_t chunk[512];

    // Every byte dropped without forming a request is counted here.
    auto skip = [&](std::size_t n) {
        rx.erase(rx.begin(), rx.begin() + static_cast<long>(n));
        rxTime.erase(rxTime.begin(), rxTime.begin() + static_cast<long>(n));
        m_bytesSkipped += n;
    };

    while (!m_stopRequested) {
        // Take every complete request out of what has arrived.
        bool pending = false;
        while (!rx.empty()) {
            // Bytes before the first start byte are discarded; when there is none at all, the
            // whole buffer goes.
            const auto start = std::find(rx.begin(), rx.end(), kStart);
            if (start != rx.begin()) {
                skip(static_cast<std::size_t>(start - rx.begin()));
                continue;
            }
            std::size_t length = 0;
            const Scan scan = Examine(rx, length);
            if (scan == Scan::NeedMore) {
                pending = true;
                break;
            }
            if (scan == Scan::Invalid) {
                // On a bad frame only its start byte is dropped, so a real frame that begins
                // inside the bad one is still found on the next scan.
                skip(1);
                continue;
            }
            Request request;
            request.command = rx[1];
            request.address = static_cast<uint16_t>(rx[2] | (rx[3] << 8));
            request.count = static_cast<uint16_t>(rx[4] | (rx[5] << 8));
            // The data runs from byte 6 up to, but not including, the pad and checksum.
            request.data.assign(rx.begin() + 6, rx.begin() + static_cast<long>(length) - 2);
            Clock::time_point lineEnd = Clock::now();
            // With pacing, the request cannot have finished arriving before its first byte's read
            // time plus its length in byte times: an 8-byte request read at t ends no earlier than
            // t + 18.3 ms.
            if (m_options.lineRate)
                lineEnd = std::max(lineEnd, rxTime.front() + kByteTime * static_cast<long>(length));
            rx.erase(rx.begin(), rx.begin() + static_cast<long>(length));
            rxTime.erase(rxTime.begin(), rxTime.begin() + static_cast<long>(length));
            // handle returns false only for a disconnect or a stop, and both end this session.
            if (!handle(request, lineEnd)) {
                m_serving = false;
                return;
            }
        }

        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
        timespec gap{};
        timespec* timeout = nullptr;
        // A partial frame makes the wait end 100 ms after the last byte arrived; otherwise the
        // wait has no timeout.
        if (pending) {
            const auto left =
                std::max(Clock::duration::zero(), lastByte + kFrameGap - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            gap = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
            timeout = &gap;
        }
        const int ready = ::ppoll(fds, 2, timeout, nullptr);
        if (m_stopRequested || (ready > 0 && (fds[1].revents & POLLIN)))
            break;
        if (ready == 0) {
            // If the gap has passed without the frame completing, its start byte is dropped and
            // the buffer is scanned again.
            if (pending && Clock::now() >= lastByte + kFrameGap)
                skip(1); // the frame never completed: look behind its first byte
            continue;
        }
        if (ready < 0)
            continue; // interrupted
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            lastByte = Clock::now();
            // The peer's turnaround is taken only at the first byte of a new request after a
            // recorded reply end, and the reset counts it once per reply.
            if (rx.empty() && m_lastReplyEnd != Clock::time_point{}) {
                m_peerTurnaroundUs += Microseconds(lastByte - m_lastReplyEnd);
                m_lastReplyEnd = {};
            }
            rx.insert(rx.end(), chunk, chunk + n);
            rxTime.insert(rxTime.end(), static_cast<std::size_t>(n), lastByte);
            m_bytesReceived += static_cast<uint64_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // Nothing readable but the descriptor reports a hang-up: do not spin on it.
            if (!waitUntil(Clock::now() + std::chrono::milliseconds(20)))
                break;
        }
    }
    // Also reached by a stop or a wake-up; start relies on this flag to tell a session still
    // serving from one that ended.
    m_serving = false;
}

} // namespace vk6::sim
