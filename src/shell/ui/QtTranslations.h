#pragma once

#include "model/Language.h"

#include <QTranslator>

#include <memory>

namespace vk6 {

// Qt's own texts (the standard buttons of message boxes, the file dialogs) in the display
// language: for Japanese, Qt's Japanese translations (qtbase_ja, Debian's
// qt6-translations-l10n) from Qt's translations folder, ready to install. Nothing for English,
// whose texts Qt has built in, nor when the translations are not there.
std::unique_ptr<QTranslator> QtTranslations(Language lang);

} // namespace vk6
