#pragma once

#include "model/Language.h"

#include <initializer_list>
#include <string>
#include <string_view>

// A message with places for what it is about: "%1", "%2", ... filled in one pass (an argument
// that itself holds "%2" stays as it is).

namespace vk6 {

// `text` in `lang` with %1..%9 replaced by `args` in order; a place without an argument stays.
std::string FilledText(const BiText& text, Language lang,
                       std::initializer_list<std::string_view> args);

} // namespace vk6
