#pragma once

#include "model/Language.h"

#include <string>

// Text files in the code page of the display language.

namespace vk6 {

// The text as the files carry it: CP932 for Japanese, Latin-1 for English. A character the code
// page lacks becomes "?".
std::string EncodeForFile(const std::string& utf8, Language lang);

} // namespace vk6
