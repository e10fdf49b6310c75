/*
 * Decides the display language once at start-up, from the TWPVK6_LANG environment variable or else
 * the system locale, and keeps it in an atomic that DisplayLanguage reads.
 */
#include "shell/DisplayLanguage.h"

#include <QLocale>

#include <atomic>
#include <cstdlib>

namespace vk6 {
namespace {
std::atomic<Language> g_language{Language::English};
}

Language ChooseLanguage(std::string_view override, bool systemLocaleIsJapanese)
{
    if (override == "ja")
        return Language::Japanese;
    if (override == "en")
        return Language::English;
    // Any other override, such as an unset variable, "JA" or "fr", falls back to the system
    // locale.
    return systemLocaleIsJapanese ? Language::Japanese : Language::English;
}

Language DecideDisplayLanguage()
{
    const char* env = std::getenv("TWPVK6_LANG");
    const Language lang =
        ChooseLanguage(env ? env : "", QLocale::system().language() == QLocale::Japanese);
    SetDisplayLanguage(lang);
    return lang;
}

Language DisplayLanguage()
{
    return g_language.load();
}

void SetDisplayLanguage(Language lang)
{
    g_language.store(lang);
}

} // namespace vk6
