/*
 * Data sheet main window: a category outline on the left, one category's parameter grid on the
 * right, menus, a toolbar with a search field, and status labels. `Private` owns the widget
 * pointers and actions, serves as context for the connections and filters the window's activation.
 * Choosing an outline item calls `fillGrid` and then `moveToFirstValue`. Moving the grid's current
 * cell calls `refreshCell`, which rebuilds the hint and the right-click value menu. Edits and menu
 * choices go only to the core, and the grid shows them once the core signals `imageChanged`.
 * `menuCategory`, `menuInstance` and `menuItem` are written by `refreshCell` and read when a menu
 * entry is clicked.
 */
#include "datasheet/ui/Unitdatasheet.h"

#include "comm/CommSetup.h"
#include "comm/InstrumentLink.h"
#include "datasheet/DataSheetExport.h"
#include "datasheet/DataSheetPdf.h"
#include "datasheet/DataSheetTable.h"
#include "datasheet/ui/CellDelegate.h"
#include "datasheet/ui/DataSheetComparison.h"
#include "datasheet/ui/DataSheetGrid.h"
#include "datasheet/ui/DataSheetModel.h"
#include "datasheet/ui/ParameterFinder.h"
#include "datasheet/ui/ToolIcons.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "document/ui/Unitoption.h"
#include "document/ui/UsageDialog.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/Messages.h"
#include "model/NativePath.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "model/ProgramSettings.h"
#include "model/TypeSetting.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/MonospacedFont.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"
#include "units/UsageListing.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <optional>

namespace vk6 {
namespace {

// The width the user gave the ITEM column, kept with the window's placement.

// Asks for the file of an export; empty when cancelled.
QString AskExportFile(QWidget* parent, const QString& title, const QString& filter,
                      const QString& suffix)
{
    // The dialog lives on the stack and is gone when this returns. An empty string means cancelled
    // or nothing selected.
    QFileDialog dialog(parent, title);
    PrepareFileDialog(dialog);
    dialog.setObjectName("exportDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // A name typed without an extension gets the given suffix, e.g. "report" becomes "report.CSV".
    dialog.setDefaultSuffix(suffix);
    // An existing file is chosen without an overwrite prompt from the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// As a `QObject` child of the window, `Private` is destroyed with it. Connections made with `d` as
// context end at that point too.
struct TFormDataSheet::Private : public QObject {
    Private(TCore& c, TFormDataSheet* owner) : QObject(owner), core(c), window(owner) {}

    TCore& core;
    TFormDataSheet* window;
    // Null until `showPortOf`; `refreshTitle` adds the demo mark only when a link is set.
    const InstrumentLink* link = nullptr;

    QTreeWidget* outline = nullptr;
    DataSheetGrid* grid = nullptr;
    DataSheetModel* model = nullptr;
    CellKeyFilter* keyFilter = nullptr;
    QLabel* hint = nullptr;
    QLabel* changes = nullptr;
    DataSheetComparison* comparison = nullptr;
    ParameterFinder* finder = nullptr;
    // Guarded because old menus are deleted later. The pointer becomes null if the menu is
    // destroyed by anything else.
    QPointer<QMenu> valueMenu;
    UsageDialog* usage = nullptr;
    // The cell the value menu was built for: a click on one of its entries sets this cell.
    int menuCategory = 0;
    int menuInstance = 0;
    int menuItem = 0;

    QMenu* fileMenu = nullptr;
    QToolBar* toolBar = nullptr;
    DocumentCommands* commands = nullptr;
    QAction* csvAction = nullptr;
    QAction* htmlAction = nullptr;
    QAction* pdfAction = nullptr;
    QAction* printAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* graphAction = nullptr;
    QAction* readAction = nullptr;
    QAction* writeAction = nullptr;
    QAction* typeAction = nullptr;
    QAction* designAction = nullptr;

    // `outlineChanged` ignores every call while this is set.
    bool followingOutline = false; // the outline selection is being changed by the program

    // Rebuilds the right-click menu from the core's value menu of the cell.
    void rebuildValueMenu(const ValueMenu& menu);
    void addMenuItems(QMenu* target, const std::vector<ValueMenuItem>& items);
    void menuValueChosen(int value);

    void commitCell(int category, int instance, int item, const QString& text);
    void refreshCell();
    void refreshTitle();
    void markOutline();
    void imageChanged(TCore::ImageChange what);
    void refreshChanges();
    void outlineChanged(QTreeWidgetItem* current);
    void focusChanged(QWidget* now);
    void setOutlineFocused(bool focused);
    void setGridFocused(bool focused);
    void showContextMenu(const QPoint& pos);
    UsageDialog* usageList();
    void exportDataSheet(bool html);
    // What to print: 0 every category, else the current one; nothing when the user cancels.
    std::optional<int> askScope(const QString& title);
    void exportPdf();
    void print();
    void typeSetting();

protected:
    // The window: activation refills the grid and refreshes the current cell.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each activation rebuilds the grid from the core's current image and refreshes hint and
        // menu. The event is still passed on to the window.
        if (watched == window && event->type() == QEvent::WindowActivate) {
            window->fillGrid();
            refreshCell();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Builds outline, grid, splitter, status bar, actions, menus and toolbar, then connects signals.
// `selectCategory(1)` comes last, so everything the first outline change touches already exists.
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
        d->outline,
        QStringList(QString::fromStdString(CategoryRow(0)->outlineName(DisplayLanguage()))));
    // Categories are children of the single root, so child index = category − 1. `selectCategory`,
    // `currentCategory` and `markOutline` all rely on this.
    for (int row = 1; row < kCategoryRowCount; ++row)
        new QTreeWidgetItem(root, QStringList(QString::fromStdString(
                                      CategoryRow(row)->outlineName(DisplayLanguage()))));
    d->outline->expandAll();

    // Grid: code and name columns, then the value columns.
    d->keyFilter = new CellKeyFilter(d);
    // Committed text goes to `commitCell` and on to the core; the model itself keeps no edits.
    d->model = new DataSheetModel(
        core, [this](int c, int i, int n, const QString& text) { d->commitCell(c, i, n, text); },
        d);
    d->grid = new DataSheetGrid(d->model);
    d->grid->setObjectName("grid");
    d->grid->setItemDelegate(new CellDelegate(d->keyFilter, d->grid));
    d->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    d->grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any typed key starts editing the current cell, as do F2 and a double click.
    d->grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    d->grid->setContextMenuPolicy(Qt::CustomContextMenu);
    d->grid->setWordWrap(false);
    d->grid->installEventFilter(d->keyFilter);
    // Every move of the current cell rebuilds hint and value menu for the new cell.
    connect(d->grid->selectionModel(), &QItemSelectionModel::currentChanged, d,
            [this] { d->refreshCell(); });
    connect(d->grid, &QWidget::customContextMenuRequested, d,
            [this](const QPoint& pos) { d->showContextMenu(pos); });
    // The context-menu key and Shift+F10 open the value menu of the current cell.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        // The shortcut fires only while the focus is in the grid or one of its editors.
        auto* menuKey = new QShortcut(key, d->grid);
        menuKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(menuKey, &QShortcut::activated, d, [this] {
            // `visualRect` is in viewport coordinates, which is what `showContextMenu` expects
            // before mapping to the screen.
            d->showContextMenu(d->grid->visualRect(d->grid->currentIndex()).center());
        });
    }

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(d->outline);
    splitter->addWidget(d->grid);
    // Extra width on resize goes to the grid; the outline keeps its size.
    splitter->setStretchFactor(1, 1);
    // The outline is as wide as its longest line.
    int outlineWidth = 0;
    // Each item's text width is taken, plus one indentation for children (the root has none). For
    // example, a 180-pixel child text with 20 of indentation gives 200. The frames and 16 pixels
    // of margin are added on top.
    for (QTreeWidgetItemIterator it(d->outline); *it; ++it) {
        const int indent = (*it)->parent() ? d->outline->indentation() : 0;
        outlineWidth = std::max(
            outlineWidth, indent + d->outline->fontMetrics().horizontalAdvance((*it)->text(0)));
    }
    splitter->setSizes({outlineWidth + 2 * d->outline->frameWidth() + 16, 700});
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);

    d->hint = new QLabel;
    d->hint->setObjectName("hint");
    d->hint->setTextFormat(Qt::PlainText);
    // The hint takes the spare status bar width, and the change count stays at the right edge.
    statusBar()->addWidget(d->hint, 1);
    // How far the configuration is from its file, after every change.
    d->changes = new QLabel(this);
    d->changes->setObjectName("changesPanel");
    d->changes->setToolTip(Tr({"保存したファイル（無題では初期設定）と異なるパラメータと"
                               "ユニット項目の数",
                               "Parameters and unit fields that differ from the saved file "
                               "(from the start-up configuration while untitled)"}));
    statusBar()->addPermanentWidget(d->changes);

    // Actions.
    auto makeAction = [this](const BiText& caption, const BiText& hint) {
        auto* action = new QAction(Tr(caption), this);
        action->setStatusTip(Tr(hint));
        action->setToolTip(Tr(hint));
        return action;
    };
    d->csvAction = makeAction({"データシート出力(CSV)(&C)...", "Data sheet output(&CSV)..."},
                              {"CSV保存", "Data sheet output(CSV)"});
    d->htmlAction = makeAction({"データシート出力(HTML)(&H)...", "Data sheet output(&HTML)..."},
                               {"データシート出力(HTML)", "Data sheet output(HTML)"});
    d->pdfAction = makeAction({"PDF出力(&D)...", "Export P&DF..."}, {"PDF出力", "Export PDF"});
    d->printAction = makeAction({"印刷(&P)...", "&Print..."}, {"印刷", "Print"});
    d->printAction->setShortcuts(StandardKeys(QKeySequence::Print, Qt::CTRL | Qt::Key_P));
    d->quitAction = makeAction({"終了(&Q)", "&Quit"}, {"終了", "Quit"});
    d->graphAction =
        makeAction({"折線グラフ(&B)", "&Breakpoint graph"}, {"折線グラフ", "Breakpoint graph"});
    d->readAction = makeAction({"読み出し(XLVK62→TWP)(&R)...", "&Read(XLVK62->TWP)..."},
                               {"読み出し(XLVK62→TWP)", "Read(XLVK62->TWP)"});
    d->writeAction = makeAction({"書き込み(TWP→XLVK62)(&W)...", "&Write(TWP->XLVK62)..."},
                                {"書き込み(TWP→XLVK62)", "Write(TWP->XLVK62)"});
    d->typeAction =
        makeAction({"形番設定(&T)...", "&Type setting..."}, {"形番設定", "Type setting"});
    // Read points away from the instrument, write towards it.
    d->readAction->setIcon(TransferIcon(false));
    d->writeAction->setIcon(TransferIcon(true));
    d->typeAction->setIcon(TypeIcon());
    d->readAction->setObjectName("readAction");
    d->writeAction->setObjectName("writeAction");

    // Menus.
    d->commands = new DocumentCommands(core, this);
    d->quitAction->setShortcuts(StandardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    d->fileMenu = menuBar()->addMenu(Tr({"ファイル(&F)", "&File"}));
    d->fileMenu->addAction(d->commands->newAction());
    d->fileMenu->addAction(d->commands->openAction());
    d->fileMenu->addAction(d->commands->saveAction());
    d->fileMenu->addAction(d->commands->saveAsAction());
    d->fileMenu->addAction(d->commands->saveWithNoteAction());
    d->fileMenu->addMenu(d->commands->recentMenu());
    d->fileMenu->addAction(d->commands->restoreBackupAction());
    d->fileMenu->addAction(d->commands->versionsAction());
    d->fileMenu->addSeparator();
    d->fileMenu->addAction(d->csvAction);
    d->fileMenu->addAction(d->htmlAction);
    d->fileMenu->addAction(d->pdfAction);
    d->fileMenu->addAction(d->printAction);
    d->fileMenu->addSeparator();
    d->fileMenu->addAction(d->quitAction);
    // History entries are refreshed each time the File menu opens.
    connect(d->fileMenu, &QMenu::aboutToShow, d->commands,
            &DocumentCommands::refreshHistoryActions);
    QMenu* editMenu = menuBar()->addMenu(Tr({"編集(&E)", "&Edit"}));
    editMenu->addAction(d->commands->undoAction());
    editMenu->addAction(d->commands->redoAction());
    editMenu->addSeparator();
    editMenu->addAction(d->commands->undoHistoryAction());
    editMenu->addAction(d->commands->applyPatchAction());
    QMenu* display = menuBar()->addMenu(Tr({"表示(&D)", "&Display"}));
    display->addAction(d->graphAction);
    QMenu* communication = menuBar()->addMenu(Tr({"通信(&C)", "&Communication"}));
    communication->addAction(d->readAction);
    communication->addAction(d->writeAction);
    d->comparison = new DataSheetComparison(core, this, *this);
    connect(d->comparison, &DataSheetComparison::showDesignSheetRequested, this,
            &TFormDataSheet::showDesignSheetRequested);
    menuBar()->addMenu(d->comparison->menu());
    connect(d->comparison, &DataSheetComparison::compareInstrumentRequested, this,
            &TFormDataSheet::compareInstrumentRequested);
    QMenu* option = menuBar()->addMenu(Tr({"オプション(&O)", "&Option"}));
    option->addAction(d->typeAction);
    option->addAction(d->commands->historyFolderAction());
    d->designAction = menuBar()->addAction(Tr({"デザインシート切り替え(&G)", "Desi&gn sheet"}));
    d->designAction->setObjectName("designSheetAction");

    // Toolbar: New, Open, Save | Undo, Redo | Read, Write | Type setting.
    d->toolBar = addToolBar(Tr({"ツールバー", "Toolbar"}));
    d->toolBar->setObjectName("toolBar");
    d->toolBar->setMovable(false);
    d->toolBar->setIconSize(QSize(24, 24));
    d->toolBar->addAction(d->commands->newAction());
    d->toolBar->addAction(d->commands->openAction());
    d->toolBar->addAction(d->commands->saveAction());
    d->toolBar->addSeparator();
    d->toolBar->addAction(d->commands->undoAction());
    d->toolBar->addAction(d->commands->redoAction());
    d->toolBar->addSeparator();
    d->toolBar->addAction(d->readAction);
    d->toolBar->addAction(d->writeAction);
    d->toolBar->addSeparator();
    d->toolBar->addAction(d->typeAction);
    d->toolBar->addSeparator();
    // The window itself is the cell cursor, so a chosen match ends in `goToCell`.
    d->finder = new ParameterFinder(this, *this);
    d->toolBar->addWidget(d->finder);
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The search field takes the focus with its text selected, so typing replaces the old search.
    connect(find, &QShortcut::activated, d->finder, [this] {
        d->finder->setFocus(Qt::ShortcutFocusReason);
        d->finder->selectAll();
    });

    connect(d->csvAction, &QAction::triggered, d, [this] { d->exportDataSheet(false); });
    connect(d->htmlAction, &QAction::triggered, d, [this] { d->exportDataSheet(true); });
    connect(d->pdfAction, &QAction::triggered, d, [this] { d->exportPdf(); });
    connect(d->printAction, &QAction::triggered, d, [this] { d->print(); });
    // Quit goes through `close`, so `closeEvent` still asks about unsaved changes.
    connect(d->quitAction, &QAction::triggered, this, &QWidget::close);
    connect(d->graphAction, &QAction::triggered, this, &TFormDataSheet::showGraphRequested);
    connect(d->typeAction, &QAction::triggered, d, [this] { d->typeSetting(); });
    // A read replaces the configuration: unsaved changes are asked for first.
    connect(d->readAction, &QAction::triggered, this, [this] {
        if (d->commands->keepOrSaveChanges(DocumentCommands::Before::Read))
            emit readRequested();
    });
    // Write is forwarded at once; only read checks for unsaved changes.
    connect(d->writeAction, &QAction::triggered, this, &TFormDataSheet::writeRequested);
    connect(d->designAction, &QAction::triggered, this, &TFormDataSheet::showDesignSheetRequested);

    // Focus colours, then the outline's selection drives the grid.
    d->setOutlineFocused(false);
    d->setGridFocused(false);
    connect(qApp, &QApplication::focusChanged, d,
            [this](QWidget*, QWidget* now) { d->focusChanged(now); });
    connect(d->outline, &QTreeWidget::currentItemChanged, d,
            [this](QTreeWidgetItem* current) { d->outlineChanged(current); });
    // The window's own events pass through `Private::eventFilter` for activation.
    installEventFilter(d);

    // What the window shows follows the core.
    connect(&core, &TCore::imageChanged, d,
            [this](TCore::ImageChange what) { d->imageChanged(what); });
    connect(&core, &TCore::fileNameChanged, d, [this] { d->refreshTitle(); });
    connect(&core, &TCore::imageChanged, d, [this] { d->refreshChanges(); });
    connect(&core, &TCore::modifiedChanged, d, [this] { d->refreshChanges(); });
    // The change count is shown once before any signal arrives.
    d->refreshChanges();
    // An undone or redone edit of a cell shows that cell.
    connect(&core, &TCore::stepRestored, d, [this](StepCell cell) {
        // Category 0 names no grid cell, so such steps move nothing.
        if (cell.category != 0)
            goToCell(cell.category, cell.instance, cell.item);
    });
    // The differing cells are highlighted and their categories marked in the outline.
    connect(&core, &TCore::comparisonChanged, d, [this] {
        d->markOutline();
        d->model->refreshAll();
    });
    // The window's modified flag fills the "[*]" placeholder in the title.
    connect(&core, &TCore::modifiedChanged, this, &QWidget::setWindowModified);
    setWindowModified(core.modified());

    resize(960, 640);
    RestorePlacement(this, setting::kDataSheetPlacement);
    // The name column width saved at the last close, or the grid's default width.
    d->grid->setNameColumnWidth(
        ProgramSettings()
            .value(setting::kDataSheetItemWidth, DataSheetGrid::kNameColumnWidth)
            .toInt());
    selectCategory(1);
}

void TFormDataSheet::selectCategory(int category)
{
    // Out-of-range numbers fall back to the first category, e.g. 0 gives 1.
    if (category < 1 || category > kCategoryCount)
        category = 1;
    QTreeWidgetItem* root = d->outline->topLevelItem(0);
    QTreeWidgetItem* item = root->child(category - 1);
    // Setting the item that is already current emits no `currentItemChanged`, so the grid is
    // filled and the cursor placed here directly.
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
    // No item, or the root, counts as category 0.
    if (!current || !current->parent())
        return 0;
    return current->parent()->indexOfChild(current) + 1;
}

void TFormDataSheet::fillGrid()
{
    const int row = currentCategory();
    // The root builds category 0, which `load` turns into the empty grid, and `refreshTitle`
    // leaves the caption alone for it.
    d->model->load(BuildDataSheetCategory(d->core.image(), row, DisplayLanguage()));
    d->refreshTitle();
}

void TFormDataSheet::moveToFirstValue()
{
    // At least one row and the first value column are needed.
    if (d->model->rowCount() < 1 || d->model->columnCount() < 3)
        return;
    const QModelIndex first = d->model->index(0, 2);
    // Setting the same index emits nothing, so the cell is refreshed by hand.
    if (d->grid->currentIndex() == first) {
        d->refreshCell();
    } else {
        d->grid->setCurrentIndex(first); // refreshes the cell through currentChanged
    }
    d->grid->scrollTo(first);
}

void TFormDataSheet::goToCell(int category, int instance, int item)
{
    selectCategory(category);
    // Item 3 of instance 2 is row 2, column 3. An index outside the loaded category is invalid,
    // and the cursor stays where `selectCategory` left it.
    const QModelIndex cell = d->model->index(item - 1, instance + 1);
    if (!cell.isValid())
        return;
    d->grid->setCurrentIndex(cell); // refreshes the hint and the menu
    d->grid->scrollTo(cell);
    // Refreshed again for the case where the cell was already current and no signal came. The
    // focus goes to the grid so typing edits it.
    d->refreshCell();
    d->grid->setFocus();
}

bool TFormDataSheet::currentCell(int& category, int& instance, int& item) const
{
    const QModelIndex cell = d->grid->currentIndex();
    category = currentCategory();
    // The root, the code and name columns, or no current cell give false with instance and item
    // set to 0.
    if (!cell.isValid() || category == 0 || cell.column() < 2) {
        instance = item = 0;
        return false;
    }
    // Column 3, row 0 gives instance 2, item 1.
    instance = cell.column() - 1;
    item = cell.row() + 1;
    return true;
}

UsageDialog* TFormDataSheet::usageList() const
{
    // The usage dialog is created on first use.
    return d->usageList();
}

DataSheetComparison* TFormDataSheet::comparison() const
{
    return d->comparison;
}

ParameterFinder* TFormDataSheet::finder() const
{
    return d->finder;
}

QString TFormDataSheet::hintText() const
{
    return d->hint->text();
}

void TFormDataSheet::closeEvent(QCloseEvent* event)
{
    // Only a successful save, or No, lets the window close with unsaved changes.
    if (!d->commands->keepOrSaveChanges()) {
        event->ignore();
        return;
    }
    // Placement and name column width are saved only when closing goes ahead.
    SavePlacement(this, setting::kDataSheetPlacement);
    ProgramSettings().setValue(setting::kDataSheetItemWidth, d->grid->nameColumnWidth());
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
    // Hiding mirrors `showEvent`: only non-spontaneous hides close the design sheet.
    if (!event->spontaneous())
        emit hideDesignSheetRequested();
}

// ---- Private ------------------------------------------------------------------------------------

void TFormDataSheet::Private::outlineChanged(QTreeWidgetItem* current)
{
    // The flag stops the nested `currentItemChanged` raised by the `setCurrentItem` below, so the
    // grid is filled once, by the outer call.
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

void TFormDataSheet::Private::refreshChanges()
{
    // `%1` becomes the core's count of changes since the last save.
    changes->setText(Tr({"変更: %1件", "Changes: %1"}).arg(core.changesSinceSaved()));
}

void TFormDataSheet::Private::imageChanged(TCore::ImageChange what)
{
    // Any change may show in the shown category (a value decides whether others apply), and the
    // grid holds one category only: it is filled again.
    window->fillGrid();
    // A new configuration starts at the first value, as a newly chosen category does.
    if (what == TCore::ImageChange::Everything)
        window->moveToFirstValue();
    else
        refreshCell(); // the hint's range and the menu may follow the new values
}

void TFormDataSheet::Private::markOutline()
{
    // Without a comparison every category is unmarked: not bold, with the background cleared.
    const TCore::Comparison* compared = core.comparison();
    QTreeWidgetItem* root = outline->topLevelItem(0);
    // A category is marked when any difference carries its number. For example, differences only
    // in category 3 mark child 2 bold on an amber background.
    for (int category = 1; category <= root->childCount(); ++category) {
        bool marked = false;
        if (compared)
            for (const ParameterDifference& p : compared->diff.parameters)
                marked = marked || p.category == category;
        QTreeWidgetItem* item = root->child(category - 1);
        QFont font = item->font(0);
        font.setBold(marked);
        item->setFont(0, font);
        item->setBackground(0, marked ? QBrush(QColor(255, 224, 130)) : QBrush());
    }
}

void TFormDataSheet::showPortOf(const InstrumentLink& link)
{
    // Only a pointer is kept, so the link must stay alive while the title can still be refreshed.
    d->link = &link;
    connect(&link, &InstrumentLink::portChanged, d, [this] { d->refreshTitle(); });
    d->refreshTitle();
}

void TFormDataSheet::Private::refreshTitle()
{
    // The root leaves the caption as it was.
    if (window->currentCategory() == 0)
        return;
    // The result reads e.g. "(name[*]) - TWP-VK6 Data sheet - code", followed by the demo mark
    // when one applies.
    const QString name = QString::fromStdString(core.currentFileName());
    const QString code = QString::fromStdString(ModelCode(core.image()));
    // The [*] shows the unsaved changes.
    // The demo instrument is never chosen unnoticed.
    const QString demo = link && link->demoInstrumentChosen() ? " " + Tr(kDemoMark) : QString();
    window->setWindowTitle("(" + name + "[*]" +
                           Tr({") - TWP-VK6 データシート - ", ") - TWP-VK6 Data sheet - "}) + code +
                           demo);
}

void TFormDataSheet::Private::refreshCell()
{
    const QModelIndex current = grid->currentIndex();
    const int category = model->category();
    // With no cell, or the root, the menu cell is reset to 0, the menu emptied and the hint
    // cleared.
    if (!current.isValid() || category == 0) {
        menuCategory = menuInstance = menuItem = 0;
        rebuildValueMenu(ValueMenu{});
        hint->clear();
        return;
    }
    // Same mapping as the model: column 2 is instance 1, row 0 is item 1.
    const int instance = current.column() - 1;
    const int item = current.row() + 1;
    menuCategory = category;
    menuInstance = instance;
    menuItem = item;
    rebuildValueMenu(core.valueMenu(category, instance, item));
    hint->setText(QString::fromStdString(
        HintText(core.image(), category, instance, item, DisplayLanguage())));
    // Whether the cell may be typed into is asked whenever the grid looks at the cell
    // (DataSheetModel::flags), so it always follows the current configuration.
}

void TFormDataSheet::Private::rebuildValueMenu(const ValueMenu& menu)
{
    // The old menu may be the one whose entry is being handled: it goes once that is done.
    if (valueMenu) {
        // Clearing the old menu's name leaves "valueMenu" to the new menu only, while the old one
        // waits for deletion.
        valueMenu->setObjectName(QString());
        valueMenu->hide();
        valueMenu->deleteLater();
    }
    // Each rebuild starts from a fresh, empty menu, so entries appended for an earlier popup do
    // not pile up.
    valueMenu = new QMenu(window);
    valueMenu->setObjectName("valueMenu");
    addMenuItems(valueMenu, menu.items);
}

void TFormDataSheet::Private::addMenuItems(QMenu* target, const std::vector<ValueMenuItem>& items)
{
    for (const ValueMenuItem& item : items) {
        const QString caption = QString::fromStdString(item.caption);
        // One caption laid out with blanks switches the whole menu, or submenu, to the monospaced
        // font.
        if (AlignsWithBlanks(caption))
            target->setFont(MonospacedFont()); // its entries line up their columns
        // Header entries become submenus, filled recursively from their children.
        if (item.header) {
            QMenu* sub = target->addMenu(caption);
            sub->menuAction()->setEnabled(item.enabled);
            if (item.current) { // the submenu that holds the current value is shown in bold
                QFont bold = sub->menuAction()->font();
                bold.setBold(true);
                sub->menuAction()->setFont(bold);
            }
            addMenuItems(sub, item.children);
            continue;
        }
        QAction* action = target->addAction(caption);
        action->setEnabled(item.enabled);
        // The value the cell holds is ticked.
        action->setCheckable(item.current);
        action->setChecked(item.current);
        const int value = item.value;
        // The value is captured now, but the cell is read from the menu fields at click time.
        // Those fields were set by the same `refreshCell` that built this menu.
        connect(action, &QAction::triggered, this, [this, value] { menuValueChosen(value); });
    }
}

void TFormDataSheet::Private::menuValueChosen(int value)
{
    // The grid follows through the core's change signal.
    core.chooseMenuValue(menuCategory, menuInstance, menuItem, value);
}

void TFormDataSheet::Private::commitCell(int category, int instance, int item, const QString& text)
{
    // A refused value is not reported and changes nothing: the cell keeps showing the stored
    // value. An accepted one comes back through the core's change signal.
    core.setFromText(category, instance, item, text.toStdString());
}

void TFormDataSheet::Private::showContextMenu(const QPoint& pos)
{
    // `indexAt` takes viewport coordinates. A press on a code or name cell is not selectable and
    // keeps the current cell.
    const QModelIndex index = grid->indexAt(pos);
    // A new current cell rebuilds the menu through `currentChanged`; otherwise it is rebuilt here.
    // Either way the extra entries below are added to a fresh menu.
    if (index.isValid() && (model->flags(index) & Qt::ItemIsSelectable) &&
        index != grid->currentIndex()) {
        grid->setCurrentIndex(index); // refreshes the cell and its menu
    } else {
        refreshCell();
    }
    // A cell that differs from the configuration compared with offers the other value.
    if (valueMenu && comparison->differs(menuCategory, menuInstance, menuItem)) {
        valueMenu->addSeparator();
        valueMenu->addAction(comparison->takeOtherAction());
    }
    // A variable parameter, an output and a trend assignment tell where their signal is used.
    if (valueMenu && CellHasUsage(menuCategory, menuItem)) {
        // A separator is added only when entries already precede it.
        if (!valueMenu->isEmpty())
            valueMenu->addSeparator();
        QAction* usedBy = valueMenu->addAction(Tr(kUsedByCommand));
        usedBy->setObjectName(QStringLiteral("usedByAction"));
        // Category and item are copied, so a later click still refers to this cell even after the
        // cursor moves.
        const int category = menuCategory;
        const int item = menuItem;
        connect(usedBy, &QAction::triggered, this,
                [this, category, item] { usageList()->showCell(category, item); });
    }
    // An empty menu is not shown.
    if (valueMenu && !valueMenu->isEmpty())
        valueMenu->popup(grid->viewport()->mapToGlobal(pos));
}

UsageDialog* TFormDataSheet::Private::usageList()
{
    if (usage)
        return usage;
    // One dialog, parented to the window, is reused for every later request.
    usage = new UsageDialog(core, window);
    // A cell chosen in the usage list is shown through `goToCell`.
    connect(usage, &UsageDialog::cellChosen, window, &TFormDataSheet::goToCell);
    connect(usage, &UsageDialog::unitChosen, window, &TFormDataSheet::unitRequested);
    connect(usage, &UsageDialog::unitEditChosen, window, &TFormDataSheet::unitEditRequested);
    return usage;
}

void TFormDataSheet::Private::focusChanged(QWidget* now)
{
    // Only moves of the focus inside this window count; switching to another window keeps the
    // colours as they are.
    if (!now || now->window() != window)
        return;
    // An editor open in the grid is a child of it, so typing into a cell keeps the grid's focused
    // colours.
    setOutlineFocused(now == outline || outline->isAncestorOf(now));
    setGridFocused(now == grid || grid->isAncestorOf(now));
}

void TFormDataSheet::Private::setOutlineFocused(bool focused)
{
    const QPalette base = QApplication::palette();
    QPalette palette = outline->palette();
    // A focused outline uses the normal base colour, an unfocused one the button colour.
    palette.setBrush(QPalette::Base,
                     focused ? base.brush(QPalette::Base) : base.brush(QPalette::Button));
    outline->setPalette(palette);
}

void TFormDataSheet::Private::setGridFocused(bool focused)
{
    const QPalette base = QApplication::palette();
    QPalette palette = grid->palette();
    // Focused, the current cell is highlighted in tooltip colours. Unfocused, base and highlight
    // both take button colours, so the grid looks inactive.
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
    // The path is converted to the native form the core's export expects.
    const std::string file = ToNativePath(path);
    const FileStatus written = html ? core.exportHtml(file) : core.exportCsv(file);
    // A failed status is reported with its own details.
    if (!written)
        ShowFileError(window, written);
}

std::optional<int> TFormDataSheet::Private::askScope(const QString& title)
{
    const int current = window->currentCategory();
    QStringList scopes{Tr({"全カテゴリ", "All categories"})};
    // The current-category choice is offered only when a real category is shown.
    if (current > 0)
        scopes << Tr({"表示中のカテゴリ: ", "Current category: "}) +
                      QString::fromStdString(CategoryRow(current)->outlineName(DisplayLanguage()));
    QInputDialog dialog(window);
    dialog.setWindowTitle(title);
    dialog.setLabelText(Tr({"出力する範囲:", "Categories:"}));
    dialog.setComboBoxItems(scopes);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The choice is found by its text. The second entry gives the current category, and the first
    // (or anything else) gives 0, meaning every category.
    return scopes.indexOf(dialog.textValue()) == 1 ? current : 0;
}

void TFormDataSheet::Private::exportPdf()
{
    const QString title = Tr({"PDF出力", "Export PDF"});
    // The scope is asked before the file, and cancelling either stops the export.
    const std::optional<int> scope = askScope(title);
    if (!scope)
        return;
    const QString path =
        AskExportFile(window, title, Tr({"PDFファイル (*.pdf)", "PDF file (*.pdf)"}), "pdf");
    if (path.isEmpty())
        return;
    const FileStatus written =
        ExportDataSheetPdf(core.image(), DisplayLanguage(), ToNativePath(path),
                           TodayText(DisplayLanguage()), core.currentFileName(), *scope);
    if (!written)
        ShowFileError(window, written);
}

void TFormDataSheet::Private::print()
{
    const std::optional<int> scope = askScope(Tr({"印刷", "Print"}));
    if (!scope)
        return;
    // A4 portrait at high resolution is the starting setup; the print dialog may change it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QString::fromStdString(core.currentFileName()));
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PrintDataSheet(core.image(), DisplayLanguage(), TodayText(DisplayLanguage()),
                        core.currentFileName(), *scope, printer))
        ShowFileError(window);
}

void TFormDataSheet::Private::typeSetting()
{
    // A cancelled dialog leaves the model code unchanged.
    if (const auto chosen = AskTypeSetting(CurrentTypeSelection(core.image()), window))
        core.setModelCode(*chosen); // the grid and the title follow through the change signal
    // The cursor returns to the first value even when the dialog was cancelled.
    window->moveToFirstValue();
}

} // namespace vk6
