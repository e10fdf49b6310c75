#pragma once

#include "model/ProgramSettings.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

// Each window keeps its position and size across runs, under its own key of the program's
// settings (setting::kMenuPlacement, ...: model/ProgramSettings.h).

namespace vk6 {

// Where a window goes the first time, before it has a stored placement: the main window near the
// top left, the data sheet and the design sheet side by side below it, each on its own part of the
// screen so that none covers another; the graph in the middle.
inline QRect FirstPlacement(const char* key, QSize size, const QRect& screen)
{
    const QString name = QString::fromLatin1(key);
    const int top = screen.top() + screen.height() / 20;
    const int dataWidth = std::min(size.width(), screen.width() * 11 / 20);
    const int height = std::min(size.height(), screen.height() - (top - screen.top()) - 40);
    if (name == QLatin1String(setting::kMenuPlacement))
        return QRect(screen.topLeft() + QPoint(40, 40), size);
    if (name == QLatin1String(setting::kDataSheetPlacement))
        return QRect(screen.left(), top, dataWidth, height);
    if (name == QLatin1String(setting::kDesignSheetPlacement))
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

// Where a window that opens with the geometry `window` goes so that it lies, with the frame the
// window system puts around it, inside `available` (a screen's available geometry): a side that
// is too long is shortened to what the screen has room for, keeping the window's centre, and the
// window is then moved in just as far as it must. A window that fits is left as it is.
inline QRect FitOpeningGeometry(const QRect& window, const QMargins& frame, const QRect& available)
{
    if (window.isEmpty() || available.isEmpty())
        return window;
    const int roomWidth = std::max(1, available.width() - frame.left() - frame.right());
    const int roomHeight = std::max(1, available.height() - frame.top() - frame.bottom());
    QRect fitted(QPoint(0, 0), window.size().boundedTo(QSize(roomWidth, roomHeight)));
    fitted.moveCenter(window.center());
    if (fitted.size() == window.size())
        fitted.moveTopLeft(window.topLeft());
    const int left = available.left() + frame.left();
    const int top = available.top() + frame.top();
    fitted.moveTopLeft(QPoint(std::clamp(fitted.left(), left, left + roomWidth - fitted.width()),
                              std::clamp(fitted.top(), top, top + roomHeight - fitted.height())));
    return fitted;
}

// The frame the window system puts around `window`: its own once it has been shown, else that of
// the window it belongs to or of the active one (a window not yet shown has no frame yet).
inline QMargins WindowFrame(const QWidget* window)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QWidget* active = QApplication::activeWindow();
    for (const QWidget* w : {window, parent, active}) {
        if (!w || !w->windowHandle())
            continue;
        const QMargins frame = w->windowHandle()->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    return {};
}

// The screen a window about to open will be on: the one under its centre, else that of the window
// it belongs to, else the primary one.
inline QScreen* OpeningScreen(const QWidget* window)
{
    if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center()))
        return screen;
    if (const QWidget* parent = window->parentWidget())
        return parent->window()->screen();
    return QGuiApplication::primaryScreen();
}

// Brings a window that is opening within the available geometry of its screen (see
// FitOpeningGeometry), in two steps. Before it is shown (`placed` false) its size, and the place
// the program gave it; a window the program has not placed keeps its place to be chosen as before,
// now for its fitted size: a dialog centred over its parent, any other window by the window
// system. Once shown (`placed` true) its place, which the dialog's centring may have left a little
// off the screen. A maximized or full-screen window is left to the window system.
inline void FitOnOpening(QWidget* window, bool placed)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* screen = OpeningScreen(window);
    if (!screen)
        return;
    const QRect fitted =
        FitOpeningGeometry(window->geometry(), WindowFrame(window), screen->availableGeometry());
    if (fitted == window->geometry())
        return;
    const bool moved = window->testAttribute(Qt::WA_Moved);
    if (!placed && !moved) {
        window->resize(fitted.size());
        return;
    }
    window->setGeometry(fitted);
    window->setAttribute(Qt::WA_Moved, moved); // a dialog is centred again when shown again
}

// Fits every window and dialog of the program to its screen as it opens, whichever way it is
// opened (show, exec, a message box, a file dialog); its menus, tool tips and the like are left
// alone. Installed once on the application.
class OpeningFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool showing = event->type() == QEvent::Show;
        if ((!showing && event->type() != QEvent::ShowToParent) || event->spontaneous() ||
            !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Tool: FitOnOpening(widget, !showing); break;
        default: break;
        }
        return false;
    }
};

inline void FitWindowsOnOpening(QApplication* application)
{
    const QString name = QStringLiteral("openingFitter");
    if (application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* fitter = new OpeningFitter(application);
    fitter->setObjectName(name);
    application->installEventFilter(fitter);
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
// The window brought back stays in front with the keyboard: the window system would give it to
// the window it maps last.
inline void RestoreOtherWindows(QWidget* restored)
{
    const QList<QPointer<QWidget>> windows = std::exchange(MinimizedTogether(), {});
    if (!windows.contains(restored))
        return;
    for (QWidget* other : windows)
        if (other && other != restored && other->isVisible() && other->isMinimized())
            other->setWindowState(other->windowState() & ~Qt::WindowMinimized);
    QTimer::singleShot(0, restored, [restored] {
        if (!restored->isVisible() || restored->isMinimized())
            return;
        restored->raise();
        restored->activateWindow();
    });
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
