#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "model/ParameterDef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The single gate between a parameter's stored word(s) and the text the user sees or types:
// decimals, value text, applicability, range, parsing and storing, and the status-bar hint. Every
// service reads the image it is given, so a change of one parameter at once changes the decimals,
// range or applicability of the others that depend on it.

namespace vk6 {

// Applicability states.
enum ApplicabilityState : int {
    Editable = 0,
    NotApplicable = 2, // value hidden ("-----")
    ReadOnly = 3,      // value shown, not editable
};

inline constexpr const char* kNotApplicableText = "-----";
// The value text and hint when damaged data makes the decimals come out negative.
inline constexpr const char* kErrorText = "Error";

// Decimal places of the value; may come out negative or above 4 only from damaged data. A source
// input that does not exist (a damaged " PV-IN", IN06 or IN09) gives -1.
int Decimals(const ConfigImage& image, const ParameterDef& def);

// The text shown in the value cell and the exports (without the "-----" of CellTexts).
std::string ValueText(const ConfigImage& image, const ParameterDef& def, Language lang);

// 0 (editable), 2 (not applicable) or 3 (read-only).
int Applicability(const ConfigImage& image, const ParameterDef& def);

struct ValueRange {
    int32_t low;
    int32_t high;
};
// The valid range in stored units.
ValueRange Range(const ConfigImage& image, const ParameterDef& def);

// Whether the value `def` holds in `image` lies outside the bounds the parameter table gives it,
// whatever the other values: its lowest and highest setting, or for a value scaled to an
// engineering range, that range (a float that is no number is outside). A value that is only
// outside a range another value narrows (C06 under C03, C21 under C22) is not: the check's own
// rules speak of those.
bool OutsideRange(const ConfigImage& image, const ParameterDef& def);

// Every parameter whose value lies outside its bounds (OutsideRange), in catalogue order, shown
// or not (a write sends them all): what a damaged file, or one that is no configuration, holds.
std::vector<const ParameterDef*> ValuesOutsideRanges(const ConfigImage& image);

// The engineering range (IN03, IN04 in stored units) of input group n (1..6); none for another n.
std::optional<ValueRange> EngineeringRangeOf(const ConfigImage& image, int input);

// What SetFromText did.
enum class EditResult {
    Rejected,     // nothing was stored
    Stored,       // stored (and input 1's range re-derived when the entry asks for it)
    StoredSource, // stored an AO/DO source: the unit connections must be recomputed by the caller
};

// The value `def` has in `from` stored into `image` as it is there (a float as a float), followed
// by what follows a typed edit of the entry. For taking a value over from another configuration.
EditResult TakeStoredValue(ConfigImage& image, const ConfigImage& from, const ParameterDef& def);

// Parses typed text for (category, instance, item) and stores it when it passes the length and
// character checks, parses, and lies in the range. Numbers use the point as decimal separator
// whatever the locale. Does not look at applicability: callers decide who may edit what.
EditResult SetFromText(ConfigImage& image, int category, int instance, int item,
                       std::string_view text);

// The valid settings of a cell as its hint shows them, without the hint's cell numbers and
// addresses: the range with the cell's decimals and its unit ("0 to 30000", "-5.0 to +105.0(%)");
// kErrorText where damaged data leaves the decimals outside 0..4.
std::string ValidSettingsText(const ConfigImage& image, const ParameterDef& def, Language lang);

// The status-bar hint of a data-sheet cell; empty for a cell without a parameter.
std::string HintText(const ConfigImage& image, int category, int instance, int item, Language lang);

struct CellText {
    std::string code;
    std::string name;
    std::string value; // "-----" when not applicable
};
// The texts of one data-sheet cell; none for a cell without a parameter.
std::optional<CellText> CellTexts(const ConfigImage& image, int category, int instance, int item,
                                  Language lang);

// Cells that take values only from the right-click menu: the trend assignments and the AO/DO
// sources.
bool IsMenuOnly(const ParameterDef& def);

// Whether the data-sheet cell may be edited by typing: applicable, not read-only, not menu-only.
bool EditableInPlace(const ConfigImage& image, const ParameterDef& def);

} // namespace vk6
