/*
 * Loads Qt's own Japanese translations, only for Japanese. Returns null for English, or when
 * qtbase's Japanese file cannot be loaded from Qt's translations folder.
 */
#include "shell/ui/QtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>

namespace vk6 {

std::unique_ptr<QTranslator> QtTranslations(Language lang)
{
    if (lang != Language::Japanese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

} // namespace vk6
