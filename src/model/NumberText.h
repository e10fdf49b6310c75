#pragma once

#include <optional>
#include <string>
#include <string_view>

// Locale-independent number texts: the point is always the decimal separator, whatever the
// system's locale says.

namespace vk6 {

// value with exactly `decimals` digits after the point (printf "%.*f"); "-0.0" comes out "0.0".
std::string FormatFixed(double value, int decimals);

// A parameter value as the data sheet shows it: rounded to at most 7 significant digits and
// written with `decimals` digits after the point (none when decimals is above 4); values that need
// more than 7 digits before the point are written in exponent form.
std::string FormatValue(double value, int decimals);

// Typed text as a number; text that is not a number gives 0.
double ParseRealOrZero(std::string_view text);       // "-1.5", "1.", ".5"
long long ParseIntegerOrZero(std::string_view text); // "-12"; "1.5" is not an integer
long long ParseHexOrZero(std::string_view text);     // "-1F", "0C04"

// `text` without the blanks, tabs and carriage returns around it.
std::string_view TrimmedText(std::string_view text);

// A whole decimal number and nothing else ("-12"); none for any other text.
std::optional<long long> ParseInteger(std::string_view text);
// A decimal number with an optional point and no exponent ("-1.5", "1.", ".5"), and nothing else;
// none for any other text ("", "-", ".", "1-2", "1.2.3").
std::optional<double> ParseReal(std::string_view text);
// A whole hexadecimal number and nothing else ("-1F", "0C04").
std::optional<long long> ParseHex(std::string_view text);

} // namespace vk6
