#pragma once

#include "model/Language.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string>

// Dates and times written for people (page headings, export titles, the windows) in the form of
// the display language. Files that other programs or this one read back keep formats of their
// own (the trend log rows, the log names).

namespace vk6 {

// How much of the time goes after the date.
enum class TimeDetail { None, Minutes, Seconds };

// Japanese "2026/12/13", "2026/12/13 9:04", "2026/12/13 9:04:05"; English "13 Dec 2026",
// "13 Dec 2026 09:04", "13 Dec 2026 09:04:05". Empty for an invalid date.
QString DateText(const QDateTime& when, Language lang, TimeDetail detail = TimeDetail::None);

// Today's date as DateText writes it, UTF-8.
std::string TodayText(Language lang);

// The locale Qt formats in for the language (month names, file sizes, Qt's own dialogs):
// Japanese (Japan) or English (United States).
QLocale DisplayLocale(Language lang);

} // namespace vk6
