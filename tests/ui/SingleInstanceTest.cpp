#include "app/SingleInstance.h"
#include "app/Application.h"
#include "app/Unitmenu.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "support/ModalDialogs.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vk6;

namespace {

// Generous: a signal that is due arrives long before, even on a busy machine.
constexpr int kArrival = 30000;

// What a program that crashed leaves behind: a socket file that nobody listens on.
bool LeaveStaleSocket(const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Sends `bytes` on a connection of its own and closes it; false when they could not be sent.
bool SendRaw(const QString& name, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kArrival))
        return false;
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kArrival))
            return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    QTemporaryDir m_files;
    int m_names = 0;

    // A socket name of this test only.
    QString privateName() { return m_files.filePath(QStringLiteral("socket%1").arg(++m_names)); }

    // A project file that differs from the defaults.
    QString project(const QString& name)
    {
        const QString path = m_files.filePath(name);
        TCore core;
        if (!core.setFromText(1, 1, 1, "321") || !core.save(path.toStdString()))
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        SetDisplayLanguage(Language::English);
    }

    void eachUserAndDisplayHasItsOwnName()
    {
        const QString base = SingleInstance::NameFor(1000, "xcb", ":0", "");
        const QString others[] = {
            SingleInstance::NameFor(1001, "xcb", ":0", ""),
            SingleInstance::NameFor(1000, "xcb", ":1", ""),
            SingleInstance::NameFor(1000, "xcb", "_0", ""),
            SingleInstance::NameFor(1000, "wayland", ":0", "wayland-0"),
            SingleInstance::NameFor(1000, "wayland", ":0", "/run/user/1000/wayland-1"),
            SingleInstance::NameFor(1000, "offscreen", ":0", ""),
        };
        QSet<QString> names{base};
        for (const QString& other : others) {
            QVERIFY2(!names.contains(other), qPrintable(other));
            names.insert(other);
            // One file in the runtime folder, whatever the display is called.
            QVERIFY2(!other.contains('/'), qPrintable(other));
        }
        QCOMPARE(SingleInstance::NameFor(1000, "xcb", ":0", "wayland-0"), base);
        // Without a display of its own, the platform names it.
        QCOMPARE(SingleInstance::NameFor(1000, "offscreen", ":7", "wayland-3"),
                 SingleInstance::NameFor(1000, "offscreen", "", ""));
        QVERIFY(SingleInstance::DefaultName().endsWith(
            SingleInstance::NameFor(::getuid(), "offscreen", qEnvironmentVariable("DISPLAY"),
                                    qEnvironmentVariable("WAYLAND_DISPLAY"))));
    }

    void aLaterStartHandsItsFileToTheRunningOne()
    {
        const QString file = project("plant.VK6");
        QVERIFY(!file.isEmpty());
        TApplication program;
        program.menu()->show();
        SingleInstance running(privateName());
        QVERIFY(running.listen());
        connect(&running, &SingleInstance::requested, &program, &TApplication::comeForward);
        QSignalSpy requests(&running, &SingleInstance::requested);

        // The later start names the file relative to its own folder.
        const QString folder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_files.path()));
        const bool handed = SingleInstance(running.name()).handOver("plant.VK6");
        QVERIFY(QDir::setCurrent(folder));
        QVERIFY(handed);
        QVERIFY(requests.wait(kArrival));
        QCOMPARE(requests.takeFirst().at(0).toString(), QFileInfo(file).absoluteFilePath());
        QCOMPARE(program.core().currentFileName(), std::string("plant.VK6"));
        QVERIFY(program.dataSheet()->isVisible());
        QVERIFY(!program.menu()->isVisible());

        // With nothing to open, the program only comes back, every window of it.
        program.dataSheet()->showMinimized();
        QVERIFY(program.designSheet()->isMinimized()); // went down with the data sheet
        QVERIFY(SingleInstance(running.name()).handOver({}));
        QVERIFY(requests.wait(kArrival));
        QCOMPARE(requests.takeFirst().at(0).toString(), QString());
        QVERIFY(!program.dataSheet()->isMinimized());
        QVERIFY(!program.designSheet()->isMinimized());
        QVERIFY(program.dataSheet()->isVisible());
        QCOMPARE(program.core().currentFileName(), std::string("plant.VK6"));
        program.dataSheet()->close();
    }

    void aHandedFileIsOpenedAsOpenDoes()
    {
        const QString file = project("tank.VK6");
        TApplication program;
        program.menu()->show();
        SingleInstance running(privateName());
        QVERIFY(running.listen());
        connect(&running, &SingleInstance::requested, &program, &TApplication::comeForward);
        QSignalSpy requests(&running, &SingleInstance::requested);
        const SingleInstance later(running.name());
        const auto handOver = [&](const QString& path) {
            QVERIFY(later.handOver(path));
            QVERIFY(requests.wait(kArrival));
        };

        // Unsaved changes: asked about first; Cancel keeps them and opens nothing.
        QVERIFY(program.core().setFromText(1, 1, 1, "123"));
        QVERIFY(program.core().modified());
        const auto answer = [](QMessageBox::StandardButton button) {
            return [button](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                const bool asked = box && modal->objectName() == QLatin1String("closePrompt");
                if (asked)
                    box->button(button)->click();
                else
                    modal->close();
                QVERIFY(asked);
            };
        };
        QVERIFY(WithModal([&] { handOver(file); }, answer(QMessageBox::Cancel)));
        QVERIFY(program.core().modified());
        QVERIFY(program.core().currentFilePath().empty());
        QVERIFY(!program.dataSheet()->isVisible());
        // No: the changes are given up and the file opens.
        QVERIFY(WithModal([&] { handOver(file); }, answer(QMessageBox::No)));
        QVERIFY(!program.core().modified());
        QCOMPARE(program.core().currentFileName(), std::string("tank.VK6"));
        QVERIFY(program.dataSheet()->isVisible());

        // A file that cannot be read: "FILE ERROR." and why, and the open one stays.
        QCOMPARE(MessageOf([&] { handOver(m_files.filePath("missing.VK6")); }),
                 "FILE ERROR.\nThe file was not found\n" + m_files.filePath("missing.VK6"));
        QCOMPARE(program.core().currentFileName(), std::string("tank.VK6"));
        program.dataSheet()->close();
    }

    void aFileHandedWhileADialogIsOpenWaitsUntilItCloses()
    {
        const QString file = project("boiler.VK6");
        TApplication program;
        program.menu()->show();
        SingleInstance running(privateName());
        QVERIFY(running.listen());
        connect(&running, &SingleInstance::requested, &program, &TApplication::comeForward);
        QSignalSpy requests(&running, &SingleInstance::requested);

        bool arrived = false;
        std::string openWhileUp = "?";
        QWidget* modalWhileUp = nullptr;
        QVERIFY(WithModal([&] { program.about()->exec(); },
                          [&](QWidget* about) {
                              arrived = SingleInstance(running.name()).handOver(file) &&
                                        requests.wait(kArrival);
                              openWhileUp = program.core().currentFilePath();
                              modalWhileUp = QApplication::activeModalWidget();
                              about->close();
                          }));
        QVERIFY(arrived);
        QCOMPARE(openWhileUp, std::string()); // nothing opened under the dialog
        QCOMPARE(modalWhileUp, static_cast<QWidget*>(program.about()));
        // Once it has closed, the file opens.
        QTRY_COMPARE_WITH_TIMEOUT(program.core().currentFileName(), std::string("boiler.VK6"),
                                  kArrival);
        QVERIFY(program.dataSheet()->isVisible());
        program.dataSheet()->close();
    }

    void junkOnTheSocketIsIgnored()
    {
        SingleInstance running(privateName());
        QVERIFY(running.listen());
        QSignalSpy requests(&running, &SingleInstance::requested);

        // A connection that sends nothing and stays.
        QLocalSocket silent;
        silent.connectToServer(running.name());
        QVERIFY(silent.waitForConnected(kArrival));
        // Bytes without a line end, then gone.
        QVERIFY(SendRaw(running.name(), QByteArray("\x00\xff\xfe junk", 9)));
        // A line far longer than any request: the connection is dropped, the request after it
        // is never taken.
        QVERIFY(SendRaw(running.name(), QByteArray(40 * 1024, 'x') + "\nRAISE\n"));
        // Lines that are no request, then one that is: only that one counts.
        const char lines[] = "hello\n"
                             "\x00\xff\xfe\n"
                             "\n"
                             "OPEN\n"
                             "OPEN relative.VK6\n"
                             "OPEN file:relative.VK6\n"
                             "OPEN http://example.org/x.VK6\n"
                             "OPEN file://otherhost/x.VK6\n"
                             "OPEN file:///tmp/a%00b.VK6\n"
                             "OPEN file:///%%%zz\n"
                             "raise\n"
                             "OPEN file:///tmp/a%20b.VK6\n";
        QVERIFY(SendRaw(running.name(), QByteArray(lines, sizeof(lines) - 1)));
        QVERIFY(requests.wait(kArrival));
        QCOMPARE(requests.takeFirst().at(0).toString(), QString("/tmp/a b.VK6"));
        // Still answering, the silent connection notwithstanding.
        QVERIFY(SingleInstance(running.name()).handOver("/tmp/c.VK6"));
        QVERIFY(requests.wait(kArrival));
        QCOMPARE(requests.takeFirst().at(0).toString(), QString("/tmp/c.VK6"));
        QVERIFY(requests.isEmpty());
        QVERIFY(running.isListening());
    }

    void aStaleSocketDoesNotBlockTheStart()
    {
        const QString name = privateName();
        QVERIFY(LeaveStaleSocket(name));
        QVERIFY(QFileInfo::exists(name));
        // Nobody answers: the later start does not wait for it and runs on its own.
        QVERIFY(!SingleInstance(name).handOver("/tmp/x.VK6"));
        SingleInstance running(name);
        QVERIFY(running.listen());
        QSignalSpy requests(&running, &SingleInstance::requested);

        // A program that starts while this one listens does not take its name.
        SingleInstance second(name);
        QVERIFY(!second.listen());
        QVERIFY(second.handOver({}));
        QVERIFY(requests.wait(kArrival));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(0).toString(), QString());
        QVERIFY(running.isListening());
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
