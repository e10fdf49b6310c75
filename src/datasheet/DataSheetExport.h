#pragma once

#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "model/Language.h"
#include "model/TextEncoding.h"

#include <string>

// The whole data sheet as a CSV file or an HTML page, with the texts the grid shows.

namespace vk6 {

// The document texts in UTF-8 with CR LF line ends; `date` (TodayText) is printed after the title.
// The HTML page holds every category, or with `category` 1..18 only that one.
std::string DataSheetCsv(const ConfigImage& image, Language lang, const std::string& date);
std::string DataSheetHtml(const ConfigImage& image, Language lang, const std::string& date,
                          int category = 0);

// Writes the export to `path`, replacing an existing file without asking. A file that cannot be
// written says why and leaves no partial file (an existing one stays as it was).
FileStatus ExportCsv(const ConfigImage& image, Language lang, const std::string& path,
                     const std::string& date);
FileStatus ExportHtml(const ConfigImage& image, Language lang, const std::string& path,
                      const std::string& date);

} // namespace vk6
