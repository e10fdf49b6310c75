#include "model/ParameterValues.h"

#include "model/ChoiceList.h"
#include "model/InputRange.h"
#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vk6 {
namespace {

// Category numbers and items the rules refer to.
constexpr int kSetup = 1, kInput = 2, kControl = 3, kPid = 4, kUfKey = 13, kDigitalInput = 14,
              kId = 15, kTrend = 17, kOutputs = 18;
// Item numbers within category 1: C10 is INPUT 1 RANGE TYPE and C19 is MOTOR CONTROL METHOD
// SELECT.
constexpr int kC10 = 10, kC19 = 19;
constexpr int kIn01 = 1, kIn02 = 2, kIn03 = 3, kIn04 = 4, kIn06 = 6, kIn09 = 9, kIn12 = 12;
constexpr int kPidTp = 1, kPvIn = 4;
// I (integral time) is item 2 of each PID group; rules 8 and 9 read it.
constexpr int kPidI = 2;
constexpr int kUf1Set = 1, kUf2Set = 10;
constexpr int kHw1 = 1, kHw2 = 2;

// The raw value of (category, instance, item), 0 when there is no such parameter.
int32_t Value(const ConfigImage& image, int category, int instance, int item)
{
    // A missing parameter reads as 0, so rules built on Value treat it like a stored 0.
    const ParameterDef* def = Find(category, instance, item);
    return def ? RawValue(image, *def) : 0;
}

int32_t SetupValue(const ConfigImage& image, int item)
{
    return Value(image, kSetup, 1, item);
}

bool PositionOutput(const ConfigImage& image)
{
    // Bit 0x0008 of Id-01 decides applicability rules 2, 3 and 15.
    return (Value(image, kId, 1, kHw1) & 0x0008) != 0;
}

// The neighbouring catalogue entry, or nullptr at either end.
const ParameterDef* Neighbour(const ParameterDef& def, int step)
{
    const auto all = Catalogue();
    // def must be an element of Catalogue(). The step is an index offset, so -1 is the previous
    // entry whatever its category.
    const auto k = (&def - all.data()) + step;
    if (&def < all.data() || k < 0 || k >= static_cast<std::ptrdiff_t>(all.size()))
        return nullptr;
    return &all[static_cast<std::size_t>(k)];
}

int32_t NeighbourValue(const ConfigImage& image, const ParameterDef& def, int step)
{
    const ParameterDef* other = Neighbour(def, step);
    return other ? RawValue(image, *other) : 0;
}

// The input group named by " PV-IN" of PID control 1 (decimal source / range kind 2) or 2 (3).
int NamedInput(const ConfigImage& image, int source)
{
    // Source 2 reads PV-IN of control 1 and every other value reads control 2. The result is an
    // input group number, nominally 1..6.
    return Value(image, kControl, source == 2 ? 1 : 2, kPvIn);
}

int InputDecimals(const ConfigImage& image, int input)
{
    const ParameterDef* in02 = Find(kInput, input, kIn02);
    // -1 when the group does not exist, for example when PV-IN holds 0; callers turn a negative
    // count into the error text.
    return in02 ? RawValue(image, *in02) : -1;
}

int Rule5(const ConfigImage& image, int instance, int item)
{
    // C10 range types 64..73 take the first branch of each case below, and 0..63 take the other.
    const bool linear = SetupValue(image, kC10) >= 64;
    const auto same = [&](int n) { return Value(image, kInput, instance, n); };
    switch (item) {
    case 2:
    case 3:
    // For range types below 64, the EU decimals and limits are shown read-only.
    case 4: return linear ? Editable : ReadOnly;
    case 5:
    case 6:
    case 9:
    case 12: return linear ? Editable : NotApplicable;
    case 7:
    // The temperature unit and design temperature need C10 ≥ 64 and an IN06 other than 0.
    case 8: return !linear || same(kIn06) == 0 ? NotApplicable : Editable;
    case 10:
    case 11: return !linear || same(kIn09) == 0 ? NotApplicable : Editable;
    case 13: return !linear || same(kIn12) == 0 ? NotApplicable : Editable;
    default: return Editable;
    }
}

int Rule6(const ConfigImage& image, int instance, int item)
{
    const bool linear = SetupValue(image, kC10) >= 64;
    const auto same = [&](int n) { return Value(image, kInput, instance, n); };
    switch (item) {
    case 7:
        // For range types below 64, IN06 = 1 also hides item 7: with C10 = 10 and IN06 = 1, item 7
        // is NotApplicable but item 8 is Editable.
        if (!linear && same(kIn06) == 1)
            return NotApplicable;
        return same(kIn06) == 0 ? NotApplicable : Editable;
    case 8: return same(kIn06) == 0 ? NotApplicable : Editable;
    case 10:
    case 11: return same(kIn09) == 0 ? NotApplicable : Editable;
    case 13: return same(kIn12) == 0 ? NotApplicable : Editable;
    default: return Editable;
    }
}

double Pow10(int d)
{
    // A d of 0 or less gives 1.
    double p = 1.0;
    for (int k = 0; k < d; ++k)
        p *= 10.0;
    return p;
}

// The check of typed characters: in the first state "-" and digits keep the state and "." moves
// to the second, where only digits may follow.
bool CharactersAllowed(std::string_view text)
{
    // Example: "-12.5" passes, "1.2.3" fails at the second point and "1e3" fails at the e. Empty
    // text and signs after digits pass here and are left to the parsers.
    bool afterPoint = false;
    for (char ch : text) {
        const bool digit = ch >= '0' && ch <= '9';
        if (digit)
            continue;
        if (!afterPoint && ch == '-')
            continue;
        if (!afterPoint && ch == '.') {
            afterPoint = true;
            continue;
        }
        return false;
    }
    return true;
}

// The unit text of a hint: "(%)", "(s)", "(U)" or nothing.
const char* UnitText(int unit)
{
    switch (unit) {
    case UnitPercent: return "(%)";
    case UnitSeconds: return "(s)";
    case UnitEngineering: return "(U)";
    default: return "";
    }
}

std::string TwoNumbers(int instance, int item)
{
    char buf[32];
    // Both numbers are right-aligned in two columns: instance 2, item 15 gives " 2,15".
    std::snprintf(buf, sizeof buf, "%2d,%2d", instance, item);
    return buf;
}

// "low to high" (English) or "low～high" (Japanese) with d decimals, a plus sign before a
// positive high when low is negative.
std::string RangeText(ValueRange r, int d, Language lang)
{
    const double scale = Pow10(d);
    const std::string low = FormatFixed(r.low / scale, d);
    std::string high = FormatFixed(r.high / scale, d);
    // Example: range -100..1100 with one decimal scales to -10 and 110, and the high end gets a
    // plus sign.
    if (r.low < 0 && r.high > 0)
        high = "+" + high;
    return low + (lang == Language::Japanese ? "～" : " to ") + high;
}

} // namespace

std::optional<ValueRange> EngineeringRangeOf(const ConfigImage& image, int input)
{
    // nullopt only when the group does not exist. low may exceed high, and the callers that divide
    // check for equal ends.
    const ParameterDef* low = Find(kInput, input, kIn03);
    const ParameterDef* high = Find(kInput, input, kIn04);
    if (!low || !high)
        return std::nullopt;
    return ValueRange{RawValue(image, *low), RawValue(image, *high)};
}

int Decimals(const ConfigImage& image, const ParameterDef& def)
{
    switch (def.decimalSource) {
    case 0: return def.decimals;
    // Source 1 takes IN02 of the entry's own input group.
    case 1: return InputDecimals(image, def.instance);
    case 2:
    case 3: return InputDecimals(image, NamedInput(image, def.decimalSource));
    case 4:
    case 5: {
        const int input =
            Value(image, kInput, def.instance, def.decimalSource == 4 ? kIn06 : kIn09);
        return input == 0 ? 0 : InputDecimals(image, input);
    }
    default: return def.decimals;
    }
}

std::string ValueText(const ConfigImage& image, const ParameterDef& def, Language lang)
{
    const int32_t v = RawValue(image, def);
    double x = v;
    // For floats the integer from RawValue is replaced; a non-float entry shows its raw value.
    if (def.storageType == StorageFloat) {
        const double f = StoredFloat(image, def);
        if (def.decimalSource == 2 || def.decimalSource == 3) {
            const auto eu = EngineeringRangeOf(image, NamedInput(image, def.decimalSource));
            if (!eu)
                return kErrorText;
            // A stored fraction maps linearly onto the EU range: range 0..12000 with fraction 0.25
            // gives 3000.
            x = eu->low + (static_cast<double>(eu->high) - eu->low) * f;
        } else {
            // Other floats hold thousandths of the stored value: 0.125 becomes 125 before the
            // decimals apply.
            x = f * 1000.0;
        }
    }

    if (def.choiceList != 0) {
        // Falls through to the number when the list has no text for v.
        if (const ChoiceEntry* choice = TextOf(def.choiceList, v))
            return std::to_string(v) + ": " + choice->text(lang);
    }
    if (def.storageType == StorageHex) {
        char buf[16];
        // The low 16 bits as four hex digits: 3076 shows as 0C04 with the HEX suffix.
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v) & 0xFFFFu);
        return std::string(buf) + (lang == Language::Japanese ? "(16進数)" : "(HEX)");
    }
    const int d = Decimals(image, def);
    if (d < 0)
        return kErrorText;
    // Example: raw 1000 with one decimal passes 100 to FormatValue with d = 1.
    return FormatValue(x / Pow10(d), d);
}

int Applicability(const ConfigImage& image, const ParameterDef& def)
{
    switch (def.applicability) {
    case 0: return Editable;
    case 1: return NotApplicable;
    case 2: return PositionOutput(image) ? Editable : NotApplicable;
    case 3:
        // Rule 3 also hides the entry when C19 is 2; rule 15 is its read-only counterpart.
        if (!PositionOutput(image) || SetupValue(image, kC19) == 2)
            return NotApplicable;
        return Editable;
    // Rule 4 compares Id-02 with 575, the catalogue default of that word.
    case 4: return Value(image, kId, 1, kHw2) == 575 ? NotApplicable : Editable;
    case 5:
    case 6:
        // A group whose IN01 is 0 hides all of its rule 5 and rule 6 items.
        if (Value(image, kInput, def.instance, kIn01) == 0)
            return NotApplicable;
        return def.applicability == 5 ? Rule5(image, def.instance, def.item)
                                      : Rule6(image, def.instance, def.item);
    // Rule 7 hides ST and 2PID of a control whose PID.TP is 1.
    case 7: return Value(image, kControl, def.instance, kPidTp) == 1 ? NotApplicable : Editable;
    case 8: return Value(image, kPid, def.instance, kPidI) != 0 ? NotApplicable : Editable;
    case 9: return Value(image, kPid, def.instance, kPidI) == 0 ? NotApplicable : Editable;
    // DI.NBR item n reads DI.TOP item n - 6, so item 7 reads item 1.
    case 10: return Value(image, kDigitalInput, 1, def.item - 6) == 0 ? NotApplicable : Editable;
    // C11 needs C10 below 64, and C12 needs C10 below 32.
    case 11: return SetupValue(image, kC10) < 64 ? Editable : NotApplicable;
    case 12: return SetupValue(image, kC10) < 32 ? Editable : NotApplicable;
    case 13: return Editable;
    case 14: return ReadOnly;
    case 15:
        if (!PositionOutput(image) || SetupValue(image, kC19) == 2)
            return NotApplicable;
        return ReadOnly;
    case 16: return Value(image, kUfKey, 1, kUf1Set) != 0 ? NotApplicable : Editable;
    case 17: return Value(image, kUfKey, 1, kUf2Set) != 0 ? NotApplicable : Editable;
    default: return Editable;
    }
}

ValueRange Range(const ConfigImage& image, const ParameterDef& def)
{
    switch (def.rangeKind) {
    case 2:
    case 3: {
        // Falls back to min..max when the named input does not exist.
        const auto eu = EngineeringRangeOf(image, NamedInput(image, def.rangeKind));
        return eu ? *eu : ValueRange{def.min, def.max};
    }
    // C22 may not go below C21 + 500, so with C21 at 1000 C22 takes 1500..10000. Likewise C21
    // stays at or below C22 - 500.
    case 4: return {NeighbourValue(image, def, -1) + 500, 10000};
    case 5: return {0, NeighbourValue(image, def, +1) - 500};
    // With DI.TOP at 5, DI.NBR takes 1..8, which keeps start plus count at most 13.
    case 7: return {1, 13 - Value(image, kDigitalInput, 1, def.item - 6)};
    // C06 reads C03, three entries back: C03 = 0 allows 0..1 and any other value allows 0..2.
    case 8: return {0, NeighbourValue(image, def, -3) == 0 ? 1 : 2};
    // RL may not exceed RH, and RH may not drop below RL.
    case 9: return {-2000, NeighbourValue(image, def, +1)};
    case 10: return {NeighbourValue(image, def, -1), 2000};
    default: return {def.min, def.max};
    }
}

namespace {

// What follows a stored value: input 1's range derived again, or the caller told to wire the
// unit program again for an AO/DO source.
EditResult AfterStore(ConfigImage& image, const ParameterDef& def)
{
    // C10 and C11 carry AfterEditInput1Range; category 18 entries carry AfterEditUnitProgram.
    switch (def.afterEdit) {
    case AfterEditInput1Range: DeriveInput1Range(image); return EditResult::Stored;
    case AfterEditUnitProgram: return EditResult::StoredSource;
    default: return EditResult::Stored;
    }
}

} // namespace

EditResult SetFromText(ConfigImage& image, int category, int instance, int item,
                       std::string_view text)
{
    const ParameterDef* found = Find(category, instance, item);
    if (!found)
        return EditResult::Rejected;
    const ParameterDef& def = *found;

    // Text of more than seven characters, or with any character other than digits, '-' and one
    // '.', is refused before parsing.
    if (text.size() > 7 || !CharactersAllowed(text))
        return EditResult::Rejected;

    // Damaged data can make the decimals come out outside 0..4; such a value is not edited.
    const int d = Decimals(image, def);
    if (d < 0 || d > 4)
        return EditResult::Rejected;

    // Text that is not a number for the cell is refused like a value out of range.
    std::optional<double> typed;
    // Hex entries parse as hex whatever d is; otherwise d picks a real or an integer parse.
    if (def.storageType == StorageHex)
        typed = ParseHex(text);
    else if (d > 0)
        typed = ParseReal(text);
    else
        typed = ParseInteger(text);
    if (!typed)
        return EditResult::Rejected;
    // Scaled to stored units with half-up rounding: "12.35" at one decimal gives floor(123.5 +
    // 0.5) = 124.
    const double s =
        d > 0 && def.storageType != StorageHex ? std::floor(*typed * Pow10(d) + 0.5) : *typed;

    // Limits are in stored units and come from the current image through Range.
    const ValueRange r = Range(image, def);
    if (s < r.low || s > r.high)
        return EditResult::Rejected;
    // Range rule 11: a compensation input may not name its own group.
    if (def.rangeKind == 11 && s == def.instance)
        return EditResult::Rejected;
    const auto stored = static_cast<int32_t>(s);

    if (def.storageType == StorageFloat) {
        if (def.decimalSource == 2 || def.decimalSource == 3) {
            const auto eu = EngineeringRangeOf(image, NamedInput(image, def.decimalSource));
            // An empty engineering range has no fraction to store.
            if (!eu || eu->high == eu->low)
                return EditResult::Rejected;
            // Stores the fraction of the EU range: range 0..12000 with s = 3000 stores 0.25, which
            // ValueText maps back.
            StoreFloat(
                image, def,
                static_cast<float>((s - eu->low) / (static_cast<double>(eu->high) - eu->low)));
        } else {
            // Stores thousandths: s = 125 stores 0.125.
            StoreFloat(image, def, static_cast<float>(s * 0.001));
        }
    } else {
        StoreRaw(image, def, stored);
    }

    // The result tells the caller whether the unit program must be wired again.
    return AfterStore(image, def);
}

bool OutsideRange(const ConfigImage& image, const ParameterDef& def)
{
    // Uses the row's min..max rather than Range(); only EU-based floats use the named input's EU
    // range instead.
    ValueRange bounds{def.min, def.max};
    double s = RawValue(image, def);
    if (def.storageType == StorageFloat) {
        // Back in stored units as SetFromText stored it, rounded as a typed value is.
        const double f = StoredFloat(image, def);
        if (def.decimalSource == 2 || def.decimalSource == 3) {
            const auto eu = EngineeringRangeOf(image, NamedInput(image, def.decimalSource));
            if (!eu)
                return false; // no range to be outside of
            bounds = *eu;
            s = eu->low + (static_cast<double>(eu->high) - eu->low) * f;
        } else {
            s = f * 1000.0;
        }
        s = std::floor(s + 0.5);
    }
    // Ordering the ends also accepts an EU range stored high to low.
    const double low = std::min(bounds.low, bounds.high), high = std::max(bounds.low, bounds.high);
    return !(s >= low && s <= high); // a float that is no number is outside
}

std::vector<const ParameterDef*> ValuesOutsideRanges(const ConfigImage& image)
{
    std::vector<const ParameterDef*> outside;
    // Every catalogue entry is checked in catalogue order, including entries that are not
    // applicable.
    for (const ParameterDef& def : Catalogue())
        if (OutsideRange(image, def))
            outside.push_back(&def);
    return outside;
}

EditResult TakeStoredValue(ConfigImage& image, const ConfigImage& from, const ParameterDef& def)
{
    // Floats are copied exactly, without RawValue's truncation. No range or applicability check is
    // made here.
    if (def.storageType == StorageFloat)
        StoreFloat(image, def, StoredFloat(from, def));
    else
        StoreRaw(image, def, RawValue(from, def));
    return AfterStore(image, def);
}

std::string ValidSettingsText(const ConfigImage& image, const ParameterDef& def, Language lang)
{
    const int d = Decimals(image, def);
    // Same 0..4 window as SetFromText.
    if (d < 0 || d > 4)
        return kErrorText;
    return RangeText(Range(image, def), d, lang) + UnitText(def.unit);
}

std::string HintText(const ConfigImage& image, int category, int instance, int item, Language lang)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!def)
        return {};
    const bool ja = lang == Language::Japanese;
    const std::string cell = TwoNumbers(instance, item);

    // Menu-only entries show no range and no addresses.
    if (IsMenuOnly(*def))
        return cell + (ja ? "     設定範囲:マウス右クリックでのみ設定可能 "
                          : "     Valid settings:Mouse right button only");

    std::string hint = cell + (ja ? "     設定範囲: " : "     Valid settings: ");
    // Read-only and not-applicable entries both show Not Applicable here.
    if (Applicability(image, *def) != Editable) {
        hint += ja ? "設定不可" : "Not Applicable";
        hint += UnitText(def->unit);
    } else {
        const std::string settings = ValidSettingsText(image, *def, lang);
        // An invalid decimal count replaces the whole hint with the error text.
        if (settings == kErrorText)
            return kErrorText;
        hint += settings;
    }
    // Trend entries stop before the address part.
    if (category == kTrend)
        return hint;
    hint += ja ? "     RAMアドレス: " : "     RAM address: ";
    hint += std::to_string(def->address);
    hint += ja ? " / EEPROMアドレス: " : " / EEPROM address: ";
    hint += std::to_string(def->eepromAddress());
    return hint;
}

std::optional<CellText> CellTexts(const ConfigImage& image, int category, int instance, int item,
                                  Language lang)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!def)
        return std::nullopt;
    CellText cell{def->code, def->name(lang), {}};
    // Only NotApplicable hides the value; read-only entries still show it.
    cell.value = Applicability(image, *def) == NotApplicable ? kNotApplicableText
                                                             : ValueText(image, *def, lang);
    return cell;
}

bool IsMenuOnly(const ParameterDef& def)
{
    // TRD.01..TRD.03 and every output-source entry can be set only through the menu.
    return (def.category == kTrend && def.item <= 3) || def.category == kOutputs;
}

bool EditableInPlace(const ConfigImage& image, const ParameterDef& def)
{
    // Applicability alone is not enough here: menu-only entries are excluded as well.
    return Applicability(image, def) == Editable && !IsMenuOnly(def);
}

} // namespace vk6
