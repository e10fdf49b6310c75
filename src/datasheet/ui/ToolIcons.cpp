/*
 * Paints two toolbar icons through `DrawnIcon` callbacks on a 32-unit square. The transfer icon
 * draws a panel at the right with an arrow whose direction and colour follow its flag. The type
 * icon draws a plate with two lines.
 */
#include "datasheet/ui/ToolIcons.h"

#include "uikit/DrawnIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace vk6 {
QIcon TransferIcon(bool towardsInstrument)
{
    return DrawnIcon(32, [towardsInstrument](QPainter& p) {
        const QColor panel(60, 70, 90);
        p.setPen(QPen(panel, 2));
        p.setBrush(QColor(225, 230, 240));
        // The panel spans x 17 to 29, leaving the left half for the arrow.
        p.drawRoundedRect(QRectF(17, 4, 12, 24), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 80));
        p.drawRect(QRectF(20, 8, 6, 4));
        // Write arrows are orange, read arrows are blue.
        const QColor arrow = towardsInstrument ? QColor(200, 80, 30) : QColor(40, 100, 190);
        p.setBrush(arrow);
        QPainterPath path;
        // Write: the shaft starts at x 2 and the tip reaches x 15, just short of the panel. Read
        // mirrors it, with the tip at x 2.
        if (towardsInstrument) {
            path.moveTo(2, 13);
            path.lineTo(8, 13);
            path.lineTo(8, 8);
            path.lineTo(15, 16);
            path.lineTo(8, 24);
            path.lineTo(8, 19);
            path.lineTo(2, 19);
        } else {
            path.moveTo(15, 13);
            path.lineTo(9, 13);
            path.lineTo(9, 8);
            path.lineTo(2, 16);
            path.lineTo(9, 24);
            path.lineTo(9, 19);
            path.lineTo(15, 19);
        }
        // Closing joins the last point back to the first, so the arrow fills as one shape.
        path.closeSubpath();
        p.drawPath(path);
    });
}

QIcon TypeIcon()
{
    return DrawnIcon(32, [](QPainter& p) {
        p.setPen(QPen(QColor(90, 70, 30), 2));
        p.setBrush(QColor(250, 235, 180));
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 3, 3);
        p.setPen(QPen(QColor(90, 70, 30), 2));
        p.drawLine(QPointF(8, 13), QPointF(24, 13));
        p.drawLine(QPointF(8, 19), QPointF(19, 19));
    });
}

} // namespace vk6
