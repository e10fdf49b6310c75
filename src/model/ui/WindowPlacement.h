#pragma once

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

// Each window keeps its position and size across runs, under its own key of the program's
// settings ("FormMenu", "FormDataSheet", "FormDesignSheet", "FormGraph", "FormTrend").

namespace vk6 {

inline QSettings ProgramSettings()
{
    return QSettings("Norvo", "Twpvk6");
}

// Where a window goes the first time, before it has a stored placement: the main window near the
// top left, the data sheet and the design sheet side by side below it, each on its own part of the
// screen so that none covers another; the graph in the middle.
inline QRect FirstPlacement(const char* key, QSize size, const QRect& screen)
{
    const QString name = QString::fromLatin1(key);
    const int top = screen.top() + screen.height() / 20;
    const int dataWidth = std::min(size.width(), screen.width() * 11 / 20);
    const int height = std::min(size.height(), screen.height() - (top - screen.top()) - 40);
    if (name == QLatin1String("FormMenu"))
        return QRect(screen.topLeft() + QPoint(40, 40), size);
    if (name == QLatin1String("FormDataSheet"))
        return QRect(screen.left(), top, dataWidth, height);
    if (name == QLatin1String("FormDesignSheet"))
        return QRect(screen.left() + screen.width() * 11 / 20, top,
                     std::min(size.width(), screen.width() * 9 / 20), height);
    QRect centred(QPoint(0, 0), size.boundedTo(screen.size()));
    centred.moveCenter(screen.center());
    return centred;
}

// Keeps a window where it was while it is hidden and shown again by the program.
class PlacementKeeper : public QObject {
public:
    explicit PlacementKeeper(QWidget* window) : QObject(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if (event->spontaneous())
            return false;
        if (event->type() == QEvent::Hide)
            m_geometry = window->saveGeometry();
        else if (event->type() == QEvent::Show && !m_geometry.isEmpty())
            window->restoreGeometry(m_geometry);
        return false;
    }

private:
    QByteArray m_geometry;
};

// The stored placement of a window, or its first placement; from then on it keeps its place while
// hidden.
inline void RestorePlacement(QWidget* window, const char* key)
{
    const QByteArray geometry = ProgramSettings().value(key).toByteArray();
    if (geometry.isEmpty() || !window->restoreGeometry(geometry)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(FirstPlacement(key, window->size(), screen->availableGeometry()));
    }
    new PlacementKeeper(window);
}

inline void SavePlacement(const QWidget* window, const char* key)
{
    ProgramSettings().setValue(key, window->saveGeometry());
}

// Shows a window by command: a minimized one comes back as it was. With `toFront` it also comes
// to the front and takes the keyboard; a window shown beside the one the user works in does not.
inline void ShowRestored(QWidget* window, bool toFront = true)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    if (toFront) {
        window->raise();
        window->activateWindow();
    }
}

// Minimizing one of the program's main windows minimizes the whole program: every other shown
// window goes down with it.
inline void MinimizeOtherWindows(const QWidget* minimized)
{
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != minimized && other->isWindow() && other->isVisible() &&
            !other->isMinimized() && !qobject_cast<QMenu*>(other))
            other->showMinimized();
}

} // namespace vk6
