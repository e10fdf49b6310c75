#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"

#include <string>
#include <vector>

// One category of the data sheet as the grid, the exports and the command line show it: column
// titles and, per item, the code, the name and the value text of every instance.

namespace vk6 {

struct DataSheetRow {
    std::string code;
    std::string name;
    std::vector<std::string> values; // one per instance; "-----" where not applicable
};

struct DataSheetCategory {
    int category = 0;                // 0 for the root row
    std::string name;                // in the display language
    std::vector<std::string> titles; // titles of the value columns
    std::vector<DataSheetRow> rows;
};

// The title of value column k (1-based) of a category with `columns` instances: "DATA" / "設定値"
// for a single column, else its ColumnNumber.
std::string ValueColumnTitle(int category, int columns, int k, Language lang);

// Category table row 0..18 (row 0, the root, has no columns and no rows).
DataSheetCategory BuildDataSheetCategory(const ConfigImage& image, int row, Language lang);

} // namespace vk6
