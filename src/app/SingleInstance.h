#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace vk6 {

// One running program per user and display. The first start listens on a local socket named
// after both; a later start connects to it, hands over the project file it was given (or only
// asks the running one to come forward) and ends.
//
// The messages are lines of text, one request a line:
//   RAISE                   come forward
//   OPEN file:///abs/path   come forward and open the file (a percent-encoded file URL)
// Anything else that arrives is ignored, and a connection that sends too long a line or nothing
// at all is dropped; a local socket can never make the running program hang or fail.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket name of `name` (see DefaultName); tests give private ones.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name of this user on this display: in the user's runtime folder, named after the
    // uid and the display ($DISPLAY on X11, $WAYLAND_DISPLAY on Wayland, otherwise the platform
    // plugin, e.g. "offscreen"). Needs the application object.
    static QString DefaultName();
    // The file name part of DefaultName, from its parts (the display percent-encoded, so that a
    // Wayland socket path cannot reach into another folder).
    static QString NameFor(unsigned uid, const QString& platform, const QString& x11Display,
                           const QString& waylandDisplay);

    // The client side, for a later start: hands `file` (a path, made absolute against the current
    // folder; empty: only come forward) to the program listening under the name. True when it
    // was delivered. Returns at once when nobody listens.
    bool handOver(const QString& file) const;

    // The server side, for the first start: listens under the name, unless another program
    // answers there (it may have started meanwhile: hand the file to it). A socket left behind
    // by a program that ended without closing it (a crash) is removed first. False when another
    // program answers or the name cannot be used.
    bool listen();
    bool isListening() const;
    QString name() const { return m_name; }

signals:
    // A later start asked to come forward and, unless `file` is empty, to open `file` (an
    // absolute path). Emitted from the event loop, never from inside a socket's handler.
    void requested(const QString& file);

private:
    void accept();
    void readRequests(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace vk6
