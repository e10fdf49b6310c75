#include "comm/Comm.h"

#include "comm/CommSetup.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSettings>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace vk6 {
namespace {

struct LineSetting {
    QSerialPort::BaudRate baud;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stop;
};

constexpr LineSetting kModes[4] = {
    {QSerialPort::Baud4800, QSerialPort::EvenParity, QSerialPort::OneStop},
    {QSerialPort::Baud4800, QSerialPort::NoParity, QSerialPort::TwoStop},
    {QSerialPort::Baud9600, QSerialPort::EvenParity, QSerialPort::OneStop},
    {QSerialPort::Baud9600, QSerialPort::NoParity, QSerialPort::TwoStop},
};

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

std::string TComm::DeviceForPort(int port)
{
    const char* all = std::getenv("TWPVK6_SERIAL_DEVICE");
    QSettings settings("Norvo", "Twpvk6");
    const QString stored = settings.value(QString("COMM/DEVICE%1").arg(port)).toString();
    return DeviceOfPort(port, all ? all : "", stored.toStdString());
}

int TComm::OpenPort()
{
    m_lastDevice.clear();
    // The demo instrument's device is named by whoever chose it (InstrumentLink); without one
    // there is no device to open.
    const bool named = !m_devicePath.empty() || m_portNumber == kDemoPort;
    if ((!named && (m_portNumber < 1 || m_portNumber > kPortCount)) || m_mode < 1 || m_mode > 4)
        return 1;
    ClosePort();
    std::string path = m_devicePath;
    if (path.empty() && m_portNumber != kDemoPort)
        path = DeviceForPort(m_portNumber);
    m_lastDevice = path;
    if (path.empty())
        return 3;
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

int TComm::ClosePort()
{
    if (!m_port)
        return 1;
    if (m_port->isOpen()) {
        m_port->setDataTerminalReady(false);
        m_port->close();
    }
    m_port.reset();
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
    const auto length = static_cast<qint64>(data.size());
    const qint64 written = m_port->write(reinterpret_cast<const char*>(data.data()), length);
    if (written != length) {
        m_port->clearError();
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
                const auto error = m_port->error();
                m_port->clearError();
                // A read that fails or a device that is gone (unplugged): no reply will come, so
                // do not wait for the time-out.
                if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                    break;
                continue;
            }
        }
        // Take what this chunk has; what lies beyond the expected length is dropped.
        const QByteArray chunk = m_port->readAll();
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

void TComm::DiscardInput()
{
    if (!isOpen())
        return;
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
    m_port->clearError();
}

std::size_t TComm::DrainInput(int quietMs, int limitMs)
{
    if (!isOpen())
        return 0;
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    auto dropped = static_cast<std::size_t>(m_port->readAll().size());
    for (;;) {
        const qint64 left = std::min<qint64>(quietMs - quiet.elapsed(), limitMs - total.elapsed());
        if (left <= 0)
            break;
        if (m_port->waitForReadyRead(static_cast<int>(left))) {
            dropped += static_cast<std::size_t>(m_port->readAll().size());
            quiet.restart();
        } else {
            const auto error = m_port->error();
            m_port->clearError();
            if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                break;
        }
    }
    return dropped;
}

} // namespace vk6
