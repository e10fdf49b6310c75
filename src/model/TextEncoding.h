#pragma once

#include "model/Language.h"

#include <string>
#include <string_view>

// Texts between UTF-8 and the code pages of the files and records: CP932 for Japanese, Latin-1 for
// English. Every conversion in the program goes through here, so that a character a code page
// lacks is always noticed.

namespace vk6 {

// A converted text. `complete` is false when a character had no counterpart (or, decoding, the
// bytes were not valid CP932); `text` then holds the converter's stand-in in its place.
struct ConvertedText {
    std::string text;
    bool complete = true;
};

// UTF-8 to CP932. A character CP932 lacks becomes the bytes FC FC.
ConvertedText EncodeCp932(std::string_view utf8);
// CP932 to UTF-8. An invalid byte becomes U+001A; a character cut short at the end is dropped.
ConvertedText DecodeCp932(std::string_view cp932);
// UTF-8 to the code page of the files in a language: CP932 for Japanese, Latin-1 for English (a
// character Latin-1 lacks becomes "?").
ConvertedText EncodeInCodePage(std::string_view utf8, Language lang);

// The text as the files carry it (EncodeInCodePage without the report).
std::string EncodeForFile(const std::string& utf8, Language lang);

} // namespace vk6
