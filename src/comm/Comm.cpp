#include "comm/Comm.h"

#include "comm/CommSetup.h"
#include "comm/NetworkPort.h"
#include "model/ProgramSettings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace vk6 {
namespace {

struct LineSetting {
    QSerialPort::BaudRate baud;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stop;
    uint8_t rfcParity; // as RFC 2217 numbers them: 1 none, 3 even
    uint8_t rfcStop;   // 1 or 2
};

constexpr LineSetting kModes[4] = {
    {QSerialPort::Baud4800, QSerialPort::EvenParity, QSerialPort::OneStop, 3, 1},
    {QSerialPort::Baud4800, QSerialPort::NoParity, QSerialPort::TwoStop, 1, 2},
    {QSerialPort::Baud9600, QSerialPort::EvenParity, QSerialPort::OneStop, 3, 1},
    {QSerialPort::Baud9600, QSerialPort::NoParity, QSerialPort::TwoStop, 1, 2},
};

// The line's errors that mean no reply can come any more: the device went (unplugged), a read
// failed, the connection was closed or broken.
bool IsLost(QIODevice& port)
{
    if (auto* serial = qobject_cast<QSerialPort*>(&port)) {
        const auto error = serial->error();
        serial->clearError();
        return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    }
    auto* socket = static_cast<QTcpSocket*>(&port);
    return socket->state() != QAbstractSocket::ConnectedState;
}

NetworkFailure FailureOf(const QTcpSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::HostNotFoundError: return NetworkFailure::UnknownHost;
    case QAbstractSocket::ConnectionRefusedError: return NetworkFailure::Refused;
    case QAbstractSocket::SocketTimeoutError: return NetworkFailure::TimedOut;
    case QAbstractSocket::RemoteHostClosedError: return NetworkFailure::Closed;
    default: return NetworkFailure::Other;
    }
}

// A pseudo-terminal (the simulated instrument) has no parity, baud timing or modem lines.
bool IsPseudoTerminal(const QString& device)
{
    return QFileInfo(device).canonicalFilePath().startsWith("/dev/pts/");
}

} // namespace

TComm::TComm() = default;

TComm::~TComm()
{
    ClosePort();
}

std::string TComm::deviceForPort(int port)
{
    const char* all = std::getenv("TWPVK6_SERIAL_DEVICE");
    const QString stored = ProgramSettings().value(setting::PortDevice(port)).toString();
    return DeviceOfPort(port, all ? all : "", stored.toStdString());
}

int TComm::OpenPort()
{
    m_lastDevice.clear();
    m_lost = false;
    // The demo instrument's device is named by whoever chose it (InstrumentLink); without one
    // there is no device to open.
    const bool named = !m_devicePath.empty() || m_portNumber == kDemoPort;
    if ((!named && (m_portNumber < 1 || m_portNumber > kPortCount)) || m_mode < 1 || m_mode > 4)
        return 1;
    ClosePort();
    std::string path = m_devicePath;
    if (path.empty() && m_portNumber != kDemoPort)
        path = deviceForPort(m_portNumber);
    m_lastDevice = path;
    m_networkFailure = NetworkFailure::None;
    if (path.empty())
        return 3;
    if (LooksLikeNetworkPort(path))
        return openNetworkPort(path);
    const QString device = QString::fromStdString(path);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite))
        return 3;
    if (!port->clear(QSerialPort::AllDirections))
        return 5;
    const LineSetting& line = kModes[m_mode - 1];
    const bool pty = IsPseudoTerminal(device);
    const bool settings = port->setBaudRate(line.baud) && port->setDataBits(QSerialPort::Data8) &&
                          port->setFlowControl(QSerialPort::NoFlowControl);
    const bool framing = port->setParity(line.parity) && port->setStopBits(line.stop);
    if (!settings || (!framing && !pty))
        return 8;
    // Modem lines: a pseudo-terminal has none, which is not a failure.
    port->setDataTerminalReady(true);
    port->setRequestToSend(true);
    port->clearError();
    m_port = std::move(port);
    return 0;
}

int TComm::openNetworkPort(const std::string& path)
{
    const std::optional<NetworkAddress> address = ParseNetworkPort(path);
    if (!address) {
        m_networkFailure = NetworkFailure::Malformed;
        return 3;
    }
    // A device server lets one connection at a time use its serial port and releases it a moment
    // after that connection closed: one that turns this connection away at once (the port just
    // closed by this program is still being let go) is tried again for a while.
    QElapsedTimer total;
    total.start();
    for (;;) {
        const int result = connectNetworkPort(*address);
        if (result != kServerBusy)
            return result;
        if (total.elapsed() >= kConnectTimeoutMs) {
            m_networkFailure = NetworkFailure::Busy;
            return 3;
        }
        QThread::msleep(50);
    }
}

int TComm::connectNetworkPort(const NetworkAddress& address)
{
    m_networkFailure = NetworkFailure::None;
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QString::fromStdString(address.host), address.port);
    if (!socket->waitForConnected(kConnectTimeoutMs)) {
        m_networkFailure = socket->error() == QAbstractSocket::SocketTimeoutError ||
                                   socket->state() != QAbstractSocket::UnconnectedState
                               ? NetworkFailure::TimedOut
                               : FailureOf(*socket);
        socket->abort();
        return 3;
    }
    // A frame goes out as soon as it is written, not when the next one fills a segment.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_port = std::move(socket);
    if (!address.rfc2217) {
        // A server that turns the connection away says why and closes it at once; an instrument
        // says nothing unasked.
        m_port->waitForReadyRead(kServerVerdictMs);
        m_port->readAll();
        if (portWentAway()) {
            ClosePort();
            return kServerBusy;
        }
        return 0;
    }

    // RFC 2217: the line is set from here, as on a local port, and the server confirms it.
    m_telnet = std::make_unique<Rfc2217Session>();
    const LineSetting& line = kModes[m_mode - 1];
    const QByteArray opening =
        m_telnet->opening(static_cast<uint32_t>(line.baud), line.rfcParity, line.rfcStop);
    m_port->write(opening);
    QElapsedTimer timer;
    timer.start();
    const std::set<uint8_t> needed = {Rfc2217Session::kSetBaudRate, Rfc2217Session::kSetDataSize,
                                      Rfc2217Session::kSetParity, Rfc2217Session::kSetStopSize};
    while (!std::includes(m_telnet->confirmed().begin(), m_telnet->confirmed().end(),
                          needed.begin(), needed.end())) {
        const qint64 left = kConnectTimeoutMs - timer.elapsed();
        if (portWentAway()) {
            ClosePort();
            return kServerBusy;
        }
        if (m_telnet->comPortRefused() || left <= 0) {
            m_networkFailure = NetworkFailure::NoComPort;
            ClosePort();
            return 8;
        }
        m_port->waitForReadyRead(static_cast<int>(left));
        readArrived(); // what came before the line was set is not a reply to anything
    }
    return 0;
}

QByteArray TComm::readArrived()
{
    QByteArray bytes = m_port->readAll();
    if (!m_telnet)
        return bytes;
    QByteArray answers;
    QByteArray data = m_telnet->take(bytes, answers);
    if (!answers.isEmpty())
        m_port->write(answers);
    return data;
}

bool TComm::portWentAway()
{
    if (!IsLost(*m_port))
        return false;
    m_lost = true;
    // A connection that was up and is no more: closed by the server or broken on the way.
    if (qobject_cast<QTcpSocket*>(m_port.get()))
        m_networkFailure = NetworkFailure::Closed;
    return true;
}

int TComm::ClosePort()
{
    if (!m_port)
        return 1;
    if (auto* serial = qobject_cast<QSerialPort*>(m_port.get()); serial && serial->isOpen())
        serial->setDataTerminalReady(false);
    m_port->close();
    m_port.reset();
    m_telnet.reset();
    return 0;
}

bool TComm::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool TComm::SendBytes(std::span<const uint8_t> data)
{
    if (!isOpen() || data.size() > kQueueSize)
        return false;
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    const QByteArray sent = m_telnet ? Rfc2217Session::escape(bytes, std::ssize(data))
                                     : QByteArray::fromRawData(bytes, std::ssize(data));
    const qint64 written = m_port->write(sent);
    if (written != sent.size()) {
        portWentAway();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = static_cast<qint64>(m_timeoutMs) - timer.elapsed();
        if (left <= 0 || !m_port->waitForBytesWritten(static_cast<int>(left)))
            return m_port->bytesToWrite() == 0;
    }
    return true;
}

bool TComm::ReceiveBytes(std::span<uint8_t> buffer, uint32_t& errorCode, int& count)
{
    errorCode = 0;
    count = 0;
    m_surplus = false;
    if (!isOpen())
        return false;
    const int expected = static_cast<int>(buffer.size());
    QElapsedTimer timer;
    timer.start();
    while (count < expected) {
        if (m_port->bytesAvailable() == 0) {
            const qint64 left = static_cast<qint64>(m_timeoutMs) - timer.elapsed();
            if (left <= 0)
                break;
            if (!m_port->waitForReadyRead(static_cast<int>(left))) {
                // A read that fails, a device that is gone (unplugged) or a connection closed:
                // no reply will come, so do not wait for the time-out.
                if (portWentAway())
                    break;
                continue;
            }
        }
        // Take what this chunk has; what lies beyond the expected length is dropped.
        const QByteArray chunk = readArrived();
        const int take = std::min<int>(static_cast<int>(chunk.size()), expected - count);
        m_surplus = m_surplus || take < static_cast<int>(chunk.size());
        std::memcpy(buffer.data() + count, chunk.constData(), static_cast<std::size_t>(take));
        count += take;
    }
    if (count < expected || count == 0) {
        errorCode = kTimeoutError;
        return false;
    }
    return true;
}

void TComm::discardInput()
{
    if (!isOpen())
        return;
    if (auto* serial = qobject_cast<QSerialPort*>(m_port.get())) {
        serial->clear(QSerialPort::Input);
        serial->clearError();
    }
    readArrived();
}

std::size_t TComm::drainInput(int quietMs, int limitMs)
{
    if (!isOpen())
        return 0;
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    auto dropped = static_cast<std::size_t>(readArrived().size());
    for (;;) {
        const qint64 left = std::min<qint64>(quietMs - quiet.elapsed(), limitMs - total.elapsed());
        if (left <= 0)
            break;
        if (m_port->waitForReadyRead(static_cast<int>(left))) {
            dropped += static_cast<std::size_t>(readArrived().size());
            quiet.restart();
        } else if (portWentAway()) {
            break;
        }
    }
    return dropped;
}

} // namespace vk6
