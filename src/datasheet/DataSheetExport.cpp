#include "datasheet/DataSheetExport.h"

#include "datasheet/DataSheetTable.h"
#include "model/AtomicFile.h"
#include "model/ParameterCatalogue.h"
#include "model/TextEncoding.h"

#include <QString>

namespace vk6 {
namespace {

constexpr const char* kCopyright = "Copyright (C) Norvo. All rights reserved.";

const char* TitleText(Language lang)
{
    // The trailing space separates the title from the date that follows it.
    return lang == Language::Japanese ? "＊＊＊ＶＫ６２コンフィギュレーションデータシート＊＊＊ "
                                      : "*** VK62 CONFIGURATION DATA SHEET *** ";
}

FileStatus WriteEncoded(const std::string& utf8, Language lang, const std::string& path)
{
    // The text stays UTF-8 up to this point. The HTML page's declared charset is chosen by the
    // same language that picks the encoding here.
    const std::string bytes = EncodeForFile(utf8, lang);
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace

std::string DataSheetCsv(const ConfigImage& image, Language lang, const std::string& date)
{
    std::string out = TitleText(lang) + date + "\r\n";
    // CSV starts at row 0, while HTML starts at category 1. A row that CategoryRow does not know
    // yields an empty sheet and adds only a blank line.
    for (int r = 0; r < kCategoryRowCount; ++r) {
        const DataSheetCategory sheet = BuildDataSheetCategory(image, r, lang);
        if (r > 0)
            out += "\r\n";
        // A single value column's title is quoted, and several titles are written bare, e.g.
        // name,1,2,3.
        if (sheet.titles.size() == 1) {
            out += sheet.name + ",\"" + sheet.titles[0] + "\"\r\n";
        } else if (sheet.titles.size() > 1) {
            out += sheet.name;
            for (const std::string& t : sheet.titles)
                out += "," + t;
            out += "\r\n";
        }
        for (const DataSheetRow& row : sheet.rows) {
            // Each value is followed by a comma, so two values give "code:name",a,b, with a
            // trailing empty field.
            out += "\"" + row.code + ":" + row.name + "\",";
            for (const std::string& v : row.values)
                out += v + ",";
            out += "\r\n";
        }
    }
    out += "\r\n";
    out += kCopyright;
    out += "\r\n";
    return out;
}

std::string DataSheetHtml(const ConfigImage& image, Language lang, const std::string& date,
                          int category)
{
    const bool ja = lang == Language::Japanese;
    std::string out = "<HTML><HEAD>";
    out += ja ? "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">"
              : "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso8859-1\">";
    out += "<TITLE>XLVK62 Parameter</TITLE></HEAD><BODY TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\">";
    out += TitleText(lang) + date + "<br>";

    // Category 0, or any value outside 1..kCategoryCount, prints every category. Category 3 runs
    // the loop once with r = 3.
    const bool one = category >= 1 && category <= kCategoryCount;
    for (int r = one ? category : 1; r <= (one ? category : kCategoryCount); ++r) {
        const DataSheetCategory sheet = BuildDataSheetCategory(image, r, lang);
        const int n = static_cast<int>(sheet.titles.size());
        out += "\r\n";
        // The width is 30% for the name column plus 9% per value column, so four value columns
        // give 66%.
        out += "<table BORDER COLS=" + std::to_string(n + 1) + " WIDTH=\"" +
               std::to_string(9 * n + 30) + "%\" >\r\n";
        out += "<tr bgcolor=\"#CCCCCC\">\r\n";
        out += "<th width=\"30%\">" + sheet.name + "</th>\r\n";
        for (const std::string& t : sheet.titles)
            out += (n == 1 ? "<th width=20%>" : "<th width=9%>") + t + "</th>\r\n";
        out += "</tr>\r\n";
        for (const DataSheetRow& row : sheet.rows) {
            out += "<tr><td>" + row.code + ":" + row.name + "</td>\r\n";
            for (const std::string& v : row.values)
                out += "<td align=\"left\">" + v + "</td>\r\n";
            out += "</tr>\r\n";
        }
        out += "</table>\r\n<p><br></p>\r\n";
    }
    out += "<br><hr>\r\n";
    out += kCopyright;
    out += "\r\n</BODY>\r\n</HTML>\r\n";
    return out;
}

FileStatus ExportCsv(const ConfigImage& image, Language lang, const std::string& path,
                     const std::string& date)
{
    return WriteEncoded(DataSheetCsv(image, lang, date), lang, path);
}

FileStatus ExportHtml(const ConfigImage& image, Language lang, const std::string& path,
                      const std::string& date)
{
    // The default category 0 puts every category into the file.
    return WriteEncoded(DataSheetHtml(image, lang, date), lang, path);
}

} // namespace vk6
