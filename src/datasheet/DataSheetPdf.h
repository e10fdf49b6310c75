#pragma once

#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "model/Language.h"

#include <string>

class QPagedPaintDevice;

// The data sheet as printed pages: the tables of the HTML page, and on top of every page a heading
// with the file name, the model code, the date and "page N / M".

namespace vk6 {

// Paints the data sheet (every category for `category` 0, else only 1..18) onto the pages of
// `device` as its page layout lays them out: the PDF's, or the one a printer dialog chose. The
// device must not have been painted on yet. A category's column titles are repeated where its
// table goes on over a page break. False when nothing could be painted: no QGuiApplication (text
// needs fonts), a category out of range, or a device the painter cannot start on.
bool PrintDataSheet(const ConfigImage& image, Language lang, const std::string& date,
                    const std::string& fileName, int category, QPagedPaintDevice& device);

// The same pages as an A4 portrait PDF at `path`, replacing an existing file without asking. A
// file that cannot be written says why and leaves no partial file (an existing one stays as it
// was).
FileStatus ExportDataSheetPdf(const ConfigImage& image, Language lang, const std::string& path,
                              const std::string& date, const std::string& fileName, int category);

} // namespace vk6
