#pragma once

#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QWidget>

// Each window keeps its position and size across runs, under its own key of the program's
// settings ("FormMenu", "FormDataSheet", "FormDesignSheet", "FormGraph", "FormTrend").

namespace vk6 {

inline QSettings ProgramSettings()
{
    return QSettings("Norvo", "Twpvk6");
}

inline void RestorePlacement(QWidget* window, const char* key)
{
    const QByteArray geometry = ProgramSettings().value(key).toByteArray();
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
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
