/*
 * Puts the rendered design-sheet picture on a paged device. PrintDesignSheet renders the picture,
 * starts a painter, paints a heading line when it fits, then scales and centres the picture in the
 * space left below it. ExportDesignSheetPdf sets a landscape page layout with 10 mm margins and
 * hands PrintDesignSheet to WritePdfFile as the callback that paints the PDF's page.
 */
#include "designsheet/DesignSheetPdf.h"

#include "designsheet/PictureFile.h"
#include "model/PrintedPage.h"
#include "model/TypeSetting.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace vk6 {
namespace {

constexpr qreal kHeadingPoints = 9;
// The heading is left out where it would take more than this part of the page's height.
constexpr qreal kMostHeading = 0.08;

} // namespace

bool PrintDesignSheet(const ConfigImage& image, const ComputationDefinitionTable& definitions,
                      QPagedPaintDevice& device, const std::string& date,
                      const std::string& fileName)
{
    if (!CanPaintText())
        return false;
    const MonoPicture picture = RenderDesignSheet(image, definitions);
    QPainter painter;
    if (!painter.begin(&device))
        return false;

    const QRectF page(0, 0, device.width(), device.height());
    QRectF area = page;
    const QFont font = DocumentFont(kHeadingPoints);
    const qreal headingHeight = PageHeadingHeight(font, device);
    // Worked numbers: on a page 1000 units high the heading is kept when it is at most 80 units
    // tall; at 100 it is skipped and the picture gets the whole page.
    if (headingHeight <= page.height() * kMostHeading) {
        PaintPageHeading(painter, page, font,
                         {QString::fromStdString(fileName),
                          QString::fromStdString(ModelCode(image)),
                          QString::fromStdString(date),
                          {}});
        // The picture's area starts right under the heading, so the two never overlap.
        area.setTop(page.top() + headingHeight);
    }

    // The picture's 1680 x 1220 size is scaled up or down with its aspect kept until it fits the
    // area. For example, an area of 1000 x 1000 gives 1000 x about 726, which is then centred with
    // equal gaps above and below.
    QSizeF size(kPictureWidth, kPictureHeight);
    size.scale(area.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(area.center());
    // Without the hint a PDF stores the picture with lossy compression, which smudges its
    // one-pixel lines and letters.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(target, PictureImage(picture));
    return painter.end();
}

FileStatus ExportDesignSheetPdf(const ConfigImage& image,
                                const ComputationDefinitionTable& definitions,
                                const std::string& path, QPageSize::PageSizeId size,
                                const std::string& date, const std::string& fileName)
{
    const QPageLayout landscape(QPageSize(size), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                QPageLayout::Millimeter);
    return WritePdfFile(path, landscape, QStringLiteral("VK62 design sheet"),
                        [&](QPagedPaintDevice& device) {
                            return PrintDesignSheet(image, definitions, device, date, fileName);
                        });
}

} // namespace vk6
