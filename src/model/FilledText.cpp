/*
 * Fills %1..%9 in one left-to-right scan of the language's pattern. Each argument is copied whole,
 * so percent signs inside it are never scanned again.
 */
#include "model/FilledText.h"

#include <vector>

namespace vk6 {

std::string FilledText(const BiText& text, Language lang,
                       std::initializer_list<std::string_view> args)
{
    const std::vector<std::string_view> values(args);
    const std::string_view pattern = text.in(lang);
    std::string filled;
    filled.reserve(pattern.size());
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char next = k + 1 < pattern.size() ? pattern[k + 1] : '\0';
        if (pattern[k] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < values.size()) {
            filled += values[static_cast<std::size_t>(next - '1')];
            ++k;
        } else {
            filled += pattern[k];
        }
    }
    return filled;
}

} // namespace vk6
