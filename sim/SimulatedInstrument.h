#pragma once

#include "model/ConfigImage.h"
#include "sim/FaultScript.h"
#include "sim/ReplyStatus.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A simulated VK62 on a pseudo-terminal: it answers the loader protocol from the instrument's
// side, keeps a register space that reads back whatever the loader writes, generates live trend
// values and a record history, and can misbehave on purpose from a seeded fault script.
//
// Behaviour on the line:
// - A request whose pad byte or checksum is wrong is not a request: it is skipped like line noise
//   and gets no answer at all (it is not counted either). Bytes are skipped up to the next 0x02
//   that starts a well-formed request; a frame that stays incomplete for longer than the frame
//   gap (100 ms of silence) is given up and scanning goes on behind its first byte.
// - Statuses: 0x80 accepted; 0x81 unknown command, address or unit number outside the register
//   space, wrong kind of register (word command on a 32-bit register or the other way round) or
//   a count out of range; 0x82 a configuration write (parameters, display positions, unit blocks)
//   while the write status (register 501) is 0; 0x83 a write to a read-only register
//   (identification, loader-support word, records, current values). A refused request changes
//   nothing. A refused read is answered with a frame as long as the accepted reply would be (data
//   bytes zero) so that the loader, which waits for that length, sees the status; where that
//   length makes no sense (count 0 or above 125 words / 62 values) the refusal is 8 bytes.
// - Register 501 accepts only 0 and 1.

namespace vk6::sim {

// Registers of note.
inline constexpr uint16_t kModelRegister = 9997;
inline constexpr uint16_t kModelWord = 0x2CB5; // 11445
inline constexpr uint16_t kLoaderSupportRegister = 9999;
inline constexpr uint16_t kWriteStatusRegister = 501;
inline constexpr uint16_t kDisplayPositionRegister = 101;  // 101..150
inline constexpr uint16_t kTrendAssignmentRegister = 4801; // 4801..4804
inline constexpr uint16_t kRecordRegister[3] = {10001, 10201, 10401};
inline constexpr uint16_t kRecordCountRegister = 10601;
inline constexpr uint16_t kCurrentValueRegister = 10603; // 10603..10605
inline constexpr int kRecordCapacity = 200;              // records per channel
inline constexpr int kUnitBlockWords = 9;

struct SimulatorOptions {
    std::string linkPath;                    // a symlink to the device is made here if not empty
    bool lineRate = false;                   // pace the line like 4800 bit/s, 11 bits a byte
    std::chrono::milliseconds turnaround{3}; // between the end of a request and the reply
    FaultScript faults;
    uint64_t seed = 1; // for the random faults and the junk bytes
};

class SimulatedInstrument {
public:
    // A freshly configured instrument: every parameter at its default, no units, write status 0,
    // loader-support word 0, no trend assigned, a full record history.
    SimulatedInstrument();
    explicit SimulatedInstrument(const ConfigImage& image);
    ~SimulatedInstrument(); // stops
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    // Opens a pseudo-terminal and serves it in a thread of its own. False (with a message) when
    // the pseudo-terminal or the link cannot be made, or when already serving. The request count
    // of the fault script starts at 0 again.
    bool start(const SimulatorOptions& options = {}, std::string* error = nullptr);
    // Ends the thread (interrupting any delay) and closes the pseudo-terminal and the link.
    void stop();
    bool serving() const { return m_serving; }
    // True after a disconnect fault closed the pseudo-terminal.
    bool disconnected() const { return m_disconnected; }
    // The slave device (/dev/pts/N) while started.
    std::string devicePath() const;

    // Replaces the fault script; requests keep their numbers.
    void setFaults(const FaultScript& faults);

    // The configuration registers: the parameter blocks, display positions and unit blocks from
    // the image (signal codes in instrument coding) ...
    void loadConfiguration(const ConfigImage& image);
    // ... and back: `base` with every transferred field replaced from the registers.
    ConfigImage configuration() const { return configuration(ConfigImage{}); }
    ConfigImage configuration(const ConfigImage& base) const;

    // Direct access, bypassing write status and read-only protection. `word` gives 0 outside the
    // word registers and `setWord` refuses them. Writing a current value (10603..10605) holds it
    // there until `releaseCurrentValues`. Writes here are not in the write-status history.
    uint16_t word(uint16_t address) const;
    bool setWord(uint16_t address, uint16_t value);
    uint32_t doubleWord(uint16_t address) const;
    bool setDoubleWord(uint16_t address, uint32_t value);
    std::array<uint16_t, kUnitBlockWords> unitBlock(int unit) const; // 1..50
    bool setUnitBlock(int unit, const std::array<uint16_t, kUnitBlockWords>& block);
    void setLoaderWord(uint16_t value) { setWord(kLoaderSupportRegister, value); }
    void releaseCurrentValues();

    // Every value the line wrote to register 501, in order.
    std::vector<uint16_t> writeStatusHistory() const;

    // Counters since construction.
    uint64_t requestsReceived() const { return m_requestsReceived; } // well-formed requests
    uint64_t requestsServed() const { return m_requestsServed; }     // answered with 0x80
    uint64_t bytesReceived() const { return m_bytesReceived; }
    uint64_t bytesSent() const { return m_bytesSent; }
    uint64_t bytesSkipped() const { return m_bytesSkipped; } // noise skipped while resynchronising

    // Where the time of an exchange goes, in microseconds summed since construction, for the
    // transfer benchmark, with line-rate pacing. Late: how much later than its schedule the last
    // byte of each paced reply left (the machine's timer wake-ups). Peer: from the last byte of a
    // reply to the first byte of the next request (the loader's turnaround, including the
    // pseudo-terminal's hops).
    uint64_t replyLateMicroseconds() const { return m_replyLateUs; }
    uint64_t peerTurnaroundMicroseconds() const { return m_peerTurnaroundUs; }

    // The generated signals in tenths of a percent: channel 0 a sine (period 60 s, 10..90 %),
    // channel 1 a triangle (period 24 s, 10..90 %), channel 2 a square wave (period 10 s, 25 % /
    // 75 %). The current values follow them from construction on. The record history (count 200)
    // is filled from them whenever a configuration is loaded: record k (0..199) of a channel is
    // the signal at (k - 199) x the trend cycle (register 4804, 1 s when 0) seconds.
    static int16_t waveform(int channel, double seconds);

    // Signal-code conversion between the loader's numbering and the instrument's.
    static uint16_t toInstrumentCode(int16_t code, int unit, int terminal);
    static int16_t fromInstrumentCode(uint16_t code);

private:
    struct Registers;
    struct Request;

    void serve();
    bool handle(const Request& request, std::chrono::steady_clock::time_point lineEnd);
    std::vector<uint8_t> execute(const Request& request);
    bool sendPaced(const std::vector<uint8_t>& bytes, std::chrono::steady_clock::time_point start);
    bool writeAll(const uint8_t* data, std::size_t size);
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    void closeDevice();
    void fillRecords();
    int16_t currentValue(int channel) const;

    mutable std::mutex m_mutex; // guards the registers, the fault script and the history
    std::unique_ptr<Registers> m_registers;
    std::vector<uint16_t> m_writeStatusHistory;
    SimulatorOptions m_options;
    std::chrono::steady_clock::time_point m_epoch;

    std::thread m_thread;
    int m_master = -1;
    int m_slave = -1;
    int m_wake = -1;
    std::string m_devicePath;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_serving{false};
    std::atomic<bool> m_disconnected{false};

    std::atomic<uint64_t> m_requestsReceived{0};
    std::atomic<uint64_t> m_requestsServed{0};
    std::atomic<uint64_t> m_bytesReceived{0};
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_bytesSkipped{0};
    std::atomic<uint64_t> m_replyLateUs{0};
    std::atomic<uint64_t> m_peerTurnaroundUs{0};
    std::chrono::steady_clock::time_point m_lastReplyEnd{}; // serving thread only
    uint64_t m_requestIndex = 0; // fault-script numbering, reset by start
};

} // namespace vk6::sim
