#pragma once

#include "model/Language.h"

#include <QTranslator>

#include <memory>

namespace vk6 {

// Qt's own texts (the standard buttons of message boxes, the file, print and colour dialogs) in
// the display language: for Japanese, Qt's Japanese translations (qtbase_ja, Debian's
// qt6-translations-l10n) from Qt's translations folder, ready to install. Nothing for English,
// whose texts Qt has built in, nor when the translations are not there.
std::unique_ptr<QTranslator> QtTranslations(Language lang);

// Makes Qt follow the display language: its default locale becomes DisplayLocale(lang) (the month
// names and number forms Qt writes, the file type names of the file dialogs, which come from the
// system's MIME database in that language) and its own texts are those of QtTranslations(lang),
// installed on the application. Called again, it replaces what it set before. False when Qt's
// texts for the language are not installed: its dialogs then keep their English texts.
bool FollowDisplayLanguage(Language lang);

} // namespace vk6
