#pragma once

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

} // namespace vk6
