#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace vk6 {
namespace {

// Nobody listening answers at once (no socket file, or one nobody accepts on); this only bounds
// the wait for a running program whose queue of connections is full.
constexpr int kConnectWaitMs = 500;
constexpr int kWriteWaitMs = 2000;
// Two programs that start together take turns in claiming the name; the turn lasts a connect and
// a listen.
constexpr int kClaimWaitMs = 5000;
// A connection that has not sent a whole request by then is dropped.
constexpr int kIdleMs = 10000;
// The longest line taken: a file URL of the longest path, every byte percent-encoded.
constexpr qint64 kMaxLine = 16 * 1024;

const QByteArray kRaise = QByteArrayLiteral("RAISE");
const QByteArray kOpen = QByteArrayLiteral("OPEN ");

// The absolute path an OPEN line names; empty for anything else.
QString PathOfOpenLine(const QByteArray& line)
{
    if (!line.startsWith(kOpen))
        return {};
    const QUrl url = QUrl::fromEncoded(line.mid(kOpen.size()), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return {};
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return {};
    return path;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name), m_server(new QLocalServer(this))
{
    // Only this user may connect, even where the socket lies in a shared folder.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::NameFor(unsigned uid, const QString& platform, const QString& x11Display,
                                const QString& waylandDisplay)
{
    QString display = platform;
    if (platform == QLatin1String("xcb") && !x11Display.isEmpty())
        display = x11Display;
    else if (platform.startsWith(QLatin1String("wayland")))
        display = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
    return QStringLiteral("twpvk6-%1-%2")
        .arg(uid)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(display)));
}

QString SingleInstance::DefaultName()
{
    const QString file =
        NameFor(static_cast<unsigned>(::getuid()), QGuiApplication::platformName(),
                qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    // The runtime folder is the user's own; without one QLocalServer uses the temporary folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? file : folder + QLatin1Char('/') + file;
}

bool SingleInstance::handOver(const QString& file) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    const QByteArray message =
        file.isEmpty()
            ? kRaise + '\n'
            : kOpen + QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() + '\n';
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kWriteWaitMs))
            return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (m_server->isListening())
        return true;
    // Listening puts a new socket in the place of any old one, so the name is claimed in turns:
    // otherwise of two programs started together the later one would cut off the earlier.
    const QString socketPath =
        QDir::isAbsolutePath(m_name) ? m_name : QDir::temp().filePath(m_name);
    QLockFile turn(socketPath + QStringLiteral(".lock"));
    if (!turn.tryLock(kClaimWaitMs))
        return false; // the name cannot be claimed safely: run on its own
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(kConnectWaitMs)) {
        probe.abort();
        return false; // a program is running under the name
    }
    // Nobody answers: what is left under the name is the socket of a program that crashed.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A line that does not fit fills the buffer without a line end, and is dropped below.
        socket->setReadBufferSize(kMaxLine);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readRequests(socket); // the last request may come without its line end
            socket->deleteLater();
        });
        QTimer::singleShot(kIdleMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        readRequests(socket);
    }
}

void SingleInstance::readRequests(QLocalSocket* socket)
{
    const bool ended = socket->state() != QLocalSocket::ConnectedState;
    while (socket->canReadLine() || (ended && socket->bytesAvailable() > 0)) {
        const QByteArray line = socket->readLine().trimmed();
        QString file; // empty: come forward only
        if (line != kRaise) {
            file = PathOfOpenLine(line);
            if (file.isEmpty())
                continue; // not a request
        }
        // The receiver may open dialogs: not from inside this socket's handler.
        QMetaObject::invokeMethod(
            this, [this, file] { emit requested(file); }, Qt::QueuedConnection);
    }
    if (!ended && socket->bytesAvailable() >= kMaxLine) {
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace vk6
