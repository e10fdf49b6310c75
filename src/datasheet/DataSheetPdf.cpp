/*
 * Paints the data sheet onto a paged device. The HTML text is loaded into a QTextDocument, its
 * tables are reshaped for paper, and the one laid-out document is drawn slice by slice below a
 * page heading. PrintDataSheet works on any paged device. ExportDataSheetPdf sets up an A4
 * portrait layout and passes PrintDataSheet to WritePdfFile as the callback that paints the file's
 * pages.
 */
#include "datasheet/DataSheetPdf.h"

#include "datasheet/DataSheetExport.h"
#include "model/ParameterCatalogue.h"
#include "model/PrintedPage.h"
#include "model/TypeSetting.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace vk6 {
namespace {

constexpr qreal kTextPoints = 8;
constexpr qreal kHeadingPoints = 8;

// The HTML page gives each table a part of the page's width that a browser widens to fit the
// longest word; on paper every table takes the whole width, its columns in the page's proportions,
// and repeats its title row at the top of a page it continues on.
void FitTablesToPage(QTextDocument& document)
{
    // Only top-level frames are visited, and frames that are not tables are skipped.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        QList<QTextLength> columns = format.columnWidthConstraints();
        // Percentage widths are rescaled to sum to 100, e.g. 30, 9, 9, 9, 9 (sum 66) become about
        // 45.5 and 13.6 each. Other length types are kept as they are.
        qreal sum = 0;
        for (const QTextLength& c : columns)
            sum += c.type() == QTextLength::PercentageLength ? c.rawValue() : 0;
        if (sum > 0) {
            for (QTextLength& c : columns)
                if (c.type() == QTextLength::PercentageLength)
                    c = QTextLength(QTextLength::PercentageLength, c.rawValue() * 100 / sum);
            format.setColumnWidthConstraints(columns);
        }
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setHeaderRowCount(1);
        table->setFormat(format);
    }
}

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

bool PrintDataSheet(const ConfigImage& image, Language lang, const std::string& date,
                    const std::string& fileName, int category, QPagedPaintDevice& device)
{
    if (!CanPaintText() || category < 0 || category > kCategoryCount)
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;

    const QFont headingFont = DocumentFont(kHeadingPoints);
    const QRectF page(0, 0, device.width(), device.height());
    // The heading's height comes off the top of every page, and the document is paginated into the
    // remaining body.
    const qreal headingHeight = PageHeadingHeight(headingFont, device);
    const QSizeF body(page.width(), page.height() - headingHeight);

    // The document is laid out for the device's resolution and cut into pages of the body's size.
    QTextDocument document;
    document.setDefaultFont(DocumentFont(kTextPoints));
    // The paint device is set before setHtml, so the text is measured at the device's resolution
    // and the body size in device units fits what is painted.
    document.documentLayout()->setPaintDevice(&device);
    document.setHtml(Text(DataSheetHtml(image, lang, date, category)));
    FitTablesToPage(document);
    // The page size is set after the tables are refitted, so page breaks use the final widths.
    document.setPageSize(body);

    PageHeading heading{Text(fileName), Text(ModelCode(image)), Text(date), {}};
    const int pages = document.pageCount();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int k = 0; k < pages; ++k) {
        // The device starts on its first page, so newPage is needed only before each later one.
        if (k > 0 && !device.newPage())
            return false;
        heading.pageNumber = PageNumberText(k + 1, pages, lang);
        PaintPageHeading(painter, page, headingFont, heading);

        painter.save();
        // The whole document is drawn each time, shifted so that page k's slice lands below the
        // heading. With a heading of 50 and a body of 1000, k = 1 shows document y 1000..2000 at
        // device y 50..1050.
        painter.translate(0, headingHeight - k * body.height());
        context.clip = QRectF(QPointF(0, k * body.height()), body);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}

FileStatus ExportDataSheetPdf(const ConfigImage& image, Language lang, const std::string& path,
                              const std::string& date, const std::string& fileName, int category)
{
    // Margins are 15 mm at the sides and 12 mm at the top and bottom.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                         QPageLayout::Millimeter);
    return WritePdfFile(path, a4, QStringLiteral("VK62 data sheet"),
                        [&](QPagedPaintDevice& device) {
                            return PrintDataSheet(image, lang, date, fileName, category, device);
                        });
}

} // namespace vk6
