#pragma once

#include <cstddef>
#include <string_view>

// A small fixed-capacity text that can be composed at compile time. The generated tables (parameter
// codes and names, choice texts) keep their numbered texts in arrays of these, so that the tables
// themselves can point at them.

namespace vk6 {

template <std::size_t N> struct FixedText {
    char data[N]{};
    std::size_t size = 0;

    constexpr FixedText() = default;
    constexpr FixedText(std::string_view s) { append(s); }

    constexpr FixedText& append(std::string_view s)
    {
        for (char c : s) {
            if (size + 1 >= N)
                throw "FixedText capacity exceeded"; // a compile error when evaluated at compile
                                                     // time
            data[size++] = c;
        }
        data[size] = '\0';
        return *this;
    }

    // Appends `s` with each occurrence of `from` replaced by `to` (an empty `from` matches none).
    constexpr FixedText& appendReplacing(std::string_view s, std::string_view from,
                                         std::string_view to)
    {
        while (!s.empty()) {
            if (!from.empty() && s.starts_with(from)) {
                append(to);
                s.remove_prefix(from.size());
            } else {
                append(s.substr(0, 1));
                s.remove_prefix(1);
            }
        }
        return *this;
    }

    // Appends a non-negative number in decimal, zero-padded to at least `width` digits.
    constexpr FixedText& appendNumber(int value, int width = 1)
    {
        char digits[12]{};
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (n < width)
            digits[n++] = '0';
        while (n > 0) {
            const char c[1] = {digits[--n]};
            append(std::string_view(c, 1));
        }
        return *this;
    }

    // Appends a non-negative number with full-width digits (U+FF10..U+FF19, UTF-8).
    constexpr FixedText& appendWideNumber(int value)
    {
        constexpr std::string_view wide[10] = {"０", "１", "２", "３", "４",
                                               "５", "６", "７", "８", "９"};
        char digits[12]{};
        int n = 0;
        do {
            digits[n++] = static_cast<char>(value % 10);
            value /= 10;
        } while (value > 0);
        while (n > 0)
            append(wide[static_cast<int>(digits[--n])]);
        return *this;
    }

    constexpr const char* c_str() const { return data; }
    constexpr std::string_view view() const { return {data, size}; }
};

} // namespace vk6
