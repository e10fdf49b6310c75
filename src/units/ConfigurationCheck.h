#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "model/ParameterDef.h"
#include "units/ComputationDefinition.h"

#include <string>
#include <vector>

// The check of a whole configuration before it is written to the instrument: 50 error checks
// (0..49) and 25 warning checks (0..24), with their message tables, and every value outside its
// valid settings.

namespace vk6 {

inline constexpr int kErrorCheckCount = 50;
inline constexpr int kWarningCheckCount = 25;

struct CheckMessage {
    int number;     // list number shown in the line
    const char* en; // message texts
    const char* ja;
};

// Row `code` (0..50) of the error table / (0..25) of the warning table; rows no check produces
// have number 0 and empty texts. Codes outside the tables give such an empty row.
const CheckMessage& ErrorMessage(int code);
const CheckMessage& WarningMessage(int code);

// 0 when check n passes, n + 1 when it fails; numbers without a check always pass.
int EvaluateErrorCheck(const ConfigImage& image, const ComputationDefinitionTable& defs, int n);
int EvaluateWarningCheck(const ConfigImage& image, const ComputationDefinitionTable& defs, int n);

struct CheckResult {
    std::vector<int> errors;   // error codes in check order
    std::vector<int> warnings; // warning codes in check order
    // The values outside their valid settings (ValuesOutsideRanges), each an error of its own.
    std::vector<const ParameterDef*> outOfRange;
    // The message-list lines (mini-HTML): one per error, one per value outside its range, one
    // per warning, then the summary (which counts those values among the errors). Empty when
    // nothing was found.
    std::vector<std::string> lines;

    bool hasErrors() const { return !errors.empty() || !outOfRange.empty(); }
    bool clean() const { return !hasErrors() && warnings.empty(); }
};

// Runs every check and composes the lines in the display language.
CheckResult RunConfigurationCheck(const ConfigImage& image, const ComputationDefinitionTable& defs,
                                  Language lang);

// A line without its mini-HTML tags: "ERROR   2002   Computation time was exceeded."
std::string WithoutTags(const std::string& line);

} // namespace vk6
