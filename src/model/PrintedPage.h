#pragma once

#include "model/FileStatus.h"
#include "model/Language.h"

#include <QFont>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <string>

class QPagedPaintDevice;
class QPainter;
class QRectF;

// What the printed documents (the data sheet, the design sheet) have in common: their font, the
// heading line on top of each page, and writing them as PDF files.

namespace vk6 {

// Whether text can be laid out and painted: fonts need a QGuiApplication.
bool CanPaintText();

// The first installed of kMonospacedFamilies (model/FontFamilies.h), looked up once; empty when
// none is. Only where CanPaintText().
QString MonospacedFamily();

// The font of printed text at `points`: the first installed of kMonospacedFamilies (Japanese and
// Latin glyphs alike), else Qt's default family. Only where CanPaintText().
QFont DocumentFont(qreal points);

// "page 2 / 7" or "2 / 7 ページ".
QString PageNumberText(int page, int count, Language lang);

// The line on top of a printed page: the file name at the left, the model code in the middle, the
// date and then the page number at the right; a blank part is left out.
struct PageHeading {
    QString fileName;
    QString modelCode;
    QString date;
    QString pageNumber;
};

// The height a heading in `font` takes on `device`, its rule below and the gap to the content
// included.
qreal PageHeadingHeight(const QFont& font, QPagedPaintDevice& device);

// Paints the heading along the top of `page` (device coordinates) with a thin rule below it. Texts
// that would overlap are shortened with an ellipsis, the file name first.
void PaintPageHeading(QPainter& painter, const QRectF& page, const QFont& font,
                      const PageHeading& heading);

// Writes a PDF of pages laid out as `layout`, painted by `paint` (false from it: nothing to
// write), to `path`, replacing the file whole or not at all. When the pages could not be painted
// (NotDrawn) or the file not written, says why; no file is left then.
FileStatus WritePdfFile(const std::string& path, const QPageLayout& layout, const QString& title,
                        const std::function<bool(QPagedPaintDevice&)>& paint);

} // namespace vk6
