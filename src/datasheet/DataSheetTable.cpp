/*
 * Turns one catalogue category row into a plain table: the category's name, one title per value
 * column, and one line per parameter with each column's value text.
 */
#include "datasheet/DataSheetTable.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"

namespace vk6 {

std::string ValueColumnTitle(int category, int columns, int k, Language lang)
{
    // A one-column category gets a fixed title, while several columns are titled by ColumnNumber.
    if (columns == 1)
        return lang == Language::Japanese ? "設定値" : "DATA";
    return std::to_string(ColumnNumber(category, k));
}

DataSheetCategory BuildDataSheetCategory(const ConfigImage& image, int row, Language lang)
{
    DataSheetCategory sheet;
    const CategoryDef* cat = CategoryRow(row);
    if (!cat)
        return sheet;
    sheet.category = cat->category;
    sheet.name = cat->name(lang);
    for (int k = 1; k <= cat->columns; ++k)
        sheet.titles.push_back(ValueColumnTitle(cat->category, cat->columns, k, lang));
    for (int j = 1; j <= cat->rows; ++j) {
        DataSheetRow line;
        for (int k = 1; k <= cat->columns; ++k) {
            const auto cell = CellTexts(image, cat->category, k, j, lang);
            // A cell without text still adds an empty value, so each line keeps one entry per
            // column. Code and name stay empty if no column had text.
            if (!cell) {
                line.values.emplace_back();
                continue;
            }
            // Codes and names are the same for every instance.
            line.code = cell->code;
            line.name = cell->name;
            line.values.push_back(cell->value);
        }
        sheet.rows.push_back(std::move(line));
    }
    return sheet;
}

} // namespace vk6
