#include "datasheet/ui/DataSheetGrid.h"

#include <QHeaderView>
#include <QScrollBar>

namespace vk6 {
namespace {

constexpr int kRowHeight = 22;
constexpr int kCodeColumnWidth = 60;
constexpr int kNameColumnWidth = 200;
constexpr int kValueColumnWidth = 150;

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
    horizontalHeader()->setDefaultSectionSize(kValueColumnWidth);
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
    m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixed->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_fixed->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    resetColumns();
}

void DataSheetGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.column() < kFixedColumns)
        return;
    QTableView::scrollTo(index, hint);
    // A cell must not end up under the fixed columns.
    const int hidden = fixedWidth() - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

void DataSheetGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFixedColumns();
}

void DataSheetGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFixedColumns();
}

int DataSheetGrid::fixedWidth() const
{
    return columnWidth(0) + columnWidth(1);
}

void DataSheetGrid::resetColumns()
{
    horizontalHeader()->resizeSection(0, kCodeColumnWidth);
    horizontalHeader()->resizeSection(1, kNameColumnWidth);
    for (int column = 0; column < model()->columnCount(); ++column) {
        m_fixed->setColumnHidden(column, column >= kFixedColumns);
        if (column < kFixedColumns)
            m_fixed->setColumnWidth(column, columnWidth(column));
    }
    placeFixedColumns();
}

void DataSheetGrid::placeFixedColumns()
{
    if (!m_fixed)
        return;
    m_fixed->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_fixed->setGeometry(frameWidth(), frameWidth(), fixedWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

} // namespace vk6
