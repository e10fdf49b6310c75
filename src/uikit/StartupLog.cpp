#include "uikit/StartupLog.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace vk6::StartupLog {
namespace {

QString LogPath()
{
    return qEnvironmentVariable("TWPVK6_STARTUP_LOG");
}

void Append(const QByteArray& line)
{
    const QString path = LogPath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

// The system clock, as the benchmark reads it when it starts the program.
qint64 EpochMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Waits for the first exposure of any of the program's windows. The window draws itself while the
// exposure is delivered; the line is written once that is done.
class ExposureWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || m_seen)
            return false;
        const auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed())
            return false;
        m_seen = true;
        QTimer::singleShot(0, this, [this] {
            const qint64 now = EpochMicroseconds();
            step("exposed");
            Append("exposed " + QByteArray::number(now));
            deleteLater();
        });
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

void step(const char* name)
{
    if (LogPath().isEmpty())
        return;
    // Writing the line is not counted in the next step.
    static QElapsedTimer clock;
    if (!clock.isValid())
        Append("main " + QByteArray::number(EpochMicroseconds()));
    const qint64 elapsed = clock.isValid() ? clock.nsecsElapsed() : 0;
    Append(QByteArray("step ") + name + ' ' + QByteArray::number(double(elapsed) / 1e6, 'f', 2));
    clock.start();
}

void watchFirstExposure()
{
    if (LogPath().isEmpty() || !QGuiApplication::instance())
        return;
    QGuiApplication::instance()->installEventFilter(new ExposureWatch(QGuiApplication::instance()));
}

} // namespace vk6::StartupLog
