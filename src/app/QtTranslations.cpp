/*
 * Loads Qt's own Japanese qtbase translations and installs them on the application. The installed
 * translator is kept in a function-local QPointer, so each call removes and deletes the previous
 * one before it switches the default locale and installs anew.
 */
#include "app/QtTranslations.h"

#include "model/DateText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>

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

bool FollowDisplayLanguage(Language lang)
{
    // The translator installed last time; the application owns it.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    QLocale::setDefault(DisplayLocale(lang));
    std::unique_ptr<QTranslator> texts = QtTranslations(lang);
    if (!texts)
        return lang == Language::English;
    installed = texts.release();
    // Parented to the application so that it lives until the application ends; the QPointer turns
    // null if it is deleted elsewhere.
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
    return true;
}

} // namespace vk6
