#pragma once

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

namespace vk6 {

// A message box sizes itself to its text, and a short one ("Trend is active") leaves it so narrow
// that the window frame, with its icon and three buttons beside the title, cuts the title down to
// its first letter. This widens the box to hold the whole title in a bold title-bar font and room
// for those four controls, each about a title bar high, with a margin.
inline void FitTitle(QMessageBox& box)
{
    QFont bold = box.font();
    bold.setBold(true);
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int room = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 5 * titleBar;
    // The box takes its width from its layout, so the room goes there: a spacer laid over the
    // first row, which adds no height.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 1,
                      grid->columnCount());
}

// "TWP-VK6" over a text and OK, no icon, the whole title shown.
inline void ShowPlainMessage(QWidget* parent, const QString& text, const QString& name = {})
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TWP-VK6"), text, QMessageBox::Ok, parent);
    if (!name.isEmpty())
        box.setObjectName(name);
    FitTitle(box);
    box.exec();
}

} // namespace vk6
