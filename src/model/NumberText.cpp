/*
 * Converts between numbers and text with std::to_chars and std::from_chars, which do not depend on
 * the locale. FormatValue rounds through a scientific-form round trip and then passes the rounded
 * value to FormatFixed. The parsers accept a text only when every character of it is consumed.
 */
#include "model/NumberText.h"

#include <charconv>
#include <cmath>

namespace vk6 {
namespace {

// "-0", "-0.00" and the like lose their sign.
void DropNegativeZero(std::string& s)
{
    if (s.empty() || s[0] != '-')
        return;
    // Any character other than a zero or the point means the value is not zero, so it keeps its
    // sign.
    for (std::size_t k = 1; k < s.size(); ++k)
        if (s[k] != '0' && s[k] != '.')
            return;
    s.erase(0, 1);
}

std::optional<long long> ParseWhole(std::string_view text, int base)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // A check on ptr rejects text with anything left over, such as "1-2" or "12abc".
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::string FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return "0";
    // The fixed form of a double can have up to 309 digits before the point. If the text still
    // does not fit, because there are many decimals, the result is "0".
    char buf[400];
    const auto [ptr, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s = ec == std::errc() ? std::string(buf, ptr) : std::string("0");
    DropNegativeZero(s);
    return s;
}

std::string FormatValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return "0";
    // A decimals value above 4 shows no decimals at all; for example, 5 gives 0.
    const int digits = decimals > 4 ? 0 : decimals;

    // Round to 7 significant digits first.
    char buf[64];
    // Six digits after the point in scientific form make 7 significant digits. For example,
    // 123456789 becomes "1.234568e+08" and is read back as 123456800.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
    double rounded = value;
    std::from_chars(buf, ptr, rounded);

    // At 1e7 and above there are 8 or more digits before the point, so the 7-digit scientific text
    // is returned with an upper-case E.
    if (std::fabs(rounded) >= 1e7) {
        std::string s(buf, ptr);
        for (char& c : s)
            if (c == 'e')
                c = 'E';
        return s;
    }
    return FormatFixed(rounded, digits);
}

std::optional<double> ParseReal(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    // chars_format::fixed makes an exponent such as "1e5" leave text unread, so the text is
    // rejected.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

std::optional<long long> ParseInteger(std::string_view text)
{
    return ParseWhole(text, 10);
}

std::optional<long long> ParseHex(std::string_view text)
{
    return ParseWhole(text, 16);
}

double ParseRealOrZero(std::string_view text)
{
    return ParseReal(text).value_or(0.0);
}

long long ParseIntegerOrZero(std::string_view text)
{
    return ParseInteger(text).value_or(0);
}

long long ParseHexOrZero(std::string_view text)
{
    return ParseHex(text).value_or(0);
}

std::string_view TrimmedText(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace vk6
