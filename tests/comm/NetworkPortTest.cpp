#include "comm/NetworkPort.h"
#include "comm/Identification.h"
#include "comm/PortAccess.h"
#include "comm/Transfer.h"
#include "document/UCore.h"
#include "sim/DeviceServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/CliRun.h"
#include "support/SilentObserver.h"
#include "trend/TrendData.h"
#include "units/UnitRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace vk6;

namespace {

// A configuration with some values and a unit, for the instrument to hold.
void MakeProgram(ConfigImage& image)
{
    image.parameters.setU8(12, 0x34);
    image.parameters.setI16(ConfigImage::outputTerminal(1), 3);
    UnitRecordRef add(image, 3);
    add.setFormula(1);
    add.setPosition(12);
    add.setSource(H1, 9111);
    add.setSource(P1, kFixedData);
    add.setFixed(P1, 1000);
}

} // namespace

TEST(NetworkPort, AddressesAreReadStrictly)
{
    const struct {
        const char* path;
        bool ok;
        bool rfc2217;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"tcp://127.0.0.1:2000", true, false, "127.0.0.1", 2000},
        {"TCP://server.plant:4001", true, false, "server.plant", 4001},
        {"rfc2217://10.0.0.7:7000", true, true, "10.0.0.7", 7000},
        {"rfc2217://[::1]:65535", true, true, "::1", 65535},
        {"tcp://host", false, false, "", 0},
        {"tcp://host:", false, false, "", 0},
        {"tcp://:2000", false, false, "", 0},
        {"tcp://host:0", false, false, "", 0},
        {"tcp://host:65536", false, false, "", 0},
        {"tcp://host:20x0", false, false, "", 0},
        {"tcp://::1:2000", false, false, "", 0},
        {"tcp://user@host:2000", false, false, "", 0},
        {"tcp://a/b:2000", false, false, "", 0},
        {"telnet://host:23", false, false, "", 0},
        {"/dev/ttyUSB0", false, false, "", 0},
    };
    for (const auto& c : cases) {
        const std::optional<NetworkAddress> a = ParseNetworkPort(c.path);
        ASSERT_EQ(a.has_value(), c.ok) << c.path;
        if (!a)
            continue;
        EXPECT_EQ(a->rfc2217, c.rfc2217) << c.path;
        EXPECT_EQ(a->host, c.host) << c.path;
        EXPECT_EQ(a->port, c.port) << c.path;
    }
    // A malformed address is refused where a device is named, with its own message.
    EXPECT_EQ(SerialLineRefusal("rfc2217://127.0.0.1:7000", Language::English), "");
    EXPECT_NE(SerialLineRefusal("tcp://host", Language::English).find("tcp://HOST:PORT"),
              std::string::npos);
    EXPECT_NE(SerialLineRefusal("tcp://host", Language::Japanese).find("ネットワークポート"),
              std::string::npos);
}

TEST(NetworkPort, TelnetCommandsAreTakenOutOfTheDataAndAnswered)
{
    using R = Rfc2217Session;
    Rfc2217Session session;
    const QByteArray opening = session.opening(4800, 3, 1);
    // This side will use binary, no go-ahead and the COM port option, and sets the line.
    EXPECT_TRUE(opening.startsWith(QByteArray("\xFF\xFB\x00\xFF\xFB\x03\xFF\xFB\x2C", 9)));
    EXPECT_TRUE(opening.contains(QByteArray("\xFF\xFA\x2C\x01\x00\x00\x12\xC0\xFF\xF0", 10)));
    EXPECT_TRUE(opening.contains(QByteArray("\xFF\xFA\x2C\x03\x03\xFF\xF0", 7)));
    EXPECT_TRUE(opening.contains(QByteArray("\xFF\xFA\x2C\x05\x01\xFF\xF0", 7)));
    EXPECT_TRUE(opening.contains(QByteArray("\xFF\xFA\x2C\x0C\x03\xFF\xF0", 7)));
    EXPECT_EQ(R::escape("\x01\xFF\x02", 3), QByteArray("\x01\xFF\xFF\x02", 4));

    // Data with a doubled 0xFF, the server's requests and a confirmation, cut anywhere.
    const QByteArray stream("\x10\xFF\xFF\x11" // data 10 FF 11
                            "\xFF\xFD\x00"     // DO BINARY: already offered, no answer
                            "\xFF\xFB\x01"     // WILL ECHO: refused
                            "\xFF\xFD\x18"     // DO TERMINAL-TYPE: refused
                            "\xFF\xFA\x2C\x65\x00\x00\x12\xC0\xFF\xF0" // baud rate confirmed
                            "\xFF\xFA\x2C\x67\x03\xFF\xF0"             // parity confirmed
                            "\x12",
                            31);
    for (int cut = 0; cut <= stream.size(); ++cut) {
        Rfc2217Session s;
        s.opening(4800, 3, 1);
        QByteArray answers;
        QByteArray data = s.take(stream.left(cut), answers);
        data += s.take(stream.mid(cut), answers);
        EXPECT_EQ(data, QByteArray("\x10\xFF\x11\x12", 4)) << cut;
        EXPECT_EQ(answers, QByteArray("\xFF\xFE\x01\xFF\xFC\x18", 6)) << cut;
        EXPECT_EQ(s.confirmed(), (std::set<uint8_t>{R::kSetBaudRate, R::kSetParity})) << cut;
        EXPECT_FALSE(s.comPortRefused());
    }
    QByteArray answers;
    session.take(QByteArray("\xFF\xFE\x2C", 3), answers); // DONT COM-PORT-OPTION
    EXPECT_TRUE(session.comPortRefused());
}

class ThroughSer2net : public ::testing::Test {
protected:
    sim::SimulatedInstrument instrument;
    sim::DeviceServer server;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(instrument.start({}, &error)) << error;
        if (!server.start(instrument.devicePath(), error))
            GTEST_SKIP() << error;
    }

    std::vector<std::string> paths() const
    {
        return {server.rawAddress(), server.rfc2217Address()};
    }
};

TEST_F(ThroughSer2net, IdentifyReadWriteAndTrendAreThoseOfTheDirectLine)
{
    // The instrument holds a program, written and verified through each device server port in
    // turn; each read gives what the direct line reads.
    TCore core;
    for (const std::string& path : paths()) {
        SCOPED_TRACE(path);
        ConfigImage program = core.image();
        MakeProgram(program);
        program.parameters.setU8(13, path.starts_with("tcp") ? 0x11 : 0x22);
        TProtocol network;
        network.setDevicePath(path);
        SilentObserver quiet;
        {
            ConfigImage writing = program;
            ConfigurationTransfer write(network, writing, Language::English);
            EXPECT_EQ(write.IdentifyInstrument() & ~identification::kAdministrationNumberDiffers,
                      0);
            ASSERT_EQ(write.WriteConfiguration(quiet, true), WriteResult::Done);
            EXPECT_EQ(write.transferStatus(), TransferStatus::Fine);
        }
        ConfigImage overNetwork = core.image();
        ASSERT_EQ(
            ConfigurationTransfer(network, overNetwork, Language::English).ReadConfiguration(quiet),
            ReadResult::Done);
        TProtocol direct;
        direct.setDevicePath(instrument.devicePath());
        ConfigImage onTheLine = core.image();
        ASSERT_EQ(
            ConfigurationTransfer(direct, onTheLine, Language::English).ReadConfiguration(quiet),
            ReadResult::Done);
        EXPECT_TRUE(overNetwork == onTheLine);
        EXPECT_EQ(overNetwork.parameters.u8(13), program.parameters.u8(13));

        // Trend samples: the current values the instrument holds (one with its top bit set).
        const uint16_t held[3] = {0x0123, 0xFF85, 0x03E8};
        for (int n = 0; n < 3; ++n)
            instrument.setWord(10603 + n, held[n]);
        TrendBuffer viaNetwork{};
        {
            PortSession session(network);
            ASSERT_TRUE(session.isOpen());
            ASSERT_TRUE(PollCurrentValues(network, viaNetwork));
        }
        for (std::size_t n = 0; n < 3; ++n)
            EXPECT_EQ(static_cast<uint16_t>(viaNetwork[n][200]), held[n]) << n;
        // The record read-out: the same records as on the direct line.
        instrument.setWord(sim::kTrendAssignmentRegister + 0, 0x8001);
        instrument.setWord(sim::kTrendAssignmentRegister + 3, 1);
        TrendChannels channels, lineChannels;
        TrendBuffer records{}, lineRecords{};
        int count = 0, lineCount = 0, code = 0;
        ASSERT_TRUE(ReadRecordData(network, channels, records, count, code)) << code;
        ASSERT_TRUE(ReadRecordData(direct, lineChannels, lineRecords, lineCount, code)) << code;
        EXPECT_GT(count, 1);
        EXPECT_EQ(count, lineCount);
        EXPECT_EQ(records, lineRecords);
    }
}

TEST_F(ThroughSer2net, TheCommandLineReadsAndComparesAsOnTheDirectLine)
{
    QTemporaryDir dir;
    const std::string direct = dir.filePath("direct.VK6").toStdString();
    const CliRun line = Vk6({"--lang", "en", "read", direct, "--device", instrument.devicePath()});
    ASSERT_EQ(line.status, 0) << line.err;
    for (const std::string& path : paths()) {
        SCOPED_TRACE(path);
        const std::string copy = dir.filePath("network.VK6").toStdString();
        const CliRun read = Vk6({"--lang", "en", "read", copy, "--device", path});
        ASSERT_EQ(read.status, 0) << read.err;
        QFile a(QString::fromStdString(direct)), b(QString::fromStdString(copy));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()); // byte for byte the file of the direct read
        const CliRun same = Vk6({"--lang", "en", "diff", direct, "--instrument", "--device", path});
        EXPECT_EQ(same.status, 0) << same.out << same.err;
        EXPECT_EQ(same.out, "");
    }
    // A port where nothing listens: the message, and no transfer.
    const std::string nowhere = "rfc2217://127.0.0.1:" + std::to_string(sim::FreeLocalPort());
    const CliRun refused = Vk6({"--lang", "ja", "identify", "--device", nowhere});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("接続を拒否されました"), std::string::npos) << refused.err;
}

TEST_F(ThroughSer2net, APortLostDuringATransferIsSaid)
{
    // The device server goes away in the middle of a read: the read fails at once and says why.
    // QProcess belongs to this thread, so the server is ended from here once the read has begun
    // on another one.
    CliRun read{};
    QTemporaryDir dir;
    std::atomic<bool> started{false};
    std::thread reader([&] {
        started = true;
        read = Vk6({"--lang", "en", "read", dir.filePath("x.VK6").toStdString(), "--device",
                    server.rfc2217Address()});
    });
    while (!started)
        std::this_thread::yield();
    while (instrument.requestsReceived() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    reader.join();
    EXPECT_NE(read.status, 0);
    EXPECT_NE(read.err.find("COMMUNICATION ERROR"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find("the connection to the device server was lost"), std::string::npos)
        << read.err;

    // A local device that vanishes says so too.
    sim::SimulatedInstrument vanishing;
    sim::SimulatorOptions options;
    options.faults = *sim::FaultScript::parse("disconnect 30");
    std::string error;
    ASSERT_TRUE(vanishing.start(options, &error)) << error;
    const CliRun local = Vk6({"--lang", "en", "read", dir.filePath("y.VK6").toStdString(),
                              "--device", vanishing.devicePath()});
    EXPECT_NE(local.status, 0);
    EXPECT_NE(local.err.find("went away during the transfer"), std::string::npos) << local.err;
}

TEST(NetworkPortFailures, EachEndsWithItsReasonWithoutHanging)
{
    TProtocol port;
    QElapsedTimer timer;

    // Nothing listening: refused at once.
    port.setDevicePath("tcp://127.0.0.1:" + std::to_string(sim::FreeLocalPort()));
    timer.start();
    EXPECT_EQ(port.OpenPort(), 3);
    EXPECT_EQ(port.lastNetworkFailure(), NetworkFailure::Refused);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_NE(OpenFailureText(port.lastDevice(), Language::English, port.lastNetworkFailure())
                  .find("refused"),
              std::string::npos);

    // A listener that takes the connection and never answers: the raw port opens and a reply
    // times out; the RFC 2217 port gets no line settings confirmed and is refused.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    port.setDevicePath("tcp://127.0.0.1:" + std::to_string(silent.serverPort()));
    ASSERT_EQ(port.OpenPort(), 0);
    uint8_t frame[4] = {1, 2, 3, 4};
    EXPECT_TRUE(port.SendBytes(frame));
    uint8_t reply[8];
    uint32_t error = 0;
    int count = 0;
    timer.restart();
    EXPECT_FALSE(port.ReceiveBytes(reply, error, count));
    EXPECT_EQ(error, TComm::kTimeoutError);
    EXPECT_LT(timer.elapsed(), 3000);
    port.ClosePort();
    port.setDevicePath("rfc2217://127.0.0.1:" + std::to_string(silent.serverPort()));
    timer.restart();
    EXPECT_EQ(port.OpenPort(), 8);
    EXPECT_EQ(port.lastNetworkFailure(), NetworkFailure::NoComPort);
    EXPECT_LT(timer.elapsed(), kConnectTimeoutMs + 2000);
    EXPECT_FALSE(port.isOpen());

    // A connection closed after a few bytes of the reply: the read ends at once, the port says
    // the server closed it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener, 1);
    std::thread peer([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        char request[4];
        [[maybe_unused]] const auto got = ::recv(c, request, sizeof request, MSG_WAITALL);
        [[maybe_unused]] const auto sent = ::send(c, "\x06\x01\x02", 3, 0);
        ::close(c);
    });
    port.setDevicePath("tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    ASSERT_EQ(port.OpenPort(), 0);
    EXPECT_TRUE(port.SendBytes(frame));
    timer.restart();
    EXPECT_FALSE(port.ReceiveBytes(reply, error, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(port.lastNetworkFailure(), NetworkFailure::Closed);
    peer.join();
    ::close(listener);
    port.ClosePort();

    // An unknown host.
    port.setDevicePath("tcp://no-such-host.invalid:2000");
    EXPECT_EQ(port.OpenPort(), 3);
    EXPECT_EQ(port.lastNetworkFailure(), NetworkFailure::UnknownHost);
    EXPECT_NE(NetworkFailureText(port.lastDevice(), port.lastNetworkFailure(), Language::Japanese)
                  .find("no-such-host.invalid"),
              std::string::npos);
}

int main(int argc, char** argv)
{
    // Sockets and name lookups want an application object on the main thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
