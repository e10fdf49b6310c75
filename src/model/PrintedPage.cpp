/*
 * Supplies what the printed documents share: a monospaced font picked once from the installed
 * families, the page-number text, the heading line along the top of each page, and PDF output.
 * WritePdfFile checks the target, lets the caller's callback paint every page into an in-memory
 * buffer, and only then writes the bytes atomically, so a failed paint never touches the disk.
 * Measuring and painting text need a QGuiApplication, which CanPaintText tests for, and
 * WritePdfFile refuses to paint without one.
 */
#include "model/PrintedPage.h"

#include "model/AtomicFile.h"
#include "model/FontFamilies.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <algorithm>

namespace vk6 {

bool CanPaintText()
{
    // A plain QCoreApplication or no application at all both give false, since the cast yields
    // null for either.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString MonospacedFamily()
{
    // The static lambda runs once per process, so a font installed later is not seen; an empty
    // result makes DocumentFont fall back to the default QFont family.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* preferred : kMonospacedFamilies) {
            if (installed.contains(QLatin1String(preferred)))
                return QString::fromLatin1(preferred);
        }
        return QString();
    }();
    return family;
}

QFont DocumentFont(qreal points)
{
    const QString family = MonospacedFamily();
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSizeF(points);
    return font;
}

QString PageNumberText(int page, int count, Language lang)
{
    return lang == Language::Japanese ? QStringLiteral("%1 / %2 ページ").arg(page).arg(count)
                                      : QStringLiteral("page %1 / %2").arg(page).arg(count);
}

qreal PageHeadingHeight(const QFont& font, QPagedPaintDevice& device)
{
    // 1.8 line heights hold the text line, the rule drawn 1.25 line heights below the top in
    // PaintPageHeading, and the space under it before the content.
    return QFontMetricsF(font, &device).height() * 1.8;
}

void PaintPageHeading(QPainter& painter, const QRectF& page, const QFont& font,
                      const PageHeading& heading)
{
    const QFontMetricsF metrics(font, painter.device());
    // Four spaces' width is the least space kept between the file name, the model code and the
    // right part.
    const qreal gap = metrics.horizontalAdvance(QStringLiteral("    "));
    const qreal baseline = page.top() + metrics.ascent();

    QStringList rightParts;
    // A blank date or page number is dropped so no stray separator is drawn; with both blank the
    // right part is empty and rightX is the page's right edge.
    for (const QString& part : {heading.date, heading.pageNumber})
        if (!part.isEmpty())
            rightParts << part;
    const QString right = rightParts.join(QStringLiteral("   "));
    const qreal rightWidth = metrics.horizontalAdvance(right);
    const qreal rightX = page.right() - rightWidth;

    // The model code in the middle, or further left where the right part reaches it.
    const qreal codeWidth = metrics.horizontalAdvance(heading.modelCode);
    // Example: a page from 0 to 600 and a code 100 wide give codeX 250; if rightX is 320 and the
    // gap 20, then 250 + 100 + 20 > 320, so codeX becomes max(0, 320 - 20 - 100) = 200.
    qreal codeX = page.center().x() - codeWidth / 2;
    if (!heading.modelCode.isEmpty() && codeX + codeWidth + gap > rightX)
        codeX = std::max(page.left(), rightX - gap - codeWidth);
    // The file name must end a gap before the code, or before the right part when there is no
    // code; a negative width is clamped to zero.
    const qreal nameEnd = heading.modelCode.isEmpty() ? rightX : codeX;
    const QString name = metrics.elidedText(heading.fileName, Qt::ElideMiddle,
                                            std::max<qreal>(0, nameEnd - gap - page.left()));

    painter.save();
    painter.setFont(font);
    // The pen width follows the font's line height so the rule keeps the same look at any point
    // size.
    painter.setPen(QPen(Qt::black, metrics.height() / 24));
    painter.drawText(QPointF(page.left(), baseline), name);
    painter.drawText(QPointF(codeX, baseline), heading.modelCode);
    painter.drawText(QPointF(rightX, baseline), right);
    const qreal ruleY = page.top() + metrics.height() * 1.25;
    painter.drawLine(QPointF(page.left(), ruleY), QPointF(page.right(), ruleY));
    painter.restore();
}

FileStatus WritePdfFile(const std::string& path, const QPageLayout& layout, const QString& title,
                        const std::function<bool(QPagedPaintDevice&)>& paint)
{
    // The target is looked at first: no pages are painted for a file that cannot be written.
    if (FileStatus target = CheckWriteTarget(path); !target)
        return target;
    // Checked after the target, so a problem with the path is reported even where text cannot be
    // painted.
    if (!CanPaintText())
        return FileFailure(FileProblem::NotDrawn, path);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("TWP-VK6"));
        writer.setTitle(title);
        // A layout the writer refuses or a false from the callback is reported as NotDrawn;
        // nothing has been written to disk yet.
        if (!writer.setPageLayout(layout) || !paint(writer))
            return FileFailure(FileProblem::NotDrawn, path);
    }
    // An empty buffer also counts as not drawn, so an empty file is never written.
    if (bytes.isEmpty())
        return FileFailure(FileProblem::NotDrawn, path);
    return WriteFileAtomically(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace vk6
