/*
 * Runs ser2net as a child process that serves one serial device on two loopback TCP ports, one raw
 * and one RFC 2217 telnet. start picks two free ports, writes a YAML configuration into its own
 * temporary folder, launches ser2net and polls the kernel's TCP table until both ports listen.
 * stop, which the destructor also runs, kills the process.
 */
#include "sim/DeviceServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vk6::sim {

uint16_t FreeLocalPort()
{
    // Binding to port 0 on loopback lets the system choose a free port, which getsockname reads
    // back; 0 is returned if any call fails.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Closing releases the port again, so it is only known to be free at this moment.
    if (probe >= 0)
        ::close(probe);
    return port;
}

namespace {

// Whether something listens on 127.0.0.1:port (the system's table of sockets).
bool Listening(uint16_t port)
{
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // /proc/net/tcp writes the local address and port in hex, with the port padded to four
    // upper-case digits; port 4660, for example, becomes 1234.
    const QByteArray local =
        QString("0100007F:%1").arg(port, 4, 16, QChar('0')).toUpper().toLatin1();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 1 is the local address and field 3 the state; 0A is the listening state, so a
        // connected socket on the same port does not count.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}

} // namespace

DeviceServer::DeviceServer()
    : m_dir(std::make_unique<QTemporaryDir>()), m_process(std::make_unique<QProcess>())
{
}

DeviceServer::~DeviceServer()
{
    stop();
}

void DeviceServer::stop()
{
    if (m_process->state() != QProcess::NotRunning) {
        // kill ends the process at once, and the wait of up to 3 s lets it finish before the
        // object goes on.
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool DeviceServer::start(const std::string& device, std::string& why)
{
    const QString program = QStandardPaths::findExecutable(
        "ser2net", {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin"});
    if (program.isEmpty()) {
        why = "ser2net is not installed (scripts/deps installs it)";
        return false;
    }
    m_raw = FreeLocalPort();
    m_telnet = FreeLocalPort();
    // Two separate probes can return the same port, since the first probe's socket is already
    // closed.
    while (m_telnet == m_raw)
        m_telnet = FreeLocalPort();
    const QString config = m_dir->filePath("ser2net.yaml");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        why = "the ser2net configuration cannot be written";
        return false;
    }
    // Both connections serve the same device at 4800 baud with even parity; kickolduser lets a new
    // client take the port from an earlier one.
    for (const auto& [name, accepter] :
         {std::pair{"raw", QString("tcp(nodelay),127.0.0.1,%1").arg(m_raw)},
          std::pair{"rfc", QString("telnet(rfc2217),tcp(nodelay),127.0.0.1,%1").arg(m_telnet)}})
        file.write(QString("connection: &%1\n"
                           "  accepter: %2\n"
                           "  connector: serialdev,%3,4800e81,local\n"
                           "  options:\n"
                           "    kickolduser: true\n"
                           "    mdns: false\n"
                           "    chardelay: false\n")
                       .arg(name, accepter, QString::fromStdString(device))
                       .toUtf8());
    file.close();
    // With the output merged, a failure message can be returned in why.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, {"-n", "-d", "-c", config, "-P", m_dir->filePath("pid")});
    if (!m_process->waitForStarted(5000)) {
        why = "ser2net did not start";
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // waitForStarted only means the process exists and ser2net opens its ports later, so this
    // polls every 20 ms for up to 10 s and gives up early if the process ends.
    while (!(Listening(m_raw) && Listening(m_telnet))) {
        if (timer.elapsed() > 10000 || m_process->state() != QProcess::Running) {
            why = "ser2net did not listen: " + m_process->readAll().toStdString();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

} // namespace vk6::sim
