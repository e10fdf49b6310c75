#include "datasheet/ui/Unitdatasheet.h"

#include "datasheet/DataSheetTable.h"
#include "model/Messages.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "model/TypeSetting.h"
#include "model/ui/UiText.h"
#include "model/ui/Unitoption.h"
#include "model/ui/WindowPlacement.h"
#include "shell/DisplayLanguage.h"
#include "shell/UCore.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

namespace vk6 {
namespace {

constexpr int kMaxEditLength = 7;
constexpr int kRowHeight = 22;
constexpr int kCodeColumnWidth = 60;
constexpr int kNameColumnWidth = 200;
constexpr int kValueColumnWidth = 150;
constexpr const char* kPlacementKey = "FormDataSheet";

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The keys a value cell takes: Backspace, Enter, "-", "." and the digits. Keys that type nothing
// (cursor movement, Escape, Tab, function keys) are left to the grid and its editor.
bool IsRefusedKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter: return false;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        if (!ch.isPrint())
            continue;
        if (ch == u'-' || ch == u'.' || (ch >= u'0' && ch <= u'9'))
            continue;
        return true;
    }
    return false;
}

// Discards refused keys before they reach the grid or the cell editor.
class CellKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && IsRefusedKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The grid's contents: column 0 the code, column 1 the name, then one value column per instance,
// exactly as the data sheet table of the category gives them. Row r is item r + 1, value column k
// is instance k - 1.
class DataSheetModel : public QAbstractTableModel {
public:
    // Called with the cell and the typed text when an edit is committed.
    using Commit = std::function<void(int category, int instance, int item, const QString&)>;

    DataSheetModel(TCore& core, Commit commit, QObject* parent)
        : QAbstractTableModel(parent), m_core(core), m_commit(std::move(commit))
    {
        m_sheet.titles.emplace_back(); // the empty grid: three columns, one empty row
        m_sheet.rows.emplace_back();
        m_sheet.rows.back().values.emplace_back();
    }

    int category() const { return m_sheet.category; }

    // Takes the texts of a category; a new category or shape starts the grid afresh, otherwise
    // only the texts are replaced (an open editor stays as it is).
    void load(DataSheetCategory sheet)
    {
        if (sheet.category == 0) {
            // The root: the empty grid.
            sheet.titles.assign(1, std::string());
            sheet.rows.assign(1, DataSheetRow{});
            sheet.rows.back().values.emplace_back();
        }
        const bool sameShape = sheet.category == m_sheet.category &&
                               sheet.rows.size() == m_sheet.rows.size() &&
                               sheet.titles.size() == m_sheet.titles.size();
        if (!sameShape) {
            beginResetModel();
            m_sheet = std::move(sheet);
            endResetModel();
            return;
        }
        m_sheet = std::move(sheet);
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_sheet.rows.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_sheet.titles.size()) + 2;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const DataSheetRow& row = m_sheet.rows[static_cast<std::size_t>(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return Utf8(row.code);
            if (column == 1)
                return Utf8(row.name);
            if (static_cast<std::size_t>(column - 2) < row.values.size())
                return Utf8(row.values[static_cast<std::size_t>(column - 2)]);
            return QString();
        case Qt::ToolTipRole: return data(index, Qt::DisplayRole); // texts wider than the column
        case Qt::EditRole: return editText(index);
        case Qt::BackgroundRole:
            if (column < 2)
                return QApplication::palette().brush(QPalette::Button);
            return {};
        case Qt::ForegroundRole:
            // The code and name columns are not selectable, yet read like normal text.
            if (column < 2)
                return QApplication::palette().brush(QPalette::ButtonText);
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        if (section == 0)
            return Tr({"ラベル", "LABEL"});
        if (section == 1)
            return Tr({"項目", "ITEM"});
        if (static_cast<std::size_t>(section - 2) < m_sheet.titles.size())
            return Utf8(m_sheet.titles[static_cast<std::size_t>(section - 2)]);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid() || index.column() < 2)
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const ParameterDef* def = definition(index);
        if (def && EditableInPlace(m_core.image(), *def))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        m_commit(m_sheet.category, index.column() - 1, index.row() + 1, value.toString());
        return true;
    }

    const ParameterDef* definition(const QModelIndex& index) const
    {
        if (m_sheet.category == 0)
            return nullptr;
        return Find(m_sheet.category, index.column() - 1, index.row() + 1);
    }

private:
    // The text an editor starts with: the value, without the name of a coded value.
    QString editText(const QModelIndex& index) const
    {
        QString text = data(index, Qt::DisplayRole).toString();
        const qsizetype colon = text.indexOf(u':');
        if (colon > 0)
            text.truncate(colon);
        return text.left(kMaxEditLength);
    }

    TCore& m_core;
    Commit m_commit;
    DataSheetCategory m_sheet;
};

// The cell editor: at most 7 characters, refused keys filtered out. A cell whose text was not
// changed is not stored again (so opening and leaving an editor does not mark the data modified).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QObject* keyFilter, QObject* parent)
        : QStyledItemDelegate(parent), m_keyFilter(keyFilter)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName("cellEditor");
        editor->setFrame(false);
        editor->setMaxLength(kMaxEditLength);
        editor->installEventFilter(m_keyFilter);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Only when the editor opens: a refill of the grid while the user types (window
        // activation, for one) leaves the typed text alone.
        auto* line = static_cast<QLineEdit*>(editor);
        if (line->property("startText").isValid())
            return;
        line->setText(index.data(Qt::EditRole).toString());
        line->setProperty("startText", line->text());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        if (line->text() == line->property("startText").toString())
            return;
        model->setData(index, line->text(), Qt::EditRole);
    }

private:
    QObject* m_keyFilter;
};

// The grid. The code and name columns stay in place when the value columns scroll: a second view
// showing only them lies over the left edge and follows the vertical scrolling. Typing on a cell
// that cannot be edited does nothing (no jump to a cell with a matching text).
class DataSheetGrid : public QTableView {
public:
    explicit DataSheetGrid(QAbstractItemModel* model) : m_fixed(new QTableView(this))
    {
        setModel(model);
        setHorizontalScrollMode(ScrollPerPixel);
        setupRows(this);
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
        setupRows(m_fixed);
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

    void keyboardSearch(const QString&) override {}

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        if (index.column() < kFixedColumns)
            return;
        QTableView::scrollTo(index, hint);
        // A cell must not end up under the fixed columns.
        const int hidden = fixedWidth() - visualRect(index).left();
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTableView::resizeEvent(event);
        placeFixedColumns();
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        placeFixedColumns();
    }

private:
    static constexpr int kFixedColumns = 2;

    static void setupRows(QTableView* view)
    {
        view->verticalHeader()->hide();
        view->verticalHeader()->setMinimumSectionSize(8);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    }

    int fixedWidth() const { return columnWidth(0) + columnWidth(1); }

    // A new category: the standard column widths, and the overlay shows the first two columns.
    void resetColumns()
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

    void placeFixedColumns()
    {
        if (!m_fixed)
            return;
        m_fixed->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        m_fixed->setGeometry(frameWidth(), frameWidth(), fixedWidth(),
                             viewport()->height() + horizontalHeader()->height());
    }

    QTableView* m_fixed = nullptr;
};

// Toolbar glyphs of our own, drawn on a 32-pixel square.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QIcon(pixmap);
}

// The instrument (a small front panel) and an arrow towards it (write) or away from it (read).
QIcon TransferIcon(bool towardsInstrument)
{
    return DrawnIcon([towardsInstrument](QPainter& p) {
        const QColor panel(60, 70, 90);
        p.setPen(QPen(panel, 2));
        p.setBrush(QColor(225, 230, 240));
        p.drawRoundedRect(QRectF(17, 4, 12, 24), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 80));
        p.drawRect(QRectF(20, 8, 6, 4));
        const QColor arrow = towardsInstrument ? QColor(200, 80, 30) : QColor(40, 100, 190);
        p.setBrush(arrow);
        QPainterPath path;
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
        path.closeSubpath();
        p.drawPath(path);
    });
}

// A name plate with two lines: the model code.
QIcon TypeIcon()
{
    return DrawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(90, 70, 30), 2));
        p.setBrush(QColor(250, 235, 180));
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 3, 3);
        p.setPen(QPen(QColor(90, 70, 30), 2));
        p.drawLine(QPointF(8, 13), QPointF(24, 13));
        p.drawLine(QPointF(8, 19), QPointF(19, 19));
    });
}

// Asks for the file of an export; empty when cancelled.
QString AskExportFile(QWidget* parent, const QString& title, const QString& filter,
                      const QString& suffix)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName("exportDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

struct TFormDataSheet::Private : public QObject {
    Private(TCore& c, TFormDataSheet* owner) : QObject(owner), core(c), window(owner) {}

    TCore& core;
    TFormDataSheet* window;

    QTreeWidget* outline = nullptr;
    QTableView* grid = nullptr;
    DataSheetModel* model = nullptr;
    CellKeyFilter* keyFilter = nullptr;
    QLabel* hint = nullptr;
    QPointer<QMenu> valueMenu;

    QMenu* fileMenu = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* fileSeparator = nullptr; // after New/Open/Save in the File menu
    QAction* toolSeparator = nullptr; // after New/Open/Save in the toolbar
    QAction* newAction = nullptr;     // the design sheet's, shown here too
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* csvAction = nullptr;
    QAction* htmlAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* graphAction = nullptr;
    QAction* readAction = nullptr;
    QAction* writeAction = nullptr;
    QAction* typeAction = nullptr;
    QAction* designAction = nullptr;

    bool followingOutline = false; // the outline selection is being changed by the program

    // Rebuilds the right-click menu from the core's value menu of the cell.
    void rebuildValueMenu(const ValueMenu& menu);
    void addMenuItems(QMenu* target, const std::vector<ValueMenuItem>& items);
    void menuValueChosen(int value);

    void commitCell(int category, int instance, int item, const QString& text);
    void refreshCell();
    void outlineChanged(QTreeWidgetItem* current);
    void focusChanged(QWidget* now);
    void setOutlineFocused(bool focused);
    void setGridFocused(bool focused);
    void showContextMenu(const QPoint& pos);
    void exportDataSheet(bool html);
    void typeSetting();

protected:
    // The window: activation refills the grid and refreshes the current cell.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window && event->type() == QEvent::WindowActivate) {
            window->fillGrid();
            refreshCell();
        }
        return QObject::eventFilter(watched, event);
    }
};

TFormDataSheet::TFormDataSheet(TCore& core, QWidget* parent)
    : QMainWindow(parent), d(new Private(core, this))
{
    // Outline: the root and the 18 categories, always fully expanded.
    d->outline = new QTreeWidget;
    d->outline->setObjectName("outline");
    d->outline->setHeaderHidden(true);
    d->outline->setColumnCount(1);
    d->outline->setItemsExpandable(false);
    d->outline->setRootIsDecorated(false);
    d->outline->setExpandsOnDoubleClick(false);
    d->outline->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* root = new QTreeWidgetItem(
        d->outline, QStringList(Utf8(CategoryRow(0)->outlineName(DisplayLanguage()))));
    for (int row = 1; row < kCategoryRowCount; ++row)
        new QTreeWidgetItem(root,
                            QStringList(Utf8(CategoryRow(row)->outlineName(DisplayLanguage()))));
    d->outline->expandAll();

    // Grid: code and name columns, then the value columns.
    d->keyFilter = new CellKeyFilter(d);
    d->model = new DataSheetModel(
        core, [this](int c, int i, int n, const QString& text) { d->commitCell(c, i, n, text); },
        d);
    d->grid = new DataSheetGrid(d->model);
    d->grid->setObjectName("grid");
    d->grid->setItemDelegate(new CellDelegate(d->keyFilter, d->grid));
    d->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    d->grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    d->grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    d->grid->setContextMenuPolicy(Qt::CustomContextMenu);
    d->grid->setWordWrap(false);
    d->grid->installEventFilter(d->keyFilter);
    connect(d->grid->selectionModel(), &QItemSelectionModel::currentChanged, d,
            [this] { d->refreshCell(); });
    connect(d->grid, &QWidget::customContextMenuRequested, d,
            [this](const QPoint& pos) { d->showContextMenu(pos); });

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(d->outline);
    splitter->addWidget(d->grid);
    splitter->setStretchFactor(1, 1);
    // The outline is as wide as its longest line.
    int outlineWidth = 0;
    for (QTreeWidgetItemIterator it(d->outline); *it; ++it) {
        const int indent = (*it)->parent() ? d->outline->indentation() : 0;
        outlineWidth = std::max(
            outlineWidth, indent + d->outline->fontMetrics().horizontalAdvance((*it)->text(0)));
    }
    splitter->setSizes({outlineWidth + 2 * d->outline->frameWidth() + 16, 700});
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);

    d->hint = new QLabel;
    d->hint->setObjectName("hint");
    d->hint->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(d->hint, 1);

    // Actions.
    auto makeAction = [this](const BiText& caption, const BiText& hint) {
        auto* action = new QAction(Tr(caption), this);
        action->setStatusTip(Tr(hint));
        action->setToolTip(Tr(hint));
        return action;
    };
    d->csvAction = makeAction({"データシート出力(CSV)...", "Data sheet output(CSV)..."},
                              {"CSV保存", "Data sheet output(CSV)"});
    d->htmlAction = makeAction({"データシート出力(HTML)...", "Data sheet output(HTML)..."},
                               {"データシート出力(HTML)", "Data sheet output(HTML)"});
    d->quitAction = makeAction({"終了(&Q)", "&Quit"}, {"終了", "Quit"});
    d->graphAction =
        makeAction({"折線グラフ", "Breakpoint graph"}, {"折線グラフ", "Breakpoint graph"});
    d->readAction = makeAction({"読み出し(XLVK62→TWP)...", "&Read(XLVK62->TWP)..."},
                               {"読み出し(XLVK62→TWP)", "Read(XLVK62->TWP)"});
    d->writeAction = makeAction({"書き込み(TWP→XLVK62)...", "&Write(TWP->XLVK62)..."},
                                {"書き込み(TWP→XLVK62)", "Write(TWP->XLVK62)"});
    d->typeAction = makeAction({"形番設定...", "&Type setting..."}, {"形番設定", "Type setting"});
    d->readAction->setIcon(TransferIcon(false));
    d->writeAction->setIcon(TransferIcon(true));
    d->typeAction->setIcon(TypeIcon());
    // The device transfer comes with the communication windows.
    d->readAction->setEnabled(false);
    d->writeAction->setEnabled(false);

    // Menus.
    d->fileMenu = menuBar()->addMenu(Tr({"ファイル(&F)", "&File"}));
    d->fileSeparator = d->fileMenu->addSeparator();
    d->fileMenu->addAction(d->csvAction);
    d->fileMenu->addAction(d->htmlAction);
    d->fileMenu->addSeparator();
    d->fileMenu->addAction(d->quitAction);
    QMenu* display = menuBar()->addMenu(Tr({"表示(&D)", "&Display"}));
    display->addAction(d->graphAction);
    QMenu* communication = menuBar()->addMenu(Tr({"通信(&C)", "&Communication"}));
    communication->addAction(d->readAction);
    communication->addAction(d->writeAction);
    QMenu* option = menuBar()->addMenu(Tr({"オプション(&O)", "&Option"}));
    option->addAction(d->typeAction);
    d->designAction = menuBar()->addAction(Tr({"デザインシート切り替え", "Design sheet"}));

    // Toolbar: New, Open, Save | Read, Write | Type setting.
    d->toolBar = addToolBar(Tr({"ツールバー", "Toolbar"}));
    d->toolBar->setObjectName("toolBar");
    d->toolBar->setMovable(false);
    d->toolBar->setIconSize(QSize(24, 24));
    d->toolSeparator = d->toolBar->addSeparator();
    d->toolBar->addAction(d->readAction);
    d->toolBar->addAction(d->writeAction);
    d->toolBar->addSeparator();
    d->toolBar->addAction(d->typeAction);

    connect(d->csvAction, &QAction::triggered, d, [this] { d->exportDataSheet(false); });
    connect(d->htmlAction, &QAction::triggered, d, [this] { d->exportDataSheet(true); });
    connect(d->quitAction, &QAction::triggered, this, &QWidget::close);
    connect(d->graphAction, &QAction::triggered, this, [this] {
        emit replotGraphRequested();
        emit showGraphRequested();
    });
    connect(d->typeAction, &QAction::triggered, d, [this] { d->typeSetting(); });
    connect(d->designAction, &QAction::triggered, this, &TFormDataSheet::showDesignSheetRequested);

    // Focus colours, then the outline's selection drives the grid.
    d->setOutlineFocused(false);
    d->setGridFocused(false);
    connect(qApp, &QApplication::focusChanged, d,
            [this](QWidget*, QWidget* now) { d->focusChanged(now); });
    connect(d->outline, &QTreeWidget::currentItemChanged, d,
            [this](QTreeWidgetItem* current) { d->outlineChanged(current); });
    installEventFilter(d);

    resize(960, 640);
    RestorePlacement(this, kPlacementKey);
    selectCategory(1);
}

void TFormDataSheet::setFileActions(QAction* newAction, QAction* openAction, QAction* saveAction)
{
    for (QAction* old : {d->newAction, d->openAction, d->saveAction}) {
        if (old) {
            d->fileMenu->removeAction(old);
            d->toolBar->removeAction(old);
        }
    }
    d->newAction = newAction;
    d->openAction = openAction;
    d->saveAction = saveAction;
    for (QAction* action : {newAction, openAction, saveAction}) {
        if (action) {
            d->fileMenu->insertAction(d->fileSeparator, action);
            d->toolBar->insertAction(d->toolSeparator, action);
        }
    }
}

void TFormDataSheet::selectCategory(int category)
{
    if (category < 1 || category > kCategoryCount)
        category = 1;
    QTreeWidgetItem* root = d->outline->topLevelItem(0);
    QTreeWidgetItem* item = root->child(category - 1);
    if (d->outline->currentItem() == item) {
        fillGrid();
        moveToFirstValue();
        return;
    }
    d->outline->setCurrentItem(item); // fills the grid through outlineChanged
}

int TFormDataSheet::currentCategory() const
{
    QTreeWidgetItem* current = d->outline->currentItem();
    if (!current || !current->parent())
        return 0;
    return current->parent()->indexOfChild(current) + 1;
}

void TFormDataSheet::fillGrid()
{
    const int row = currentCategory();
    d->model->load(BuildDataSheetCategory(d->core.image(), row, DisplayLanguage()));
    if (row == 0)
        return;
    emit remainingTimeRefreshRequested();
    if (row == kOutputCategory)
        emit designSheetRefreshRequested();
    const QString name = QString::fromStdString(d->core.currentFileName());
    const QString model = QString::fromStdString(ModelCode(d->core.image()));
    setWindowTitle("(" + name + Tr({") - TWP-VK6 データシート - ", ") - TWP-VK6 Data sheet - "}) +
                   model);
}

void TFormDataSheet::moveToFirstValue()
{
    if (d->model->rowCount() < 1 || d->model->columnCount() < 3)
        return;
    const QModelIndex first = d->model->index(0, 2);
    if (d->grid->currentIndex() == first) {
        d->refreshCell();
    } else {
        d->grid->setCurrentIndex(first); // refreshes the cell through currentChanged
    }
    d->grid->scrollTo(first);
}

QString TFormDataSheet::hintText() const
{
    return d->hint->text();
}

void TFormDataSheet::closeEvent(QCloseEvent* event)
{
    if (d->core.modified()) {
        QMessageBox box(
            QMessageBox::Warning, Tr({"確認", "Confirmation of closing"}),
            Tr({"終了する前に保存しますか?", "Do you wish to save data before closing?"}),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setObjectName("closePrompt");
        box.setDefaultButton(QMessageBox::Yes);
        switch (box.exec()) {
        case QMessageBox::Yes:
            // A cancelled save dialog still lets the window close.
            if (d->saveAction)
                d->saveAction->trigger();
            break;
        case QMessageBox::No: break;
        default: event->ignore(); return;
        }
    }
    SavePlacement(this, kPlacementKey);
    QMainWindow::closeEvent(event);
}

void TFormDataSheet::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Minimizing and restoring arrive as spontaneous events and leave the design sheet alone.
    if (!event->spontaneous())
        emit showDesignSheetRequested();
}

void TFormDataSheet::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        emit hideDesignSheetRequested();
}

// ---- Private ------------------------------------------------------------------------------------

void TFormDataSheet::Private::outlineChanged(QTreeWidgetItem* current)
{
    if (followingOutline || !current)
        return;
    if (!current->parent()) {
        // The root stands for the whole sheet: its first category is shown instead.
        followingOutline = true;
        outline->setCurrentItem(current->child(0));
        followingOutline = false;
    }
    window->fillGrid();
    window->moveToFirstValue();
}

void TFormDataSheet::Private::refreshCell()
{
    const QModelIndex current = grid->currentIndex();
    const int category = model->category();
    if (!current.isValid() || category == 0) {
        rebuildValueMenu(ValueMenu{});
        hint->clear();
        return;
    }
    const int instance = current.column() - 1;
    const int item = current.row() + 1;
    rebuildValueMenu(core.buildValueMenu(category, instance, item));
    hint->setText(Utf8(HintText(core.image(), category, instance, item, DisplayLanguage())));
    // Whether the cell may be typed into is asked of the value services whenever the grid looks at
    // the cell (DataSheetModel::flags), so it always follows the current configuration.
}

void TFormDataSheet::Private::rebuildValueMenu(const ValueMenu& menu)
{
    // The old menu may be the one whose entry is being handled: it goes once that is done.
    if (valueMenu) {
        valueMenu->setObjectName(QString());
        valueMenu->hide();
        valueMenu->deleteLater();
    }
    valueMenu = new QMenu(window);
    valueMenu->setObjectName("valueMenu");
    addMenuItems(valueMenu, menu.items);
}

void TFormDataSheet::Private::addMenuItems(QMenu* target, const std::vector<ValueMenuItem>& items)
{
    for (const ValueMenuItem& item : items) {
        const QString caption = Utf8(item.caption);
        if (item.header) {
            QMenu* sub = target->addMenu(caption);
            sub->menuAction()->setEnabled(item.enabled);
            addMenuItems(sub, item.children);
            continue;
        }
        QAction* action = target->addAction(caption);
        action->setEnabled(item.enabled);
        const int value = item.value;
        connect(action, &QAction::triggered, this, [this, value] { menuValueChosen(value); });
    }
}

void TFormDataSheet::Private::menuValueChosen(int value)
{
    core.chooseMenuValue(value);
    window->fillGrid();
}

void TFormDataSheet::Private::commitCell(int category, int instance, int item, const QString& text)
{
    // A refused value is not reported: the refill shows the stored value again.
    core.setFromText(category, instance, item, text.toStdString());
    window->fillGrid();
    emit window->replotGraphRequested();
    refreshCell(); // the hint's range may follow the new value
}

void TFormDataSheet::Private::showContextMenu(const QPoint& pos)
{
    const QModelIndex index = grid->indexAt(pos);
    if (index.isValid() && (model->flags(index) & Qt::ItemIsSelectable) &&
        index != grid->currentIndex()) {
        grid->setCurrentIndex(index); // refreshes the cell and its menu
    } else {
        refreshCell();
    }
    if (valueMenu && !valueMenu->isEmpty())
        valueMenu->popup(grid->viewport()->mapToGlobal(pos));
}

void TFormDataSheet::Private::focusChanged(QWidget* now)
{
    // Only moves of the focus inside this window count; switching to another window keeps the
    // colours as they are.
    if (!now || now->window() != window)
        return;
    setOutlineFocused(now == outline || outline->isAncestorOf(now));
    setGridFocused(now == grid || grid->isAncestorOf(now));
}

void TFormDataSheet::Private::setOutlineFocused(bool focused)
{
    const QPalette base = QApplication::palette();
    QPalette palette = outline->palette();
    palette.setBrush(QPalette::Base,
                     focused ? base.brush(QPalette::Base) : base.brush(QPalette::Button));
    outline->setPalette(palette);
}

void TFormDataSheet::Private::setGridFocused(bool focused)
{
    const QPalette base = QApplication::palette();
    QPalette palette = grid->palette();
    if (focused) {
        palette.setBrush(QPalette::Highlight, base.brush(QPalette::ToolTipBase));
        palette.setBrush(QPalette::HighlightedText, base.brush(QPalette::ToolTipText));
        palette.setBrush(QPalette::Base, base.brush(QPalette::Base));
    } else {
        palette.setBrush(QPalette::Highlight, base.brush(QPalette::Button));
        palette.setBrush(QPalette::HighlightedText, base.brush(QPalette::ButtonText));
        palette.setBrush(QPalette::Base, base.brush(QPalette::Button));
    }
    grid->setPalette(palette);
}

void TFormDataSheet::Private::exportDataSheet(bool html)
{
    const QString path =
        html ? AskExportFile(window, Tr({"HTML出力", "HTML output"}),
                             Tr({"HTMファイル (*.HTM *.htm)", "HTM file (*.HTM *.htm)"}), "HTM")
             : AskExportFile(window, Tr({"CSV出力", "CSV output"}),
                             Tr({"CSVファイル (*.CSV *.csv)", "CSV file (*.CSV *.csv)"}), "CSV");
    if (path.isEmpty())
        return;
    const std::string file = QFile::encodeName(path).toStdString();
    const bool written = html ? core.exportHtml(file) : core.exportCsv(file);
    if (!written) {
        QMessageBox box(QMessageBox::NoIcon, "TWP-VK6", Tr(kFileErrorText), QMessageBox::Ok,
                        window);
        box.setObjectName("fileError");
        box.exec();
    }
}

void TFormDataSheet::Private::typeSetting()
{
    RunTypeSetting(core.image(), window);
    window->fillGrid();
    window->moveToFirstValue();
}

} // namespace vk6
