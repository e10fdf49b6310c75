#pragma once

#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "units/ComputationDefinition.h"

#include <QPageSize>

#include <string>

class QPagedPaintDevice;

// The design sheet on paper: the picture on one page, as large as the page allows.

namespace vk6 {

// Paints the design-sheet picture onto the page of `device` as its page layout lays it out (the
// PDF's, or the one a printer dialog chose), scaled with its aspect kept to fit and centred, under
// a heading line with the file name (where given), the model code and the date when the page has
// room for it. The device must not have been painted on yet. False when nothing could be painted:
// no QGuiApplication (the heading needs fonts) or a device the painter cannot start on.
bool PrintDesignSheet(const ConfigImage& image, const ComputationDefinitionTable& definitions,
                      QPagedPaintDevice& device, const std::string& date,
                      const std::string& fileName = {});

// The same page as a one-page landscape PDF of `size` (A3, A4, ...) at `path`, replacing an
// existing file without asking. A file that cannot be written says why and leaves no partial
// file (an existing one stays as it was).
FileStatus ExportDesignSheetPdf(const ConfigImage& image,
                                const ComputationDefinitionTable& definitions,
                                const std::string& path, QPageSize::PageSizeId size,
                                const std::string& date, const std::string& fileName = {});

} // namespace vk6
