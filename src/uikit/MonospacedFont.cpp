#include "uikit/MonospacedFont.h"

#include "model/FontFamilies.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace vk6 {

QFont MonospacedFont()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* preferred : kMonospacedFamilies) {
            if (installed.contains(QLatin1String(preferred)))
                return QString::fromLatin1(preferred);
        }
        return QString();
    }();
    const QFont application = QApplication::font();
    QFont font =
        family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
    font.setStyleHint(QFont::TypeWriter);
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
