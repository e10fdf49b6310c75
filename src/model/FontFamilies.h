#pragma once

#include <array>

// The font families the program prefers, by name, for whoever draws text (the windows, the printed
// documents).

namespace vk6 {

// Monospaced Japanese gothics whose half-width characters are exactly half as wide as full-width
// ones, so that Japanese and English texts line up alike, best first: IPAGothic (Debian's
// fonts-ipafont-gothic), Noto Sans Mono CJK JP, VL Gothic, TakaoGothic.
inline constexpr std::array<const char*, 4> kMonospacedFamilies{
    "IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic", "TakaoGothic"};

} // namespace vk6
