/*
 * Shows a list of difference rows as a read-only table of four columns (label, item, and two value
 * columns) under a plain-text heading, with only a Close button. The shorter constructor passes
 * the PC and instrument headings to the full one. The full one fills the rows, sizes each column
 * to its text, and then sizes the window from the sum of the column widths, bounded by the screen.
 */
#include "comm/ui/DifferencesDialog.h"

#include "uikit/UiText.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vk6 {
namespace {

constexpr BiText kTitle{"相違", "Differences"};
constexpr BiText kCode{"ラベル", "Label"};
constexpr BiText kName{"項目", "Item"};
constexpr BiText kOurs{"パソコン", "PC"};
constexpr BiText kTheirs{"機器", "Instrument"};

} // namespace

// The two value columns get the PC and instrument headings taken from kOurs and kTheirs.
DifferencesDialog::DifferencesDialog(const QString& heading, const std::vector<DifferenceRow>& rows,
                                     QWidget* parent)
    : DifferencesDialog(heading, rows, Tr(kOurs), Tr(kTheirs), parent)
{
}

DifferencesDialog::DifferencesDialog(const QString& heading, const std::vector<DifferenceRow>& rows,
                                     const QString& oursHeading, const QString& theirsHeading,
                                     QWidget* parent)
    : QDialog(parent), m_table(new QTableWidget(static_cast<int>(rows.size()), 4, this))
{
    setObjectName(QStringLiteral("differencesDialog"));
    setWindowTitle(Tr(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(heading, this);
    // With plain text, a heading that holds '<' or '&' shows as typed instead of being read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);

    m_table->setObjectName(QStringLiteral("differencesTable"));
    m_table->setHorizontalHeaderLabels({Tr(kCode), Tr(kName), oursHeading, theirsHeading});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const DifferenceRow& row = rows[static_cast<std::size_t>(r)];
        int column = 0;
        // The counter pairs the four fields in order (code, name, ours, theirs) with the four
        // headings set above.
        for (const std::string* text : {&row.code, &row.name, &row.ours, &row.theirs}) {
            auto* item = new QTableWidgetItem(QString::fromStdString(*text));
            // Word wrap is off, so a long value may be cut in its cell; the tooltip still shows
            // all of it.
            item->setToolTip(item->text());
            m_table->setItem(r, column++, item);
        }
    }
    m_table->resizeColumnsToContents();
    // This is set after resizeColumnsToContents, so any extra width goes to the last column only.
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough for the table where the screen allows, never wider or taller than the screen.
    int width = 2 * m_table->frameWidth() + 48; // the frame, a scroll bar and the margins
    for (int column = 0; column < m_table->columnCount(); ++column)
        width += m_table->columnWidth(column);
    // Example: with a frame of 1 and columns of 100, 200, 150 and 150, the width is 2 + 48 + 600 =
    // 650, giving 650×420. On an available area of 1280×800, the bound is 1152×720, so the size
    // stays 650×420. The width is never below 480.
    QSize size(std::max(width, 480), 420);
    // The parent's screen is used when there is a parent, otherwise the primary screen; with
    // neither, the size is left unbounded.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

} // namespace vk6
