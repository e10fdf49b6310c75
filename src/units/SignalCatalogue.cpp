/*
 * Assembles one constant array of SignalEntry at compile time. CatalogueBuilder fills it from the
 * hand-written Listed groups and from NumberedRun arrays made by Numbered(), in the order
 * kCatalogue's lambda adds them. Static asserts then prove the fill count, the group order and the
 * label form. SignalLabel and ParseSignalCode convert between codes and those labels.
 * SignalShortName works from its own range rules and fixed names, not from the catalogue, and the
 * public list functions return the constant arrays as spans.
 */
#include "units/SignalCatalogue.h"

#include "model/FixedText.h"
#include "units/ComputationDefinition.h"
#include "units/UnitRecord.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

// The signal catalogue, its group headings, the two short value lists, and the label and short
// name of a signal code.
//
// The irregular groups are written out as labels below. The numbered runs (DI01.., UNIT1..,
// PPA01.., EP1-0.., ...) are composed from their rule at compile time into arrays of FixedText,
// and the catalogue points at those.

namespace vk6 {
namespace {

// One hand-written row: a code and its full label. Outside the two special entries, the label must
// begin with the code and a colon, which LabelsStartWithTheirCode checks.
struct Listed {
    int32_t code;
    const char* label;
};

// ---- Written-out groups, in menu order ----------------------------------------------------------

// Group 1.
constexpr Listed kPidSignals[] = {
    {9001, "9001:SP1"},    {9002, "9002:PV1"},   {9003, "9003:DEV1"},   {9004, "9004:PB1"},
    {5010, "5010:RATIO1"}, {5011, "5011:BIAS1"}, {9011, "9011:SP2"},    {9012, "9012:PV2"},
    {9013, "9013:DEV2"},   {9014, "9014:PB2"},   {5110, "5110:RATIO2"}, {5111, "5111:BIAS2"},
    {3009, "3009:MV"},     {8004, "8004:MFB"},
};

// Group 2.
constexpr Listed kModeAlarmSwitchSignals[] = {
    {9301, "9301:IM"},    {9304, "9304:AUT"},   {9302, "9302:MAN"},    {9305, "9305:CAS"},
    {9303, "9303:FLW"},   {9311, "9311:IMCHG"}, {9314, "9314:ACHG"},   {9312, "9312:MCHG"},
    {9315, "9315:CCHG"},  {9313, "9313:FCHG"},  {9321, "9321:MDCHG"},  {9603, "9603:RESTRT"},
    {9322, "9322:AT1"},   {9323, "9323:AT2"},   {9907, "9907:MFBES"},  {9912, "9912:MFBAT"},
    {9401, "9401:ALMD1"}, {9402, "9402:ALML1"}, {9403, "9403:ALMH1"},  {9411, "9411:ALMD2"},
    {9412, "9412:ALML2"}, {9413, "9413:ALMH2"}, {9902, "9902:COMERR"}, {9601, "9601:SENS"},
    {9602, "9602:COVF"},  {9903, "9903:OVLD"},  {9914, "9914:MEMERR"}, {9913, "9913:UF1KY"},
    {9910, "9910:UF2KY"}, {9905, "9905:AKY"},   {9904, "9904:MKY"},    {9906, "9906:CKY"},
    {9911, "9911:ATKY"},
};

// Group 3.
constexpr Listed kInternalIndexSignals[] = {
    {9521, "9521:DIX1"}, {9522, "9522:DIX2"}, {9523, "9523:DIX3"},   {9524, "9524:DIX4"},
    {9525, "9525:DIX5"}, {9526, "9526:DIX6"}, {9527, "9527:PID1NO"}, {9528, "9528:PID2NO"},
};

// Group 5.
constexpr Listed kAnalogInputSignals[] = {
    {9111, "9111:AI1"},  {9112, "9112:AI2"},  {9113, "9113:AI3"},
    {9101, "9101:AIR1"}, {9102, "9102:AIR2"}, {9103, "9103:AIR3"},
};

// Group 7.
constexpr Listed kAnalogOutputSignals[] = {
    {8001, "8001:AO1"},
    {8002, "8002:AO2"},
    {8003, "8003:AO3"},
};

// The fixed-data entry reads 32767 although its code is -32768 (bit pattern 0x8000).
constexpr Listed kFixedDataEntry[] = {{kFixedData, "32767:FIXED PARA"}};        // group 14
constexpr Listed kUnsetEntry[] = {{kUnsetSource, "???:NONSET INPUT TERMINAL"}}; // group 99

// These group numbers lie outside the 13 headings, so these entries are added with an explicit
// format; HeadingFormat would read past kGroups for them.
constexpr int kFixedDataGroup = 14;
constexpr int kUnsetGroup = 99;

// ---- Numbered runs ------------------------------------------------------------------------------

using Label = FixedText<16>;

// Codes are consecutive from firstCode, so label i belongs to code firstCode + i and only the
// labels are stored.
template <std::size_t N> struct NumberedRun {
    int32_t firstCode;
    std::array<Label, N> labels;
};

// Codes firstCode.. with the labels "code:" + prefix + number (from firstNumber, zero-padded to
// width) + suffix.
template <std::size_t N>
constexpr NumberedRun<N> Numbered(int32_t firstCode, std::string_view prefix, int firstNumber,
                                  int width, std::string_view suffix = {})
{
    // Each label is built in a FixedText<16>. For example, Numbered<12>(9551, "DI", 1, 2, "CG")
    // makes label 0 "9551:DI01CG" and label 11 "9562:DI12CG".
    NumberedRun<N> run{firstCode, {}};
    for (std::size_t i = 0; i < N; ++i) {
        const int k = static_cast<int>(i);
        run.labels[i]
            .appendNumber(firstCode + k)
            .append(":")
            .append(prefix)
            .appendNumber(firstNumber + k, width)
            .append(suffix);
    }
    return run;
}

constexpr auto kDigitalInputs = Numbered<12>(9501, "DI", 1, 2);             // DI01..DI12
constexpr auto kDigitalInputChanges = Numbered<12>(9551, "DI", 1, 2, "CG"); // DI01CG..DI12CG
// Unit outputs use codes 1..kUnitCount with unpadded numbers, so code 12 is labelled "12:UNIT12".
constexpr auto kUnitOutputs = Numbered<kUnitCount>(1, "UNIT", 1, 1);        // UNIT1..UNIT50
constexpr auto kPercentParameters = Numbered<40>(7001, "PPA", 1, 2);        // PPA01..PPA40
constexpr auto kTimeParameters = Numbered<10>(7101, "TPA", 1, 2);           // TPA01..TPA10
constexpr auto kFlagParameters = Numbered<20>(9701, "FPA", 1, 2);           // FPA01..FPA20
constexpr auto kIndexParameters = Numbered<10>(10101, "IPA", 1, 2);         // IPA01..IPA10
// These runs start numbering at 0, so code 10201 is "10201:EP1-0" and code 10208 is "10208:EP1-7".
constexpr auto kEngineering1 = Numbered<8>(10201, "EP1-", 0, 1);            // EP1-0..EP1-7
constexpr auto kEngineering2 = Numbered<8>(10209, "EP2-", 0, 1);            // EP2-0..EP2-7

// ---- Group headings -----------------------------------------------------------------------------

constexpr SignalGroup kGroups[] = {
    {1, "1. PID CONTROL PARAMETERS  ", kFormatPercent},
    {2, "2. CONTROLLER MODE/ALARM/SWITCH  ", kFormatFlag},
    {3, "3. CONTROLLER INT.SIG I FORMAT  ", kFormatIndex},
    {4, "4. CONTROL VARIABLE DATA  ", kFormatMixed},
    {5, "5. ANALOG INPUT  ", kFormatPercent},
    {6, "6. DIGITAL INPUT  ", kFormatFlag},
    {7, "7. ANALOG OUTPUT  ", kFormatPercent},
    {8, "8. COMP. UNIT OUTPUT DATA  ", kFormatAny},
    {9, "9. VARIABLE PARAMETER (% FORMAT)  ", kFormatPercent},
    {10, "10. VARIABLE PARAMETER (T FORMAT)  ", kFormatTime},
    {11, "11. VARIABLE PARAMETER (F FORMAT)  ", kFormatFlag},
    {12, "12. VARIABLE PARAMETER (I FORMAT)  ", kFormatIndex},
    {13, "13. ENGINEERING UNIT PARAMETER  ", kFormatPercent},
};
// HeadingFormat relies on group n sitting at index n - 1; this assert checks only the count.
static_assert(std::size(kGroups) == 13);

constexpr int32_t HeadingFormat(int group)
{
    // Valid only for groups 1..13. Inside the constant evaluation that builds kCatalogue, any
    // other group reads outside kGroups and fails to compile.
    return kGroups[group - 1].format;
}

// ---- The catalogue ------------------------------------------------------------------------------

using Catalogue = std::array<SignalEntry, kSignalCatalogueSize>;

// Fills the catalogue front to back; a group takes the format of its heading. Filling more or
// fewer than the used entries does not compile.
class CatalogueBuilder {
public:
    // Every slot starts empty (code 0, empty label, group 0); GroupsInOrder and FilledEntries rely
    // on unused slots staying that way.
    constexpr CatalogueBuilder()
    {
        for (SignalEntry& entry : m_entries)
            entry = SignalEntry{0, "", 0, 0};
    }

    constexpr void add(int group, int32_t format, std::span<const Listed> listed)
    {
        for (const Listed& signal : listed)
            add(SignalEntry{signal.code, signal.label, format, group});
    }
    // Written-out groups take their heading's format; the two special entries use the
    // three-argument overload instead.
    constexpr void add(int group, std::span<const Listed> listed)
    {
        add(group, HeadingFormat(group), listed);
    }

    template <std::size_t N> constexpr void add(int group, const NumberedRun<N>& run)
    {
        for (std::size_t i = 0; i < N; ++i)
            add(SignalEntry{run.firstCode + static_cast<int32_t>(i), run.labels[i].c_str(),
                            HeadingFormat(group), group});
    }

    // A throw reached during constant evaluation makes the evaluation ill-formed, which is how a
    // wrong count turns into a compile error.
    constexpr Catalogue finish() const
    {
        if (m_size != kSignalEntriesUsed)
            throw "signal catalogue not filled";
        return m_entries;
    }

private:
    constexpr void add(const SignalEntry& entry)
    {
        if (m_size >= kSignalEntriesUsed)
            throw "signal catalogue overfilled";
        // Entries are appended in call order, so catalogue order is the order of the add calls in
        // kCatalogue.
        m_entries[m_size++] = entry;
    }

    Catalogue m_entries{};
    int m_size = 0;
};

// Group 4 has a heading but no entries. Fixed data and unset are added last, which the asserts on
// the final two used slots check.
constexpr Catalogue kCatalogue = [] {
    CatalogueBuilder b;
    b.add(1, kPidSignals);
    b.add(2, kModeAlarmSwitchSignals);
    b.add(3, kInternalIndexSignals);
    b.add(5, kAnalogInputSignals);
    b.add(6, kDigitalInputs);
    b.add(6, kDigitalInputChanges);
    b.add(7, kAnalogOutputSignals);
    b.add(8, kUnitOutputs);
    b.add(9, kPercentParameters);
    b.add(10, kTimeParameters);
    b.add(11, kFlagParameters);
    b.add(12, kIndexParameters);
    b.add(13, kEngineering1);
    b.add(13, kEngineering2);
    b.add(kFixedDataGroup, kFormatAny, kFixedDataEntry);
    b.add(kUnsetGroup, kFormatUnsetEntry, kUnsetEntry);
    return b.finish();
}();

// The filled entries come first, in the order of their groups; the rest are empty.
constexpr bool GroupsInOrder()
{
    constexpr int kOrder[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, kFixedDataGroup, kUnsetGroup};
    // `at` only moves forward through kOrder, so a group that reappears after a later one runs off
    // the end. For example, groups 1, 2, 1 stop at 2 and then fail on the second 1.
    std::size_t at = 0;
    for (int i = 0; i < kSignalCatalogueSize; ++i) {
        const int group = kCatalogue[i].group;
        if (i >= kSignalEntriesUsed) {
            // Past the used count, any non-empty field means something was written beyond
            // kSignalEntriesUsed.
            if (group != 0 || kCatalogue[i].code != 0 || kCatalogue[i].label[0] != '\0')
                return false;
            continue;
        }
        while (at < std::size(kOrder) && kOrder[at] != group)
            ++at;
        if (at == std::size(kOrder))
            return false;
    }
    return true;
}

// Each group has at least one entry.
constexpr bool EveryGroupFilled()
{
    // Group 4 is left out because kCatalogue adds no entries for it.
    constexpr int kFilled[] = {1,          2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, kFixedDataGroup,
                               kUnsetGroup};
    for (int group : kFilled) {
        bool found = false;
        for (const SignalEntry& entry : kCatalogue)
            found = found || entry.group == group;
        if (!found)
            return false;
    }
    return true;
}

// Every written-out label starts with its own code and a colon (the fixed-data and unset entries
// excepted).
constexpr bool LabelsStartWithTheirCode()
{
    for (int i = 0; i < kSignalEntriesUsed; ++i) {
        const SignalEntry& entry = kCatalogue[i];
        // These two labels do not begin with their code: fixed data reads 32767 while its code is
        // negative, and the unset label begins with question marks.
        if (entry.group == kFixedDataGroup || entry.group == kUnsetGroup)
            continue;
        const std::string_view label = entry.label;
        const std::size_t colon = label.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        int32_t code = 0;
        // Only plain digits are accepted, up to the colon; for example, "9111:AI1" parses to 9111
        // and must equal the entry's code.
        for (char c : label.substr(0, colon)) {
            if (c < '0' || c > '9')
                return false;
            code = code * 10 + (c - '0');
        }
        // Something must also follow the colon, so a bare "9111:" fails.
        if (code != entry.code || colon + 1 == label.size())
            return false;
    }
    return true;
}

constexpr int FilledEntries()
{
    int filled = 0;
    // Every added entry has a group of 1 or more, so only empty slots count as 0 here.
    for (const SignalEntry& entry : kCatalogue)
        filled += entry.group != 0;
    return filled;
}

static_assert(FilledEntries() == kSignalEntriesUsed);
static_assert(GroupsInOrder());
static_assert(EveryGroupFilled());
static_assert(LabelsStartWithTheirCode());
static_assert(kCatalogue[kSignalEntriesUsed - 2].code == kFixedData);
static_assert(kCatalogue[kSignalEntriesUsed - 1].code == kUnsetSource);

// SignalLabel looks through this many entries from the start, which covers every filled one.
constexpr int kLabelSearchLength = 249;
// Any slot searched beyond the used entries holds code 0 and an empty label, so such a hit returns
// the same empty string as no match.
static_assert(kLabelSearchLength >= kSignalEntriesUsed &&
              kLabelSearchLength <= kSignalCatalogueSize);

// ---- Short value lists --------------------------------------------------------------------------

constexpr ListedValue kControlVariables[] = {
    {1, "1:P"},        {2, "2:I"},        {3, "3:D"},        {4, "4:RL"},     {5, "5:RH"},
    {6, "6:GAP"},      {7, "7:OUTL"},     {10, "10:RA"},     {11, "11:BIAS"}, {12, "12:DEV.AL"},
    {13, "13:PVL.AL"}, {14, "14:PVH.AL"}, {16, "16:PID.No"}, {17, "17:LSP"},
};
// Codes 8, 9 and 15 have no entry, so the value list is not contiguous.
static_assert(std::size(kControlVariables) == 14);

constexpr ListedValue kFlagValues[] = {{0, "0:OFF"}, {1, "1:ON"}};

// ---- Short names --------------------------------------------------------------------------------

// Codes first..last are named prefix + (code - base, zero-padded to width) + suffix.
struct NumberedName {
    int first;
    int last;
    int base;
    const char* prefix;
    int width;
    const char* suffix;
};

// These reach one code beyond the catalogue at several places (PPA41, TPA11, DI13, AIR4, ...) and
// name codes it does not list (DO1..DO9, UOV01..UOV50 at 1001..1050).
constexpr NumberedName kNumberedNames[] = {
    {7001, 7041, 7000, "PPA", 2, ""},     {7101, 7111, 7100, "TPA", 2, ""},
    {8001, 8003, 8000, "AO", 1, ""},      {8101, 8109, 8100, "DO", 1, ""},
    {1001, 1050, 1000, "UOV", 2, ""},     {1, 50, 0, "UOV", 2, ""},
    {9101, 9104, 9100, "AIR", 1, ""},     {9111, 9114, 9110, "AI", 1, ""},
    {9501, 9513, 9500, "DI", 2, ""},      {9551, 9563, 9550, "DI", 2, "CG"},
    {9701, 9721, 9700, "FPA", 2, ""},     {10201, 10208, 10201, "EP1-", 1, ""},
    {10209, 10216, 10209, "EP2-", 1, ""}, {9521, 9526, 9520, "DIX", 1, ""},
    {10101, 10111, 10100, "IPA", 2, ""},
};

// A single code with a bare name and no code prefix, for codes no range rule covers.
struct FixedName {
    int code;
    const char* name;
};

// Codes 9201, 9202, 9901, 9908, 9909 and 10301 get names here even though the catalogue does not
// list them.
constexpr FixedName kFixedNames[] = {
    {8004, "MFB"},    {9001, "SP1"},    {9002, "PV1"},    {9003, "DEV1"},   {9004, "PB1"},
    {5010, "RATIO1"}, {5011, "BIAS1"},  {9011, "SP2"},    {9012, "PV2"},    {9013, "DEV2"},
    {9014, "PB2"},    {5110, "RATIO2"}, {5111, "BIAS2"},  {9201, "on"},     {9202, "off"},
    {3009, "MV"},     {9301, "IM"},     {9302, "MAN"},    {9303, "FLW"},    {9304, "AUT"},
    {9305, "CAS"},    {9311, "IMCHG"},  {9312, "MCHG"},   {9313, "FCHG"},   {9314, "ACHG"},
    {9315, "CCHG"},   {9321, "MDCHG"},  {9401, "ALMD1"},  {9402, "ALML1"},  {9403, "ALMH1"},
    {9411, "ALMD2"},  {9412, "ALML2"},  {9413, "ALMH2"},  {9322, "AT1"},    {9323, "AT2"},
    {9601, "SENS"},   {9602, "COVF"},   {9603, "RESTRT"}, {9901, "CMP"},    {9902, "COMERR"},
    {9903, "OVLD"},   {9904, "MKY"},    {9905, "AKY"},    {9906, "CKY"},    {9907, "MFBES"},
    {9908, "UPSW"},   {9909, "DWSW"},   {9910, "UF2KY"},  {9911, "ATKY"},   {9912, "MFBAT"},
    {9913, "UF1KY"},  {9914, "MEMERR"}, {9527, "PID1NO"}, {9528, "PID2NO"}, {10301, "!#$%&?"},
};

// No code matches two rules, so the order in which they are tried does not matter.
constexpr bool ShortNameRulesDisjoint()
{
    // Counts how many rules name a code. Each range's two ends and each fixed code must be named
    // exactly once.
    const auto named = [](int code) {
        int hits = 0;
        for (const NumberedName& rule : kNumberedNames)
            hits += code >= rule.first && code <= rule.last;
        for (const FixedName& rule : kFixedNames)
            hits += code == rule.code;
        return hits;
    };
    // A reversed range fails here, as does a range whose first or last code another rule also
    // names.
    for (const NumberedName& rule : kNumberedNames)
        if (rule.first > rule.last || named(rule.first) != 1 || named(rule.last) != 1)
            return false;
    // Two ranges overlap when each starts at or before the other's end; 1..50 and 1001..1050 pass
    // because 50 < 1001.
    for (const NumberedName& a : kNumberedNames)
        for (const NumberedName& b : kNumberedNames)
            if (&a != &b && a.first <= b.last && b.first <= a.last)
                return false;
    for (const FixedName& rule : kFixedNames)
        if (named(rule.code) != 1)
            return false;
    return true;
}
static_assert(ShortNameRulesDisjoint());

constexpr std::string_view kUnknownShortName = "      ";

} // namespace

std::span<const SignalEntry> SignalCatalogue()
{
    // The span covers all kSignalCatalogueSize slots, including the empty ones after the used
    // entries.
    return kCatalogue;
}

std::span<const SignalGroup> SignalGroupTable()
{
    return kGroups;
}

std::span<const ListedValue> ControlVariableList()
{
    return kControlVariables;
}

std::span<const ListedValue> FlagValueList()
{
    return kFlagValues;
}

UnitFormulas UnitFormulasOf(const ConfigImage& image)
{
    UnitFormulas formulas{};
    // Index u - 1 holds unit u's formula, which is 0 for an unregistered unit.
    for (std::size_t u = 1; u <= kUnitCount; ++u)
        formulas[u - 1] = UnitView(image, static_cast<int>(u)).formula();
    return formulas;
}

std::string SignalLabel(int code, const UnitFormulas& formulas,
                        const ComputationDefinitionTable& definitions)
{
    // The special codes are answered before the search, although the search would also find them
    // as the last used entries.
    if (code == kFixedData)
        return kFixedDataEntry[0].label;
    if (code == kUnsetSource)
        return kUnsetEntry[0].label;
    for (int i = 0; i < kLabelSearchLength; ++i) {
        const SignalEntry& entry = kCatalogue[i];
        if (entry.code != code)
            continue;
        std::string label = entry.label;
        // Unit outputs get the formula's label in parentheses, and empty parentheses when the unit
        // is unregistered, so code 3 in that case gives "3:UNIT3 ()".
        if (code >= 1 && code <= static_cast<int>(kUnitCount)) {
            const int formula = formulas[static_cast<std::size_t>(code - 1)];
            label += " (";
            if (formula != 0)
                label += FormulaLabel(definitions, formula);
            label += ")";
        }
        return label;
    }
    // An unknown code gives an empty string, which SignalText replaces with the bare number.
    return {};
}

int ParseSignalCode(std::string_view label)
{
    // The special labels are compared whole because fixed data's label carries 32767 rather than
    // its code, and the unset label has no number.
    if (label == kFixedDataEntry[0].label)
        return kFixedData;
    if (label == kUnsetEntry[0].label)
        return kUnsetSource;
    const std::size_t colon = label.find(':');
    // A label without a colon gives 0, the same result as a malformed number.
    if (colon == std::string_view::npos)
        return 0;
    // An optional minus sign and decimal digits, nothing else.
    const std::string_view number = label.substr(0, colon);
    int code = 0;
    // from_chars takes a leading minus but no plus or blanks. "9111:AI1" gives 9111, " 12:X" gives
    // 0, and a number too large for int gives 0 through the error check.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), code);
    if (error != std::errc() || end != number.data() + number.size())
        return 0;
    return code;
}

ShortName SignalShortName(int code)
{
    // Only the low 16 bits count, because the code is cut to a word first.
    const int16_t word = static_cast<int16_t>(code);
    // The absolute value in 16 bits: -32768 stays negative and matches no rule.
    const int a = word == std::numeric_limits<int16_t>::min() ? word : (word < 0 ? -word : word);
    // Range rules are tried first. For example, -7005 has absolute value 7005, matches 7001..7041
    // and becomes "PPA" plus 5 padded to two digits: "PPA05".
    for (const NumberedName& rule : kNumberedNames) {
        if (a < rule.first || a > rule.last)
            continue;
        FixedText<16> name;
        // The EP rules use the first code as base, so 10201 gives "EP1-0". UOV has two ranges, so
        // both 3 and 1003 give "UOV03".
        name.append(rule.prefix).appendNumber(a - rule.base, rule.width).append(rule.suffix);
        return {std::string(name.view()), true};
    }
    for (const FixedName& rule : kFixedNames)
        if (a == rule.code)
            return {rule.name, true};
    // An unknown code gets six blanks, which keep the name's width, and false, which lets callers
    // tell it apart.
    return {std::string(kUnknownShortName), false};
}

} // namespace vk6
