/*
 * Builds date texts for people: DateText picks a pattern by language and detail and has
 * DisplayLocale format it, and TodayText applies DateText to the current local time.
 */
#include "model/DateText.h"

namespace vk6 {

QString DateText(const QDateTime& when, Language lang, TimeDetail detail)
{
    if (!when.isValid())
        return {};
    const bool ja = lang == Language::Japanese;
    QString format = ja ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("d MMM yyyy");
    // Minutes adds the time of day, and Seconds adds it plus ":ss". Japanese uses an unpadded hour
    // (9:04) and English a padded one (09:04).
    if (detail != TimeDetail::None)
        format += ja ? QStringLiteral(" H:mm") : QStringLiteral(" HH:mm");
    if (detail == TimeDetail::Seconds)
        format += QStringLiteral(":ss");
    return DisplayLocale(lang).toString(when, format);
}

std::string TodayText(Language lang)
{
    return DateText(QDateTime::currentDateTime(), lang).toStdString();
}

QLocale DisplayLocale(Language lang)
{
    return lang == Language::Japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                      : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace vk6
