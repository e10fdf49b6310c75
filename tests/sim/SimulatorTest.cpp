// The simulated instrument, driven through its pseudo-terminal by a tiny client of the test's own.

#include "model/ConfigImage.h"
#include "model/InputRange.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "sim/SimulatedInstrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

// environ is handed to posix_spawn, so the simulator process inherits this test's environment.
extern char** environ;

namespace vk6::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for any shared, noisy machine; only a broken simulator ever waits this long.
constexpr auto kPatience = 10s;

// The checksum is the sum of the first n bytes, started at 1 and cut to 8 bits. For 02 00 0D 27 00
// 00 00 that is 1 + 2 + 0x0D + 0x27 = 0x37, the identify frame's last byte.
uint8_t Sum(const Bytes& b, std::size_t n)
{
    unsigned s = 1;
    for (std::size_t k = 0; k < n; ++k)
        s += b[k];
    return static_cast<uint8_t>(s);
}

// A request frame is 02, the command, then address and count as low-byte-first words, any data, a
// 00 pad and the checksum over everything before it. Address 9997 is 0x270D, so it goes out as 0D
// 27.
Bytes Request(uint8_t command, uint16_t address, uint16_t count, const Bytes& data = {})
{
    Bytes b{0x02,
            command,
            uint8_t(address),
            uint8_t(address >> 8),
            uint8_t(count),
            uint8_t(count >> 8)};
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x00);
    b.push_back(Sum(b, b.size()));
    return b;
}

// Packs 16-bit words low byte first, the order used for addresses, counts and word data.
Bytes Words(std::initializer_list<uint16_t> words)
{
    Bytes b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}

// Packs 32-bit values high byte first, unlike Words: 0x12345678 becomes 12 34 56 78.
Bytes Values(std::initializer_list<uint32_t> values)
{
    Bytes b;
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(uint8_t(v >> shift));
    return b;
}

// The reply the instrument owes: read replies carry the data, write replies echo the count.
Bytes ReadReply(uint8_t status, uint16_t address, const Bytes& data)
{
    // A read reply has no count field, so n words take 6 + 2n bytes; that is the length the tests
    // pass to exchange, such as 46 for 20 words.
    Bytes b{0x02, status, uint8_t(address), uint8_t(address >> 8)};
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x00);
    b.push_back(Sum(b, b.size()));
    return b;
}

// A write reply carries no data and is always 8 bytes; it echoes the request's count field, which
// for the single-word codes is the value written.
Bytes WriteReply(uint8_t status, uint16_t address, uint16_t count)
{
    Bytes b{
        0x02, status, uint8_t(address), uint8_t(address >> 8), uint8_t(count), uint8_t(count >> 8),
        0x00};
    b.push_back(Sum(b, b.size()));
    return b;
}

// Skips the four header bytes and stops before the pad and checksum: a 10-byte reply gives the two
// words at offsets 4 and 6.
std::vector<uint16_t> WordsOf(const Bytes& reply)
{
    std::vector<uint16_t> words;
    for (std::size_t k = 4; k + 3 < reply.size(); k += 2)
        words.push_back(uint16_t(reply[k] | reply[k + 1] << 8));
    return words;
}

// A minimal client on the simulator's device path. It opens with O_NOCTTY so the device never
// becomes the process's controlling terminal, and it closes the descriptor with the object.
class Client {
public:
    explicit Client(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        // Flushing both directions drops any bytes an earlier client left on the line.
        if (m_fd >= 0)
            ::tcflush(m_fd, TCIOFLUSH);
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    void send(const Bytes& bytes) const
    {
        // The whole frame must go out in one write; a short write fails the test rather than being
        // retried.
        ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Up to `count` bytes; fewer only when the line stays silent for the whole patience.
    Bytes receive(std::size_t count, std::chrono::milliseconds patience = kPatience) const
    {
        Bytes got;
        const auto deadline = Clock::now() + patience;
        while (got.size() < count && Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            // Polling in 50 ms slices keeps the deadline checked; a slice without input just
            // loops.
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
                continue;
            uint8_t buf[256];
            // Never reads more than is still missing, so the bytes of a later reply stay on the
            // line for the next receive.
            const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, count - got.size()));
            // End of file or a read error ends the wait early with whatever has arrived.
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    Bytes exchange(const Bytes& request, std::size_t replyLength) const
    {
        send(request);
        return receive(replyLength);
    }
    // True once the far end has gone: a read reports end of file or an error.
    bool hungUp() const
    {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            uint8_t buf[64];
            // Data still arriving is read and dropped; only a read returning zero or less counts
            // as the hang-up.
            if (::read(m_fd, buf, sizeof buf) <= 0)
                return true;
        }
        // The line stayed open for the whole patience.
        return false;
    }

private:
    int m_fd;
};

// Clearing first makes every byte that the start-up defaults do not name zero.
ConfigImage StartupImage()
{
    ConfigImage image;
    image.clear();
    ApplyStartupDefaults(image);
    return image;
}

// Polls every 5 ms until the predicate holds or kPatience runs out, for simulator state that
// changes apart from the test's own calls.
template <typename Predicate> bool Eventually(Predicate p)
{
    const auto deadline = Clock::now() + kPatience;
    while (!p()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class SimulatorTest : public ::testing::Test {
protected:
    // Stops any running instrument first, so a test can replace SetUp's plain start with one that
    // has faults or options. Turnaround is forced to zero so that replies come at once. A script
    // that fails to parse fails the test and returns before anything starts.
    void start(const std::string& faults = "", SimulatorOptions options = {})
    {
        instrument.stop();
        options.turnaround = 0ms;
        std::string error;
        const auto script = FaultScript::parse(faults, &error);
        ASSERT_TRUE(script) << error;
        options.faults = *script;
        ASSERT_TRUE(instrument.start(options, &error)) << error;
        // A new client on the new device path replaces the old one, so each start brings its own
        // connection.
        client = std::make_unique<Client>(instrument.devicePath());
        ASSERT_TRUE(client->ok());
    }
    void SetUp() override { start(); }

    // Writes 501 with the single-word code 0x40, the value in the count field: 1 lets writes
    // through, 0 refuses them again.
    void setWriteStatus(uint16_t value)
    {
        ASSERT_EQ(client->exchange(Request(0x40, 501, value), 8),
                  WriteReply(kAccepted, 501, value));
    }

    // instrument is declared before client, so client is destroyed first and closes its descriptor
    // while the device still exists.
    SimulatedInstrument instrument;
    std::unique_ptr<Client> client;
};

TEST_F(SimulatorTest, AnswersTheThreeExampleFrames)
{
    // Spelled byte by byte, a single-word read of 9997, answered with the model word.
    const Bytes identify{0x02, 0x00, 0x0D, 0x27, 0x00, 0x00, 0x00, 0x37};
    EXPECT_EQ(client->exchange(identify, 8), ReadReply(0x80, 9997, Words({0x2CB5})));

    const Bytes writeStatus{0x02, 0x40, 0xF5, 0x01, 0x01, 0x00, 0x00, 0x3A};
    EXPECT_EQ(client->exchange(writeStatus, 8), WriteReply(0x80, 501, 1));
    EXPECT_EQ(instrument.word(501), 1);
    EXPECT_EQ(instrument.writeStatusHistory(), std::vector<uint16_t>{1});

    const Bytes hardware{0x02, 0x04, 0xD9, 0x0E, 0x02, 0x00, 0x00, 0xF0};
    // Reads the two type-setting words at 3801, whose start-up values 3076 and 575 are the ids the
    // type-setting tests map to output 0 and communication 0.
    EXPECT_EQ(client->exchange(hardware, 10), ReadReply(0x80, 3801, Words({3076, 575})));

    EXPECT_EQ(instrument.requestsReceived(), 3u);
    EXPECT_EQ(instrument.requestsServed(), 3u);
    // Three 8-byte requests make 24 bytes received; the replies of 8, 8 and 10 bytes make 26 sent.
    EXPECT_EQ(instrument.bytesReceived(), 24u);
    // The simulator counts a reply's bytes just after handing them to the line, so the client
    // can hold them a moment before the count is up to date.
    for (int k = 0; k < 500 && instrument.bytesSent() < 26u; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(instrument.bytesSent(), 26u);
}

TEST_F(SimulatorTest, ReadsBackWhatWasWritten)
{
    setWriteStatus(1);

    // Word blocks across the register map, including the setup words that share image bytes
    // with the input processing block, the trend assignment and the output sources.
    struct WordCase {
        uint16_t address;
        std::initializer_list<uint16_t> words;
    };
    // Each block is written with 0x44 and read back with 0x04; the 101 block covers
    // display-position words, whose second word is written as 0xFFC8.
    const WordCase wordCases[] = {
        {2001, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {2021, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 0xAAAA, 0x5555}},
        {2101, {0x1111, 0x2222}},
        {2176, {7, 8, 9, 10}},
        {3013, {0xFFFF, 0x8000}},
        {3901, {1, 0}},
        {4801, {0x8001, 0x9018, 0, 60}},
        {4901,
         {0x9016, 0x9017, 0x9018, 0x9019, 0x901A, 0x901B, 0x901C, 0x901D, 0x901E, 0x901F, 0x9020}},
        {101, {3, 0xFFC8, 1}},
    };
    for (const WordCase& c : wordCases) {
        SCOPED_TRACE(c.address);
        const uint16_t n = uint16_t(c.words.size());
        // The write reply echoes the word count, and the read after it must return exactly the
        // words written.
        EXPECT_EQ(client->exchange(Request(0x44, c.address, n, Words(c.words)), 8),
                  WriteReply(kAccepted, c.address, n));
        EXPECT_EQ(client->exchange(Request(0x04, c.address, n), 6 + 2 * n),
                  ReadReply(kAccepted, c.address, Words(c.words)));
        // Checking the last word inside the instrument catches a write and read that agree with
        // each other but land on the wrong registers.
        EXPECT_EQ(instrument.word(uint16_t(c.address + n - 1)), *(c.words.end() - 1));
    }
    // The single-word codes: the value travels in the count field.
    EXPECT_EQ(client->exchange(Request(0x40, 2301, 0x1234), 8),
              WriteReply(kAccepted, 2301, 0x1234));
    // The single-word read 0x00 sends count 0 and gets back one word.
    EXPECT_EQ(client->exchange(Request(0x00, 2301, 0), 8),
              ReadReply(kAccepted, 2301, Words({0x1234})));

    // 32-bit values go most significant byte first, in both directions.
    const Bytes values = Values({0x3F800000, 0xBF800000, 0x12345678});
    // 0x46 writes 32-bit values one register each: 3 values at 3138 fill 3138, 3139 and 3140, the
    // last holding 0x12345678.
    EXPECT_EQ(client->exchange(Request(0x46, 3138, 3, values), 8), WriteReply(kAccepted, 3138, 3));
    EXPECT_EQ(instrument.doubleWord(3140), 0x12345678u);
    EXPECT_EQ(client->exchange(Request(0x06, 3138, 3), 18), ReadReply(kAccepted, 3138, values));
    // The expected reply is built from the value the instrument already holds, so only the byte
    // order is under test.
    EXPECT_EQ(client->exchange(Request(0x06, 3516, 1), 10),
              ReadReply(kAccepted, 3516, Values({instrument.doubleWord(3516)})));

    // A unit block: the header word in the count field, then eight data words.
    const Bytes unitData = Words({0x500C, 0x9021, 0xC00A, 0xC00B, 1, 2, 3, 0xFFFF});
    // 0x50 addresses a unit by number, puts its header word 0x4107 in the count field, and sends
    // eight data words. The 0x10 read returns header plus data: nine words, 24 bytes.
    EXPECT_EQ(client->exchange(Request(0x50, 3, 0x4107, unitData), 8),
              WriteReply(kAccepted, 3, 0x4107));
    EXPECT_EQ(instrument.unitBlock(3)[0], 0x4107);
    Bytes block = Words({0x4107});
    block.insert(block.end(), unitData.begin(), unitData.end());
    EXPECT_EQ(client->exchange(Request(0x10, 3, 0), 24), ReadReply(kAccepted, 3, block));
    // Unit 50, never written, reads as nine zero words.
    EXPECT_EQ(client->exchange(Request(0x10, 50, 0), 24), ReadReply(kAccepted, 50, Bytes(18, 0)));
}

TEST_F(SimulatorTest, KeepsTheConfigurationUnlessInWriteStatus)
{
    struct Write {
        const char* what;
        Bytes request;
        uint16_t address, count;
    };
    // One write of each kind: single word, word block, 32-bit value and unit block; a refused
    // reply still echoes the address and count.
    const Write writes[] = {
        {"word", Request(0x40, 2001, 99), 2001, 99},
        {"words", Request(0x44, 101, 2, Words({5, 6})), 101, 2},
        {"values", Request(0x46, 3501, 1, Values({0x40000000})), 3501, 1},
        {"unit block", Request(0x50, 1, 0x0005, Words({1, 2, 3, 4, 5, 6, 7, 8})), 1, 5},
    };
    // configuration() turns the registers back into an image, so equality shows that no refused
    // write touched them.
    const ConfigImage before = instrument.configuration();
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(client->exchange(w.request, 8),
                  WriteReply(kRefusedNotWriteStatus, w.address, w.count));
    }
    EXPECT_EQ(instrument.configuration(), before);

    setWriteStatus(1);
    for (const Write& w : writes)
        EXPECT_EQ(client->exchange(w.request, 8), WriteReply(kAccepted, w.address, w.count))
            << w.what;
    EXPECT_EQ(instrument.word(2001), 99);
    EXPECT_EQ(instrument.word(102), 6);
    EXPECT_EQ(instrument.doubleWord(3501), 0x40000000u);
    // Index 0 holds the header, so index 8 is the last data word, 8.
    EXPECT_EQ(instrument.unitBlock(1)[8], 8);

    setWriteStatus(0);
    EXPECT_EQ(client->exchange(Request(0x40, 2001, 1), 8),
              WriteReply(kRefusedNotWriteStatus, 2001, 1));
    EXPECT_EQ(instrument.word(2001), 99);
    // The history records the values written to 501 in order, 1 then 0; writes elsewhere are not
    // in it.
    EXPECT_EQ(instrument.writeStatusHistory(), (std::vector<uint16_t>{1, 0}));
}

TEST_F(SimulatorTest, RefusesWhatItDoesNotHold)
{
    setWriteStatus(1);
    // A refused read is as long as the accepted one would be, so the loader sees the status.
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    // A read with a usable count gets zero data of the full accepted length. Reads with no words
    // or too many, unknown commands and all writes get the 8-byte write-style reply. 0x83 answers
    // writes to words that exist but cannot be written: the model word, the loader-support word,
    // current values and records.
    const Case cases[] = {
        {"word outside the map", Request(0x00, 1000, 0), ReadReply(0x81, 1000, Bytes(2, 0))},
        {"run past the display positions", Request(0x04, 149, 3),
         ReadReply(0x81, 149, Bytes(6, 0))},
        {"no words", Request(0x04, 2001, 0), WriteReply(0x81, 2001, 0)},
        {"more words than a frame holds", Request(0x04, 10001, 126), WriteReply(0x81, 10001, 126)},
        {"32-bit read of words", Request(0x06, 2001, 2), ReadReply(0x81, 2001, Bytes(8, 0))},
        {"word read of 32-bit values", Request(0x04, 3101, 2), ReadReply(0x81, 3101, Bytes(4, 0))},
        {"unit 0", Request(0x10, 0, 0), ReadReply(0x81, 0, Bytes(18, 0))},
        {"unit 51", Request(0x10, 51, 0), ReadReply(0x81, 51, Bytes(18, 0))},
        {"unknown command", Request(0x22, 2001, 1), WriteReply(0x81, 2001, 1)},
        {"write outside the map", Request(0x40, 4805, 1), WriteReply(0x81, 4805, 1)},
        {"32-bit write of words", Request(0x46, 2001, 1, Values({1})), WriteReply(0x81, 2001, 1)},
        {"write unit 51", Request(0x50, 51, 1, Bytes(16, 0)), WriteReply(0x81, 51, 1)},
        {"write status 2", Request(0x40, 501, 2), WriteReply(0x81, 501, 2)},
        {"model word", Request(0x40, 9997, 1), WriteReply(0x83, 9997, 1)},
        {"loader-support word", Request(0x44, 9999, 1, Words({5})), WriteReply(0x83, 9999, 1)},
        {"current value", Request(0x40, 10603, 1), WriteReply(0x83, 10603, 1)},
        {"records", Request(0x44, 10001, 2, Words({1, 2})), WriteReply(0x83, 10001, 2)},
    };
    const ConfigImage before = instrument.configuration();
    for (const Case& c : cases)
        EXPECT_EQ(client->exchange(c.request, c.reply.size()), c.reply) << c.what;
    EXPECT_EQ(instrument.configuration(), before);
    EXPECT_EQ(instrument.word(9997), kModelWord);
    EXPECT_EQ(instrument.word(9999), 0);
    EXPECT_EQ(instrument.word(501), 1);
    // requestsServed counts only accepted requests, and every case here was refused.
    EXPECT_EQ(instrument.requestsServed(), 1u); // the write status only
}

TEST_F(SimulatorTest, SkipsNoiseAndAnswersTheNextRequest)
{
    // Each noise pattern is followed by a valid identify request. Its answer must arrive whole,
    // and bytesSkipped must grow by exactly the noise length, so resynchronising loses no byte of
    // the real request.
    const Bytes identify = Request(0x00, 9997, 0);
    const Bytes answer = ReadReply(kAccepted, 9997, Words({kModelWord}));
    Bytes badChecksum = identify;
    badChecksum.back() ^= 1;
    Bytes badPad = Request(0x04, 3801, 2);
    // Byte 6 is the pad, which must be 00; the checksum still matches the frame as first built, so
    // only the pad makes it bad.
    badPad[6] = 0x01;

    struct Case {
        const char* what;
        Bytes noise;
    };
    const Case cases[] = {
        {"garbage", {0xFF, 0x00, 0x13, 0x80, 0x27}},
        {"start bytes", {0x02, 0x02, 0x02}},
        {"request with a bad checksum", badChecksum},
        {"request with a bad pad byte", badPad},
        {"half a header", {0x02, 0x04, 0xD9}},
        // Announces 16 words of data: only the silence behind it shows it was noise.
        {"header of a long write", {0x02, 0x44, 0xD1, 0x07, 0x10, 0x00}},
        {"count beyond any frame", {0x02, 0x44, 0xD1, 0x07, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t received = instrument.requestsReceived();
        const uint64_t skipped = instrument.bytesSkipped();
        Bytes stream = c.noise;
        stream.insert(stream.end(), identify.begin(), identify.end());
        EXPECT_EQ(client->exchange(stream, answer.size()), answer);
        EXPECT_EQ(instrument.requestsReceived(), received + 1);
        EXPECT_EQ(instrument.bytesSkipped(), skipped + c.noise.size());
    }

    // A long burst of seeded random bytes neither crashes nor wedges the instrument.
    std::mt19937 random(20240611);
    // The bytes come from a fixed seed, so a failure repeats on every run.
    Bytes burst(4000);
    for (uint8_t& b : burst)
        b = uint8_t(random());
    const uint64_t before = instrument.bytesReceived();
    client->send(burst);
    // Waits until every byte of the burst has been taken in before judging what follows.
    ASSERT_TRUE(Eventually([&] { return instrument.bytesReceived() == before + burst.size(); }));
    std::this_thread::sleep_for(200ms); // let a dangling frame run out of its gap
    const uint64_t requests = instrument.requestsReceived();
    // After the quiet gap, the next request must still be recognised as a fresh frame.
    EXPECT_EQ(client->exchange(identify, answer.size()), answer);
    EXPECT_EQ(instrument.requestsReceived(), requests + 1);
}

TEST_F(SimulatorTest, MisbehavesAsScripted)
{
    // Odd requests are faulted, even ones are a plain identification read behind them, so each
    // fault's bytes on the line end where the next clean answer starts.
    start("drop 1; truncate 3:5; corrupt 5; refuse 7:0x85; junk 9:4; delay 11:300");
    // The sentinel follows each faulted request, so request numbers run 1 to 12 and the scripted
    // faults hit the odd ones.
    const Bytes sentinel = Request(0x00, 9997, 0);
    const Bytes sentinelAnswer = ReadReply(kAccepted, 9997, Words({kModelWord}));
    // Sends a request and the sentinel together, then awaits bytesBefore bytes of the faulted
    // reply plus the sentinel's answer. It checks the answer sits at the end and returns only the
    // faulted part. With bytesBefore 5, 5 + 8 = 13 bytes are awaited.
    auto faulted = [&](const Bytes& request, std::size_t bytesBefore) {
        Bytes both = request;
        both.insert(both.end(), sentinel.begin(), sentinel.end());
        client->send(both);
        Bytes got = client->receive(bytesBefore + sentinelAnswer.size());
        EXPECT_EQ(Bytes(got.begin() + std::min(bytesBefore, got.size()), got.end()),
                  sentinelAnswer);
        got.resize(std::min(bytesBefore, got.size()));
        return got;
    };

    // drop: nothing comes back, and the write was never carried out.
    EXPECT_EQ(faulted(Request(0x40, 501, 1), 0), Bytes{});
    EXPECT_EQ(instrument.word(501), 0);

    const Bytes hardware = ReadReply(kAccepted, 3801, Words({3076, 575}));
    // truncate 3:5 sends only the first 5 of the 10 reply bytes.
    EXPECT_EQ(faulted(Request(0x04, 3801, 2), 5), Bytes(hardware.begin(), hardware.begin() + 5));

    Bytes corrupted = faulted(Request(0x04, 3801, 2), hardware.size());
    ASSERT_EQ(corrupted.size(), hardware.size());
    // corrupt changes the checksum byte; putting it back shows that every other byte matches.
    EXPECT_NE(corrupted.back(), hardware.back());
    corrupted.back() = hardware.back();
    EXPECT_EQ(corrupted, hardware);

    // refuse: a well-formed frame of the full length with the scripted status.
    EXPECT_EQ(faulted(Request(0x04, 3801, 2), 10), ReadReply(0x85, 3801, Bytes(4, 0)));

    // junk: garbage first, then the complete reply.
    const Bytes junked = faulted(Request(0x04, 3801, 2), 4 + hardware.size());
    // junk 9:4 puts exactly four bytes ahead of the untouched reply.
    ASSERT_EQ(junked.size(), 4 + hardware.size());
    EXPECT_EQ(Bytes(junked.begin() + 4, junked.end()), hardware);

    // delay: the whole reply, late. Only a lower bound: a slow machine can only add to it.
    const auto sent = Clock::now();
    EXPECT_EQ(faulted(Request(0x04, 3801, 2), hardware.size()), hardware);
    EXPECT_GE(Clock::now() - sent, 300ms);

    // Six faulted requests and six sentinels.
    EXPECT_EQ(instrument.requestsReceived(), 12u);
    EXPECT_EQ(instrument.requestsServed(), 10u); // not the dropped one, nor the refused one
}

TEST_F(SimulatorTest, AlterAnswersAWrongValueUnderARightChecksum)
{
    // Every request is altered; only an accepted read has a value to change.
    start("alter 1; alter 2; alter 3; alter 4; alter 5; alter 6");
    // Read before the script runs, so the altered reply can be predicted. alter flips the low byte
    // of the first value: 3076 becomes 3076 ^ 0xFF while 575 is left alone.
    const uint32_t value = instrument.doubleWord(3516);
    struct Case {
        const char* what;
        Bytes request, reply;
    };
    const Case cases[] = {
        {"word", Request(0x00, 9997, 0), ReadReply(kAccepted, 9997, Words({kModelWord ^ 0xFF}))},
        {"words", Request(0x04, 3801, 2), ReadReply(kAccepted, 3801, Words({3076 ^ 0xFF, 575}))},
        {"32-bit value", Request(0x06, 3516, 1),
         ReadReply(kAccepted, 3516, Values({value ^ 0xFFu}))},
        {"unit block", Request(0x10, 50, 0),
         ReadReply(kAccepted, 50, Words({0xFF, 0, 0, 0, 0, 0, 0, 0, 0}))},
        {"refused read", Request(0x04, 1, 1), ReadReply(kRefusedRequest, 1, Words({0}))},
        {"write", Request(0x40, 501, 1), WriteReply(kAccepted, 501, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client->exchange(c.request, c.reply.size()), c.reply) << c.what;

    // The requests were carried out; only their replies were changed, not the registers.
    EXPECT_EQ(instrument.word(501), 1);
    // Request 7 is past the script, so its reply is untouched and shows the register still holds
    // 3076.
    EXPECT_EQ(WordsOf(client->exchange(Request(0x04, 3801, 2), 10)),
              (std::vector<uint16_t>{3076, 575}));
    EXPECT_EQ(instrument.requestsServed(), 6u); // all but the refused read
}

TEST_F(SimulatorTest, DisconnectMakesTheDeviceVanish)
{
    // The process id keeps the link path apart from other runs of this test.
    const std::string link =
        (std::filesystem::temp_directory_path() / ("vk62sim-test-" + std::to_string(getpid())))
            .string();
    SimulatorOptions options;
    options.linkPath = link;
    // disconnect 2 makes the second request end the device; the first is answered normally through
    // the link.
    start("disconnect 2", options);
    EXPECT_EQ(std::filesystem::read_symlink(link), instrument.devicePath());

    Client viaLink(link);
    ASSERT_TRUE(viaLink.ok());
    // The fixture's client is closed, leaving viaLink as the device's only user.
    client.reset();
    EXPECT_EQ(viaLink.exchange(Request(0x00, 9997, 0), 8),
              ReadReply(kAccepted, 9997, Words({kModelWord})));
    viaLink.send(Request(0x00, 9997, 0));
    // The second request gets no reply; the client sees the far end hang up instead.
    EXPECT_TRUE(viaLink.hungUp());
    // After disconnecting, the instrument stops serving and its link is gone.
    EXPECT_TRUE(Eventually([&] { return instrument.disconnected() && !instrument.serving(); }));
    EXPECT_FALSE(std::filesystem::is_symlink(link));

    // A new start brings a new device.
    start();
    EXPECT_EQ(client->exchange(Request(0x00, 9997, 0), 8),
              ReadReply(kAccepted, 9997, Words({kModelWord})));
}

TEST_F(SimulatorTest, ServesAgainAfterTheLoaderClosesAndReopens)
{
    const std::string path = instrument.devicePath();
    // Three rounds of open, write and close, writing 0, 1, 0; the history shows each in order, so
    // the device kept serving across closes.
    for (int round = 0; round < 3; ++round) {
        client = std::make_unique<Client>(path);
        ASSERT_TRUE(client->ok());
        EXPECT_EQ(client->exchange(Request(0x40, 501, round & 1), 8),
                  WriteReply(kAccepted, 501, round & 1));
        client.reset();
    }
    EXPECT_EQ(instrument.writeStatusHistory(), (std::vector<uint16_t>{0, 1, 0}));
}

// start refuses a link path that is a regular file: it fails, names the path in its error, leaves
// the file in place and does not serve.
TEST(SimulatorLink, LeavesOtherFilesAlone)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vk62sim-file-" + std::to_string(getpid()));
    {
        // The temporary stream closes at the end of the statement, so the file exists with its
        // content before start.
        std::ofstream(file) << "keep";
    }
    SimulatedInstrument instrument;
    SimulatorOptions options;
    options.linkPath = file.string();
    std::string error;
    EXPECT_FALSE(instrument.start(options, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_FALSE(instrument.serving());
    std::filesystem::remove(file);
}

TEST_F(SimulatorTest, StopInterruptsAPendingReply)
{
    // 60000 ms is the longest delay the script accepts; 60001 is among the mistakes below.
    start("delay 1:60000");
    client->send(Request(0x00, 9997, 0));
    // Waiting for the request to arrive makes stop interrupt the reply's delay rather than the
    // read.
    ASSERT_TRUE(Eventually([&] { return instrument.requestsReceived() == 1; }));
    instrument.stop(); // returns without waiting out the minute
    EXPECT_FALSE(instrument.serving());
    // No reply byte went out.
    EXPECT_EQ(instrument.bytesSent(), 0u);
}

TEST_F(SimulatorTest, PacesTheLineAtTheLoaderRate)
{
    SimulatorOptions options;
    // start still forces turnaround to zero, so the time measured is the line pacing alone.
    options.lineRate = true;
    start("", options);
    const auto sent = Clock::now();
    // A 20-word read: 8 request bytes out, 6 + 40 = 46 reply bytes back.
    const Bytes reply = client->exchange(Request(0x04, 2001, 20), 46);
    ASSERT_EQ(reply.size(), 46u);
    EXPECT_EQ(reply[1], kAccepted);
    // 8 request bytes and 46 reply bytes of 11 bits at 4800 bit/s: at least 123 ms. A lower bound
    // only; a slow machine can only make it longer.
    EXPECT_GE(Clock::now() - sent, 120ms);
}

TEST(FaultScript, ParsesEveryFaultKind)
{
    std::string error;
    // Statements split on ';' or a line break, '#' starts a comment, empty statements are skipped
    // and keywords ignore case, as DISCONNECT shows.
    const auto script = FaultScript::parse("drop 3; truncate 10:5; corrupt 12; refuse 30:0x85\n"
                                           "delay 5:700 # slow\n junk 7; junk 8:2; refuse 9;"
                                           "DISCONNECT 40;; corrupt 10; alter 13",
                                           &error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->faultFor(3, 1).drop);
    EXPECT_EQ(script->faultFor(10, 1).truncate, std::optional<std::size_t>(5));
    EXPECT_TRUE(script->faultFor(10, 1).corrupt); // statements for one request combine
    EXPECT_TRUE(script->faultFor(12, 1).corrupt);
    EXPECT_EQ(script->faultFor(30, 1).refuse, std::optional<uint8_t>(0x85));
    // refuse without a status gives 0x81.
    EXPECT_EQ(script->faultFor(9, 1).refuse, std::optional<uint8_t>(0x81));
    EXPECT_EQ(script->faultFor(5, 1).delayMs, 700);
    // junk without a count gives 5 bytes.
    EXPECT_EQ(script->faultFor(7, 1).junk, 5);
    EXPECT_EQ(script->faultFor(8, 1).junk, 2);
    EXPECT_TRUE(script->faultFor(40, 1).disconnect);
    EXPECT_TRUE(script->faultFor(13, 1).alter);
    // Requests no statement names have no fault, including 41 just past the disconnect.
    for (uint64_t clean : {1, 2, 4, 6, 11, 41})
        EXPECT_FALSE(script->faultFor(clean, 1).any()) << clean;
    // A script of nothing but a comment parses to an empty script, not an error.
    EXPECT_TRUE(FaultScript::parse("  # nothing\n", &error)->empty());
}

TEST(FaultScript, ReportsMistakes)
{
    // Each mistake comes second after a valid statement, so its error must name statement 2. The
    // list marks limits such as refuse 0x80 and 256, delay 60001, junk 0 and 65, random above 1 or
    // below 0, and a count on drop or alter.
    const char* mistakes[] = {
        "drop",        "drop 0",        "drop x",      "drop 3:4",      "drop -1",
        "truncate 10", "truncate 10:x", "corrupt 1:2", "refuse 3:0x80", "refuse 3:256",
        "delay 5",     "delay 5:60001", "junk 7:0",    "junk 7:65",     "random",
        "random 1.5",  "random -0.1",   "random x",    "explode 3",     "drop 3 4",
        "alter",       "alter 2:1",
    };
    for (const char* text : mistakes) {
        std::string error;
        EXPECT_FALSE(FaultScript::parse(std::string("corrupt 1; ") + text, &error)) << text;
        EXPECT_NE(error.find("statement 2"), std::string::npos) << text << ": " << error;
    }
}

TEST(FaultScript, RandomFaultsFollowTheSeed)
{
    // A scripted statement for request 7 takes the place of the random draw there.
    const auto script = FaultScript::parse("random 0.25; corrupt 7");
    ASSERT_TRUE(script);
    int faulted = 0, differ = 0;
    std::array<int, 5> kinds{};
    for (uint64_t request = 1; request <= 4000; ++request) {
        // The draw depends only on request number and seed: asking twice gives the same fault,
        // while seed 43 gives a different pattern.
        const Fault f = script->faultFor(request, 42);
        const Fault again = script->faultFor(request, 42);
        EXPECT_EQ(f.any(), again.any());
        EXPECT_EQ(f.delayMs, again.delayMs);
        EXPECT_FALSE(f.refuse || f.disconnect) << "random faults never end the conversation";
        EXPECT_FALSE(f.alter) << "nor do they answer a wrong value under a right checksum";
        faulted += f.any();
        differ += f.any() != script->faultFor(request, 43).any();
        kinds[0] += f.drop;
        kinds[1] += f.truncate.has_value();
        kinds[2] += f.corrupt;
        kinds[3] += f.junk > 0;
        kinds[4] += f.delayMs > 0;
    }
    // 4000 × 0.25 is 1000 expected faults; 800 to 1200 leaves room for chance.
    EXPECT_GT(faulted, 800);
    EXPECT_LT(faulted, 1200);
    EXPECT_GT(differ, 0);
    // Each of the five random kinds turns up at least once.
    for (int k : kinds)
        EXPECT_GT(k, 0);
    const Fault scripted = script->faultFor(7, 42);
    EXPECT_TRUE(scripted.corrupt && !scripted.drop && !scripted.truncate);
}

TEST(SignalCodes, ConvertBothWays)
{
    struct Case {
        int16_t image;
        int unit, terminal;
        uint16_t instrument;
        int16_t back;
    };
    // Each row holds the image code, the unit and terminal it sits on, the instrument code and
    // what that code converts back to. Unit and terminal are nonzero only in the -32768 rows,
    // where the two positions give different codes, 0xC00B and 0xC0C4. 9999 passes both ways
    // unchanged.
    const Case cases[] = {
        {0, 0, 0, 0x0000, 0},
        {9001, 0, 0, 0x8000, 9001}, // a pair, although 0x8000 is also the fixed-data code
        {9002, 0, 0, 0x8001, 9002},
        {3009, 0, 0, 0x8018, 3009},
        {9527, 0, 0, 0x500C, 9527}, // a pair inside a range
        {9521, 0, 0, 0x5000, 9521},
        {9526, 0, 0, 0x5005, 9526},
        {12, 0, 0, 0x9021, 12},
        {1, 0, 0, 0x9016, 1},
        {50, 0, 0, 0x9047, 50},
        {-32768, 3, 3, 0xC00B, -32768},
        {-32768, 50, 0, 0xC0C4, -32768},
        {7101, 0, 0, 0x6000, 7101},
        {7111, 0, 0, 0x600A, 10101}, // the ranges overlap by one code
        {10110, 0, 0, 0x6013, 10110},
        {7041, 0, 0, 0xA028, 10201},
        {10216, 0, 0, 0xA037, 10216},
        {9103, 0, 0, 0x9002, 9103},
        {9113, 0, 0, 0x9005, 9113},
        {8003, 0, 0, 0x900E, 8003},
        {9720, 0, 0, 0x2208, 9720},
        {9603, 0, 0, 0x0480, 9603},
        {9999, 0, 0, 9999, 9999}, // unset stays as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // Both conversions are static, so no running instrument is needed.
        EXPECT_EQ(SimulatedInstrument::toInstrumentCode(c.image, c.unit, c.terminal), c.instrument);
        EXPECT_EQ(SimulatedInstrument::fromInstrumentCode(c.instrument), c.back);
    }
}

TEST_F(SimulatorTest, MapsAConfigurationImageOntoTheRegisters)
{
    // The image is filled at known offsets and loaded; the reads below show where each field
    // lands, and converting back must give the same image.
    ConfigImage image = StartupImage();
    auto& p = image.parameters;
    p.setU16(0, 123);     // C01 at 2001
    p.setU16(66, 0x1111); // the first input word, also behind 2034
    p.setU16(68, 0x2222);
    p.setF32(1214, 1.5f);           // first % variable at 3101
    p.setF32(1514, -2.0f);          // last engineering-unit value at 3516
    p.setI16(1592, 9002);           // TRD.01 = PV1
    p.setI16(1594, 3);              // TRD.02 = unit 3
    p.setU16(1598, 5);              // TRD.TM
    // Output sources sit 65 bytes apart from 1600; the two set here are read back at 4901 and
    // 4911.
    p.setI16(1600 + 65 * 1, 12);    // AO1 from unit 12
    p.setI16(1600 + 65 * 11, 9701); // DO8 from a flag
    auto& units = image.units;
    const std::size_t u3 = ConfigImage::unitRecord(3);
    // Unit record 3: byte 0 is the display position, byte 1 the formula, byte 83 the dynamic area,
    // input codes sit at 55, 62, 69 and 76, and fixed values at 72 and 79.
    units.setU8(u3 + 0, 0xC8);  // display position
    units.setU8(u3 + 1, 7);     // formula
    units.setU8(u3 + 83, 0x41); // dynamic area
    units.setI16(u3 + 55, 9527);
    units.setI16(u3 + 62, 12);
    units.setI16(u3 + 69, -32768);
    units.setI16(u3 + 76, -32768);
    units.setI16(u3 + 72, 250); // fixed value of P1
    units.setI16(u3 + 79, -1);  // fixed value of P2
    const std::size_t u50 = ConfigImage::unitRecord(50);
    units.setU8(u50 + 0, 50);
    units.setU8(u50 + 1, 99);
    units.setI16(u50 + 55, 9999);

    // The registers are replaced while the fixture's client stays connected.
    instrument.loadConfiguration(image);

    // On the wire, as the loader would read it.
    EXPECT_EQ(WordsOf(client->exchange(Request(0x00, 2001, 0), 8)), std::vector<uint16_t>{123});
    // 2034 and 2035 show the input words at offsets 66 and 68, the same bytes 2101 reads, so one
    // image area appears under two register ranges.
    EXPECT_EQ(WordsOf(client->exchange(Request(0x04, 2034, 2), 10)),
              (std::vector<uint16_t>{0x1111, 0x2222}));
    EXPECT_EQ(client->exchange(Request(0x06, 3101, 1), 10),
              ReadReply(kAccepted, 3101, Values({0x3FC00000})));
    EXPECT_EQ(instrument.doubleWord(3516), 0xC0000000u);
    // TRD.01 and TRD.02 arrive as instrument codes, 9002 as 0x8001 and unit 3 as 0x9018, and
    // TRD.TM's 5 is the fourth word.
    EXPECT_EQ(WordsOf(client->exchange(Request(0x04, 4801, 4), 14)),
              (std::vector<uint16_t>{0x8001, 0x9018, 0, 5}));
    EXPECT_EQ(instrument.word(4901), 0x9021);
    EXPECT_EQ(instrument.word(4911), 0x2001);
    EXPECT_EQ(WordsOf(client->exchange(Request(0x04, 101, 3), 12)),
              (std::vector<uint16_t>{0, 0, 0xFFC8}));
    // Unit 3's display byte 0xC8 reads at 103 as 0xFFC8, taken as signed. Its block header is
    // 0x4107, the dynamic area 0x41 above formula 7. Then come the four converted codes, and after
    // them the fixed values 250 and -1 as words 7 and 8.
    EXPECT_EQ(WordsOf(client->exchange(Request(0x10, 3, 0), 24)),
              (std::vector<uint16_t>{0x4107, 0x500C, 0x9021, 0xC00A, 0xC00B, 0, 0, 250, 0xFFFF}));
    EXPECT_EQ(instrument.unitBlock(50)[0], 99);
    EXPECT_EQ(instrument.unitBlock(50)[1], 9999);

    // Back into an image: every transferred field returns.
    EXPECT_EQ(instrument.configuration(image), image);
    // configuration(image) equals the given image, while configuration() starts from a default
    // ConfigImage, so fields the line does not carry keep default values, as the layout check
    // shows.
    const ConfigImage bare = instrument.configuration();
    EXPECT_EQ(bare.parameters.u16(0), 123);
    EXPECT_EQ(bare.parameters.i16(1600 + 65), 12);
    EXPECT_EQ(bare.units.u8(u3), 0xC8);
    EXPECT_EQ(bare.units.i16(u3 + 76), -32768);
    EXPECT_EQ(bare.layout, ConfigImage{}.layout); // nothing untransferred is invented

    // What the line writes shows in the image the same way.
    setWriteStatus(1);
    // Unit 4 on the wire: header 3 becomes formula 3, and codes 0x9021, 0x8001 and 0xC00E come
    // back as unit 12, 9002 and -32768.
    ASSERT_EQ(client->exchange(
                  Request(0x50, 4, 0x0003, Words({0x9021, 0x8001, 0xC00E, 0, 0, 0, 0, 0})), 8),
              WriteReply(kAccepted, 4, 3));
    const ConfigImage written = instrument.configuration(image);
    const std::size_t u4 = ConfigImage::unitRecord(4);
    EXPECT_EQ(written.units.u8(u4 + 1), 3);
    EXPECT_EQ(written.units.i16(u4 + 55), 12);
    EXPECT_EQ(written.units.i16(u4 + 62), 9002);
    EXPECT_EQ(written.units.i16(u4 + 69), -32768);
}

TEST(SimulatorRegisters, HoldEveryParameterBlockWhereTheImageKeepsIt)
{
    // Each parameter word of the image gets a value of its own: 0x4000 + its word index.
    ConfigImage image;
    image.clear();
    // All 800 words of the first 1600 bytes get 0x4000 plus their word index, so a register mapped
    // to the wrong offset shows the wrong value; offset 1578, for example, holds 0x4000 + 789.
    for (std::size_t offset = 0; offset < 1600; offset += 2)
        image.parameters.setU16(offset, uint16_t(0x4000 + offset / 2));
    // Built from the image and never started: registers and conversion are checked without a line.
    SimulatedInstrument instrument(image);

    // The first and last register of blocks, with the image offset each must hold.
    struct Word {
        uint16_t address;
        std::size_t offset;
    };
    // Some blocks share image bytes: 2035 reads offset 68, while 2101 starts at 66.
    const Word words[] = {
        {3801, 1578}, {3805, 1586}, {2001, 0},    {2020, 38},   {2021, 40},   {2035, 68},
        {2101, 66},   {2116, 96},   {2145, 154},  {2146, 156},  {2161, 186},  {2179, 222},
        {2201, 246},  {2216, 276},  {2230, 304},  {2301, 306},  {2313, 330},  {2396, 496},
        {2501, 498},  {2518, 532},  {2602, 700},  {2701, 702},  {2717, 734},  {2828, 956},
        {2901, 958},  {2917, 990},  {3028, 1212}, {3201, 1374}, {3210, 1392}, {3301, 1394},
        {3320, 1432}, {3401, 1434}, {3410, 1452}, {3601, 1518}, {3610, 1536}, {3618, 1552},
        {3701, 1554}, {3707, 1566}, {3712, 1576}, {3901, 1588}, {3902, 1590}, {4804, 1598},
    };
    // 32-bit registers advance four image bytes each: 3101 at 1214, 3111 forty bytes later at
    // 1254, and 3140 at 1370.
    const Word values[] = {
        {3101, 1214}, {3111, 1254}, {3140, 1370}, {3501, 1454}, {3509, 1486}, {3516, 1514},
    };
    const ConfigImage back = instrument.configuration();
    for (const Word& w : words) {
        SCOPED_TRACE(w.address);
        EXPECT_EQ(instrument.word(w.address), image.parameters.u16(w.offset));
        EXPECT_EQ(back.parameters.u16(w.offset), image.parameters.u16(w.offset));
    }
    for (const Word& v : values) {
        SCOPED_TRACE(v.address);
        EXPECT_EQ(instrument.doubleWord(v.address), image.parameters.u32(v.offset));
        EXPECT_EQ(back.parameters.u32(v.offset), image.parameters.u32(v.offset));
    }
    // Nothing outside the blocks: the gaps between them and the registers around them.
    for (uint16_t outside : {2036, 2100, 2150, 2160, 2231, 2397, 2603, 3029, 3141, 3517, 3806})
        EXPECT_FALSE(instrument.setWord(outside, 1)) << outside;
}

TEST_F(SimulatorTest, GeneratesLiveValuesAndARecordHistory)
{
    // Current values: three words at 10603 in tenths of a percent, within each signal's range.
    for (int poll = 0; poll < 3; ++poll) {
        // Judged by these bounds, the first two current values stay within 100 to 900 tenths,
        // while the third takes only 250 or 750.
        const auto values = WordsOf(client->exchange(Request(0x04, 10603, 3), 12));
        ASSERT_EQ(values.size(), 3u);
        EXPECT_GE(int16_t(values[0]), 100);
        EXPECT_LE(int16_t(values[0]), 900);
        EXPECT_GE(int16_t(values[1]), 100);
        EXPECT_LE(int16_t(values[1]), 900);
        EXPECT_TRUE(values[2] == 250 || values[2] == 750) << values[2];
    }
    // A value set with setWord is what the line reads; after releaseCurrentValues, generation
    // replaces it.
    instrument.setWord(10604, uint16_t(-35));
    EXPECT_EQ(WordsOf(client->exchange(Request(0x04, 10604, 1), 8)),
              std::vector<uint16_t>{uint16_t(-35)});
    instrument.releaseCurrentValues();
    EXPECT_NE(instrument.word(10604), uint16_t(-35));

    // Records: the count in one word, then blocks of 20 read newest first, as the loader does.
    EXPECT_EQ(WordsOf(client->exchange(Request(0x00, 10601, 0), 8)),
              std::vector<uint16_t>{kRecordCapacity});
    // Each record range is read from its last 20 words backwards, at base + remaining − 20, and
    // each block is copied into its place in history.
    for (uint16_t base : kRecordRegister) {
        std::vector<uint16_t> history(kRecordCapacity);
        for (int remaining = kRecordCapacity; remaining > 0; remaining -= 20) {
            const uint16_t at = uint16_t(base + remaining - 20);
            const auto block = WordsOf(client->exchange(Request(0x04, at, 20), 46));
            ASSERT_EQ(block.size(), 20u);
            std::copy(block.begin(), block.end(), history.begin() + (remaining - 20));
        }
        // The assembled history must end with the same word the instrument holds at the end of the
        // range.
        EXPECT_EQ(history.back(), instrument.word(uint16_t(base + kRecordCapacity - 1)));
        const auto [lo, hi] =
            std::minmax_element(history.begin(), history.end(),
                                [](uint16_t a, uint16_t b) { return int16_t(a) < int16_t(b); });
        EXPECT_GE(int16_t(*lo), 100) << base;
        EXPECT_LE(int16_t(*hi), 900) << base;
        EXPECT_GE(int16_t(*hi) - int16_t(*lo), 400) << base << ": a history that moves";
    }
}

TEST(SimulatorCommandLine, ServesUntilTerminatedAndRejectsBadOptions)
{
    // Spawns the simulator with args and sends its standard error to /dev/null. When out is given,
    // standard output goes into a pipe whose read end is returned through out. The parent closes
    // the write end, so end of file follows the child's exit.
    auto run = [](std::vector<std::string> args, int* out) {
        std::vector<char*> argv{const_cast<char*>(VK62SIM_PATH)};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int pipeFds[2] = {-1, -1};
        if (out) {
            EXPECT_EQ(::pipe(pipeFds), 0);
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
            posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        }
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, VK62SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (out) {
            ::close(pipeFds[1]);
            *out = pipeFds[0];
        }
        return pid;
    };
    auto exitCode = [](pid_t pid) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        // An exit by signal counts as -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // Each bad option must make the program exit with status 2.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},          {"--seed", "x"},        {"--loader-word", "65536"},
        {"--faults", "drop"}, {"--faults=explode 1"}, {"--config", "/nonexistent/a.VK6"},
        {"--link"},           {"--line-rate=1"},
    };
    for (const auto& args : bad)
        EXPECT_EQ(exitCode(run(args, nullptr)), 2) << args[0];

    // From a project file, with the loader-support word set.
    const std::string project =
        (std::filesystem::temp_directory_path() / ("vk62sim-" + std::to_string(getpid()) + ".VK6"))
            .string();
    ConfigImage image = StartupImage();
    image.parameters.setU16(0, 4321);
    ASSERT_TRUE(SaveProject(image, project));

    int out = -1;
    // Kills and reaps the child on scope exit unless pid has been set to -1 after a normal end.
    struct Running { // ends the simulator even when an assertion below gives up early
        pid_t pid;
        ~Running()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } sim{run({"--config", project, "--loader-word", "0x0007", "--seed=5"}, &out)};
    std::string line;
    char c = 0;
    pollfd p{out, POLLIN, 0};
    // The first output line is the device path, read one byte at a time, giving up after kPatience
    // of silence.
    while (::poll(&p, 1, int(std::chrono::milliseconds(kPatience).count())) > 0 &&
           ::read(out, &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out);
    std::filesystem::remove(project);
    {
        Client client(line);
        ASSERT_TRUE(client.ok()) << "device \"" << line << "\"";
        // --loader-word 0x0007 shows at 9999, and the project's 4321 shows at 2001.
        EXPECT_EQ(WordsOf(client.exchange(Request(0x00, 9999, 0), 8)), std::vector<uint16_t>{7});
        EXPECT_EQ(WordsOf(client.exchange(Request(0x00, 2001, 0), 8)), std::vector<uint16_t>{4321});
    }
    ::kill(sim.pid, SIGTERM);
    // SIGTERM must end the program with status 0; std::exchange clears pid so Running does not
    // kill it again.
    EXPECT_EQ(exitCode(std::exchange(sim.pid, -1)), 0);
}

} // namespace
} // namespace vk6::sim
