#pragma once

#include "model/Language.h"

#include <optional>
#include <string_view>

// The language of the whole run, decided once at start-up.

namespace vk6 {

// The language a name stands for: "ja" or "en"; nothing for any other text.
std::optional<Language> LanguageFromName(std::string_view name);

// Japanese only for a Japanese system locale; an override of "ja" or "en" (the TWPVK6_LANG
// variable) wins, any other override is ignored.
Language ChooseLanguage(std::string_view override, bool systemLocaleIsJapanese);

// Decides from TWPVK6_LANG and the system locale, and fixes the result for the process.
Language DecideDisplayLanguage();

// The process-wide language (English until decided).
Language DisplayLanguage();
void SetDisplayLanguage(Language lang);

} // namespace vk6
