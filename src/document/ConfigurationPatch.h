#pragma once

#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "model/Language.h"
#include "model/ParameterDef.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDiff.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Changes as text, applied to a configuration: the lines `vk6 diff` prints (the last value column
// is the value to take), the lines of the text form (`vk6 textconv`), or hand-written lines of a
// template:
//   CAT <TAB> INST <TAB> ITEM <TAB> CODE <TAB> NAME <TAB> OURS <TAB> THEIRS    a difference
//   UNIT <TAB> N <TAB> FIELD <TAB> OURS <TAB> THEIRS                          a unit difference
//   CODE[-column] <TAB> NAME <TAB> VALUE                                      the text form
//   UNIT <TAB> N <TAB> FIELD <TAB> VALUE                                      the text form
//   CODE[-column] <TAB> VALUE                                                 a template
//   UNIT N <TAB> FIELD <TAB> VALUE                                            a template
// Blank lines and lines starting with '#' are skipped. Every value goes through the rules a user
// meets: the data sheet's for a parameter (range, applicability, the menu of a menu-only cell), the
// unit editor's for a unit field (its checks, and its OK over the whole program).

namespace vk6 {

// The largest patch read: many times the differences of two whole configurations, small enough
// that a file chosen by mistake, or an input that never ends, is refused at once.
inline constexpr std::int64_t kMaxPatchFileBytes = 1024 * 1024;

// The name that stands for the standard input where a patch is named (`vk6 apply FILE -`).
inline constexpr const char* kPatchFromStandardInput = "-";

// The text of the patch at `path` (UTF-8, as it is), or of the standard input for
// kPatchFromStandardInput: the windows and `vk6 apply` read patches here and nowhere else. Refused
// with the reason: what the file system says, a folder or a device where a file should be, more
// than kMaxPatchFileBytes (an input that does not end is read no further).
FileStatus ReadPatchFile(const std::string& path, std::string& text);

// Which way a patch of differences goes, for the comment line at the top of its file and for the
// dialog that saves it: its lines turn the values of `from` into those of `to` ("Changes from
// A.VK6 to B.VK6: ...").
std::string PatchDirectionText(const std::string& from, const std::string& to, Language lang);

// The comment line a patch file starts with: "# " and PatchDirectionText, with its line end.
std::string PatchDirectionComment(const std::string& from, const std::string& to, Language lang);

struct PatchLine {
    int number = 0;   // in the patch, from 1
    std::string text; // the line as it stands
    bool unitField = false;
    const ParameterDef* parameter = nullptr; // a parameter's line
    int unit = 0;                            // a unit field's line: the unit and the field
    FieldId field{FieldId::Formula};
    std::string value; // the value text to take
};

// A line that could not be read, or was not taken, and why (in the display language).
struct PatchProblem {
    int number = 0;
    std::string text;
    std::string reason;
};

struct ParsedPatch {
    std::vector<PatchLine> lines;
    std::vector<PatchProblem> unreadable;
};

ParsedPatch ParsePatch(std::string_view text, Language lang);

// What applying gave: the configuration with the lines taken, and for each line whether it holds
// there (its cell or field shows its value) or why not.
struct PatchResult {
    ConfigImage image;
    std::vector<bool> taken;            // one per line
    std::vector<PatchProblem> rejected; // the lines not taken, in line order
};

// Applies `lines` to `start`. The lines are taken in the order that lets them hold together: the
// units first (one pass of the unit editor over the whole program), then the parameters, again
// until every line holds or nothing changes any more (so that an engineering range comes before
// the values scaled by it, whatever the order of the lines). A value the unit editor cut as a side
// effect (an output wired to a unit whose formula changed) is given back where no line names it.
// A line that does not hold is a problem, whether it was refused or later undone by another line.
PatchResult ApplyPatch(const ConfigImage& start, const std::vector<PatchLine>& lines,
                       const ComputationDefinitionTable& definitions, Language lang);

} // namespace vk6
