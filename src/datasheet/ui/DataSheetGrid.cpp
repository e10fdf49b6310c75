#include "datasheet/ui/DataSheetGrid.h"

#include "datasheet/ui/CellDelegate.h"
#include "uikit/MonospacedFont.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace vk6 {
namespace {

constexpr int kRowHeight = 22;

void SetupRows(QTableView* view)
{
    view->verticalHeader()->hide();
    view->verticalHeader()->setMinimumSectionSize(8);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
}

} // namespace

DataSheetGrid::DataSheetGrid(QAbstractItemModel* model) : m_fixed(new QTableView(this))
{
    setModel(model);
    setHorizontalScrollMode(ScrollPerPixel);
    SetupRows(this);
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);

    m_fixed->setObjectName("fixedColumns");
    m_fixed->setModel(model);
    m_fixed->setSelectionModel(selectionModel());
    m_fixed->setFocusPolicy(Qt::NoFocus);
    m_fixed->setContextMenuPolicy(Qt::PreventContextMenu);
    m_fixed->setEditTriggers(NoEditTriggers);
    m_fixed->setFrameShape(QFrame::NoFrame);
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setWordWrap(false);
    SetupRows(m_fixed);
    // The name column is widened or narrowed at its right edge, which is the overlay's.
    m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixed->horizontalHeader()->setMinimumSectionSize(kMinNameColumnWidth);
    m_fixed->horizontalHeader()->setMaximumSectionSize(kMaxNameColumnWidth);
    m_fixed->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_fixed->horizontalHeader()->setHighlightSections(false);
    m_fixed->horizontalHeader()->setSectionsClickable(false);
    viewport()->stackUnder(m_fixed);

    connect(model, &QAbstractItemModel::modelReset, this, [this] { resetColumns(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (column < kFixedColumns) {
                    m_fixed->setColumnWidth(column, size);
                    placeFixedColumns();
                }
            });
    connect(m_fixed->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (column == 1)
                    setNameColumnWidth(size);
            });
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this,
            [this](int offset) { snapToColumn(offset); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixed->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_fixed->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    resetColumns();
}

void DataSheetGrid::setNameColumnWidth(int width)
{
    m_nameWidth = std::clamp(width, kMinNameColumnWidth, kMaxNameColumnWidth);
    horizontalHeader()->resizeSection(1, m_nameWidth); // the overlay follows
    m_fixed->setColumnWidth(1, m_nameWidth);
}

void DataSheetGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.column() < kFixedColumns)
        return;
    QTableView::scrollTo(index, hint);
    // The cell whole and right of the fixed columns: starting at their edge when it was under
    // them, else ending inside the view if it fits there.
    QScrollBar* bar = horizontalScrollBar();
    const int start = columnViewportPosition(index.column());
    const int atEdge = bar->value() + start - edge();
    const int overRight = start + columnWidth(index.column()) - viewport()->width();
    if (start < edge())
        bar->setValue(atEdge);
    else if (overRight > 0)
        bar->setValue(std::min(columnOffset(bar->value() + overRight, true), atEdge));
}

void DataSheetGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFixedColumns();
}

void DataSheetGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Scrolled to the end, the last value column shows whole, from its start when it fits the
    // room and up to its end when it does not.
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() > 0)
        bar->setRange(columnOffset(0, true), columnOffset(bar->maximum(), true));
    // A narrower or wider view may leave the offset inside a column that now fits.
    snapToColumn(bar->value());
    placeFixedColumns();
}

int DataSheetGrid::fixedWidth() const
{
    return columnWidth(0) + columnWidth(1);
}

void DataSheetGrid::resetColumns()
{
    horizontalHeader()->resizeSection(0, kCodeColumnWidth);
    horizontalHeader()->resizeSection(1, m_nameWidth);
    for (int column = 0; column < model()->columnCount(); ++column) {
        m_fixed->setColumnHidden(column, column >= kFixedColumns);
        if (column < kFixedColumns)
            m_fixed->setColumnWidth(column, columnWidth(column));
    }
    if (model()->columnCount() > 1)
        m_fixed->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    sizeValueColumns();
    horizontalScrollBar()->setValue(0);
    placeFixedColumns();
}

void DataSheetGrid::sizeValueColumns()
{
    // Wide enough for the longest text of the column, its title, and a value being typed; a few
    // pixels more, so that rounding never has the longest text drawn shortened.
    constexpr int kSpare = 4;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int typed =
        QFontMetrics(MonospacedFont()).horizontalAdvance(QString(kMaxEditLength + 1, u'0')) +
        2 * margin;
    for (int column = kFixedColumns; column < model()->columnCount(); ++column) {
        int width = std::max(typed, horizontalHeader()->sectionSizeHint(column));
        for (int row = 0; row < model()->rowCount(); ++row)
            width = std::max(width, sizeHintForIndex(model()->index(row, column)).width());
        horizontalHeader()->resizeSection(column, width + kSpare);
    }
}

void DataSheetGrid::placeFixedColumns()
{
    if (!m_fixed)
        return;
    m_fixed->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_fixed->setGeometry(frameWidth(), frameWidth(), edge(),
                         viewport()->height() + horizontalHeader()->height());
}

int DataSheetGrid::edge() const
{
    int widest = 0;
    const int columns = model() ? model()->columnCount() : 0; // none while the model is set
    for (int column = kFixedColumns; column < columns; ++column)
        widest = std::max(widest, columnWidth(column));
    return std::clamp(viewport()->width() - std::min(widest, kMinRoom),
                      std::min(kCodeColumnWidth, fixedWidth()), fixedWidth());
}

int DataSheetGrid::room() const
{
    return std::max(1, viewport()->width() - edge());
}

int DataSheetGrid::columnOffset(int offset, bool up) const
{
    // Each value column may be scrolled to where it starts at the fixed columns' edge; one wider
    // than the room right of them also to every offset on until its end shows. Nothing before the
    // first value column's start: under a narrowed overlay the name column would show cut.
    const QHeaderView* header = horizontalHeader();
    const int at = edge();
    const int space = room();
    int below = -1;
    for (int column = kFixedColumns; column < header->count(); ++column) {
        const int start = header->sectionPosition(column) - at;
        const int end = start + std::max(0, header->sectionSize(column) - space);
        if (offset < start)
            return up || below < 0 ? start : below;
        if (offset <= end)
            return offset;
        below = end;
    }
    return std::max(below, 0);
}

void DataSheetGrid::snapToColumn(int offset)
{
    QScrollBar* bar = horizontalScrollBar();
    int snapped = columnOffset(offset, offset > m_offset);
    if (snapped > bar->maximum())
        snapped = columnOffset(offset, false);
    if (snapped != offset) {
        bar->setValue(snapped); // comes back here with a column's start
        return;
    }
    m_offset = offset;
}

} // namespace vk6
