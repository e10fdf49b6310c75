/*
 * Builds the font for blank-aligned texts: the printed documents' monospaced family, or the
 * system's fixed-pitch font when that family is empty, always at the application font's size.
 */
#include "uikit/MonospacedFont.h"

#include "model/PrintedPage.h"

#include <QApplication>
#include <QFontDatabase>

namespace vk6 {

QFont MonospacedFont()
{
    const QString family = MonospacedFamily();
    const QFont application = QApplication::font();
    QFont font =
        family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
    font.setStyleHint(QFont::TypeWriter);
    // An application font set in pixels reports no point size, so its pixel size is copied
    // instead.
    if (application.pointSizeF() > 0)
        font.setPointSizeF(application.pointSizeF());
    else
        font.setPixelSize(application.pixelSize());
    return font;
}

bool AlignsWithBlanks(QStringView text)
{
    return text.contains(u"  ");
}

} // namespace vk6
