/*
 * Builds the unit register/edit dialog as a view over a UnitEditorModel kept in a private struct,
 * with two EditorGrid views over table models made from that model. Each user action (moving the
 * current cell, double click, Enter, a context menu, a toolbar command, undo or redo, OK or Apply)
 * calls into the model and then refresh, which redraws both tables, the status hints, the undo and
 * redo state and the window's modified mark. Questions the model asks reach the user through
 * WindowPrompts message boxes. The selecting flag stops the currentChanged handlers from treating
 * grid moves made by selectModelCells as user clicks.
 */
#include "units/ui/Unitregistration.h"

#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/Language.h"
#include "uikit/ButtonKeys.h"
#include "uikit/EventHook.h"
#include "uikit/MonospacedFont.h"
#include "uikit/UiText.h"
#include "units/UnitEditor.h"
#include "units/ui/EditorGrid.h"
#include "units/ui/EditorTable.h"
#include "units/ui/TerminalsTable.h"
#include "units/ui/UnitCellDelegate.h"
#include "units/ui/UnitIcons.h"
#include "units/ui/UnitKeyFilter.h"
#include "units/ui/Unitplace.h"
#include "units/ui/UnitsTable.h"
#include "units/ui/Unitselection.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vk6 {
namespace {

// Each text pairs a Japanese and an English wording, turned into a QString by Tr.
constexpr BiText kCaption{"ユニット登録・修正", "Unit register/edit"};
constexpr BiText kUnitGroup{"ユニット情報", "Unit information"};
constexpr BiText kTerminalGroup{"端子設定", "Terminal settings"};
constexpr BiText kCopyUnit{"ユニットコピー", "Copy unit"};
constexpr BiText kPasteUnit{"ユニット貼り付け", "Paste unit"};
constexpr BiText kInsertUnit{"ユニット挿入", "Insert unit"};
constexpr BiText kDeleteUnit{"ユニット削除", "Delete unit"};
constexpr BiText kDeleteAllUnits{"ユニット全削除", "Delete all units"};
constexpr BiText kUndo{"元に戻す", "Undo"};
constexpr BiText kRedo{"やり直し", "Redo"};
constexpr BiText kToolBar{"ユニット操作", "Unit commands"};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};
constexpr BiText kApply{"適用", "Apply"};
constexpr BiText kWarning{"警告", "Warning"};
constexpr BiText kConfirm{"確認", "Confirm"};
constexpr BiText kCellPanel{"選択中の欄", "Selected cell"};
constexpr BiText kHowPanel{"変更のしかた", "How to change it"};

// Pixel sizes: the three unit columns share one width, the four terminal columns have their own,
// and kRowHeight sets both the rows and the header height.
constexpr int kUnitColumnWidth = 187;
constexpr int kTerminalColumnWidths[4] = {100, 115, 272, 92};
constexpr int kRowHeight = 22;
// Cell editor length limits: 2 characters in the units grid, 7 in the terminal grid.
constexpr int kUnitEditLength = 2;
constexpr int kFixedEditLength = 7;

// Converts the model's std::string texts, read as UTF-8, to QString.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// ---- What the model asks, as message boxes ------------------------------------------------------

class WindowPrompts : public EditorPrompts {
public:
    // Turns the model's EditorPrompts calls into modal message boxes over the dialog; each call
    // blocks until the user answers.
    explicit WindowPrompts(QWidget* parent) : m_parent(parent) {}

    void warn(const std::string& text) override
    {
        QMessageBox box(QMessageBox::Warning, Tr(kWarning), Q(text), QMessageBox::Ok, m_parent);
        box.exec();
    }

    bool confirm(const std::string& text) override
    {
        // OK is the default, so Enter confirms; only Cancel's label is set here, and any answer
        // but OK, including closing the box, gives false.
        QMessageBox box(QMessageBox::Question, Tr(kConfirm), Q(text),
                        QMessageBox::Ok | QMessageBox::Cancel, m_parent);
        box.button(QMessageBox::Cancel)->setText(Tr(kCancel));
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    }

    bool askYesNo(const std::string& text) override
    {
        // No is the default, so Enter declines; only Yes gives true.
        QMessageBox box(QMessageBox::Warning, Tr(kWarning), Q(text),
                        QMessageBox::Yes | QMessageBox::No, m_parent);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

private:
    QWidget* m_parent;
};

// Doubles each '&' so Qt shows it instead of taking it as a mnemonic marker; 'A&B' becomes 'A&&B'
// and displays as 'A&B'.
QString MenuCaption(const std::string& text)
{
    return Q(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Recursively mirrors the model's menu tree: header items become submenus filled from their
// children, inert items become disabled italic labels, and the rest become actions whose data
// holds the item's code for openTerminalMenu to read back.
void FillMenu(QMenu* menu, const std::vector<TerminalMenuItem>& items)
{
    for (const TerminalMenuItem& item : items) {
        // The terminal's value now is checked, and so is the submenu that holds it.
        const auto mark = [&item](QAction* action) {
            if (!item.current)
                return;
            action->setCheckable(true);
            action->setChecked(true);
        };
        if (item.header) {
            QMenu* sub = menu->addMenu(MenuCaption(item.caption));
            mark(sub->menuAction());
            FillMenu(sub, item.children);
            continue;
        }
        QAction* action = menu->addAction(MenuCaption(item.caption));
        mark(action);
        if (item.inert) {
            // Shown for information; it does nothing.
            action->setEnabled(false);
            QFont font = action->font();
            font.setItalic(true);
            action->setFont(font);
            continue;
        }
        action->setEnabled(item.enabled);
        // Only these leaf actions carry data; openTerminalMenu ignores a chosen action without it,
        // so submenus and inert entries change nothing.
        action->setData(item.code);
    }
}

} // namespace

// All of the dialog's state. The editor is built from the display language and the core's
// definitions, prompts from the dialog; the widget pointers stay null until the build functions
// and the dialog's constructor set them.
struct TFormRegistration::Private {
    TCore& core;
    TFormRegistration* dialog = nullptr;
    UnitEditorModel editor;
    WindowPrompts prompts;

    EditorTable* units = nullptr;
    EditorTable* terminals = nullptr;
    EditorGrid* unitsGrid = nullptr;
    EditorGrid* terminalGrid = nullptr;
    TForm_Operation* formulaDialog = nullptr;
    TForm_ShowPlace* positionDialog = nullptr;
    QLabel* panel0 = nullptr;
    QLabel* panel1 = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    bool selecting = false; // the grids' current cells are being set from the model

    Private(TCore& c, TFormRegistration* d)
        : core(c), dialog(d), editor(DisplayLanguage(), c.definitions()), prompts(d)
    {
    }

    void buildGrids();
    QToolBar* buildToolBar();
    QWidget* buildButtons();
    QStatusBar* buildStatusBar();

    // Everything shown again from the model: cells, colours, hints, undo and redo.
    void refresh();
    // The grids' current cells set to the model's.
    void selectModelCells();
    // Checked by commands and undo and redo so their window-wide shortcuts do nothing while a cell
    // is being typed in.
    bool editing() const { return unitsGrid->editing() || terminalGrid->editing(); }

    void activateUnitCell();
    void activateTerminalCell();
    void chooseFormula();
    void choosePosition();
    void openTerminalMenu(const QPoint& globalPos);
    void runCommand(bool (UnitEditorModel::*command)(EditorPrompts&));
    void stepHistory(bool back);
    void applyEdits(bool close);
    bool gridEvent(QObject* watched, QEvent* event);
};

void TFormRegistration::Private::buildGrids()
{
    QFont font = MonospacedFont();
    font.setPixelSize(13);
    // Settings both grids share: one cell at a time, fixed 22-pixel rows with the row header
    // hidden, a non-clickable header whose last section stretches, Tab moving focus out of the
    // grid, and right clicks delivered as customContextMenuRequested.
    const auto setUp = [&](EditorGrid* grid, QAbstractItemModel* model, const BiText& name) {
        grid->setModel(model);
        grid->setFont(font);
        grid->setAccessibleName(Tr(name));
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setWordWrap(false);
        grid->setTabKeyNavigation(false);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        grid->horizontalHeader()->setFixedHeight(kRowHeight);
        grid->horizontalHeader()->setSectionsClickable(false);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
    };

    units = NewUnitsTable(
        editor, [this] { refresh(); }, dialog);
    unitsGrid = new EditorGrid(dialog);
    unitsGrid->setObjectName(QStringLiteral("unitsGrid"));
    setUp(unitsGrid, units, kUnitGroup);
    // Columns 0 to 2 get the same width; the last one also stretches with the header.
    for (int c = 0; c < 3; ++c)
        unitsGrid->setColumnWidth(c, kUnitColumnWidth);
    // Only the position column is typed in; Enter and a double click open the selection lists.
    unitsGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::EditKeyPressed);
    // Unit cells take only what the model's static unitKeyAccepted allows. One filter object goes
    // on both the delegate's editors and the grid itself, so a refused key neither opens an editor
    // nor is typed into one.
    auto* unitKeys =
        new UnitKeyFilter(dialog, [](char c) { return UnitEditorModel::unitKeyAccepted(c); });
    unitsGrid->setItemDelegate(new UnitCellDelegate(kUnitEditLength, unitKeys, unitsGrid));
    unitsGrid->installEventFilter(unitKeys);

    terminals = NewTerminalsTable(
        editor, [this] { refresh(); }, dialog);
    terminalGrid = new EditorGrid(dialog);
    terminalGrid->setObjectName(QStringLiteral("terminalGrid"));
    setUp(terminalGrid, terminals, kTerminalGroup);
    for (int c = 0; c < 4; ++c)
        terminalGrid->setColumnWidth(c, kTerminalColumnWidths[c]);
    terminalGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::DoubleClicked);
    // The height fits five 22-pixel bands (the header and the rows) plus the frame on both sides;
    // for a frame width of 1 that is 112 pixels, with no scroll bar.
    terminalGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    terminalGrid->setFixedHeight(kRowHeight * 5 + 2 * terminalGrid->frameWidth());
    // The terminal filter asks the model with the grid's current row at the time of each key,
    // since what a terminal accepts depends on which one is selected.
    auto* terminalKeys = new UnitKeyFilter(dialog, [this](char c) {
        return editor.terminalKeyAccepted(terminalGrid->currentIndex().row(), c);
    });
    terminalGrid->setItemDelegate(
        new UnitCellDelegate(kFixedEditLength, terminalKeys, terminalGrid));
    terminalGrid->installEventFilter(terminalKeys);

    // A new current cell, by mouse or keys, becomes a click in the model: units as 1-based unit
    // numbers (row + 1), terminals with their row as it is. Moves made by selectModelCells are
    // skipped so they do not echo back as clicks.
    QObject::connect(unitsGrid->selectionModel(), &QItemSelectionModel::currentChanged, dialog,
                     [this](const QModelIndex& current) {
                         if (selecting || !current.isValid())
                             return;
                         editor.clickUnitCell(current.row() + 1, current.column());
                         refresh();
                     });
    QObject::connect(terminalGrid->selectionModel(), &QItemSelectionModel::currentChanged, dialog,
                     [this](const QModelIndex& current) {
                         if (selecting || !current.isValid())
                             return;
                         editor.clickTerminalCell(current.row(), current.column());
                         refresh();
                     });
    // The right button acts on the current cell (the press has made the cell under it current).
    QObject::connect(unitsGrid, &QWidget::customContextMenuRequested, dialog,
                     [this] { activateUnitCell(); });
    QObject::connect(unitsGrid, &QAbstractItemView::doubleClicked, dialog,
                     [this] { activateUnitCell(); });
    QObject::connect(
        terminalGrid, &QWidget::customContextMenuRequested, dialog,
        [this](const QPoint& at) { openTerminalMenu(terminalGrid->viewport()->mapToGlobal(at)); });
    QObject::connect(terminalGrid, &QAbstractItemView::doubleClicked, dialog,
                     [this] { activateTerminalCell(); }); // a cell that is not typed in
    // The context-menu key and Shift+F10 do what the right button does.
    for (EditorGrid* grid : {unitsGrid, terminalGrid}) {
        for (const QKeySequence& key :
             {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
            auto* shortcut = new QShortcut(key, grid);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            // The units grid opens its chooser; the terminal grid has no mouse position, so the
            // menu opens at the current cell's bottom-left corner.
            QObject::connect(shortcut, &QShortcut::activated, dialog, [this, grid] {
                if (grid == unitsGrid) {
                    activateUnitCell();
                } else {
                    const QRect cell = grid->visualRect(grid->currentIndex());
                    openTerminalMenu(grid->viewport()->mapToGlobal(cell.bottomLeft()));
                }
            });
        }
    }
    // Installed after the key filters, so Qt calls this hook first; it handles focus, Enter and
    // context-menu events, see gridEvent.
    auto* hook = new EventHook(
        dialog, [this](QObject* watched, QEvent* event) { return gridEvent(watched, event); });
    unitsGrid->installEventFilter(hook);
    terminalGrid->installEventFilter(hook);
}

QToolBar* TFormRegistration::Private::buildToolBar()
{
    auto* bar = new QToolBar(dialog);
    bar->setObjectName(QStringLiteral("unitToolBar"));
    bar->setAccessibleName(Tr(kToolBar));
    bar->setIconSize(QSize(24, 24));
    // One toolbar command: object name, caption, icon, shortcuts, and the model member that
    // runCommand calls.
    struct Command {
        const char* name;
        const BiText& hint;
        QIcon icon;
        QList<QKeySequence> keys;
        bool (UnitEditorModel::*run)(EditorPrompts&);
    };
    // Delete all units gets no shortcut.
    const Command commands[] = {
        {"copyUnitAction",
         kCopyUnit,
         CopyUnitIcon(),
         {QKeySequence::Copy},
         &UnitEditorModel::copyUnit},
        {"pasteUnitAction",
         kPasteUnit,
         PasteUnitIcon(),
         {QKeySequence::Paste},
         &UnitEditorModel::pasteUnit},
        {"insertUnitAction",
         kInsertUnit,
         InsertUnitIcon(),
         {QKeySequence(Qt::Key_Insert)},
         &UnitEditorModel::insertUnit},
        {"deleteUnitAction",
         kDeleteUnit,
         DeleteUnitIcon(false),
         {QKeySequence(Qt::Key_Delete)},
         &UnitEditorModel::deleteUnit},
        {"deleteAllUnitsAction",
         kDeleteAllUnits,
         DeleteUnitIcon(true),
         {},
         &UnitEditorModel::deleteAllUnits},
    };
    for (const Command& command : commands) {
        QAction* action = bar->addAction(command.icon, Tr(command.hint));
        action->setObjectName(QString::fromLatin1(command.name));
        action->setToolTip(Tr(command.hint));
        action->setShortcuts(command.keys);
        // Window-wide, so the keys work from anywhere in the dialog; runCommand ignores them while
        // a cell is being edited.
        action->setShortcutContext(Qt::WindowShortcut);
        // The member pointer is copied into the lambda because the commands array is gone when
        // this function returns.
        const auto run = command.run;
        QObject::connect(action, &QAction::triggered, dialog, [this, run] { runCommand(run); });
    }
    bar->addSeparator();
    // TurnIcon(true) is the arrow turning back.
    undo = bar->addAction(TurnIcon(true), Tr(kUndo));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts({QKeySequence::Undo});
    QObject::connect(undo, &QAction::triggered, dialog, [this] { stepHistory(true); });
    redo = bar->addAction(TurnIcon(false), Tr(kRedo));
    redo->setObjectName(QStringLiteral("redoAction"));
    // Ctrl+Y, and the platform's own redo keys when they differ (one key twice is ambiguous).
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    redo->setShortcuts(redoKeys);
    QObject::connect(redo, &QAction::triggered, dialog, [this] { stepHistory(false); });
    return bar;
}

QWidget* TFormRegistration::Private::buildButtons()
{
    // Buttons sit right-aligned after a stretch in the order OK, Cancel, Apply; OK and Apply
    // differ only in whether applyEdits closes, and Cancel goes through reject and its closeQuery
    // check.
    auto* row = new QWidget(dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    const auto button = [&](const BiText& text, const char* name) {
        auto* b = new QPushButton(Tr(text), row);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false); // Enter belongs to the grids, and to a button with the focus
        EnterPressesButton(b);
        layout->addWidget(b);
        return b;
    };
    QPushButton* ok = button(kOk, "okButton");
    QPushButton* cancel = button(kCancel, "cancelButton");
    QPushButton* apply = button(kApply, "applyButton");
    QObject::connect(ok, &QPushButton::clicked, dialog, [this] { applyEdits(true); });
    QObject::connect(apply, &QPushButton::clicked, dialog, [this] { applyEdits(false); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QStatusBar* TFormRegistration::Private::buildStatusBar()
{
    auto* bar = new QStatusBar(dialog);
    bar->setSizeGripEnabled(true);
    // panel0 describes the selected cell and starts 200 pixels wide; panel1 takes the remaining
    // width with stretch 1. Plain text keeps model strings from being read as rich text.
    panel0 = new QLabel(bar);
    panel0->setObjectName(QStringLiteral("hintPanel0"));
    panel0->setAccessibleName(Tr(kCellPanel));
    panel0->setTextFormat(Qt::PlainText);
    panel0->setMinimumWidth(200);
    panel1 = new QLabel(bar);
    panel1->setObjectName(QStringLiteral("hintPanel1"));
    panel1->setAccessibleName(Tr(kHowPanel));
    panel1->setTextFormat(Qt::PlainText);
    bar->addWidget(panel0);
    bar->addWidget(panel1, 1);
    return bar;
}

void TFormRegistration::Private::refresh()
{
    units->refresh();
    terminals->refresh();
    // hints() gives two texts, the first for panel0 and the second for panel1.
    const auto [hint0, hint1] = editor.hints();
    // Set before measuring, because the width below is taken from panel0's text; a text 250 pixels
    // wide raises the minimum to 262, and a later shorter one leaves it there.
    panel0->setText(Q(hint0));
    // The first panel grows to its longest text once and keeps that width, so the second one does
    // not jump as the cells change.
    panel0->setMinimumWidth(std::max(panel0->minimumWidth(),
                                     panel0->fontMetrics().horizontalAdvance(panel0->text()) + 12));
    panel1->setText(Q(hint1));
    undo->setEnabled(editor.canUndo());
    redo->setEnabled(editor.canRedo());
    // Drives the [*] placeholder in the title, shown while the working copy has unapplied changes.
    dialog->setWindowModified(editor.modified());
}

void TFormRegistration::Private::selectModelCells()
{
    // On for the two setCurrentIndex calls so the currentChanged handlers skip them.
    selecting = true;
    // Model unit numbers start at 1 and rows at 0: unit 1 is row 0.
    const QModelIndex unit = units->index(editor.currentUnit() - 1, editor.currentUnitColumn());
    unitsGrid->setCurrentIndex(unit);
    unitsGrid->scrollTo(unit);
    terminalGrid->setCurrentIndex(
        terminals->index(editor.currentTerminal(), std::max(2, editor.currentTerminalColumn())));
    selecting = false;
}

void TFormRegistration::Private::activateUnitCell()
{
    if (unitsGrid->editing())
        return;
    // Column 1 holds the formula; any other column opens the position list.
    if (editor.currentUnitColumn() == 1)
        chooseFormula();
    else
        choosePosition();
}

void TFormRegistration::Private::activateTerminalCell()
{
    const QModelIndex current = terminalGrid->currentIndex();
    if (!current.isValid() || terminalGrid->editing())
        return;
    // Editable cells are typed in; the others take their value from the menu, opened under the
    // cell.
    if (terminals->flags(current) & Qt::ItemIsEditable) {
        terminalGrid->edit(current);
        return;
    }
    const QRect cell = terminalGrid->visualRect(current);
    openTerminalMenu(terminalGrid->viewport()->mapToGlobal(cell.bottomLeft()));
}

void TFormRegistration::Private::chooseFormula()
{
    const int unit = editor.currentUnit();
    // The formula list is preselected from the model for this unit. The chosen index is checked
    // against formulaList before use, so cancelling or an index out of range applies nothing;
    // refresh runs in both cases.
    formulaDialog->select(editor.formulaListSelection(unit));
    if (formulaDialog->exec() == QDialog::Accepted) {
        const int chosen = formulaDialog->selectedIndex();
        const auto& list = editor.formulaList();
        if (chosen >= 0 && chosen < static_cast<int>(list.size()))
            editor.applyFormula(unit, list[static_cast<std::size_t>(chosen)], prompts);
    }
    refresh();
}

void TFormRegistration::Private::choosePosition()
{
    const int unit = editor.currentUnit();
    // The model's position choices are copied into a QList for the dialog; a chosen position of 0
    // means nothing was selected and is treated like cancelling.
    QList<int> free;
    for (const int p : editor.positionChoices(unit))
        free.append(p);
    positionDialog->setPositions(free);
    if (positionDialog->exec() == QDialog::Accepted && positionDialog->chosenPosition() != 0)
        editor.choosePosition(unit, positionDialog->chosenPosition());
    refresh();
}

void TFormRegistration::Private::openTerminalMenu(const QPoint& globalPos)
{
    if (terminalGrid->editing())
        return;
    // The menu's kind, read here once, decides below whether the chosen code is a signal or a
    // fixed value.
    const TerminalMenu menu = editor.terminalMenu();
    if (menu.kind == TerminalMenuKind::None || menu.items.empty())
        return;
    QMenu popup(dialog);
    popup.setObjectName(QStringLiteral("terminalMenu"));
    FillMenu(&popup, menu.items);
    // The keys start from the value now: Right or Enter opens its submenu.
    for (QAction* action : popup.actions())
        if (action->isChecked())
            popup.setActiveAction(action);
    // exec blocks until the menu closes; a null result means it was dismissed.
    const QAction* chosen = popup.exec(globalPos);
    if (!chosen || !chosen->data().isValid())
        return;
    const int code = chosen->data().toInt();
    if (menu.kind == TerminalMenuKind::Signals)
        editor.chooseSignal(code);
    else
        editor.chooseFixedValue(code);
    refresh();
}

// Runs one of the model's unit commands with the message-box prompts, then redraws; the command's
// bool result is not used.
void TFormRegistration::Private::runCommand(bool (UnitEditorModel::*command)(EditorPrompts&))
{
    if (editing())
        return; // the keys belong to the cell editor
    (editor.*command)(prompts);
    refresh();
}

void TFormRegistration::Private::stepHistory(bool back)
{
    if (editing())
        return;
    // Only a successful undo or redo moves the grids to the cells the model restored; refresh runs
    // in any case.
    if (back ? editor.undo() : editor.redo())
        selectModelCells();
    refresh();
}

void TFormRegistration::Private::applyEdits(bool close)
{
    // The core takes the working copy and may ask through the prompts; refresh follows whatever
    // the outcome, so the modified mark and hints match it. OK closes only when applying succeeded
    // and closeQuery agrees.
    const bool applied = core.applyUnitEditor(editor, prompts);
    refresh();
    if (applied && close && editor.closeQuery(prompts))
        dialog->QDialog::accept();
}

bool TFormRegistration::Private::gridEvent(QObject* watched, QEvent* event)
{
    // The hook is installed only on the two grids, so the cast holds.
    auto* grid = static_cast<EditorGrid*>(watched);
    switch (event->type()) {
    case QEvent::ContextMenu:
        // The context-menu key has opened the menu through its shortcut already; the window
        // system's context-menu event that follows the key would open a second one.
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    case QEvent::FocusIn:
        // Focus entering a grid tells the model which grid is active, 1 for units and 2 for
        // terminals; the event still goes on to the grid.
        editor.enterGrid(grid == unitsGrid ? 1 : 2);
        refresh();
        return false;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain Enter or Return outside a cell editor is taken here; with an editor open the
        // key is left to it.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || grid->editing() ||
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (grid == unitsGrid)
            activateUnitCell();
        else
            activateTerminalCell();
        // Consumed, so the grid's own Enter handling does not run as well.
        return true;
    }
    default: return false;
    }
}

TFormRegistration::TFormRegistration(TCore& core, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Private>(core, this))
{
    setObjectName(QStringLiteral("unitRegistration"));
    setWindowTitle(Tr(kCaption) + QStringLiteral("[*]")); // [*]: edits not yet applied
    // Title bar, system menu and close box only, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Grids first: the group boxes below place d->unitsGrid and d->terminalGrid, which are null
    // until buildGrids runs.
    d->buildGrids();
    QStringList formulas;
    for (const std::string& label : d->editor.formulaList())
        formulas.append(Q(label));
    // The formula captions are read once here and given to the dialog for its whole life.
    d->formulaDialog = new TForm_Operation(formulas, this);
    d->positionDialog = new TForm_ShowPlace(this);

    auto* unitGroup = new QGroupBox(Tr(kUnitGroup), this);
    auto* unitLayout = new QVBoxLayout(unitGroup);
    unitLayout->addWidget(d->unitsGrid);
    auto* terminalGroup = new QGroupBox(Tr(kTerminalGroup), this);
    auto* terminalLayout = new QVBoxLayout(terminalGroup);
    terminalLayout->addWidget(d->terminalGrid);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(d->buildToolBar());
    layout->addWidget(unitGroup, 1);
    layout->addWidget(terminalGroup);
    layout->addWidget(d->buildButtons());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(body, 1);
    outer->addWidget(d->buildStatusBar());

    resize(678, 621);
    // First redraw once every widget exists, since refresh uses the panels and the undo and redo
    // actions.
    d->refresh();
}

TFormRegistration::~TFormRegistration()
{
    // An open cell editor hands its text over while the dialog is still whole; after that no
    // edit reaches the parts that are going.
    hide();
    // Both tables are detached while d still holds the editor they were built on; d is destroyed
    // after this body.
    d->units->detach();
    d->terminals->detach();
}

void TFormRegistration::loadForPosition(int position)
{
    // The model is loaded from the core's image and marked as being in the units grid before
    // selectModelCells copies its current cells to the grids, and refresh draws last.
    d->editor.showForPosition(d->core.image(), position);
    d->unitsGrid->setFocus();
    d->editor.enterGrid(1);
    d->selectModelCells();
    d->refresh();
}

int TFormRegistration::showForPosition(int position)
{
    loadForPosition(position);
    // exec blocks until applyEdits accepts the dialog or reject lets it close.
    return exec();
}

const UnitEditorModel& TFormRegistration::editor() const
{
    return d->editor;
}

TForm_Operation* TFormRegistration::formulaDialog() const
{
    return d->formulaDialog;
}

TForm_ShowPlace* TFormRegistration::positionDialog() const
{
    return d->positionDialog;
}

void TFormRegistration::reject()
{
    // A false from closeQuery keeps the dialog open and editing goes on.
    if (!d->editor.closeQuery(d->prompts))
        return;
    QDialog::reject();
}

} // namespace vk6
