/*
 * Keeps the run's display language in an atomic global. DecideDisplayLanguage reads TWPVK6_LANG
 * and the system locale through ChooseLanguage and stores the result; from then on,
 * DisplayLanguage returns it on any thread.
 */
#include "model/DisplayLanguage.h"

#include <QLocale>

#include <atomic>
#include <cstdlib>

namespace vk6 {
namespace {
std::atomic<Language> g_language{Language::English};
}

std::optional<Language> LanguageFromName(std::string_view name)
{
    if (name == "ja")
        return Language::Japanese;
    if (name == "en")
        return Language::English;
    return std::nullopt;
}

Language ChooseLanguage(std::string_view override, bool systemLocaleIsJapanese)
{
    if (const auto named = LanguageFromName(override))
        return *named;
    return systemLocaleIsJapanese ? Language::Japanese : Language::English;
}

Language DecideDisplayLanguage()
{
    const char* env = std::getenv("TWPVK6_LANG");
    // An unset variable becomes the empty string, which LanguageFromName rejects, so the system
    // locale decides; texts such as "JA" or "ja_JP" fall back to it too.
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
