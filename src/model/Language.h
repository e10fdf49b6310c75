#pragma once

// The two languages every user-visible text exists in, and the pair type that carries them.

namespace vk6 {

enum class Language { Japanese = 0, English = 1 };

// A user-visible text in both languages, UTF-8. The pair is chosen from when it is shown.
struct BiText {
    const char* ja;
    const char* en;

    constexpr const char* in(Language lang) const { return lang == Language::Japanese ? ja : en; }
};

} // namespace vk6
