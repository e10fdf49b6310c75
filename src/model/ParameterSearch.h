#pragma once

#include "model/Language.h"
#include "model/ParameterDef.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Finding a data-sheet parameter from what the user types: its code, or a part of its name.

namespace vk6 {

struct ParameterMatch {
    int category;
    int instance;
    int item;
    std::string code; // as the catalogue writes it, without its leading blanks
    std::string name; // in the display language
};

// The parameters that `typed` finds, at most `limit`, in three groups, each in catalogue order:
//  1. the code is the text ("in14" finds IN14 of every input); a code followed by a column number
//     as the data sheet numbers the columns finds that column only ("P3", "P03" and "P 3" find the
//     proportional band of PID group 3; a code that ends in a digit takes the number after a blank
//     or one of - / #, as in "IN14-2");
//  2. the code begins with the text;
//  3. the Japanese or the English name contains the text.
// Blanks around the text are ignored and a run of blanks counts as one. Latin letters match in
// either case; full-width letters, digits and signs match their half-width forms, and half-width
// katakana and hiragana match katakana ("ＩＮ１４" is IN14, "ﾃﾞｼﾞﾀﾙ" and "でじたる" are
// "デジタル"). A text of blanks finds nothing.
std::vector<ParameterMatch> FindParameters(std::string_view typed, Language lang,
                                           std::size_t limit = 50);

// The parameter a whole code names, by the data sheet's search rule for whole codes (group 1 of
// FindParameters: "C01", "IN14-2", "in14 2", full-width forms...). `def` is null when no
// parameter or more than one has that code; `nearest` then holds up to five codes (as
// CodeText writes them) that the user may have meant, best first.
struct CodeLookup {
    const ParameterDef* def = nullptr;
    std::vector<std::string> nearest;
};
CodeLookup FindByCode(std::string_view text, Language lang);

// Every parameter that a whole code names (group 1 of FindParameters), in catalogue order: one
// for the codes FindByCode finds, several for a code that more than one parameter carries.
std::vector<const ParameterDef*> ParametersWithCode(std::string_view text);

// How a parameter's code is written for people and for FindByCode: the catalogue code without
// its leading blanks, followed by "-" and the column number (ColumnNumber) in a category with
// more than one value column ("IN14-2", "P-0").
std::string CodeText(const ParameterDef& def);

} // namespace vk6
