#include "comm/Protocol.h"
#include "comm/Registers.h"
#include "comm/Transfer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <span>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace vk6;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Reply(Bytes body);
Bytes ReadReply(const Bytes& data, uint8_t status = 0x80);

// A peer on a pseudo-terminal that records every request and answers each with the next scripted
// reply (an empty reply answers nothing). The probes that resynchronise the line (reads of
// parameter blocks) are answered at once, as an instrument would, and counted apart.
class ScriptedPeer {
public:
    ScriptedPeer()
    {
        char name[256];
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        termios t;
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        m_device = name;
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    const std::string& device() const { return m_device; }

    // Each request of `length` bytes gets the next reply.
    void expect(std::size_t length, Bytes reply)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back({length, std::move(reply)});
    }
    std::vector<Bytes> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Off: probes are requests like any other, answered from the script.
    void answerProbes(bool on) { m_answerProbes = on; }
    int probes()
    {
        std::lock_guard lock(m_mutex);
        return m_probes;
    }
    // Sends bytes at once, outside any request.
    void push(const Bytes& bytes) { ::write(m_master, bytes.data(), bytes.size()); }

private:
    struct Step {
        std::size_t length;
        Bytes reply;
    };
    void run()
    {
        Bytes pending;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            uint8_t buf[512];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buf, buf + n);
            std::lock_guard lock(m_mutex);
            while (m_answerProbes) {
                const Bytes* answer = probeAnswer(pending);
                if (!answer)
                    break;
                pending.erase(pending.begin(), pending.begin() + 8);
                ++m_probes;
                ::write(m_master, answer->data(), answer->size());
            }
            while (!m_script.empty() && pending.size() >= m_script.front().length) {
                const Step step = m_script.front();
                m_script.pop_front();
                m_requests.emplace_back(pending.begin(),
                                        pending.begin() + static_cast<long>(step.length));
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(step.length));
                if (!step.reply.empty())
                    ::write(m_master, step.reply.data(), step.reply.size());
            }
        }
    }

    // The answer when `pending` starts with a probe.
    static const Bytes* probeAnswer(const Bytes& pending)
    {
        static const std::vector<std::pair<Bytes, Bytes>> answers = [] {
            std::vector<std::pair<Bytes, Bytes>> all;
            for (const TProtocol::Probe& p : TProtocol::kProbes)
                all.emplace_back(RequestFrame(command::kReadWords, p.address, p.count),
                                 ReadReply(Bytes(2 * std::size_t{p.count}, 0)));
            return all;
        }();
        if (pending.size() < 8)
            return nullptr;
        const Bytes head(pending.begin(), pending.begin() + 8);
        for (const auto& [probe, answer] : answers)
            if (head == probe)
                return &answer;
        return nullptr;
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_device;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_answerProbes{true};
    std::mutex m_mutex;
    std::deque<Step> m_script;
    std::vector<Bytes> m_requests;
    int m_probes = 0;
};

// A reply frame with a correct checksum.
Bytes Reply(Bytes body)
{
    body.push_back(FrameChecksum(body));
    return body;
}

Bytes ReadReply(const Bytes& data, uint8_t status)
{
    Bytes body{0x02, status, 0, 0};
    body.insert(body.end(), data.begin(), data.end());
    body.push_back(0x00);
    return Reply(body);
}

Bytes WriteReply(uint8_t status = 0x80, uint8_t start = 0x02)
{
    return Reply({start, status, 0, 0, 0, 0, 0});
}

class ProtocolTest : public ::testing::Test {
protected:
    ScriptedPeer peer;
    TProtocol protocol;

    void SetUp() override
    {
        protocol.setDevicePath(peer.device());
        ASSERT_EQ(protocol.OpenPort(), 0);
    }
    // The probes that a newly opened port sends before its first request, and that request.
    void bringInStep()
    {
        peer.expect(8, ReadReply({0x05, 0x00}));
        ASSERT_EQ(protocol.ReadWord(2000), std::optional<uint16_t>(5));
        ASSERT_FALSE(protocol.outOfStep());
    }
};

} // namespace

TEST(Frames, TheProtocolsExamples)
{
    EXPECT_EQ(RequestFrame(command::kReadWord, 9997, 0),
              (Bytes{0x02, 0x00, 0x0D, 0x27, 0x00, 0x00, 0x00, 0x37}));
    EXPECT_EQ(RequestFrame(command::kWriteWord, 501, 1),
              (Bytes{0x02, 0x40, 0xF5, 0x01, 0x01, 0x00, 0x00, 0x3A}));
    EXPECT_EQ(RequestFrame(command::kReadWords, 3801, 2),
              (Bytes{0x02, 0x04, 0xD9, 0x0E, 0x02, 0x00, 0x00, 0xF0}));
    const Bytes write = RequestFrame(command::kWriteWords, 0x0102, 2, {0x34, 0x12, 0x78, 0x56});
    EXPECT_EQ(write.size(), 12u);
    EXPECT_EQ(write[10], 0x00);
    EXPECT_EQ(write[11], FrameChecksum(std::span(write).first(11)));
}

TEST_F(ProtocolTest, ReadsDecodeWordsAndValues)
{
    peer.expect(8, ReadReply({0xB5, 0x2C}));
    const auto word = protocol.ReadWords(2001, 1);
    ASSERT_TRUE(word);
    EXPECT_EQ(*word, std::vector<uint16_t>{0x2CB5});

    // A read reply's first byte is not examined.
    Bytes odd = ReadReply({0x04, 0x0C, 0x3F, 0x02});
    odd[0] = 0x55;
    odd.back() = FrameChecksum(std::span(odd).first(odd.size() - 1));
    peer.expect(8, odd);
    const auto words = protocol.ReadWords(3801, 2);
    ASSERT_TRUE(words);
    EXPECT_EQ((*words)[0], 0x0C04);
    EXPECT_EQ((*words)[1], 0x023F);

    // 32-bit values arrive most significant byte first: high word 0x3F80, low word 0x0000.
    peer.expect(8, ReadReply({0x3F, 0x80, 0x00, 0x00}));
    const auto values = protocol.ReadDoubleWords(3101, 1);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, std::vector<uint32_t>{0x3F800000});

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], RequestFrame(command::kReadDoubleWords, 3101, 1));
}

TEST_F(ProtocolTest, WritesSendTheirData)
{
    peer.expect(8, WriteReply());
    const uint16_t one[] = {1};
    ASSERT_TRUE(protocol.WriteWords(501, one));
    peer.expect(12, WriteReply());
    const uint16_t two[2] = {0x1234, 0x5678};
    ASSERT_TRUE(protocol.WriteWords(0x0102, two));
    peer.expect(12, WriteReply());
    const uint32_t value[] = {0x3F800000};
    ASSERT_TRUE(protocol.WriteDoubleWords(3101, value));
    peer.expect(24, WriteReply());
    const uint16_t unit[8] = {0x9004, 0xC001, 0xC002, 0xC003, 0, 0, 1000, 1000};
    ASSERT_TRUE(protocol.WriteUnitBlock(3, 0x0001, unit));

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], RequestFrame(command::kWriteWord, 501, 1));
    EXPECT_EQ(requests[1], RequestFrame(command::kWriteWords, 0x0102, 2, {0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(requests[2], RequestFrame(command::kWriteDoubleWords, 3101, 1, {0x3F, 0x80, 0, 0}));
    EXPECT_EQ(requests[3][1], command::kWriteUnitBlock);
    EXPECT_EQ(requests[3][2], 3);
    EXPECT_EQ(requests[3][4], 0x01); // the header word travels in the count field
    EXPECT_EQ(requests[3][6], 0x04);
    EXPECT_EQ(requests[3][7], 0x90);
}

TEST_F(ProtocolTest, RefusalEndsAtOnce)
{
    peer.expect(8, ReadReply({0, 0}, 0x81));
    EXPECT_FALSE(protocol.ReadWords(2001, 1));
    EXPECT_EQ(protocol.LastError(), 0x81000000u);
    EXPECT_EQ(protocol.lastAttempts(), 1);
    peer.expect(8, WriteReply(0x82));
    const uint16_t one[] = {1};
    EXPECT_FALSE(protocol.WriteWords(501, one));
    EXPECT_EQ(protocol.LastError(), 0x82000000u);
}

TEST_F(ProtocolTest, BadRepliesAreRepeatedThreeTimes)
{
    Bytes bad = ReadReply({1, 0});
    bad.back() ^= 0xFF;
    for (int k = 0; k < 3; ++k)
        peer.expect(8, bad);
    EXPECT_FALSE(protocol.ReadWords(2001, 1));
    EXPECT_EQ(protocol.LastError(), 0x20000u);
    EXPECT_EQ(protocol.lastAttempts(), 3);

    Bytes badWrite = WriteReply();
    badWrite.back() ^= 0xFF;
    for (int k = 0; k < 3; ++k)
        peer.expect(8, badWrite);
    const uint16_t one[] = {1};
    EXPECT_FALSE(protocol.WriteWords(501, one));
    EXPECT_EQ(protocol.LastError(), 0x40000u);

    // A write reply that does not start with 0x02 fails even with a right checksum; the third
    // attempt succeeds.
    peer.expect(8, WriteReply(0x80, 0x03));
    peer.expect(8, WriteReply(0x80, 0x03));
    peer.expect(8, WriteReply());
    EXPECT_TRUE(protocol.WriteWords(501, one));
    EXPECT_EQ(protocol.lastAttempts(), 3);
    EXPECT_EQ(protocol.LastError(), 0x20000u); // a success does not reset it
    EXPECT_EQ(peer.requests().size(), 9u);
}

TEST_F(ProtocolTest, NoReplyTimesOutAfterThreeSends)
{
    for (int k = 0; k < 3; ++k)
        peer.expect(8, {});
    EXPECT_FALSE(protocol.ReadWords(2001, 1));
    EXPECT_EQ(protocol.LastError(), TComm::kTimeoutError);
    EXPECT_EQ(protocol.lastAttempts(), 3);
    EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(ProtocolTest, ShortAndLongReplies)
{
    // Five of eight bytes: a time-out with the count of what came.
    uint8_t buffer[16];
    uint32_t error = 0;
    int count = 0;
    peer.push({1, 2, 3, 4, 5});
    EXPECT_FALSE(protocol.ReceiveBytes(std::span(buffer).first(8), error, count));
    EXPECT_EQ(error, TComm::kTimeoutError);
    EXPECT_EQ(count, 5);
    // Ten bytes in one chunk while eight are expected: the other two are dropped.
    peer.push({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(protocol.ReceiveBytes(std::span(buffer).first(8), error, count));
    EXPECT_EQ(count, 8);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_FALSE(protocol.ReceiveBytes(std::span(buffer).first(1), error, count));
    EXPECT_EQ(count, 0);
}

TEST_F(ProtocolTest, ALateReplyToTheSameRequestServesItsRepeat)
{
    bringInStep();
    // The first attempt gets nothing in time; its reply arrives late and is taken by the repeat.
    peer.expect(8, {});
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        peer.push(ReadReply({0x07, 0x00}));
    });
    peer.expect(8, {});
    peer.expect(8, {});
    const auto word = protocol.ReadWord(2001);
    late.join();
    ASSERT_TRUE(word);
    EXPECT_EQ(*word, 7);
    EXPECT_GE(protocol.lastAttempts(), 2);
}

TEST_F(ProtocolTest, NoReplyIsTakenForTheAnswerToAnotherRequest)
{
    bringInStep();
    struct Case {
        const char* what;
        std::function<void()> stale; // puts bytes on the line that answer nothing of what follows
    };
    const Case cases[] = {
        {"a late answer to a repeated request",
         [&] {
             // The first attempt times out; the repeat is answered at once; the first attempt's
             // answer comes after that.
             peer.expect(8, {});
             peer.expect(8, ReadReply({0x07, 0x00}));
             std::thread late([&] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(700));
                 peer.push(ReadReply({0x07, 0x00}));
             });
             EXPECT_EQ(protocol.ReadWord(2001), std::optional<uint16_t>(7));
             late.join();
         }},
        {"bytes already waiting before the request",
         [&] {
             peer.push(ReadReply({0x07, 0x00}));
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }},
        {"the rest of a reply that failed, still coming in",
         [&] {
             // Junk before the reply pushes its last bytes past the expected length; they arrive
             // while the repeat is due.
             Bytes first{0xEE, 0xEE, 0xEE, 0xEE};
             const Bytes reply = ReadReply({0x07, 0x00});
             first.insert(first.end(), reply.begin(), reply.end() - 4);
             peer.expect(8, first);
             std::thread rest([&, tail = Bytes(reply.end() - 4, reply.end())] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 peer.push(tail);
             });
             peer.expect(8, reply);
             EXPECT_EQ(protocol.ReadWord(2001), std::optional<uint16_t>(7));
             rest.join();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.stale();
        peer.expect(8, ReadReply({0x09, 0x00}));
        EXPECT_EQ(protocol.ReadWord(2002), std::optional<uint16_t>(9));
    }
}

TEST_F(ProtocolTest, AfterARepeatTheLineIsResynchronisedBeforeTheNextRequest)
{
    // A newly opened port may still receive replies to an earlier program's requests: two probes
    // go before the first request.
    peer.expect(8, ReadReply({0x05, 0x00}));
    EXPECT_EQ(protocol.ReadWord(2000), std::optional<uint16_t>(5));
    EXPECT_FALSE(protocol.outOfStep());
    EXPECT_EQ(peer.probes(), 2);

    Bytes bad = ReadReply({1, 0});
    bad.back() ^= 0xFF;
    peer.expect(8, bad);
    peer.expect(8, ReadReply({0x07, 0x00}));
    EXPECT_EQ(protocol.ReadWord(2001), std::optional<uint16_t>(7));
    EXPECT_TRUE(protocol.outOfStep());
    EXPECT_EQ(peer.probes(), 2);

    // Two probes answered, then the request itself.
    peer.expect(8, ReadReply({0x09, 0x00}));
    EXPECT_EQ(protocol.ReadWord(2002), std::optional<uint16_t>(9));
    EXPECT_FALSE(protocol.outOfStep());
    EXPECT_EQ(peer.probes(), 4);
    EXPECT_EQ(protocol.resynchronisations(), 2);

    // A line in step sends no probes.
    peer.expect(8, ReadReply({0x0A, 0x00}));
    EXPECT_EQ(protocol.ReadWord(2003), std::optional<uint16_t>(10));
    EXPECT_EQ(peer.probes(), 4);
    EXPECT_EQ(peer.requests().size(), 5u);
}

TEST_F(ProtocolTest, AReplyWithMoreBytesBehindItIsNotUsed)
{
    bringInStep();
    const int probes = peer.probes();
    // Two replies in one go: the first may answer an earlier request. Neither is taken; the line
    // is resynchronised and the request asked again.
    Bytes two = ReadReply({0x07, 0x00});
    const Bytes second = ReadReply({0x08, 0x00});
    two.insert(two.end(), second.begin(), second.end());
    peer.expect(8, two);
    peer.expect(8, ReadReply({0x09, 0x00}));
    EXPECT_EQ(protocol.ReadWord(2001), std::optional<uint16_t>(9));
    EXPECT_EQ(protocol.lastAttempts(), 2);
    EXPECT_EQ(peer.probes(), probes + 2);
}

TEST_F(ProtocolTest, ProbesAnsweredOneRequestLateNeverCount)
{
    // Every probe is answered with the reply of the probe before it: the line never gets back in
    // step, and the request itself is never sent.
    peer.answerProbes(false);
    peer.expect(8, {});
    for (int k = 1; k < TProtocol::kProbeLimit; ++k)
        peer.expect(8, ReadReply(Bytes(2 * std::size_t{TProtocol::kProbes[k - 1].count}, 0)));
    EXPECT_FALSE(protocol.ReadWord(2002));
    EXPECT_EQ(protocol.LastError(), TComm::kTimeoutError);
    EXPECT_TRUE(protocol.outOfStep());
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), std::size_t(TProtocol::kProbeLimit));
    for (std::size_t k = 0; k < requests.size(); ++k)
        EXPECT_EQ(requests[k], RequestFrame(command::kReadWords, TProtocol::kProbes[k].address,
                                            TProtocol::kProbes[k].count));
}

TEST_F(ProtocolTest, ProbesPassOverTheLengthsOfRepliesStillOutstanding)
{
    bringInStep();
    // A read with the reply length of the first probe goes unanswered: its reply may come in a
    // probe's place, so no probe of that length is sent until the line is in step again.
    const TProtocol::Probe first = TProtocol::kProbes[0];
    for (int k = 0; k < 3; ++k)
        peer.expect(8, {});
    EXPECT_FALSE(protocol.ReadWords(2001, first.count));
    const int before = protocol.probesSent();
    peer.answerProbes(false);
    peer.expect(8, ReadReply(Bytes(2 * std::size_t{TProtocol::kProbes[1].count}, 0)));
    peer.expect(8, ReadReply(Bytes(2 * std::size_t{TProtocol::kProbes[2].count}, 0)));
    peer.expect(8, ReadReply({0x09, 0x00}));
    EXPECT_EQ(protocol.ReadWord(2002), std::optional<uint16_t>(9));
    EXPECT_EQ(protocol.probesSent(), before + 2);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[4], RequestFrame(command::kReadWords, TProtocol::kProbes[1].address,
                                        TProtocol::kProbes[1].count));
}

TEST_F(ProtocolTest, ASilentLineIsGivenUpAsSoonAsARequestsRepeatsAre)
{
    // The first attempt is answered late, by the repeat's time; then nothing answers any more.
    bringInStep();
    peer.expect(8, {});
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        peer.push(ReadReply({0x07, 0x00}));
    });
    peer.expect(8, {});
    EXPECT_EQ(protocol.ReadWord(2001), std::optional<uint16_t>(7));
    late.join();
    ASSERT_TRUE(protocol.outOfStep());
    peer.answerProbes(false);
    for (int k = 0; k < TProtocol::kProbeLimit; ++k)
        peer.expect(8, {});
    const int before = protocol.probesSent();
    EXPECT_FALSE(protocol.ReadWord(2002));
    // As many probes as a request gets attempts, not the limit.
    EXPECT_EQ(protocol.probesSent() - before, TProtocol::kRetryCount + 1);
}

TEST(Comm, PortResults)
{
    TComm comm;
    comm.setPortNumber(0);
    EXPECT_EQ(comm.OpenPort(), 1);
    comm.setPortNumber(17);
    EXPECT_EQ(comm.OpenPort(), 1);
    comm.setPortNumber(-2);
    EXPECT_EQ(comm.OpenPort(), 1);
    comm.setPortNumber(1);
    comm.setCommunicationMode(5);
    EXPECT_EQ(comm.OpenPort(), 1);
    comm.setCommunicationMode(1);
    comm.setDevicePath("/dev/nonexistent-vk62");
    EXPECT_EQ(comm.OpenPort(), 3);
    EXPECT_FALSE(comm.isOpen());
    EXPECT_EQ(comm.ClosePort(), 1);
    uint8_t b[4];
    uint32_t error = 9;
    int count = 9;
    EXPECT_FALSE(comm.ReceiveBytes(b, error, count));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(comm.SendBytes(b));
}

TEST(Comm, DeviceOfAPort)
{
    ::unsetenv("TWPVK6_SERIAL_DEVICE");
    EXPECT_EQ(TComm::deviceForPort(3), "/dev/ttyUSB2");
    ::setenv("TWPVK6_SERIAL_DEVICE", "/dev/pts/77", 1);
    EXPECT_EQ(TComm::deviceForPort(3), "/dev/pts/77");
    ::unsetenv("TWPVK6_SERIAL_DEVICE");
}

TEST(Comm, AVanishedDeviceFailsQuickly)
{
    auto peer = std::make_unique<ScriptedPeer>();
    TProtocol protocol;
    protocol.setDevicePath(peer->device());
    ASSERT_EQ(protocol.OpenPort(), 0);
    peer.reset(); // both ends of the pseudo-terminal close
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(protocol.ReadWords(2001, 1));
    // Not a timing assertion on speed: only that it ends at all, well inside three time-outs
    // plus generous slack for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(CodeConversion, PairsAndRanges)
{
    struct Case {
        int image;
        int unit, terminal;
        uint16_t device;
        int back; // what the device code reads back as
    };
    const Case cases[] = {
        {9201, 1, 0, 0x0001, 9201},
        {9914, 1, 0, 0x0110, 9914},
        {9603, 1, 0, 0x0480, 9603},
        {9508, 1, 0, 0x1080, 9508},
        {9562, 1, 0, 0x1308, 9562},
        {9911, 1, 0, 0x1520, 9911},
        {9720, 1, 0, 0x2208, 9720},
        {5111, 1, 0, 0x8011, 5111},
        {8004, 1, 0, 0x801D, 8004},
        {9527, 1, 0, 0x500C, 9527},
        {0, 1, 0, 0, 0},
        {9521, 1, 0, 0x5000, 9521},
        {9526, 1, 0, 0x5005, 9526},
        {7101, 1, 0, 0x6000, 7101},
        {7111, 1, 0, 0x600A, 10101},
        {10101, 1, 0, 0x600A, 10101},
        {9103, 1, 0, 0x9002, 9103},
        {9111, 1, 0, 0x9003, 9111},
        {8003, 1, 0, 0x900E, 8003},
        {12, 1, 0, 0x9021, 12},
        {1, 1, 0, 0x9016, 1},
        {7001, 1, 0, 0xA000, 7001},
        {7041, 1, 0, 0xA028, 10201},
        {10216, 1, 0, 0xA037, 10216},
        {-32768, 3, 3, 0xC00B, -32768},
        {-32768, 50, 0, 0xC0C4, -32768},
        {9999, 1, 0, 9999, 9999},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ToDeviceCode(k.image, k.unit, k.terminal), k.device) << k.image;
        EXPECT_EQ(FromDeviceCode(k.device), k.back) << k.device;
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the serial port's notifiers want one
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
