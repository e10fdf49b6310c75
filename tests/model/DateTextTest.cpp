#include "model/DateText.h"

#include <gtest/gtest.h>

#include <regex>

using namespace vk6;

namespace {

// Puts Qt's default locale back when a test has changed it.
struct DefaultLocaleGuard {
    QLocale saved;
    ~DefaultLocaleGuard() { QLocale::setDefault(saved); }
};

} // namespace

// The form follows the language alone: not Qt's default locale nor the system's.
TEST(DateText, FormOfEachLanguage)
{
    struct Case {
        QDate date;
        QTime time;
        Language lang;
        TimeDetail detail;
        const char* text;
    };
    const QDate dec13(2026, 12, 13), jan5(2027, 1, 5);
    const QTime afternoon(15, 4, 5), morning(9, 7, 0);
    const Case cases[] = {
        {dec13, afternoon, Language::Japanese, TimeDetail::None, "2026/12/13"},
        {dec13, afternoon, Language::Japanese, TimeDetail::Minutes, "2026/12/13 15:04"},
        {dec13, afternoon, Language::Japanese, TimeDetail::Seconds, "2026/12/13 15:04:05"},
        {jan5, morning, Language::Japanese, TimeDetail::None, "2027/01/05"},
        {jan5, morning, Language::Japanese, TimeDetail::Seconds, "2027/01/05 9:07:00"},
        {dec13, afternoon, Language::English, TimeDetail::None, "13 Dec 2026"},
        {dec13, afternoon, Language::English, TimeDetail::Minutes, "13 Dec 2026 15:04"},
        {dec13, afternoon, Language::English, TimeDetail::Seconds, "13 Dec 2026 15:04:05"},
        {jan5, morning, Language::English, TimeDetail::None, "5 Jan 2027"},
        {jan5, morning, Language::English, TimeDetail::Minutes, "5 Jan 2027 09:07"},
    };
    const DefaultLocaleGuard guard;
    for (const QLocale& defaultLocale :
         {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::English)}) {
        QLocale::setDefault(defaultLocale);
        for (const Case& c : cases)
            EXPECT_EQ(DateText(QDateTime(c.date, c.time), c.lang, c.detail).toStdString(), c.text)
                << defaultLocale.name().toStdString() << " " << c.text;
    }
    for (Language lang : {Language::Japanese, Language::English})
        EXPECT_TRUE(DateText(QDateTime(), lang, TimeDetail::Seconds).isEmpty());
}

TEST(DateText, TodayAndTheLocaleOfEachLanguage)
{
    // Today's date in the same forms (its value is the clock's; the form is what is checked).
    EXPECT_TRUE(std::regex_match(TodayText(Language::Japanese), std::regex(R"(\d{4}/\d\d/\d\d)")))
        << TodayText(Language::Japanese);
    EXPECT_TRUE(std::regex_match(TodayText(Language::English),
                                 std::regex(R"(\d{1,2} [A-Z][a-z]{2} \d{4})")))
        << TodayText(Language::English);

    // The locale Qt is given for each language, whose words the file dialogs show.
    EXPECT_EQ(DisplayLocale(Language::Japanese).language(), QLocale::Japanese);
    EXPECT_EQ(DisplayLocale(Language::Japanese).formattedDataSize(100), "100 バイト");
    EXPECT_EQ(DisplayLocale(Language::English).language(), QLocale::English);
    EXPECT_EQ(DisplayLocale(Language::English).formattedDataSize(100), "100 bytes");
}
