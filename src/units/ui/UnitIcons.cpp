/*
 * Paints the dialog's toolbar icons in code through DrawnIcon at size 24. Each icon is built from
 * two helpers: a framed pale rectangle with a horizontal rule standing for a unit, and a
 * three-pixel two-stroke mark used as a plus or a cross.
 */
#include "units/ui/UnitIcons.h"

#include "uikit/DrawnIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace vk6 {
namespace {

void UnitBox(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(QColor(40, 60, 100), 1.5));
    p.setBrush(QColor(230, 236, 248));
    p.drawRect(box);
    // The rule stops 3 pixels short of each side; for the box at x 3, width 12, it runs from x 6
    // to x 12.
    p.drawLine(QPointF(box.left() + 3, box.center().y()),
               QPointF(box.right() - 3, box.center().y()));
}

// A plus or a cross over the boxes: two strokes.
void Mark(QPainter& p, const QColor& colour, const QLineF& first, const QLineF& second)
{
    p.setPen(QPen(colour, 3));
    p.drawLine(first);
    p.drawLine(second);
}

} // namespace

QIcon CopyUnitIcon()
{
    return DrawnIcon(24, [](QPainter& p) {
        UnitBox(p, QRectF(3, 3, 12, 12));
        // Offset by 6 both ways, this box is drawn second and covers the lower right of the first.
        UnitBox(p, QRectF(9, 9, 12, 12));
    });
}

QIcon PasteUnitIcon()
{
    return DrawnIcon(24, [](QPainter& p) {
        p.setPen(QPen(QColor(120, 80, 30), 1.5));
        p.setBrush(QColor(215, 180, 120));
        p.drawRoundedRect(QRectF(2, 4, 14, 17), 2, 2);
        UnitBox(p, QRectF(9, 9, 12, 12));
    });
}

QIcon InsertUnitIcon()
{
    return DrawnIcon(24, [](QPainter& p) {
        UnitBox(p, QRectF(2, 6, 12, 12));
        // Strokes from (18,7) to (18,19) and from (12,13) to (24,13) make a plus centred at
        // (18,13), right of the box.
        Mark(p, QColor(30, 140, 60), QLineF(18, 7, 18, 19), QLineF(12, 13, 24, 13));
    });
}

QIcon DeleteUnitIcon(bool all)
{
    return DrawnIcon(24, [all](QPainter& p) {
        // The extra box sits 4 up and 4 right and is drawn first, so the front box at (2,6) covers
        // it.
        if (all)
            UnitBox(p, QRectF(6, 2, 12, 12));
        UnitBox(p, QRectF(2, 6, 12, 12));
        Mark(p, QColor(200, 40, 30), QLineF(12, 12, 22, 22), QLineF(22, 12, 12, 22));
    });
}

QIcon TurnIcon(bool back)
{
    return DrawnIcon(24, [back](QPainter& p) {
        p.save();
        // The arrow is drawn pointing back; for redo the painter is mirrored about x 12 (x becomes
        // 24 − x), and save and restore keep the flip inside this icon.
        if (!back) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(20, 19);
        path.cubicTo(20, 6, 10, 5, 6, 10);
        p.setPen(QPen(QColor(40, 90, 170), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        QPainterPath head;
        head.moveTo(2, 6);
        head.lineTo(10, 14);
        head.lineTo(3, 15);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 170));
        p.drawPath(head);
        p.restore();
    });
}

} // namespace vk6
