#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The formula catalogue: 99 records of 51 bytes, record f - 1 for formula f.

namespace vk6 {

inline constexpr int kFormulaCount = 99;
inline constexpr std::size_t kDefinitionSize = 51;

// Terminal format codes of the catalogue.
inline constexpr uint8_t kFormatUnused = 0x00;
inline constexpr uint8_t kFormatControlVariable = 0x04;
inline constexpr uint8_t kFormatAny = 0x80; // unit outputs and fixed data, in the signal tables
inline constexpr uint8_t kFormatPercent = 0x81;
inline constexpr uint8_t kFormatFlag = 0x82;
inline constexpr uint8_t kFormatTime = 0x83;
inline constexpr uint8_t kFormatMixed = 0x84;
inline constexpr uint8_t kFormatIndex = 0x85;
inline constexpr uint8_t kFormatUnsetEntry = 0x63;

// DataFormat numbers (the nibble stored in unit records).
enum DataFormat : int {
    FormatNone = 0,
    FormatPercent = 1,
    FormatFlag = 2,
    FormatTime = 3,
    FormatMixed = 4, // also the control variable
    FormatIndex = 5,
};

// Class flags.
inline constexpr uint8_t kFlagDynamic = 0x40;
inline constexpr uint8_t kFlagTypeB = 0x20;

// Formula numbers the program treats specially.
namespace formula {
inline constexpr int kMan = 18, kPid1 = 19, kPid2 = 20, kPmd1 = 51, kPmd2 = 52, kMod = 53,
                     kModx = 54, kAt1 = 55, kAt2 = 56, kHold = 57, kRst = 59, kTbr1 = 64,
                     kTbr2 = 65, kTbr3 = 66, kEgp1 = 69, kEgp2 = 70;
}

constexpr bool IsPmd(int f)
{
    return f == formula::kPmd1 || f == formula::kPmd2;
}

// The formulas whose fixed P2 selects their mode and the format of their output: PMD1, PMD2, HOLD.
constexpr bool HasModeSelector(int f)
{
    return IsPmd(f) || f == formula::kHold;
}

// Dynamic-area types by class flags.
constexpr bool IsTypeA(uint8_t flags)
{
    return (flags & (kFlagDynamic | kFlagTypeB)) == kFlagDynamic;
}
constexpr bool IsTypeB(uint8_t flags)
{
    return (flags & (kFlagDynamic | kFlagTypeB)) == (kFlagDynamic | kFlagTypeB);
}

struct ComputationDefinition {
    std::array<uint8_t, kDefinitionSize> bytes{};

    // Formula name (ASCII, up to 6 characters); empty when the number is not used.
    std::string name() const;
    // Description line 1 or 2, decoded from CP932 to UTF-8 (bytes that are no CP932 show as the
    // decoder's stand-in).
    std::string description(int line) const;
    // Format code of terminal t (0..3).
    uint8_t formatCode(int t) const;
    // Default fixed value of terminal t (32768.0 for an unused terminal).
    float defaultValue(int t) const;
    uint8_t classFlags() const { return bytes[48]; }
    // DataFormat of the unit output (low nibble of the class flags).
    int outputFormat() const { return classFlags() & 0x0F; }
    uint16_t time() const { return static_cast<uint16_t>(bytes[49] | (bytes[50] << 8)); }
    bool used() const { return bytes[0] != 0; }
};

class ComputationDefinitionTable {
public:
    // The record of formula f (1..99); any other number gives an all-zero record.
    const ComputationDefinition& operator[](int formula) const;
    ComputationDefinition* record(int formula);

    std::array<ComputationDefinition, kFormulaCount> records{};
};

// The built-in table, with the Japanese descriptions in CP932.
const ComputationDefinitionTable& BuiltInDefinitions();

// " 5:ABS", "42:PWN": the number right-aligned in two places, a colon and the formula's name in
// the given table.
std::string FormulaLabel(const ComputationDefinitionTable& definitions, int formula);
// The formula number of such a text: its first two characters as a number ("" gives 0).
int FormulaFromLabel(const std::string& label);

} // namespace vk6
