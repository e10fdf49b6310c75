/*
 * Builds the list and the buttons of the unit editor's selection dialogs. The list wraps its items
 * top to bottom into a fixed number of columns and recomputes the column width on each resize. It
 * is sized to its rows, so no scroll bar appears, and a double click accepts the dialog.
 * LayOutSelectionDialog adds OK and Cancel below it; Enter on Cancel presses Cancel rather than
 * the default OK.
 */
#include "units/ui/SelectionList.h"

#include "model/Language.h"
#include "uikit/ButtonKeys.h"
#include "uikit/MonospacedFont.h"
#include "uikit/UiText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace vk6 {
namespace {

constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};
const QColor kSkyBlue(166, 202, 240);

} // namespace

SelectionList::SelectionList(int columns, int rows, QDialog* dialog)
    : QListWidget(dialog), m_columns(columns)
{
    QFont font = MonospacedFont();
    font.setPixelSize(16);
    setFont(font);
    // The row height is the font's height plus 4 pixels. It sets both the grid cell height and the
    // fixed list height.
    m_rowHeight = QFontMetrics(font).height() + 4;
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Sized to show every item at once: no scroll bar takes a row away.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height holds `rows` lines plus both frame edges and 2 spare pixels, so the last row is
    // not clipped.
    setFixedHeight(rows * m_rowHeight + 2 * frameWidth() + 2);
    QPalette colours = palette();
    // Setting both groups keeps the selection sky blue on black even when the dialog is not
    // active.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, kSkyBlue);
        colours.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(colours);
    connect(this, &QListWidget::itemDoubleClicked, dialog, &QDialog::accept);
}

void SelectionList::resizeEvent(QResizeEvent* event)
{
    // Each column gets an equal share of the viewport width, at least 1 pixel. A 600-pixel
    // viewport in 4 columns gives 150-pixel cells.
    setGridSize(QSize(std::max(1, viewport()->width() / m_columns), m_rowHeight));
    QListWidget::resizeEvent(event);
}

void LayOutSelectionDialog(QDialog* dialog, SelectionList* list)
{
    list->setAccessibleName(dialog->windowTitle());
    auto* ok = new QPushButton(Tr(kOk), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr(kCancel), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    EnterPressesButton(cancel); // not OK, the default
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setModal(true);
}

} // namespace vk6
