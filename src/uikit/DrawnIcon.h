#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace vk6 {

// A toolbar glyph of our own: `draw` paints it, antialiased, on a transparent square of `size`
// pixels.
inline QIcon DrawnIcon(int size, const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QIcon(pixmap);
}

} // namespace vk6
