#pragma once

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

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

// Where a window with the geometry `window` goes so that it is on the screens whose available
// geometries are `screens` (`primary` indexes the primary one). A side longer than the screen
// the window lies on most is shrunk to that screen's and brought onto it; a window that meets no
// screen at all is moved onto the nearest one (the primary one among equally near ones), keeping
// its size. Any other geometry is left as it is, also one reaching over two screens. Without
// screens, or for an empty rectangle, the geometry stays.
inline QRect FitToScreens(const QRect& window, const QList<QRect>& screens, qsizetype primary = 0)
{
    if (screens.isEmpty() || window.isEmpty())
        return window;
    // In 64 bits: a stored geometry may hold any coordinates.
    const qint64 left = window.left(), top = window.top();
    const qint64 width = qint64(window.right()) - left + 1;
    const qint64 height = qint64(window.bottom()) - top + 1;
    const auto overlap = [&](const QRect& screen) {
        const qint64 w = std::min<qint64>(window.right(), screen.right()) -
                         std::max<qint64>(left, screen.left()) + 1;
        const qint64 h = std::min<qint64>(window.bottom(), screen.bottom()) -
                         std::max<qint64>(top, screen.top()) + 1;
        return w > 0 && h > 0 ? w * h : 0;
    };
    // How far the window is from a screen it does not meet (squared).
    const auto distance = [&](const QRect& screen) {
        const qint64 dx =
            std::max<qint64>({0, screen.left() - qint64(window.right()), left - screen.right()});
        const qint64 dy =
            std::max<qint64>({0, screen.top() - qint64(window.bottom()), top - screen.bottom()});
        return dx * dx + dy * dy;
    };
    qsizetype best = primary >= 0 && primary < screens.size() ? primary : 0;
    for (qsizetype k = 0; k < screens.size(); ++k)
        if (overlap(screens[k]) > overlap(screens[best]) ||
            (overlap(screens[best]) == 0 && distance(screens[k]) < distance(screens[best])))
            best = k;
    const QRect& screen = screens[best];
    const bool meets = overlap(screen) > 0;
    if (meets && width <= screen.width() && height <= screen.height())
        return window;

    qint64 x = left, y = top, w = width, h = height;
    if (w > screen.width()) {
        w = screen.width();
        x = screen.left();
    }
    if (h > screen.height()) {
        h = screen.height();
        y = screen.top();
    }
    if (!meets) {
        x = std::clamp<qint64>(x, screen.left(), qint64(screen.left()) + screen.width() - w);
        y = std::clamp<qint64>(y, screen.top(), qint64(screen.top()) + screen.height() - h);
    }
    return QRect(int(x), int(y), int(w), int(h));
}

// The available geometries of the screens there are now, the primary one's index in `primary`.
inline QList<QRect> AvailableScreenGeometries(qsizetype& primary)
{
    QList<QRect> geometries;
    primary = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            primary = geometries.size();
        geometries.append(screen->availableGeometry());
    }
    return geometries;
}

// Restores a saved geometry and brings the window onto the screens there are now; false when
// `geometry` is no saved geometry.
inline bool RestoreOnScreens(QWidget* window, const QByteArray& geometry)
{
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        return false;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return true; // the window system places it
    qsizetype primary = 0;
    const QList<QRect> screens = AvailableScreenGeometries(primary);
    const QRect fitted = FitToScreens(window->geometry(), screens, primary);
    if (fitted != window->geometry())
        window->setGeometry(fitted);
    return true;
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
        else if (event->type() == QEvent::Show)
            RestoreOnScreens(window, m_geometry);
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
    if (!RestoreOnScreens(window, geometry)) {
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

// The windows that went down together when one of them was minimized, itself included.
inline QList<QPointer<QWidget>>& MinimizedTogether()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Minimizing one of the program's main windows minimizes the whole program: every other shown
// window goes down with it.
inline void MinimizeOtherWindows(QWidget* minimized)
{
    if (!MinimizedTogether().contains(minimized))
        MinimizedTogether().append(minimized);
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != minimized && other->isWindow() && other->isVisible() &&
            !other->isMinimized() && !qobject_cast<QMenu*>(other)) {
            MinimizedTogether().append(other);
            other->showMinimized();
        }
}

// Restoring any window that went down with the others brings back every one of them (in their
// own state: a maximized window comes back maximized). One the user minimized alone stays down.
inline void RestoreOtherWindows(const QWidget* restored)
{
    const QList<QPointer<QWidget>> windows = std::exchange(MinimizedTogether(), {});
    if (!windows.contains(restored))
        return;
    for (QWidget* other : windows)
        if (other && other != restored && other->isVisible() && other->isMinimized())
            other->setWindowState(other->windowState() & ~Qt::WindowMinimized);
}

// What a main window does with its own WindowStateChange events: goes down with, or brings back,
// the program's other windows.
inline void FollowMinimizing(QWidget* window, const QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<const QWindowStateChangeEvent*>(event);
    if (window->isMinimized())
        MinimizeOtherWindows(window);
    else if (change->oldState() & Qt::WindowMinimized)
        RestoreOtherWindows(window);
}

} // namespace vk6
