#pragma once

#include "model/DisplayLanguage.h"
#include "model/Language.h"

#include <QString>

namespace vk6 {

// A window text in the language the program is displaying.
inline QString Tr(const BiText& text)
{
    return QString::fromUtf8(text.in(DisplayLanguage()));
}

} // namespace vk6
