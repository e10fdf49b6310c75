/*
 * Turns fault script text into a map from request number to the Fault for that request, plus a
 * rate for pseudo-random faults, and answers for any request which Fault applies. parse cuts the
 * text into lines, drops each line's comment, splits the rest into statements, and checks every
 * statement against a table of keyword shapes. Each accepted statement is merged into the map
 * entry for its request. faultFor reads only the parsed script and its two arguments, so the same
 * seed and request number always give the same Fault.
 */
#include "sim/FaultScript.h"

#include "sim/Mix.h"
#include "sim/ReplyStatus.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace vk6::sim {

namespace {

// Strips leading and trailing whitespace; casting to unsigned char keeps std::isspace defined for
// bytes above 0x7F.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Accepts a whole trimmed field and nothing else, in decimal or 0x/0X hexadecimal: "0x1F" gives
// 31, while "12ms" and "-3" give nothing.
std::optional<uint64_t> ParseNumber(std::string_view s)
{
    s = Trim(s);
    int base = 10;
    // The size check keeps a bare "0x" from losing its prefix; from_chars then stops after the
    // "0", and the leftover "x" makes the parse fail.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty())
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// The rate must fill the whole field and lie in 0..1; the !(value >= 0.0) form also rejects a NaN.
std::optional<double> ParseRate(std::string_view s)
{
    s = Trim(s);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !(value >= 0.0) ||
        value > 1.0)
        return std::nullopt;
    return value;
}

// Always yields at least one part: "" gives {""}, "a::b" gives {"a", "", "b"}, and a trailing
// separator adds an empty last part.
std::vector<std::string_view> Split(std::string_view s, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

} // namespace

std::optional<FaultScript> FaultScript::parse(std::string_view text, std::string* error)
{
    FaultScript script;
    // Counts only non-empty statements over the whole text, so the number in an error message is
    // the statement's position across all lines, not its line.
    int statementNumber = 0;
    auto fail = [&](std::string_view statement, const std::string& why) {
        if (error)
            *error = "fault script, statement " + std::to_string(statementNumber) + " \"" +
                     std::string(statement) + "\": " + why;
        return std::optional<FaultScript>{};
    };

    for (std::string_view line : Split(text, '\n')) {
        // Everything from '#' to the end of the line is dropped before splitting on ';', so a ';'
        // inside a comment starts no statement.
        line = line.substr(0, line.find('#'));
        for (std::string_view statement : Split(line, ';')) {
            statement = Trim(statement);
            if (statement.empty())
                continue;
            ++statementNumber;

            std::size_t cut = 0;
            while (cut < statement.size() &&
                   !std::isspace(static_cast<unsigned char>(statement[cut])))
                ++cut;
            // The keyword is lower-cased, so "DROP 3" and "drop 3" are the same statement; the
            // arguments are not folded, which is why ParseNumber accepts either 0x or 0X.
            std::string keyword(statement.substr(0, cut));
            for (char& c : keyword)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string_view rest = Trim(statement.substr(cut));
            // A bare keyword always fails here, even "random", before the keyword itself is
            // checked.
            if (rest.empty())
                return fail(statement, "missing argument");
            // Arguments are ':'-separated fields: "truncate 7:3" gives {"7", "3"}, and "drop 3:"
            // gives two fields and so breaks the one-field shape of drop.
            const std::vector<std::string_view> args = Split(rest, ':');

            if (keyword == "random") {
                if (args.size() != 1)
                    return fail(statement, "expected: random P");
                const auto rate = ParseRate(args[0]);
                if (!rate)
                    return fail(statement, "the rate must be a number from 0 to 1");
                // A later random statement replaces an earlier one's rate.
                script.m_randomRate = *rate;
                continue;
            }

            struct Shape {
                const char* name;
                std::size_t minArgs, maxArgs;
                const char* usage;
            };
            // minArgs and maxArgs bound the ':' fields; refuse and junk take an optional second
            // field, which is why value can be empty below.
            static constexpr Shape kShapes[] = {
                {"drop", 1, 1, "drop N"},           {"corrupt", 1, 1, "corrupt N"},
                {"alter", 1, 1, "alter N"},         {"disconnect", 1, 1, "disconnect N"},
                {"truncate", 2, 2, "truncate N:K"}, {"refuse", 1, 2, "refuse N[:S]"},
                {"delay", 2, 2, "delay N:MS"},      {"junk", 1, 2, "junk N[:K]"},
            };
            const Shape* shape = nullptr;
            for (const Shape& s : kShapes)
                if (keyword == s.name)
                    shape = &s;
            if (!shape)
                return fail(statement, "unknown fault \"" + keyword + "\"");
            if (args.size() < shape->minArgs || args.size() > shape->maxArgs)
                return fail(statement, std::string("expected: ") + shape->usage);

            const auto request = ParseNumber(args[0]);
            // Request numbers are limited to 1..1,000,000,000.
            if (!request || *request < 1 || *request > 1'000'000'000)
                return fail(statement, "the request number must be 1 or more");
            std::optional<uint64_t> value;
            if (args.size() == 2) {
                value = ParseNumber(args[1]);
                if (!value)
                    return fail(statement,
                                "\"" + std::string(Trim(args[1])) + "\" is not a number");
            }

            // operator[] creates the entry on first use, so several statements for one request
            // combine into one Fault; a repeated numeric keyword such as two delays keeps only the
            // last value.
            Fault& fault = script.m_explicit[*request];
            if (keyword == "drop") {
                fault.drop = true;
            } else if (keyword == "corrupt") {
                fault.corrupt = true;
            } else if (keyword == "alter") {
                fault.alter = true;
            } else if (keyword == "disconnect") {
                fault.disconnect = true;
            } else if (keyword == "truncate") {
                if (*value > 65535)
                    return fail(statement, "the length must be 0..65535");
                fault.truncate = static_cast<std::size_t>(*value);
            } else if (keyword == "refuse") {
                // Without a second field the status is kRefusedRequest; kAccepted is rejected
                // because it would not be a refusal.
                const uint64_t status = value.value_or(kRefusedRequest);
                if (status > 255 || status == kAccepted)
                    return fail(statement, "the status must be a byte other than 0x80");
                fault.refuse = static_cast<uint8_t>(status);
            } else if (keyword == "delay") {
                if (*value > 60000)
                    return fail(statement, "the delay must be 0..60000 ms");
                fault.delayMs = static_cast<int>(*value);
            } else { // junk
                // "junk 4" sends 5 bytes, "junk 4:12" sends 12.
                const uint64_t count = value.value_or(5);
                if (count < 1 || count > 64)
                    return fail(statement, "the junk length must be 1..64");
                fault.junk = static_cast<int>(count);
            }
        }
    }
    // On success a caller's error string is emptied, so a message left from an earlier failed
    // parse does not remain.
    if (error)
        error->clear();
    return script;
}

Fault FaultScript::faultFor(uint64_t request, uint64_t seed) const
{
    // An explicit entry is returned as it is and takes no random fault, even when it holds only a
    // delay.
    if (const auto it = m_explicit.find(request); it != m_explicit.end())
        return it->second;
    Fault fault;
    if (m_randomRate <= 0.0)
        return fault;
    // The top 53 bits of the mix are scaled by 2^-53 into [0, 1); a rate of 1.0 therefore faults
    // every unnamed request, and a rate of 0.25 faults those whose draw falls below 0.25.
    const double draw = static_cast<double>(Mix(seed, request, 1) >> 11) * 0x1.0p-53;
    if (draw >= m_randomRate)
        return fault;
    const uint64_t detail = Mix(seed, request, 3);
    // The kind and its detail come from separate streams (2 and 3) of the same seed and request,
    // so the choice of kind does not shift the detail; truncation keeps 0..5 bytes, junk is 1..8
    // bytes, and a delay is 100..899 ms.
    switch (Mix(seed, request, 2) % 5) {
    case 0: fault.drop = true; break;
    case 1: fault.truncate = static_cast<std::size_t>(detail % 6); break;
    case 2: fault.corrupt = true; break;
    case 3: fault.junk = static_cast<int>(1 + detail % 8); break;
    default: fault.delayMs = static_cast<int>(100 + detail % 800); break;
    }
    return fault;
}

} // namespace vk6::sim
